// The arithmetic of a long list that draws only the rows in view and a
// margin around them: where each row starts, which rows a band of the list
// overlaps, and what stands in for the rows left out. Heights are in pixels;
// a band is measured from the top of the list.

export interface Band {
  top: number;
  bottom: number;
}

// offsets[i] is where row i starts and offsets[count] the list's height.
export function rowOffsets(count: number, height: (index: number) => number): Float64Array {
  const offsets = new Float64Array(count + 1);
  for (let i = 0; i < count; i++) offsets[i + 1] = offsets[i] + height(i);
  return offsets;
}

// The first row whose bottom lies below `y` (the row at `y`); `count` when
// `y` is at or past the list's end.
function rowAt(offsets: ArrayLike<number>, y: number): number {
  let low = 0;
  let high = offsets.length - 1;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (offsets[middle + 1] > y) high = middle;
    else low = middle + 1;
  }
  return low;
}

// The rows [start, end) that overlap the band. A band wholly above or below
// the list counts as touching its nearest edge, so that the rows there are
// the ones drawn (a list below the view still has its first rows ready).
export function rowsIn(offsets: ArrayLike<number>, band: Band): { start: number; end: number } {
  const count = offsets.length - 1;
  const total = offsets[count];
  if (count === 0) return { start: 0, end: 0 };
  const top = Math.min(Math.max(band.top, 0), total);
  const bottom = Math.min(Math.max(band.bottom, top), total);
  const start = Math.min(rowAt(offsets, top), count - 1);
  const end = Math.max(start + 1, Math.min(count, rowAt(offsets, bottom - 1e-6) + 1));
  return { start, end };
}

// The band grown by `margin` on both sides.
export function widened(band: Band, margin: number): Band {
  return { top: band.top - margin, bottom: band.bottom + margin };
}

// Whether the drawn rows [start, end) still cover the band with `slack` to
// spare on each side, so that a scroll within it needs no new rows.
export function covers(
  offsets: ArrayLike<number>,
  range: { start: number; end: number },
  band: Band,
  slack: number,
): boolean {
  const needed = rowsIn(offsets, widened(band, slack));
  return range.start <= needed.start && range.end >= needed.end;
}

export type ListPart = { kind: 'gap'; key: string; height: number } | { kind: 'row'; index: number };

// What a windowed list draws, in order: the rows [start, end) and any
// `pinned` rows outside them (the row that holds the focus stays drawn
// wherever it is), with a gap of the right height for every run of rows
// left out, so that the list keeps its height and every row its place.
export function listParts(
  offsets: ArrayLike<number>,
  start: number,
  end: number,
  pinned: readonly number[] = [],
): ListPart[] {
  const count = offsets.length - 1;
  const drawn = [...new Set([...pinned.filter((i) => i >= 0 && i < count && (i < start || i >= end))])];
  for (let i = Math.max(0, start); i < Math.min(end, count); i++) drawn.push(i);
  drawn.sort((a, b) => a - b);
  const parts: ListPart[] = [];
  let next = 0; // the first row not yet accounted for
  for (const index of drawn) {
    if (index > next) parts.push({ kind: 'gap', key: `gap-${parts.length}`, height: offsets[index] - offsets[next] });
    parts.push({ kind: 'row', index });
    next = index + 1;
  }
  if (next < count) parts.push({ kind: 'gap', key: `gap-${parts.length}`, height: offsets[count] - offsets[next] });
  return parts;
}

// Where a Tab (direction +1) or Shift+Tab (-1) that moved the focus from
// `from` to `to` should have stopped instead, because it passed over rows of
// the list that are not drawn; else null. Positions are row indexes, -1 for a
// place before the list, `count` for one after it and 'around' for a box that
// holds the list and that the browser lets the key stop at only because none
// of the rows drawn in it holds a control (a scroll box; one that is a stop of
// its own counts as a place before the list). `reachable` tells whether a row
// holds a control the key stops at; where a row is drawn, the browser knows
// better, so landing on a row at or before the next stop counts as right.
//
// A move that passes no row of the list is the document's own: from one
// control before the list to another, or from the page's end round to its
// start. The list steps in only when the move leaves one of its rows, or
// crosses into it and lands beyond its first stop (coming from above) or its
// last (coming from below).
export function missedStop(
  count: number,
  from: number | 'around',
  to: number | 'around',
  direction: 1 | -1,
  reachable: (index: number) => boolean,
): number | null {
  // Leaving the box, the key stands just before the first row; landing on it,
  // the key has passed every row on its way.
  const start = from === 'around' ? -0.5 : from;
  const end = to === 'around' ? (direction > 0 ? count : -1) : to;
  const inRow = Number.isInteger(start) && start >= 0 && start < count;
  let next = direction > 0 ? Math.floor(start) + 1 : Math.ceil(start) - 1;
  next = Math.max(-1, Math.min(count, next));
  while (next >= 0 && next < count && !reachable(next)) next += direction;
  if (next < 0 || next >= count) return null;
  // From one control of a row to another of the same row.
  if (inRow && end === start) return null;
  const onward = direction > 0 ? end > start : end < start;
  // A move that comes back round (the key ran off one end of the page and on
  // from the other, or stayed where it was) passed the rows after the one it
  // left; from outside the list, it passed none of them.
  if (!onward) return inRow ? next : null;
  const passed = direction > 0 ? next < end : next > end;
  return passed ? next : null;
}
