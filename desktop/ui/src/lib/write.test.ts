import { describe, expect, it, vi } from 'vitest';
import { errorCodes } from './records';
import {
  classifyFailure,
  confirmedArgs,
  confirmedRequest,
  confirmImpact,
  dropWrite,
  finalCodes,
  saveButtonKey,
  submitWrite,
  writeBusy,
  writeState,
  type WriteSpec,
} from './write';

interface Request {
  request_id: string;
  name: string;
  invalidate_downstream: boolean;
}

// A screen's write: each build takes a new request id and the current input.
function fakeScreen(screenFinal: readonly string[], answers: unknown[], withImpact = true) {
  let made = 0;
  const sent: Request[] = [];
  const spec: WriteSpec<Request, string> = {
    build: () => ({ request_id: `request-${++made}`, name: 'input', invalidate_downstream: false }),
    send: vi.fn(async (request: Request) => {
      sent.push(structuredClone(request));
      const answer = answers.shift();
      if (answer instanceof Error || typeof answer !== 'object') throw answer;
      return 'saved';
    }),
    finalCodes: screenFinal,
    confirmed: withImpact
      ? (request) => ({ ...request, request_id: `request-${++made}`, invalidate_downstream: true })
      : undefined,
  };
  return { spec, sent };
}

const otherFailures: [string, unknown][] = [
  ['a refusal of the bridge', 'invalid args `request` for command `save_match_result`: missing field `key`'],
  ['an exception', new TypeError('failed to fetch')],
];

describe('the write helper over every screen', () => {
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

    const { spec, sent } = fakeScreen(codes, [failure, {}]);
    const state = writeState<Request>();
    const first = await submitWrite(state, spec);
    expect(first).toEqual({ ok: false, kind: expected, code: failure });
    expect(state.busy).toBe(false);
    expect(state.failure).not.toBeNull();

    if (expected === 'final') {
      // Dropped: the next save is a new request built from the input.
      expect(writeBusy(state)).toBe(false);
      expect(saveButtonKey(state, 'save')).toBe('save');
      await submitWrite(state, spec);
      expect(sent[1].request_id).not.toBe(sent[0].request_id);
    } else if (expected === 'retry') {
      // Kept: "Try again" sends exactly the same request.
      expect(writeBusy(state)).toBe(true);
      expect(saveButtonKey(state, 'save')).toBe('retry');
      expect(await submitWrite(state, spec)).toEqual({ ok: true, answer: 'saved' });
      expect(sent[1]).toEqual(sent[0]);
    } else {
      // Waits for the user: confirming resends under a new id, downstream dropped.
      expect(writeBusy(state)).toBe(true);
      expect(await submitWrite(state, spec)).toMatchObject({ ok: false, kind: 'ignored' });
      expect(await confirmImpact(state, spec)).toEqual({ ok: true, answer: 'saved' });
      expect(sent[1]).toEqual({ ...sent[0], request_id: sent[1].request_id, invalidate_downstream: true });
      expect(sent[1].request_id).not.toBe(sent[0].request_id);
    }
    expect(sent).toHaveLength(2);
    expect(state.pending).toBeNull();
    expect(writeBusy(state)).toBe(false);
  });
});

describe('the write helper', () => {
  it('keeps the first request through several failures and ignores presses while one is on its way', async () => {
    const { spec, sent } = fakeScreen([], ['storage', 'storage', {}]);
    const state = writeState<Request>();
    await submitWrite(state, spec);
    const resend = submitWrite(state, spec);
    expect(state.busy).toBe(true);
    expect(saveButtonKey(state, 'save')).toBe('saving');
    expect(await submitWrite(state, spec)).toMatchObject({ ok: false, kind: 'ignored' });
    await resend;
    await submitWrite(state, spec);
    expect(sent.map((request) => request.request_id)).toEqual(['request-1', 'request-1', 'request-1']);
  });

  it('drops an impact the user declines, and gives an impact up when the command cannot confirm', async () => {
    const declined = fakeScreen([], ['result_impact', {}]);
    const state = writeState<Request>();
    await submitWrite(state, declined.spec);
    expect(state.impact).toBe(true);
    dropWrite(state);
    expect(writeBusy(state)).toBe(false);
    await submitWrite(state, declined.spec);
    expect(declined.sent.map((request) => request.request_id)).toEqual(['request-1', 'request-2']);

    const unconfirmable = fakeScreen([], ['result_impact'], false);
    const other = writeState<Request>();
    expect(await submitWrite(other, unconfirmable.spec)).toMatchObject({ ok: false, kind: 'final' });
    expect(writeBusy(other)).toBe(false);
  });
});

describe('confirmed resends', () => {
  it('take a new request id where the command has one, and drop downstream results', () => {
    const first = { request: { request_id: 'a', key: 'ko:1:0', invalidate_downstream: false } };
    const again = confirmedRequest(first);
    expect(again.request).toEqual({ request_id: expect.any(String), key: 'ko:1:0', invalidate_downstream: true });
    expect(again.request.request_id).not.toBe('a');
    expect(first.request.invalidate_downstream).toBe(false);
    expect(confirmedArgs({ categoryId: 'c', expectedRevision: 2, invalidateDownstream: false })).toEqual({
      categoryId: 'c',
      expectedRevision: 2,
      invalidateDownstream: true,
    });
  });
});
