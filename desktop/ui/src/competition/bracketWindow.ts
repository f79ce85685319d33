// The arithmetic of a bracket that draws only the boxes near its scroll
// area's view: which boxes of a round a band of the canvas reaches, and when
// the view has come close enough to the edge of the drawn band that another
// band is needed. Heights are in px from the top of the canvas.

import { widened, type Band } from '../lib/windowing';

// How far a box reaches above and below its centre, measured on the canvas.
export interface BoxReach {
  above: number;
  below: number;
}

// The boxes [start, end) of a round of `count` boxes, their centres at
// (j + 0.5) × `spacing`, that overlap the band.
export function matchesIn(count: number, spacing: number, reach: BoxReach, band: Band): { start: number; end: number } {
  // Box j overlaps when its top lies above the band's bottom and its bottom
  // below the band's top.
  const start = Math.max(0, Math.floor((band.top - reach.below) / spacing - 0.5) + 1);
  const end = Math.min(count, Math.ceil((band.bottom + reach.above) / spacing - 0.5));
  return end > start ? { start, end } : { start: 0, end: 0 };
}

// The band to draw for what the scroll area shows: the view and as much
// again above and below it (at the least 400 px), kept while the view stays
// a half margin inside it, so that a short scroll draws nothing anew.
export function drawnBand(drawn: Band, view: Band): Band {
  const margin = Math.max(400, view.bottom - view.top);
  const slack = margin / 2;
  const inside = view.top - slack >= drawn.top && view.bottom + slack <= drawn.bottom;
  return inside ? drawn : widened(view, margin);
}
