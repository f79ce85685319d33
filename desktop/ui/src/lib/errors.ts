// Every failure a screen meets becomes one key of the text tables.

import { codesWithText, type TextKey } from './texts';

const known = new Set<unknown>(codesWithText);

export function errorKey(failure: unknown): TextKey {
  return known.has(failure) ? (failure as TextKey) : 'error';
}
