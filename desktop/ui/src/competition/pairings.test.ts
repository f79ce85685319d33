import { describe, expect, it } from 'vitest';
import { pageCount, roundCount, roundRobinPairs } from './pairings';

const ids = (n: number) => Array.from({ length: n }, (_, i) => `e${i}`);

describe('roundRobinPairs', () => {
  it('pairs four entries as the circle method does', () => {
    expect(roundRobinPairs(['a', 'b', 'c', 'd'])).toEqual([
      [
        ['a', 'd'],
        ['b', 'c'],
      ],
      [
        ['c', 'a'],
        ['b', 'd'],
      ],
      [
        ['a', 'b'],
        ['c', 'd'],
      ],
    ]);
  });

  it('lets one entry of three sit out each round', () => {
    expect(roundRobinPairs(['a', 'b', 'c'])).toEqual([[['b', 'c']], [['c', 'a']], [['a', 'b']]]);
    expect(roundCount(3)).toBe(3);
  });

  it.each([
    [0, 0],
    [2, 1],
    [5, 5],
    [140, 139],
  ])('%i entries give %i rounds', (n, rounds) => {
    expect(roundRobinPairs(ids(n)).length).toBe(rounds);
    expect(roundCount(n)).toBe(rounds);
  });

  it('has no pairs for one entry, while the navigation still counts one round', () => {
    expect(roundRobinPairs(['a'])).toEqual([]);
    expect(roundCount(1)).toBe(1);
  });

  it.each([5, 6, 9, 16])('meets every other entry exactly once in a group of %i', (n) => {
    const seen = new Set<string>();
    for (const round of roundRobinPairs(ids(n))) {
      const playing = round.flat();
      expect(new Set(playing).size).toBe(playing.length);
      for (const [a, b] of round) seen.add([a, b].sort().join('-'));
    }
    expect(seen.size).toBe((n * (n - 1)) / 2);
  });

  it('pages 70 pairs of a round as 32, 32 and 6', () => {
    const round = roundRobinPairs(ids(140))[0];
    expect(round.length).toBe(70);
    expect(pageCount(round.length)).toBe(3);
    expect([0, 1, 2].map((page) => round.slice(page * 32, page * 32 + 32).length)).toEqual([32, 32, 6]);
  });
});
