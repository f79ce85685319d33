import { describe, expect, it } from 'vitest';
import { addPair, dropPlayers, registrationGroups, tickBox, toggleTick, type PickerState } from './picker';

const state = (over: Partial<PickerState> = {}): PickerState => ({
  doubles: false,
  inCategory: new Set(),
  selected: [],
  pairs: [],
  locked: false,
  ...over,
});

describe('tickBox', () => {
  it.each([
    ['free player', state(), 'p', { checked: false, disabled: false }],
    ['ticked player', state({ selected: ['p'] }), 'p', { checked: true, disabled: false }],
    [
      'already in the category (also withdrawn)',
      state({ inCategory: new Set(['p']) }),
      'p',
      { checked: true, disabled: true },
    ],
    ['in a prepared pair', state({ doubles: true, pairs: [['p', 'q']] }), 'p', { checked: true, disabled: true }],
    [
      'third player of doubles while two are ticked',
      state({ doubles: true, selected: ['a', 'b'] }),
      'p',
      { checked: false, disabled: true },
    ],
    [
      'one of the two ticked in doubles can be unticked',
      state({ doubles: true, selected: ['a', 'p'] }),
      'p',
      { checked: true, disabled: false },
    ],
    [
      'singles allows any number of ticks',
      state({ selected: ['a', 'b', 'c'] }),
      'p',
      { checked: false, disabled: false },
    ],
    [
      'locked (closed, busy, or entries not loaded)',
      state({ locked: true, selected: ['p'] }),
      'p',
      { checked: true, disabled: true },
    ],
  ])('%s', (_name, s, id, expected) => {
    expect(tickBox(s, id)).toEqual(expected);
  });
});

describe('toggleTick', () => {
  it.each([
    ['ticks in ticking order', state({ selected: ['b'] }), 'a', ['b', 'a']],
    ['unticks', state({ selected: ['a', 'b'] }), 'a', ['b']],
    ['a third tick in doubles is impossible', state({ doubles: true, selected: ['a', 'b'] }), 'c', ['a', 'b']],
    ['a player already in the category cannot be ticked', state({ inCategory: new Set(['a']) }), 'a', []],
    ['nothing changes while locked', state({ locked: true, selected: ['a'] }), 'a', ['a']],
  ])('%s', (_name, s, id, selected) => {
    expect(toggleTick(s, id)).toEqual(selected);
  });
});

describe('pairs and groups', () => {
  it('adds a pair only from exactly two ticks, and clears them', () => {
    expect(addPair(state({ doubles: true, selected: ['a'] }))).toEqual({ selected: ['a'], pairs: [] });
    expect(addPair(state({ doubles: true, selected: ['a', 'b'], pairs: [['c', 'd']] }))).toEqual({
      selected: [],
      pairs: [
        ['c', 'd'],
        ['a', 'b'],
      ],
    });
    expect(addPair(state({ doubles: false, selected: ['a', 'b'] })).pairs).toEqual([]);
  });

  it.each([
    [
      'singles: one group per ticked player, in ticking order',
      { doubles: false, selected: ['b', 'a'], pairs: [] },
      [['b'], ['a']],
    ],
    ['doubles: the prepared pairs only', { doubles: true, selected: ['x', 'y'], pairs: [['a', 'b']] }, [['a', 'b']]],
    ['doubles: two ticks never made a pair register nothing', { doubles: true, selected: ['x', 'y'], pairs: [] }, []],
  ])('%s', (_name, s, groups) => {
    expect(registrationGroups(s)).toEqual(groups);
  });

  it('drops ticks and whole pairs naming a player who is gone, and frees the other member of such a pair', () => {
    const gone = new Set(['b', 'd']);
    const dropped = dropPlayers(
      ['a', 'b'],
      [
        ['c', 'd'],
        ['e', 'f'],
      ],
      (id) => gone.has(id),
    );
    expect(dropped).toEqual({ selected: ['a'], pairs: [['e', 'f']] });
    // "c" lost the partner of its pair: nothing holds it any more.
    expect(tickBox(state({ doubles: true, ...dropped }), 'c')).toEqual({ checked: false, disabled: false });
  });
});
