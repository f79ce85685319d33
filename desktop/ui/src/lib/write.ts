// Each screen's final codes and how a failure is classed. `Write`
// (write.svelte.ts) holds the rules of a write in flight and reads them here.

import type { ErrorCode } from './records';

// The codes after which each screen's write is settled for good; any other
// failure leaves its request pending for an unchanged resend.
export const finalCodes = {
  tournamentEditor: ['name_required', 'name_too_long', 'invalid_profile', 'draw_conflict'],
  completionControl: ['completion_conflict', 'competition_closed', 'competition_incomplete', 'not_found'],
  categorySetup: ['competition_closed', 'invalid_rules', 'draw_conflict', 'not_found'],
  categoryEditor: [
    'competition_closed',
    'invalid_rules',
    'invalid_cash',
    'draw_conflict',
    'not_found',
    'name_required',
    'name_too_long',
    'duplicate_category',
  ],
  playerEditor: [
    'birth_year_required',
    'player_conflict',
    'not_found',
    'name_required',
    'name_too_long',
    'invalid_profile',
  ],
  cashDesk: ['cash_conflict', 'invalid_cash', 'not_found'],
  drawSetup: ['competition_closed', 'draw_conflict', 'invalid_draw', 'invalid_rules', 'not_found'],
  groupRanking: ['competition_closed', 'match_conflict', 'invalid_result', 'not_found'],
  bracketEditor: [
    'competition_closed',
    'match_conflict',
    'draw_conflict',
    'invalid_draw',
    'invalid_result',
    'invalid_rules',
    'not_found',
  ],
  luckyLoserPlaces: ['competition_closed', 'match_conflict', 'invalid_result', 'not_found'],
  matchResult: ['competition_closed', 'invalid_result', 'match_conflict', 'not_found', 'invalid_draw', 'invalid_rules'],
  matchTable: ['schedule_conflict', 'player_busy', 'table_busy', 'competition_closed', 'not_found'],
} as const satisfies Record<string, readonly ErrorCode[]>;

export type FailureKind = 'final' | 'retry' | 'impact';

export type WriteOutcome<A> = { ok: true; answer: A } | { ok: false; kind: FailureKind | 'ignored'; code: unknown };

export function classifyFailure(failure: unknown, finalCodes: readonly string[]): FailureKind {
  if (failure === 'result_impact') return 'impact';
  return typeof failure === 'string' && finalCodes.includes(failure) ? 'final' : 'retry';
}
