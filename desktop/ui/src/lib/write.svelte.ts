// A write in flight, as one object that a screen holds. The request is built
// once, when the user first saves, and kept until the native side has surely
// decided on it:
// - an answer ends it;
// - a final refusal (the screen names its codes) drops it;
// - any other failure (storage, an unknown code, a refusal of the bridge, an
//   exception) keeps it: the write may or may not have happened, so "Try
//   again" sends exactly the same request, and a creation under the same
//   client-made identifier or request id is answered as the first one was;
// - "result_impact" keeps it until the user decides: confirming resends it
//   with invalidate_downstream true (under a new request id where the request
//   has one), declining drops it.
//
// Its fields are reactive, so a screen's markup follows them directly.

import { errorKey } from './errors';
import type { TextKey } from './texts';
import { classifyFailure, type FailureKind, type WriteOutcome } from './write';

export interface WriteSpec<R, A> {
  // Builds the request; called only when none is pending.
  build(): R;
  send(request: R): Promise<A>;
  // The codes after which the request can't succeed as it is.
  finalCodes: readonly string[];
}

// Only a request that carries the flag can accept a "result_impact"; for any
// other the impact is final.
function confirmable(request: unknown): request is { invalidate_downstream: boolean } {
  return request !== null && typeof request === 'object' && 'invalidate_downstream' in request;
}

// The request sent once the user accepts the impact. The refused request id
// is spent, so a request that has one takes a new one.
function confirmedResend<R extends { invalidate_downstream: boolean }>(request: R): R {
  const again = { ...request, invalidate_downstream: true };
  if ('request_id' in again) again.request_id = crypto.randomUUID();
  return again;
}

export class Write<R, A> {
  // The request kept for a resend. Replaced whole, never changed in place.
  pending = $state.raw<R | null>(null);
  // A request is on its way.
  busy = $state(false);
  // The text of the last failure.
  failure = $state<TextKey | null>(null);
  // The last failure as it came, for screens that react to a code.
  failureCode = $state.raw<unknown>(null);
  // "result_impact" waits for the user's decision.
  impact = $state(false);

  readonly #spec: WriteSpec<R, A>;

  constructor(spec: WriteSpec<R, A>) {
    this.#spec = spec;
  }

  // What the screen reports as busy: a write on its way, kept for a retry, or
  // waiting for the impact confirmation. Its inputs stay locked meanwhile.
  get unsettled(): boolean {
    return this.busy || this.pending !== null || this.impact;
  }

  // The save button's text while a request is on its way or kept for a
  // retry; `idle` otherwise.
  buttonKey(idle: TextKey): TextKey {
    if (this.busy) return 'saving';
    return this.pending !== null && !this.impact ? 'retry' : idle;
  }

  // Builds the request without sending it, for a screen that asks the user
  // before the first attempt; a pending request is kept as it is.
  hold(): void {
    this.pending ??= this.#spec.build();
  }

  // Sends the pending request, or a new one built from the screen's input.
  submit(): Promise<WriteOutcome<A>> {
    if (this.busy || this.impact) return ignored();
    this.hold();
    return this.#send(this.pending as R);
  }

  // The user accepted the impact: resend with the downstream results dropped.
  confirm(): Promise<WriteOutcome<A>> {
    const request = this.pending;
    if (this.busy || !this.impact || !confirmable(request)) return ignored();
    this.impact = false;
    this.pending = confirmedResend(request);
    return this.#send(this.pending);
  }

  // The user declined the impact, or the screen gives the request up (a
  // reload after a conflict): nothing stays pending.
  drop(): void {
    if (this.busy) return;
    this.pending = null;
    this.impact = false;
  }

  async #send(request: R): Promise<WriteOutcome<A>> {
    this.busy = true;
    this.failure = null;
    this.failureCode = null;
    try {
      const answer = await this.#spec.send(request);
      this.pending = null;
      return { ok: true, answer };
    } catch (failure) {
      const kind = classifyFailure(failure, this.#spec.finalCodes);
      // Without a way to confirm, an impact can only be given up.
      const settled: FailureKind = kind === 'impact' && !confirmable(request) ? 'final' : kind;
      if (settled === 'final') this.pending = null;
      this.impact = settled === 'impact';
      this.failure = errorKey(failure);
      this.failureCode = failure;
      return { ok: false, kind: settled, code: failure };
    } finally {
      this.busy = false;
    }
  }
}

function ignored<A>(): Promise<WriteOutcome<A>> {
  return Promise.resolve({ ok: false, kind: 'ignored', code: null });
}
