import { describe, expect, it } from 'vitest';
import { drawnBand, matchesIn } from './bracketWindow';

// The bracket view's boxes: centres 100 × 2^r apart, each reaching 4 px above
// its centre (its number) and 78 px below it (on the canvas).
const reach = { above: 4, below: 78 };

describe('matchesIn', () => {
  it.each([
    // A band over the first box alone: box 1 starts at 146.
    { count: 8, spacing: 100, band: { top: 0, bottom: 100 }, range: { start: 0, end: 1 } },
    // Touching edges do not overlap: box 1 reaches from 146 to 228.
    { count: 8, spacing: 100, band: { top: 0, bottom: 146 }, range: { start: 0, end: 1 } },
    { count: 8, spacing: 100, band: { top: 0, bottom: 146.5 }, range: { start: 0, end: 2 } },
    { count: 8, spacing: 100, band: { top: 228, bottom: 300 }, range: { start: 2, end: 3 } },
    { count: 8, spacing: 100, band: { top: 227.5, bottom: 300 }, range: { start: 1, end: 3 } },
    // A band above the canvas, or past its end, reaches no box.
    { count: 8, spacing: 100, band: { top: -500, bottom: -10 }, range: { start: 0, end: 0 } },
    { count: 8, spacing: 100, band: { top: 900, bottom: 1400 }, range: { start: 0, end: 0 } },
    // A band wider than the canvas reaches every box, and no more.
    { count: 8, spacing: 100, band: { top: -1000, bottom: 5000 }, range: { start: 0, end: 8 } },
    // A later round's boxes are further apart: round 3 of a bracket of 1,024.
    { count: 64, spacing: 800, band: { top: 20000, bottom: 21000 }, range: { start: 25, end: 26 } },
    // An empty round.
    { count: 0, spacing: 100, band: { top: 0, bottom: 800 }, range: { start: 0, end: 0 } },
  ])(
    '$count boxes $spacing px apart in $band.top..$band.bottom: $range.start..$range.end',
    ({ count, spacing, band, range }) => {
      expect(matchesIn(count, spacing, reach, band)).toEqual(range);
    },
  );

  it('agrees with the boxes one by one', () => {
    for (const spacing of [100, 200, 800]) {
      for (let top = -300; top < 2000; top += 37) {
        const band = { top, bottom: top + 173 };
        const expected = Array.from({ length: 12 }, (_, j) => j).filter((j) => {
          const centre = (j + 0.5) * spacing;
          return centre - reach.above < band.bottom && centre + reach.below > band.top;
        });
        const { start, end } = matchesIn(12, spacing, reach, band);
        expect(Array.from({ length: end - start }, (_, i) => start + i)).toEqual(expected);
      }
    }
  });
});

describe('drawnBand', () => {
  const view = { top: 1000, bottom: 1600 };

  it('draws the view and as much again on either side', () => {
    expect(drawnBand({ top: 0, bottom: 0 }, view)).toEqual({ top: 400, bottom: 2200 });
    // A short view still has 400 px on either side.
    expect(drawnBand({ top: 0, bottom: 0 }, { top: 0, bottom: 100 })).toEqual({ top: -400, bottom: 500 });
  });

  it('keeps the drawn band while the view stays half a margin inside it', () => {
    const drawn = { top: 400, bottom: 2200 };
    expect(drawnBand(drawn, { top: 1300, bottom: 1900 })).toBe(drawn);
    expect(drawnBand(drawn, { top: 700, bottom: 1300 })).toBe(drawn);
    expect(drawnBand(drawn, { top: 1301, bottom: 1901 })).toEqual({ top: 701, bottom: 2501 });
    expect(drawnBand(drawn, { top: 699, bottom: 1299 })).toEqual({ top: 99, bottom: 1899 });
    // A taller view (a larger window) needs a wider band.
    expect(drawnBand(drawn, { top: 1000, bottom: 2000 })).toEqual({ top: 0, bottom: 3000 });
  });
});
