import { describe, expect, it } from 'vitest';
import type { MatchResult, ScheduledMatch } from '../lib/records';
import { defaultCategoryRules } from '../lib/rules';
import {
  derivedWinner,
  emptySets,
  keepUnchanged,
  matchEyebrow,
  matchStatus,
  pageCount,
  resultSetCounts,
  roundOptions,
  setComplete,
  setCounts,
  setsToSend,
  tableField,
} from './matches';

const rules = { points_to_win: 11, win_by: 2 };

describe('set completeness at 11 points, +2', () => {
  it.each([
    [11, 9, true],
    [9, 11, true],
    [12, 10, true],
    [10, 12, true],
    [15, 13, true],
    [11, 0, true],
    [12, 9, false],
    [10, 8, false],
    [11, 10, false],
    [13, 10, false],
    [11, 11, false],
    [0, 0, false],
    [null, 5, false],
    [11, null, false],
    [11.5, 9, false],
    [-11, 9, false],
  ])('%s:%s complete %s', (first, second, complete) => {
    expect(setComplete({ first, second }, rules)).toBe(complete);
  });

  it('follows other rules: 21 points, +1', () => {
    expect(setComplete({ first: 21, second: 20 }, { points_to_win: 21, win_by: 1 })).toBe(true);
    expect(setComplete({ first: 22, second: 20 }, { points_to_win: 21, win_by: 1 })).toBe(false);
  });
});

describe('the winner of a result', () => {
  const three = (first: number, second: number) => Array.from({ length: 3 }, () => ({ first, second }));
  it.each([
    ['three sets of 11:9 for the first', three(11, 9), 'a'],
    ['three sets for the second', three(9, 11), 'b'],
    [
      'an equal count names the second, for the core to refuse',
      [
        { first: 11, second: 9 },
        { first: 9, second: 11 },
      ],
      'b',
    ],
    [
      'incomplete sets do not count',
      [
        { first: 11, second: 9 },
        { first: 12, second: 9 },
        { first: 9, second: 11 },
      ],
      'b',
    ],
  ])('played: %s', (_, sets, winner) => {
    expect(derivedWinner('played', 'a', 'b', sets, rules, 'a')).toBe(winner);
  });

  it('is chosen for a retirement or a walkover, and must be a side', () => {
    expect(derivedWinner('retired', 'a', 'b', three(11, 0), rules, 'b')).toBe('b');
    expect(derivedWinner('walkover', 'a', 'b', [], rules, 'a')).toBe('a');
    expect(derivedWinner('walkover', 'a', 'b', [], rules, 'x')).toBeNull();
  });

  it('counts complete sets for the running total', () => {
    expect(setCounts(three(11, 9), rules)).toEqual([3, 0]);
    expect(
      setCounts(
        [
          { first: 5, second: 3 },
          { first: 9, second: 11 },
        ],
        rules,
      ),
    ).toEqual([0, 1]);
  });

  it('sends no sets for a walkover and refuses a missing score', () => {
    expect(setsToSend('walkover', [{ first: null, second: null }])).toEqual([]);
    expect(setsToSend('played', [{ first: 11, second: null }])).toBeNull();
    expect(
      setsToSend('retired', [
        { first: 11, second: 9 },
        { first: 3, second: 1 },
      ]),
    ).toEqual([
      { first: 11, second: 9 },
      { first: 3, second: 1 },
    ]);
  });
});

describe('the table field', () => {
  it.each([
    [null, { kind: 'remove' }],
    ['', { kind: 'remove' }],
    ['  ', { kind: 'remove' }],
    [undefined, { kind: 'remove' }],
    [1, { kind: 'assign', table: 1 }],
    [128, { kind: 'assign', table: 128 }],
    ['3', { kind: 'assign', table: 3 }],
    [0, { kind: 'invalid' }],
    [129, { kind: 'invalid' }],
    [2.5, { kind: 'invalid' }],
    [-1, { kind: 'invalid' }],
    ['abc', { kind: 'invalid' }],
    [Number.NaN, { kind: 'invalid' }],
  ])('%s → %o', (value, field) => {
    expect(tableField(value)).toEqual(field);
  });
});

