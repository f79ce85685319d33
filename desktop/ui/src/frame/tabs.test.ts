import { describe, expect, it } from 'vitest';
import {
  activeAfterClose,
  cycleTab,
  leaveDecision,
  menuPosition,
  shortcutOf,
  stripKeyTarget,
  type KeyLike,
  type LeaveDecision,
  type LeaveState,
} from './tabs';

const key = (change: Partial<KeyLike>): KeyLike => ({
  key: '',
  code: '',
  ctrlKey: false,
  metaKey: false,
  altKey: false,
  shiftKey: false,
  repeat: false,
  ...change,
});

describe('shortcuts', () => {
  it.each<[Partial<KeyLike>, string | null]>([
    [{ key: 't', ctrlKey: true }, 'new-tab'],
    [{ key: 'T', ctrlKey: true, shiftKey: true }, 'new-tab'],
    [{ key: 't', metaKey: true }, 'new-tab'],
    [{ key: 't', ctrlKey: true, altKey: true }, null],
    [{ key: 't', ctrlKey: true, repeat: true }, null],
    [{ key: 't' }, null],
    [{ key: 'w', ctrlKey: true }, 'close-tab'],
    [{ key: 'w', metaKey: true, shiftKey: true }, 'close-tab'],
    [{ key: 'w', ctrlKey: true, repeat: true }, null],
    [{ key: 'Tab', ctrlKey: true }, 'next-tab'],
    [{ key: 'Tab', ctrlKey: true, shiftKey: true }, 'previous-tab'],
    [{ key: 'Tab' }, null],
    // WebKitGTK under X: Shift makes the key ISO_Left_Tab, which it cannot name.
    [{ key: 'Tab', code: 'Tab', ctrlKey: true }, 'next-tab'],
    [{ key: 'Unidentified', code: 'Tab', ctrlKey: true, shiftKey: true }, 'previous-tab'],
    [{ key: 'Unidentified', code: 'Tab', shiftKey: true }, null],
    [{ key: 'Unidentified', code: '', ctrlKey: true, shiftKey: true }, null],
  ])('%j gives %s', (change, expected) => {
    expect(shortcutOf(key(change))).toBe(expected);
  });
});

describe('Ctrl+Tab cycle', () => {
  it.each<[string[], string, 1 | -1, string]>([
    [['a', 'b'], 'home', 1, 'a'],
    [['a', 'b'], 'b', 1, 'home'],
    [['a', 'b'], 'home', -1, 'b'],
    [['a', 'b'], 'a', -1, 'home'],
    [[], 'home', 1, 'home'],
  ])('%j from %s by %i: %s', (tabs, active, step, expected) => {
    expect(cycleTab(tabs, active, step)).toBe(expected);
  });
});

describe('keys on the tab strip', () => {
  it.each<[string, string[], string, string | null]>([
    ['ArrowRight', ['a', 'b', 'c'], 'a', 'b'],
    ['ArrowRight', ['a', 'b', 'c'], 'c', 'a'],
    ['ArrowLeft', ['a', 'b', 'c'], 'a', 'c'],
    ['ArrowLeft', ['a', 'b', 'c'], 'home', 'c'],
    ['Home', ['a', 'b', 'c'], 'b', 'a'],
    ['End', ['a', 'b', 'c'], 'b', 'c'],
    ['ArrowRight', [], 'home', null],
    ['End', [], 'home', null],
    ['Enter', ['a'], 'a', null],
  ])('%s among %j from %s: %s', (name, tabs, focused, expected) => {
    expect(stripKeyTarget(name, tabs, focused)).toBe(expected);
  });
});

describe('the tab that becomes active after a close', () => {
  it.each<[string, string[], string, string, string]>([
    ['the only tab gives home', ['a'], 'a', 'a', 'home'],
    ['a middle tab gives its right neighbour', ['a', 'b', 'c'], 'b', 'b', 'c'],
    ['the last tab gives its left neighbour', ['a', 'b', 'c'], 'c', 'c', 'b'],
    ['an inactive tab keeps the active one', ['a', 'b', 'c'], 'a', 'c', 'c'],
    ['an inactive tab while home is active', ['a'], 'a', 'home', 'home'],
  ])('%s', (_name, tabs, closing, active, expected) => {
    expect(activeAfterClose(tabs, closing, active)).toBe(expected);
  });
});

it.each([
  [100, 100, 1200, 800, 100, 100],
  [1190, 790, 1200, 800, 970, 744],
  [50, 50, 200, 40, 0, 0],
])('menu at %i,%i in %ix%i is placed at %i,%i', (x, y, w, h, ex, ey) => {
  expect(menuPosition(x, y, w, h)).toEqual({ x: ex, y: ey });
});

describe('leaving the program', () => {
  const calm: LeaveState = {
    restoreLock: false,
    commandsInFlight: 0,
    dialogOpen: false,
    anyBusy: false,
    anyDirty: false,
  };
  it.each<[string, Partial<LeaveState>, LeaveDecision]>([
    ['nothing open leaves at once', {}, 'leave'],
    ['a dirty editor asks the unsaved guard', { anyDirty: true }, 'ask-unsaved'],
    ['a write under way refuses', { anyBusy: true, commandsInFlight: 1 }, 'refuse'],
    ['a write waiting for "Try again" asks once', { anyBusy: true }, 'ask-unconfirmed'],
    ['a waiting write and a dirty editor ask one question', { anyBusy: true, anyDirty: true }, 'ask-unconfirmed'],
    ['a restore refuses', { restoreLock: true }, 'refuse'],
    ['an open dialog refuses', { dialogOpen: true, anyDirty: true }, 'refuse'],
    ['a load in flight in a clean tab refuses', { commandsInFlight: 2 }, 'refuse'],
  ])('%s', (_name, change, expected) => {
    expect(leaveDecision({ ...calm, ...change })).toBe(expected);
  });
});
