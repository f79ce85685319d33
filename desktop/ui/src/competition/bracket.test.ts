import { describe, expect, it } from 'vitest';
import {
  bracketRounds,
  emptyFirstRoundPairs,
  firstRoundSlots,
  groupLetter,
  roundName,
  seedPositions,
  setsWon,
  type BracketSlot,
} from './bracket';
import type { CategoryRules, MatchResult, ScheduledMatch } from '../lib/records';
import { entry, knockoutDraw } from './testDraws';
import { defaultCategoryRules } from '../lib/rules';

function rules(patch: Partial<CategoryRules>): CategoryRules {
  return { ...defaultCategoryRules(), ...patch };
}

const code = (slot: BracketSlot) =>
  slot.kind === 'bye'
    ? 'BYE'
    : slot.lucky_loser && slot.group === undefined
      ? 'LL'
      : slot.kind === 'entry'
        ? slot.id
        : `${groupLetter(slot.group!)}${slot.place}`;

describe('groupLetter', () => {
  it.each([
    [0, 'A'],
    [1, 'B'],
    [25, 'Z'],
    [26, 'AA'],
    [27, 'AB'],
    [51, 'AZ'],
    [52, 'BA'],
    [701, 'ZZ'],
    [702, 'AAA'],
  ])('%i → %s', (n, letters) => expect(groupLetter(n)).toBe(letters));
});

describe('seedPositions', () => {
  it.each([
    [2, [1, 2]],
    [4, [1, 4, 2, 3]],
    [8, [1, 8, 4, 5, 2, 7, 3, 6]],
    [16, [1, 16, 8, 9, 4, 13, 5, 12, 2, 15, 7, 10, 3, 14, 6, 11]],
  ])('%i', (n, positions) => expect(seedPositions(n)).toEqual(positions));

  it('places every seed once in a big bracket, with 1 and 2 in opposite halves', () => {
    const positions = seedPositions(4096);
    expect(new Set(positions).size).toBe(4096);
    expect(positions.indexOf(2)).toBe(2048);
  });
});

describe('roundName', () => {
  it.each([
    [2, 'Final', 'Finale'],
    [4, 'Semifinals', 'Polufinale'],
    [8, 'Quarterfinals', 'Četvrtfinale'],
    [16, 'Round of 16', 'Osmina finala'],
    [32, 'Round of 32', 'Šesnaestina finala'],
    [64, 'Round of 64', 'Najboljih 64'],
    [3, 'Round of 3', 'Najboljih 3'],
  ])('%i', (n, en, sr) => {
    expect(roundName(n, 'en')).toBe(en);
    expect(roundName(n, 'sr')).toBe(sr);
  });
});

describe('firstRoundSlots, knockout', () => {
  it('has no slots without a draw', () => {
    expect(firstRoundSlots(null, rules({}), 'knockout', 'en', null)).toEqual([]);
  });

  it('shows an empty position as BYE once everybody is placed, with seeds numbered', () => {
    const draw = knockoutDraw(['a', null, 'b', 'c'], ['a', 'b', 'c'], ['c', 'a']);
    draw.participants[0] = {
      ...entry('a', 'Ana'),
      members: [
        { id: 'p1', name: 'Ana', club: 'Mladost', checked_in: false },
        { id: 'p2', name: 'Iva', club: 'Mladost', checked_in: false },
      ],
    };
    const slots = firstRoundSlots(draw, rules({}), 'knockout', 'en', null);
    expect(slots.map((s) => s.kind)).toEqual(['entry', 'bye', 'entry', 'entry']);
    expect(slots[0]).toMatchObject({ label: 'Ana (MLA) / Iva (MLA)', club: 'Mladost', seed: 2 });
    expect(slots[1].label).toBe('BYE');
    expect(slots[3].seed).toBe(1);
    expect(slots[2].seed).toBeUndefined();
  });

  it('shows an empty position as unassigned while an entry is not placed', () => {
    const slots = firstRoundSlots(
      knockoutDraw(['a', null, 'b', 'c'], ['a', 'b', 'c', 'd']),
      rules({}),
      'knockout',
      'sr',
      null,
    );
    expect(slots[1]).toEqual({ kind: 'pending', label: 'Neraspoređeno' });
  });
});

