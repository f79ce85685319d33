import { describe, expect, it } from 'vitest';
import { covers, listParts, missedStop, rowOffsets, rowsIn, type Band, type ListPart } from './windowing';

// Rows of these heights, at offsets 0, 10, 30, 60, 100, 150.
const heights = [10, 20, 30, 40, 50];
const offsets = rowOffsets(heights.length, (i) => heights[i]);

describe('rowOffsets', () => {
  it('adds the heights up, ending with the whole height', () => {
    expect([...offsets]).toEqual([0, 10, 30, 60, 100, 150]);
    expect([...rowOffsets(0, () => 5)]).toEqual([0]);
  });
});

describe('rowsIn', () => {
  const cases: { name: string; band: Band; rows: [number, number] }[] = [
    { name: 'the first rows', band: { top: 0, bottom: 25 }, rows: [0, 2] },
    { name: 'a band on a row edge starts with the row below it', band: { top: 10, bottom: 30 }, rows: [1, 2] },
    { name: 'a band inside one row', band: { top: 65, bottom: 70 }, rows: [3, 4] },
    { name: 'the last rows', band: { top: 99, bottom: 150 }, rows: [3, 5] },
    { name: 'a band reaching past the end', band: { top: 120, bottom: 900 }, rows: [4, 5] },
    { name: 'a band above the list touches its first row', band: { top: -500, bottom: -100 }, rows: [0, 1] },
    { name: 'a band below the list touches its last row', band: { top: 400, bottom: 800 }, rows: [4, 5] },
    { name: 'a band of no height', band: { top: 40, bottom: 40 }, rows: [2, 3] },
  ];
  it.each(cases)('$name', ({ band, rows }) => {
    expect(rowsIn(offsets, band)).toEqual({ start: rows[0], end: rows[1] });
  });

  it('finds nothing in an empty list', () => {
    expect(
      rowsIn(
        rowOffsets(0, () => 1),
        { top: 0, bottom: 100 },
      ),
    ).toEqual({ start: 0, end: 0 });
  });

  it('stays exact over a thousand rows of 71 px', () => {
    const many = rowOffsets(1000, () => 71);
    expect(rowsIn(many, { top: 71 * 500, bottom: 71 * 510 })).toEqual({ start: 500, end: 510 });
    expect(rowsIn(many, { top: 71 * 500 + 70, bottom: 71 * 510 + 1 })).toEqual({ start: 500, end: 511 });
  });
});

describe('covers', () => {
  const many = rowOffsets(100, () => 10);
  it.each([
    { name: 'drawn rows around the band with room to spare', range: [20, 60], band: [300, 400], slack: 50, held: true },
    { name: 'the band nears the end of the drawn rows', range: [20, 60], band: [500, 580], slack: 50, held: false },
    { name: 'the band nears their start', range: [20, 60], band: [220, 300], slack: 50, held: false },
    {
      name: 'drawn to the list end, the band may reach it',
      range: [80, 100],
      band: [950, 1000],
      slack: 50,
      held: true,
    },
    { name: 'drawn from the list start, the band may reach it', range: [0, 20], band: [0, 100], slack: 50, held: true },
  ])('$name', ({ range, band, slack, held }) => {
    const [start, end] = range;
    expect(covers(many, { start, end }, { top: band[0], bottom: band[1] }, slack)).toBe(held);
  });
});

describe('listParts', () => {
  const shape = (parts: ListPart[]) => parts.map((p) => (p.kind === 'gap' ? `gap ${p.height}` : `row ${p.index}`));

  it('draws the window between gaps that keep the list at its full height', () => {
    const parts = listParts(offsets, 1, 3);
    expect(shape(parts)).toEqual(['gap 10', 'row 1', 'row 2', 'gap 90']);
    expect(parts.reduce((sum, p) => sum + (p.kind === 'gap' ? p.height : heights[p.index]), 0)).toBe(150);
  });

  it('needs no gap where the window reaches an end', () => {
    expect(shape(listParts(offsets, 0, 5))).toEqual(['row 0', 'row 1', 'row 2', 'row 3', 'row 4']);
    expect(shape(listParts(offsets, 3, 5))).toEqual(['gap 60', 'row 3', 'row 4']);
  });

  it('keeps a pinned row drawn in its place, away from the window', () => {
    expect(shape(listParts(offsets, 3, 5, [0]))).toEqual(['row 0', 'gap 50', 'row 3', 'row 4']);
    expect(shape(listParts(offsets, 0, 1, [3]))).toEqual(['row 0', 'gap 50', 'row 3', 'gap 50']);
    // A pinned row inside the window, or one the list no longer has, changes nothing.
    expect(shape(listParts(offsets, 1, 3, [2, 9]))).toEqual(['gap 10', 'row 1', 'row 2', 'gap 90']);
  });

  it('gives every gap a key of its own', () => {
    const keys = listParts(offsets, 3, 4, [1]).flatMap((p) => (p.kind === 'gap' ? [p.key] : []));
    expect(new Set(keys).size).toBe(keys.length);
    expect(keys.length).toBe(3);
  });

  it('draws nothing of an empty list', () => {
    expect(
      listParts(
        rowOffsets(0, () => 1),
        0,
        0,
      ),
    ).toEqual([]);
  });
});

