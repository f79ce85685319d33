import { describe, expect, it } from 'vitest';
import { listCap, listFloor, listPlacement } from './listPlacement';

describe('listPlacement', () => {
  // A best-of list of five options is 170 px high.
  it.each([
    ['room below: down', { above: 500, below: 400 }, 170, { up: false, maxHeight: listCap }],
    ['just enough below: down', { above: 500, below: 170 }, 170, { up: false, maxHeight: listCap }],
    ['no room below, room above: up', { above: 500, below: 120 }, 170, { up: true, maxHeight: listCap }],
    ['a long list fits its cap above: up', { above: 300, below: 200 }, 900, { up: true, maxHeight: listCap }],
    ['room on neither side, more above: up, cut', { above: 150, below: 90 }, 170, { up: true, maxHeight: 150 }],
    ['room on neither side, more below: down, cut', { above: 90, below: 150.6 }, 170, { up: false, maxHeight: 150 }],
    ['almost no room: at least two options', { above: 10, below: 20 }, 170, { up: false, maxHeight: listFloor }],
  ])('%s', (_, room, natural, placement) => expect(listPlacement(room, natural)).toEqual(placement));
});
