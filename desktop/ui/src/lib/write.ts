// Each screen's final codes and how a failure is classed, shared by `Write`
// (write.svelte.ts), which holds the rules of a write in flight. The helpers
// over a plain state object below follow the same rules for the screens that
// still hold their write as loose state.

import { errorKey } from './errors';
import type { ErrorCode } from './records';
import type { TextKey } from './texts';

export interface WriteState<R> {
  pending: R | null; // the request kept for a resend
  busy: boolean; // a request is on its way
  failure: TextKey | null; // the text of the last failure
  failureCode: unknown; // the last failure as it came, for screens that react to a code
  impact: boolean; // "result_impact" waits for the user's decision
}

export interface WriteSpec<R, A> {
  // Builds the request; called only when none is pending.
  build(): R;
  send(request: R): Promise<A>;
  // The codes after which the request can't succeed as it is.
  finalCodes: readonly string[];
  // The request to send once the user accepts a "result_impact".
  confirmed?(request: R): R;
}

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

export function writeState<R>(): WriteState<R> {
  return { pending: null, busy: false, failure: null, failureCode: null, impact: false };
}

export function classifyFailure(failure: unknown, finalCodes: readonly string[]): FailureKind {
  if (failure === 'result_impact') return 'impact';
  return typeof failure === 'string' && finalCodes.includes(failure) ? 'final' : 'retry';
}

// What the screen reports as busy: a write on its way, kept for a retry, or
// waiting for the impact confirmation. Its inputs stay locked meanwhile.
export function writeBusy(state: WriteState<unknown>): boolean {
  return state.busy || state.pending !== null || state.impact;
}

// The save button's text while a request is on its way or kept for a retry;
// `idle` otherwise.
export function saveButtonKey(state: WriteState<unknown>, idle: TextKey): TextKey {
  if (state.busy) return 'saving';
  return state.pending !== null && !state.impact ? 'retry' : idle;
}

// Sends the pending request, or a new one built from the screen's input.
export function submitWrite<R, A>(state: WriteState<R>, spec: WriteSpec<R, A>): Promise<WriteOutcome<A>> {
  if (state.busy || state.impact) return Promise.resolve({ ok: false, kind: 'ignored', code: null });
  state.pending ??= spec.build();
  return send(state, spec, state.pending);
}

// The user accepted the impact: resend with the downstream results dropped.
export function confirmImpact<R, A>(state: WriteState<R>, spec: WriteSpec<R, A>): Promise<WriteOutcome<A>> {
  if (state.busy || !state.impact || state.pending === null || !spec.confirmed) {
    return Promise.resolve({ ok: false, kind: 'ignored', code: null });
  }
  state.impact = false;
  state.pending = spec.confirmed(state.pending);
  return send(state, spec, state.pending);
}

// The user declined the impact, or the screen gives the request up (a reload
// after a conflict): nothing stays pending.
export function dropWrite(state: WriteState<unknown>): void {
  if (state.busy) return;
  state.pending = null;
  state.impact = false;
}

async function send<R, A>(state: WriteState<R>, spec: WriteSpec<R, A>, request: R): Promise<WriteOutcome<A>> {
  state.busy = true;
  state.failure = null;
  state.failureCode = null;
  try {
    const answer = await spec.send(request);
    state.pending = null;
    return { ok: true, answer };
  } catch (failure) {
    const kind = classifyFailure(failure, spec.finalCodes);
    // Without a way to confirm, an impact can only be given up.
    const settled: FailureKind = kind === 'impact' && !spec.confirmed ? 'final' : kind;
    if (settled === 'final') state.pending = null;
    state.impact = settled === 'impact';
    state.failure = errorKey(failure);
    state.failureCode = failure;
    return { ok: false, kind: settled, code: failure };
  } finally {
    state.busy = false;
  }
}
