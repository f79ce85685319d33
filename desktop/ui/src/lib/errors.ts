// Stand-in until the shared error keys land.
import type { TextKey } from './texts';

const codes = new Set(['invalid_backup', 'competition_closed', 'not_found', 'storage']);

export function errorKey(failure: unknown): TextKey {
  return typeof failure === 'string' && codes.has(failure) ? (failure as TextKey) : 'error';
}