describe('firstRoundSlots, groups before qualification', () => {
  it.each([
    // 3 groups × 2 qualifiers: two lucky-loser places, and C1–C2 is broken up.
    [3, 2, 'lucky_loser', ['A1', 'LL', 'C2', 'B2', 'B1', 'LL', 'C1', 'A2']],
    [3, 2, 'bye', ['A1', 'BYE', 'C2', 'B2', 'B1', 'BYE', 'C1', 'A2']],
    // 2 groups × 2: seeding alone keeps the groups apart.
    [2, 2, 'bye', ['A1', 'B2', 'B1', 'A2']],
    // 4 groups × 2 into 8.
    [4, 2, 'bye', ['A1', 'D2', 'D1', 'A2', 'B1', 'C2', 'C1', 'B2']],
    // One group of 2 qualifiers cannot be kept apart: left as it is.
    [1, 2, 'bye', ['A1', 'A2']],
  ] as const)('%i groups × %i (%s)', (groups, places, filling, expected) => {
    const slots = firstRoundSlots(
      null,
      rules({ group_count: groups, qualifiers_per_group: places, knockout_filling: filling }),
      'groups_knockout',
      'en',
      [],
    );
    expect(slots.map(code)).toEqual(expected);
  });

  it('labels the placeholders and has none for fewer than 2 qualifiers', () => {
    const slots = firstRoundSlots(
      null,
      rules({ group_count: 3, qualifiers_per_group: 2, knockout_filling: 'lucky_loser' }),
      'groups_knockout',
      'sr',
      [],
    );
    expect(slots[0].label).toBe('Čeka prolaznika');
    expect(slots[1].label).toBe('Čeka Lucky loser');
    expect(
      firstRoundSlots(null, rules({ group_count: 1, qualifiers_per_group: 1 }), 'groups_knockout', 'en', []),
    ).toEqual([]);
  });
});

describe('firstRoundSlots, groups after qualification', () => {
  it('maps every qualification slot', () => {
    const draw = { ...knockoutDraw([], ['a', 'b']), format: 'groups_knockout' as const };
    const slots = firstRoundSlots(draw, rules({}), 'groups_knockout', 'en', [
      { entry_id: 'a', group: 0, place: 1, bye: false, lucky_loser: false },
      { entry_id: 'b', group: 1, place: 3, bye: false, lucky_loser: true },
      { entry_id: null, group: null, place: null, bye: true, lucky_loser: true },
      { entry_id: null, group: 2, place: 1, bye: false, lucky_loser: false },
      { entry_id: null, group: null, place: null, bye: false, lucky_loser: true },
    ]);
    expect(slots).toEqual([
      { kind: 'entry', id: 'a', label: 'a', club: '', group: 0, place: 1, lucky_loser: false },
      { kind: 'entry', id: 'b', label: 'b', club: '', group: 1, place: 3, lucky_loser: true },
      { kind: 'bye', label: 'BYE' },
      { kind: 'qualifier', label: 'Awaiting qualifier', group: 2, place: 1, lucky_loser: false },
      { kind: 'qualifier', label: 'Awaiting lucky loser', lucky_loser: true },
    ]);
  });
});

function result(
  first: string,
  second: string,
  winner: string,
  sets: [number, number][] = [
    [11, 5],
    [11, 5],
    [11, 5],
  ],
): MatchResult {
  return {
    first,
    second,
    winner,
    outcome: 'played',
    sets: sets.map(([f, s]) => ({ first: f, second: s })),
    rules: rules({}),
  };
}
function match(key: string, r: MatchResult | null): ScheduledMatch {
  const [, round, position] = key.split(':').map(Number);
  return { key, round, position, first: null, second: null, bye: false, result: r, revision: 1 };
}

