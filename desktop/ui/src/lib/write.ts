// Stand-in until the shared write helper lands on main. A write request is
// built once and kept pending: a failure that is not final keeps it, so that
// "Try again" resends exactly the same request.
import { errorKey } from './errors';

export type WriteOutcome<A> =
  | { ok: true; answer: A }
  | { ok: false; code: string; key: string; final: boolean; impact: boolean };

export class PendingWrite<R, A> {
  pending: R | null = null;

  constructor(private readonly send: (request: R) => Promise<A>, private readonly finalCodes: readonly string[]) {}

  async submit(build: () => R): Promise<WriteOutcome<A>> {
    if (this.pending === null) this.pending = build();
    try {
      const answer = await this.send(this.pending);
      this.pending = null;
      return { ok: true, answer };
    } catch (failure) {
      const code = typeof failure === 'string' ? failure : '';
      const impact = code === 'result_impact';
      const final = !impact && this.finalCodes.includes(code);
      if (final) this.pending = null;
      return { ok: false, code, key: errorKey(failure), final, impact };
    }
  }

  // The user confirmed the impact: the kept request is sent again, changed
  // by `confirm` (a new request id and invalidate_downstream set).
  confirm(confirm: (request: R) => R): Promise<WriteOutcome<A>> {
    const kept = this.pending;
    this.pending = null;
    return this.submit(() => confirm(kept as R));
  }

  drop(): void {
    this.pending = null;
  }
}
