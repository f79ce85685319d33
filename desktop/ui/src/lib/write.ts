// Stand-in until the shared write helper lands: a write request built once,
// kept for an identical resend after a failure that is not final, dropped
// after a final refusal or a success.
import { errorKey } from './errors';
import type { TextKey } from './texts';

export type WriteOutcome<A> =
  | { ok: true; answer: A }
  | { ok: false; key: TextKey; impact: boolean; kept: boolean };

export class PendingWrite<Req, Ans> {
  request: Req | null = null;

  constructor(
    private readonly send: (request: Req, invalidate: boolean) => Promise<Ans>,
    private readonly finalCodes: readonly string[],
  ) {}

  get pending(): boolean {
    return this.request !== null;
  }

  async run(build: () => Req, invalidate = false): Promise<WriteOutcome<Ans>> {
    if (this.request === null) this.request = build();
    try {
      const answer = await this.send(this.request, invalidate);
      this.request = null;
      return { ok: true, answer };
    } catch (failure) {
      const key = errorKey(failure);
      const impact = key === 'result_impact';
      if (!impact && this.finalCodes.includes(key)) this.request = null;
      return { ok: false, key, impact, kept: this.request !== null };
    }
  }

  drop(): void {
    this.request = null;
  }
}
