import { describe, expect, it } from 'vitest';
import type { CompetitionState, LuckyLoserCandidate, QualificationSlot } from '../lib/records';
import { byePairs, choosePlace, placeOptions, placeValue, storedPlaceText, winShare } from './luckyLosers';

const row = (entry_id: string, wins: number, played: number) => ({
  entry_id,
  played,
  wins,
  losses: played - wins,
  sets_for: 0,
  sets_against: 0,
  points_for: 0,
  points_against: 0,
  tied: false,
});
const candidates: LuckyLoserCandidate[] = [
  { group: 0, place: 3, standing: row('x', 2, 3) },
  { group: 1, place: 3, standing: row('y', 1, 3) },
];
const labels = new Map([
  ['x', 'Xena (ABC)'],
  ['y', 'Yan'],
  ['z', 'Zoe'],
]);

describe('lucky-loser place options', () => {
  it('offers every candidate, automatic first, and BYE', () => {
    expect(placeOptions({}, 1, candidates, labels, false, 'en')).toEqual([
      { value: 'auto', label: 'Automatic' },
      { value: 'bye', label: 'BYE' },
      { value: 'x', label: 'LL A3 Xena (ABC)' },
      { value: 'y', label: 'LL B3 Yan' },
    ]);
    expect(placeOptions({}, 1, candidates, labels, true, 'sr')[0]).toEqual({
      value: 'auto',
      label: 'Izaberi učesnika',
    });
  });

  it('drops a candidate chosen at another place', () => {
    const fillers = choosePlace({}, 3, 'x');
    expect(placeOptions(fillers, 1, candidates, labels, false, 'en').map((o) => o.value)).toEqual(['auto', 'bye', 'y']);
    expect(placeOptions(fillers, 3, candidates, labels, false, 'en').map((o) => o.value)).toEqual([
      'auto',
      'bye',
      'x',
      'y',
    ]);
  });

  it('keeps a choice that is no longer a candidate, to be reviewed', () => {
    const options = placeOptions({ 1: { kind: 'entry', entry_id: 'z' } }, 1, candidates, labels, false, 'en');
    expect(options.at(-1)).toEqual({ value: 'z', label: 'Review choice: Zoe' });
  });

  it.each([
    ['auto', 'auto'],
    ['bye', 'bye'],
    ['y', 'y'],
  ])('chooses %s', (value, read) => {
    const fillers = choosePlace({ 1: { kind: 'bye' } }, 1, value);
    expect(placeValue(fillers, 1)).toBe(read);
  });

  it('leaves no key for an automatic place', () => {
    expect(choosePlace({ 1: { kind: 'bye' } }, 1, 'auto')).toEqual({});
  });
});

describe('winShare', () => {
  it.each([
    [2, 3, '66.7% (2/3)'],
    [0, 0, '0% (0/0)'],
    [3, 3, '100.0% (3/3)'],
  ])('%i of %i', (wins, played, shown) => {
    expect(winShare(row('x', wins, played))).toBe(shown);
  });
});

describe('byePairs', () => {
  const slot = (patch: Partial<QualificationSlot>): QualificationSlot => ({
    entry_id: null,
    group: null,
    place: null,
    bye: false,
    lucky_loser: false,
    ...patch,
  });
  const competition = {
    slots: [
      slot({ entry_id: 'a', group: 0, place: 1 }),
      slot({ lucky_loser: true }),
      slot({ entry_id: 'b', group: 1, place: 1 }),
      slot({ lucky_loser: true }),
    ],
  } as CompetitionState;

  it.each<[string, Record<string, { kind: 'bye' }>, number[]]>([
    ['byes beside qualifiers', { 1: { kind: 'bye' }, 3: { kind: 'bye' } }, []],
    ['a bye chosen for a qualifier beside a bye', { 0: { kind: 'bye' }, 1: { kind: 'bye' } }, [1]],
    ['automatic places', {}, []],
  ])('%s', (_, fillers, pairs) => expect(byePairs(competition, fillers)).toEqual(pairs));
});

describe('storedPlaceText', () => {
  const labels = new Map([['e1', 'Ana (MLA)']]);
  const slot = (over: Partial<QualificationSlot>): QualificationSlot => ({
    entry_id: null,
    group: null,
    place: null,
    bye: false,
    lucky_loser: true,
    ...over,
  });
  it.each([
    ['an entry with its group and place', slot({ entry_id: 'e1', group: 1, place: 2 }), 'LL B2 Ana (MLA)'],
    ['an entry whose slot knows no group or place', slot({ entry_id: 'e1' }), 'LL Ana (MLA)'],
    ['an entry with a group but no place', slot({ entry_id: 'e1', group: 0 }), 'LL Ana (MLA)'],
    ['an entry without a label', slot({ entry_id: 'e9', group: 27, place: 3 }), 'LL AB3 e9'],
    ['a bye', slot({ bye: true }), 'BYE'],
    ['nothing yet', slot({}), 'Awaiting selection'],
  ])('%s', (_, stored, shown) => {
    expect(storedPlaceText(stored, labels, 'Awaiting selection')).toBe(shown);
  });
});
