import { describe, expect, it, vi } from 'vitest';
import { errorCodes } from './records';
import { classifyFailure, finalCodes } from './write';
import { Write } from './write.svelte';

interface Request {
  request_id: string;
  name: string;
  invalidate_downstream?: boolean;
}

interface Spec {
  build(): Request;
  send(request: Request): Promise<string>;
  finalCodes: readonly string[];
}

// A screen's write: each build takes a new request id and the current input;
// a request without the flag cannot accept an impact.
function fakeScreen(screenFinal: readonly string[], answers: unknown[], withImpact = true) {
  let made = 0;
  const sent: Request[] = [];
  const spec: Spec = {
    build: () => {
      const request: Request = { request_id: `request-${++made}`, name: 'input' };
      return withImpact ? { ...request, invalidate_downstream: false } : request;
    },
    send: vi.fn(async (request: Request) => {
      sent.push(structuredClone(request));
      const answer = answers.shift();
      if (answer instanceof Error || typeof answer !== 'object') throw answer;
      return 'saved';
    }),
    finalCodes: screenFinal,
  };
  return { spec, sent };
}

function screen(screenFinal: readonly string[], answers: unknown[], withImpact = true) {
  const fake = fakeScreen(screenFinal, answers, withImpact);
  return { write: new Write<Request, string>(fake.spec), sent: fake.sent };
}

const otherFailures: [string, unknown][] = [
  ['a refusal of the bridge', 'invalid args `request` for command `save_match_result`: missing field `key`'],
  ['an exception', new TypeError('failed to fetch')],
];

describe('Write over every screen', () => {
  const cases = Object.entries(finalCodes).flatMap(([screen, codes]) =>
    [...errorCodes.map((code): [string, unknown] => [code, code]), ...otherFailures].map(
      ([name, failure]) => [screen, name, failure, codes] as const,
    ),
  );

  it.each(cases)('%s after %s', async (_screen, _name, failure, codes) => {
    const expected = classifyFailure(failure, codes);
    expect(expected).toBe(
      failure === 'result_impact' ? 'impact' : (codes as readonly unknown[]).includes(failure) ? 'final' : 'retry',
    );

    const { write, sent } = screen(codes, [failure, {}]);
    const first = await write.submit();
    expect(first).toEqual({ ok: false, kind: expected, code: failure });
    expect(write.busy).toBe(false);
    expect(write.failure).not.toBeNull();

    if (expected === 'final') {
      // Dropped: the next save is a new request built from the input.
      expect(write.unsettled).toBe(false);
      expect(write.buttonKey('save')).toBe('save');
      await write.submit();
      expect(sent[1].request_id).not.toBe(sent[0].request_id);
    } else if (expected === 'retry') {
      // Kept: "Try again" sends exactly the same request.
      expect(write.unsettled).toBe(true);
      expect(write.buttonKey('save')).toBe('retry');
      expect(await write.submit()).toEqual({ ok: true, answer: 'saved' });
      expect(sent[1]).toEqual(sent[0]);
    } else {
      // Waits for the user: confirming resends under a new id, downstream dropped.
      expect(write.unsettled).toBe(true);
      expect(await write.submit()).toMatchObject({ ok: false, kind: 'ignored' });
      expect(await write.confirm()).toEqual({ ok: true, answer: 'saved' });
      expect(sent[1]).toEqual({ ...sent[0], request_id: sent[1].request_id, invalidate_downstream: true });
      expect(sent[1].request_id).not.toBe(sent[0].request_id);
    }
    expect(sent).toHaveLength(2);
    expect(write.pending).toBeNull();
    expect(write.unsettled).toBe(false);
  });
});

describe('Write', () => {
  it('keeps the first request through several failures and ignores presses while one is on its way', async () => {
    const { write, sent } = screen([], ['storage', 'storage', {}]);
    await write.submit();
    const resend = write.submit();
    expect(write.busy).toBe(true);
    expect(write.buttonKey('save')).toBe('saving');
    expect(await write.submit()).toMatchObject({ ok: false, kind: 'ignored' });
    await resend;
    await write.submit();
    expect(sent.map((request) => request.request_id)).toEqual(['request-1', 'request-1', 'request-1']);
  });

  it('drops an impact the user declines, and gives an impact up when the request cannot confirm', async () => {
    const declined = screen([], ['result_impact', {}]);
    await declined.write.submit();
    expect(declined.write.impact).toBe(true);
    declined.write.drop();
    expect(declined.write.unsettled).toBe(false);
    await declined.write.submit();
    expect(declined.sent.map((request) => request.request_id)).toEqual(['request-1', 'request-2']);

    const unconfirmable = screen([], ['result_impact', {}], false);
    expect(await unconfirmable.write.submit()).toMatchObject({ ok: false, kind: 'final' });
    expect(unconfirmable.write.unsettled).toBe(false);
    expect(await unconfirmable.write.confirm()).toMatchObject({ ok: false, kind: 'ignored' });
    expect(unconfirmable.sent).toHaveLength(1);
  });

  it('confirms a request without a request id by the flag alone', async () => {
    const sent: unknown[] = [];
    const answers: unknown[] = ['result_impact', {}];
    const write = new Write({
      build: () => ({ revision: 3, invalidate_downstream: false }),
      send: async (request) => {
        sent.push(request);
        const answer = answers.shift();
        if (typeof answer !== 'object') throw answer;
        return answer;
      },
      finalCodes: [],
    });
    await write.submit();
    expect(await write.confirm()).toMatchObject({ ok: true });
    expect(sent).toEqual([
      { revision: 3, invalidate_downstream: false },
      { revision: 3, invalidate_downstream: true },
    ]);
  });

  it('holds a request built before the first attempt and sends exactly that one', async () => {
    const { spec, sent } = fakeScreen([], [{}]);
    const write = new Write<Request, string>(spec);
    write.hold();
    const held = write.pending;
    expect(write.unsettled).toBe(true);
    write.hold();
    expect(write.pending).toBe(held);
    await write.submit();
    expect(sent).toEqual([held]);
  });
});