describe('missedStop', () => {
  // Ten rows; rows 3 to 6 hold no control (their boxes are disabled, say).
  const reachable = (i: number) => i < 3 || i > 6;
  it.each([
    { name: 'Tab to the next row', from: 1, to: 2, direction: 1, stop: null },
    { name: 'Tab to the next control of the same row', from: 1, to: 1, direction: 1, stop: null },
    { name: 'Shift+Tab to the control before in the same row', from: 8, to: 8, direction: -1, stop: null },
    { name: 'Tab over rows that are not drawn', from: 1, to: 8, direction: 1, stop: 2 },
    { name: 'Tab over rows without a control lands right', from: 2, to: 7, direction: 1, stop: null },
    { name: 'Tab from before the list to a row far down', from: -1, to: 5, direction: 1, stop: 0 },
    { name: 'Tab out of the list with rows still to come', from: 8, to: 10, direction: 1, stop: 9 },
    { name: 'Tab out of the list from its last stop', from: 9, to: 10, direction: 1, stop: null },
    // Moves that pass no row are the document's own.
    { name: 'Tab between two controls before the list', from: -1, to: -1, direction: 1, stop: null },
    { name: 'Shift+Tab between two controls before the list', from: -1, to: -1, direction: -1, stop: null },
    { name: 'Tab between two controls after the list', from: 10, to: 10, direction: 1, stop: null },
    { name: 'Shift+Tab between two controls after the list', from: 10, to: 10, direction: -1, stop: null },
    { name: 'Tab from the page’s end round to its start', from: 10, to: -1, direction: 1, stop: null },
    { name: 'Shift+Tab from the page’s start round to its end', from: -1, to: 10, direction: -1, stop: null },
    { name: 'Tab onto the list’s scroll box, rows with controls ahead', from: -1, to: 'around', direction: 1, stop: 0 },
    { name: 'Shift+Tab from the box that holds the rows', from: 'around', to: -1, direction: -1, stop: null },
    // Moves that cross into the list, or out of it.
    { name: 'Tab from the box to its first row', from: 'around', to: 0, direction: 1, stop: null },
    { name: 'Tab from the box to a row far down', from: 'around', to: 5, direction: 1, stop: 0 },
    { name: 'Tab from the box past rows not drawn', from: 'around', to: 10, direction: 1, stop: 0 },
    { name: 'Shift+Tab from a row far down onto the box', from: 8, to: 'around', direction: -1, stop: 7 },
    { name: 'Shift+Tab from after the list to its last row', from: 10, to: 9, direction: -1, stop: null },
    { name: 'Tab off the page’s end from a row with rows to come', from: 8, to: -1, direction: 1, stop: 9 },
    { name: 'Tab off the page’s end from the last stop', from: 9, to: -1, direction: 1, stop: null },
    { name: 'Shift+Tab off the page’s start from a row with rows above', from: 2, to: 10, direction: -1, stop: 1 },
    { name: 'Shift+Tab from after the list to a row far up', from: 10, to: 1, direction: -1, stop: 9 },
    { name: 'Shift+Tab over rows without a control', from: 7, to: 2, direction: -1, stop: null },
    { name: 'Shift+Tab over rows that are not drawn', from: 8, to: 0, direction: -1, stop: 7 },
    { name: 'Shift+Tab out of the list from its first stop', from: 0, to: -1, direction: -1, stop: null },
    { name: 'a drawn row the list thought empty is the browser’s to know', from: 2, to: 4, direction: 1, stop: null },
  ] as { name: string; from: number | 'around'; to: number | 'around'; direction: 1 | -1; stop: number | null }[])(
    '$name',
    ({ from, to, direction, stop }) => {
      expect(missedStop(10, from, to, direction, reachable)).toBe(stop);
    },
  );

  it('lets the focus go where no row holds a control', () => {
    expect(missedStop(4, -1, 4, 1, () => false)).toBeNull();
    expect(missedStop(0, -1, 0, 1, () => true)).toBeNull();
    expect(missedStop(4, -1, 'around', 1, () => false)).toBeNull();
  });
});
