// Stand-in until the shared error keys land.
import type { TextKey } from './texts';

const codes = new Set([
  'invalid_backup', 'schedule_conflict', 'player_busy', 'table_busy', 'competition_closed', 'completion_conflict',
  'competition_incomplete', 'birth_year_required', 'invalid_result', 'match_conflict', 'result_impact',
  'player_conflict', 'cash_conflict', 'invalid_rules', 'draw_conflict', 'invalid_cash', 'player_in_use',
  'invalid_profile', 'name_required', 'name_too_long', 'duplicate_category', 'not_found', 'storage',
  'invalid_members', 'already_registered',
]);

export function errorKey(failure: unknown): TextKey {
  return typeof failure === 'string' && codes.has(failure) ? (failure as TextKey) : 'error';
}