describe('bracketRounds', () => {
  const slots = (ids: (string | null)[]) =>
    firstRoundSlots(
      knockoutDraw(
        ids,
        ids.filter((id): id is string => id !== null),
      ),
      rules({}),
      'knockout',
      'en',
      null,
    );

  it.each([0, 1, 3, 6, 8192])('has no rounds for %i slots', (n) => {
    expect(
      bracketRounds(
        Array.from({ length: n }, () => ({ kind: 'bye', label: 'BYE' })),
        'en',
      ),
    ).toEqual([]);
  });

  it('numbers the boxes through every round and centres them', () => {
    const rounds = bracketRounds(slots(['a', 'b', 'c', 'd', 'e', 'f', 'g', 'h']), 'en');
    expect(rounds.map((r) => r.map((b) => b.number))).toEqual([[1, 2, 3, 4], [5, 6], [7]]);
    expect(rounds.map((r) => r.map((b) => b.center))).toEqual([[50, 150, 250, 350], [100, 300], [200]]);
    expect(rounds[1][0].left).toEqual({ kind: 'winner', label: 'Winner of match 1' });
  });

  it('advances the other side of a bye without a result', () => {
    const rounds = bracketRounds(slots(['a', null, 'b', 'c', null, 'd', 'e', 'f']), 'en');
    expect(rounds[1][0].left.id).toBe('a');
    expect(rounds[1][1].left.id).toBe('d');
    expect(rounds[1][0].right.label).toBe('Winner of match 2');
  });

  it('sends the right side when both sides are byes', () => {
    const right: BracketSlot = { kind: 'bye', label: 'BYE' };
    const rounds = bracketRounds(
      [{ kind: 'bye', label: 'BYE' }, right, { kind: 'pending', label: 'x' }, { kind: 'pending', label: 'y' }],
      'en',
    );
    expect(rounds[1][0].left).toBe(right);
  });

  it('uses a result only while its sides are the box entrants', () => {
    const ids = ['a', 'b', 'c', 'd'];
    const rounds = bracketRounds(slots(ids), 'en', [
      match('ko:0:0', result('a', 'b', 'b')),
      match('ko:0:1', result('c', 'x', 'c')), // the second side was replaced since
      match('ko:1:0', result('b', 'c', 'b')), // the final's sides are not known yet
    ]);
    expect(rounds[0][0].result?.winner).toBe('b');
    expect(rounds[0][1].result).toBeNull();
    expect(rounds[1][0].left.id).toBe('b');
    expect(rounds[1][0].right.label).toBe('Winner of match 2');
    expect(rounds[1][0].result).toBeNull();
  });

  it('uses a result with swapped sides not at all', () => {
    const rounds = bracketRounds(slots(['a', 'b']), 'en', [match('ko:0:0', result('b', 'a', 'a'))]);
    expect(rounds[0][0].result).toBeNull();
  });
});

describe('setsWon', () => {
  it('counts only the sets that reached the winning conditions', () => {
    const r = result('a', 'b', 'a', [
      [11, 9],
      [9, 11],
      [12, 10],
      [11, 10],
      [11, 3],
    ]);
    expect(setsWon(r, 'first')).toBe(3); // 11:10 is not a finished set
    expect(setsWon(r, 'second')).toBe(1);
  });
});

describe('emptyFirstRoundPairs', () => {
  it('names the pairs in which both places are byes', () => {
    const bye: BracketSlot = { kind: 'bye', label: 'BYE' };
    const a: BracketSlot = { kind: 'entry', id: 'a', label: 'a' };
    const q: BracketSlot = { kind: 'qualifier', label: 'q' };
    expect(emptyFirstRoundPairs([a, bye, bye, bye, q, bye, bye, q])).toEqual([2]);
    expect(emptyFirstRoundPairs([a, bye])).toEqual([]);
  });
});
