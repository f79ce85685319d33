import { describe, expect, it } from 'vitest';
import { LoadStatus } from './status.svelte';

describe('LoadStatus', () => {
  const cases: [string, () => Promise<void>, ((failure: unknown) => 'player_not_found') | undefined, unknown][] = [
    ['a read that succeeds', async () => {}, undefined, null],
    ['a refusal with a known code', () => Promise.reject('storage'), undefined, 'storage'],
    ['an exception of the page', () => Promise.reject(new TypeError('failed to fetch')), undefined, 'error'],
    ['a refusal worded by the screen', () => Promise.reject('not_found'), () => 'player_not_found', 'player_not_found'],
  ];

  it.each(cases)('after %s', async (_name, read, describe, error) => {
    const status = new LoadStatus(true);
    status.error = 'match_conflict';
    let seen: [boolean, unknown] | null = null;
    const ok = await status.load(async () => {
      // While the read runs the flag is up and the previous failure is gone.
      seen = [status.loading, status.error];
      await read();
    }, describe);
    expect(seen).toEqual([true, null]);
    expect(ok).toBe(error === null);
    expect(status.error).toBe(error);
    expect(status.loading).toBe(false);
  });
});

describe('LoadStatus with overlapping reads', () => {
  // Two reads whose answers the test releases in the order a case names.
  function overlapping(outcomes: ['ok' | 'fail', 'ok' | 'fail'], order: [number, number]) {
    const status = new LoadStatus();
    const gates = outcomes.map((outcome) => {
      let open!: () => void;
      const gate = new Promise<void>((resolve) => (open = resolve));
      const read = () => gate.then(() => (outcome === 'fail' ? Promise.reject('storage') : undefined));
      return { open, read };
    });
    const reads = gates.map((gate) => status.load(gate.read));
    return { status, release: (index: number) => gates[order[index]].open(), reads };
  }

  const cases: [string, ['ok' | 'fail', 'ok' | 'fail'], [number, number], 'storage' | null][] = [
    ['the older read fails after the newer succeeded', ['fail', 'ok'], [1, 0], null],
    ['the older read fails before the newer succeeds', ['fail', 'ok'], [0, 1], null],
    ['the newer read fails after the older succeeded', ['ok', 'fail'], [0, 1], 'storage'],
    ['the newer read fails before the older succeeds', ['ok', 'fail'], [1, 0], 'storage'],
  ];

  it.each(cases)('when %s, the newer read decides', async (_name, outcomes, order, error) => {
    const { status, release, reads } = overlapping(outcomes, order);
    release(0);
    await reads[order[0]];
    // One read is still on its way: the flag stays up if it is the newer one.
    expect(status.loading).toBe(order[0] === 0);
    release(1);
    await Promise.all(reads);
    expect(status.loading).toBe(false);
    expect(status.error).toBe(error);
  });
});