const match = (over: Partial<ScheduledMatch>): ScheduledMatch => ({
  key: 'g:0:0:0',
  round: 0,
  position: 0,
  first: 'a',
  second: 'b',
  bye: false,
  result: null,
  revision: 0,
  ...over,
});

describe('round, eyebrow and status texts', () => {
  it('names knockout rounds by the entrants left, the last with the bronze match', () => {
    const shared = { third_place: 'shared' as const };
    const bronze = { third_place: 'bronze_match' as const };
    expect(roundOptions(3, true, shared, 'en').map((o) => o.label)).toEqual(['Quarterfinals', 'Semifinals', 'Final']);
    expect(roundOptions(3, true, bronze, 'sr').map((o) => o.label)).toEqual([
      'Četvrtfinale',
      'Polufinale',
      'Finale i treće mesto',
    ]);
    expect(roundOptions(1, true, bronze, 'en').map((o) => o.label)).toEqual(['Final']);
    expect(roundOptions(2, false, bronze, 'en')).toEqual([
      { value: '0', label: 'Round 1' },
      { value: '1', label: 'Round 2' },
    ]);
  });

  it('marks the third-place match of the last knockout round', () => {
    expect(matchEyebrow({ key: 'ko:2:1', round: 2, position: 1 }, 3, 'en')).toBe('Third place');
    expect(matchEyebrow({ key: 'ko:2:0', round: 2, position: 0 }, 3, 'en')).toBe('Match 1');
    expect(matchEyebrow({ key: 'g:0:2:1', round: 2, position: 1 }, 3, 'sr')).toBe('Meč 2');
  });

  const result = (outcome: MatchResult['outcome']): MatchResult => ({
    first: 'a',
    second: 'b',
    winner: 'a',
    outcome,
    sets: [],
    rules: defaultCategoryRules(),
  });
  it.each([
    [match({ bye: true, second: null }), 'BYE'],
    [match({ result: result('played') }), 'Completed'],
    [match({ result: result('retired') }), 'Retired'],
    [match({ result: result('walkover') }), 'Walkover'],
    [match({}), 'Ready'],
    [match({ second: null }), 'Pending'],
  ])('status %#: %s', (m, label) => {
    expect(matchStatus(m, 'en').text).toBe(label);
  });

  it('counts stored sets by the result’s own rules', () => {
    const stored = {
      ...result('played'),
      sets: [
        { first: 11, second: 9 },
        { first: 7, second: 11 },
        { first: 12, second: 10 },
      ],
    };
    expect(resultSetCounts(stored)).toEqual([2, 1]);
    expect(resultSetCounts({ ...result('walkover'), sets: [] })).toEqual([0, 0]);
    expect(resultSetCounts(null)).toBeNull();
  });

  it('pages 32 matches', () => {
    expect([0, 1, 32, 33, 64, 65].map(pageCount)).toEqual([0, 1, 1, 2, 2, 3]);
  });

  it('opens best of 5 with three empty sets', () => {
    expect(emptySets(5)).toHaveLength(3);
    expect(emptySets(3)).toHaveLength(2);
  });
});

describe('a fresh page that keeps its unchanged matches', () => {
  it('keeps the records of unchanged matches and takes the changed, new and moved ones', () => {
    const before = [match({ key: 'a' }), match({ key: 'b' }), match({ key: 'c' })];
    const saved = match({ key: 'b', revision: 1 });
    const fresh = [match({ key: 'a' }), saved, match({ key: 'd' }), match({ key: 'c' })];
    const kept = keepUnchanged(before, fresh);
    expect(kept.map((m) => m.key)).toEqual(['a', 'b', 'd', 'c']);
    expect(kept[0]).toBe(before[0]);
    expect(kept[1]).toBe(saved);
    expect(kept[2]).toBe(fresh[2]);
    expect(kept[3]).toBe(before[2]);
  });

  it('takes every match of a first page, and none of a page that is gone', () => {
    const fresh = [match({ key: 'a' })];
    expect(keepUnchanged([], fresh)[0]).toBe(fresh[0]);
    expect(keepUnchanged([match({ key: 'z' })], [])).toEqual([]);
  });
});
