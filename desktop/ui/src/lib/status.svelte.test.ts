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
