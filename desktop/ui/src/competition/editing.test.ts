import { describe, expect, it } from 'vitest';
import type { CompetitionState } from '../lib/records';
import type { BracketSlot } from './bracket';
import { chooseFiller, filledSlots, fillersText, placeInKnockout, placeInSections } from './editing';
import { knockoutDraw } from './testDraws';

describe('placeInKnockout', () => {
  it.each<[string, (string | null)[], number, string | null, (string | null)[]]>([
    ['swaps a placed entry with the occupant', ['a', 'b', 'c', 'd'], 0, 'c', ['c', 'b', 'a', 'd']],
    [
      'moves an entry onto an empty position, leaving its own empty',
      ['a', null, 'c', 'd'],
      1,
      'd',
      ['a', 'd', 'c', null],
    ],
    [
      'moves a displaced occupant to the first other empty position',
      ['a', 'b', 'c', null],
      0,
      null,
      [null, 'b', 'c', 'a'],
    ],
    ['leaves the occupant unplaced without an empty position', ['a', 'b', 'c', 'd'], 1, null, ['a', null, 'c', 'd']],
    ['places an unplaced entry', ['a', null, 'c', null], 3, 'x', ['a', null, 'c', 'x']],
  ])('%s', (_, positions, position, choice, expected) => {
    expect(placeInKnockout(positions, position, choice)).toEqual(expected);
  });
});

describe('groups fillers', () => {
  const draw = {
    ...knockoutDraw([], ['a', 'b', 'c', 'd', 'e']),
    format: 'groups_knockout' as const,
    settings: { group_count: 2, qualifiers_per_group: 1 },
  };
  const row = (entry_id: string) => ({
    entry_id,
    played: 2,
    wins: 1,
    losses: 1,
    sets_for: 3,
    sets_against: 3,
    points_for: 60,
    points_against: 60,
    tied: false,
  });
  const competition: CompetitionState = {
    match_version: 1,
    filler_revision: 1,
    rules_revision: 1,
    fillers: { 3: { kind: 'bye' } },
    candidates: [],
    draw_id: 'd',
    stale: false,
    slots: [],
    matches: [],
    order_revisions: [0, 0],
    result_versions: [1, 1],
    groups: [
      {
        group: 0,
        rows: [row('a'), row('b'), row('e')],
        completed: 3,
        total: 3,
        complete: true,
        resolved: true,
        manual: false,
      },
      { group: 1, rows: [row('c'), row('d')], completed: 1, total: 1, complete: true, resolved: true, manual: false },
    ],
  };
  const computed: BracketSlot[] = [
    { kind: 'entry', id: 'a', label: 'a', group: 0, place: 1, lucky_loser: false },
    { kind: 'entry', id: 'b', label: 'b', group: 0, place: 2, lucky_loser: true },
    { kind: 'entry', id: 'c', label: 'c', group: 1, place: 1, lucky_loser: false },
    { kind: 'bye', label: 'BYE' },
  ];

  it('shows fillers over the computed slots', () => {
    const shown = filledSlots(
      computed,
      { 1: { kind: 'entry', entry_id: 'e' }, 2: { kind: 'bye' } },
      draw,
      competition,
      false,
      false,
      'en',
    );
    expect(shown[0]).toBe(computed[0]);
    expect(shown[1]).toMatchObject({ kind: 'entry', id: 'e', group: 0, place: 3, lucky_loser: true });
    expect(shown[2]).toEqual({ kind: 'bye', label: 'BYE' });
    // The stored filler at 3 was removed in the editor: the place waits for saving.
    expect(shown[3]).toEqual({ kind: 'pending', label: 'Automatic after saving' });
  });

  it('marks every unfilled place as waiting once cleared', () => {
    const shown = filledSlots(computed, {}, draw, { ...competition, fillers: {} }, true, true, 'sr');
    expect(shown.map((s) => s.label)).toEqual(['Čeka izbor', 'Čeka izbor', 'Čeka izbor', 'Čeka izbor']);
  });

  it.each<[string, string, number, Record<string, unknown>]>([
    ['automatic removes the filler', '', 3, {}],
    ['bye sets a bye', 'bye', 0, { 0: { kind: 'bye' }, 3: { kind: 'bye' } }],
    [
      'an entry shown elsewhere swaps',
      'c',
      0,
      { 0: { kind: 'entry', entry_id: 'c' }, 2: { kind: 'entry', entry_id: 'a' }, 3: { kind: 'bye' } },
    ],
    [
      'an entry chosen on a bye leaves a bye behind',
      'a',
      3,
      { 3: { kind: 'entry', entry_id: 'a' }, 0: { kind: 'bye' } },
    ],
    ['an entry not shown is placed', 'd', 1, { 1: { kind: 'entry', entry_id: 'd' }, 3: { kind: 'bye' } }],
  ])('%s', (_, choice, index, expected) => {
    expect(fillersText(chooseFiller({ 3: { kind: 'bye' } }, computed, index, choice))).toBe(
      fillersText(expected as never),
    );
  });

  it('compares fillers whatever the order of their keys', () => {
    expect(fillersText({ 10: { kind: 'bye' }, 2: { kind: 'bye' } })).toBe(
      fillersText({ 2: { kind: 'bye' }, 10: { kind: 'bye' } }),
    );
  });
});

describe('placeInSections', () => {
  it.each<[string, (string | null)[][], number, number, string | null, (string | null)[][]]>([
    [
      'swaps entries across groups',
      [
        ['a', 'b'],
        ['c', 'd'],
      ],
      0,
      1,
      'd',
      [
        ['a', 'd'],
        ['c', 'b'],
      ],
    ],
    [
      'moves an entry onto an empty slot',
      [
        ['a', null],
        ['c', 'd'],
      ],
      0,
      1,
      'c',
      [
        ['a', 'c'],
        [null, 'd'],
      ],
    ],
    ['leaves the occupant unplaced on an empty choice', [['a', 'b']], 0, 0, null, [[null, 'b']]],
    ['places an unplaced entry', [['a', null]], 0, 1, 'x', [['a', 'x']]],
  ])('%s', (_, sections, section, slot, choice, expected) => {
    expect(placeInSections(sections, section, slot, choice)).toEqual(expected);
  });
});
