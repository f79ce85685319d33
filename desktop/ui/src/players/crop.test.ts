import { describe, expect, it } from 'vitest';
import { cropRect, dragOffsets } from './crop';

describe('cropRect', () => {
  it.each([
    [
      'wide photo, zoom 1, centred: full height, centred square',
      { width: 1200, height: 600 },
      false,
      1,
      0,
      0,
      { left: 300, top: 0, width: 600, height: 600 },
    ],
    [
      'wide photo, offset -1: leftmost square',
      { width: 1200, height: 600 },
      false,
      1,
      -1,
      0,
      { left: 0, top: 0, width: 600, height: 600 },
    ],
    [
      'wide photo, offset 1: rightmost square',
      { width: 1200, height: 600 },
      false,
      1,
      1,
      0,
      { left: 600, top: 0, width: 600, height: 600 },
    ],
    [
      'tall photo, zoom 2, bottom edge',
      { width: 400, height: 800 },
      false,
      2,
      0,
      1,
      { left: 100, top: 600, width: 200, height: 200 },
    ],
    [
      'cover of a square image: full width, 16:9 band',
      { width: 1600, height: 1600 },
      true,
      1,
      0,
      -1,
      { left: 0, top: 0, width: 1600, height: 900 },
    ],
    [
      'cover of a very wide image: full height',
      { width: 3200, height: 900 },
      true,
      1,
      0,
      0,
      { left: 800, top: 0, width: 1600, height: 900 },
    ],
  ])('%s', (_name, image, cover, zoom, h, v, rect) => {
    const got = cropRect(image, cover, zoom, h, v);
    for (const key of ['left', 'top', 'width', 'height'] as const) expect(got[key]).toBeCloseTo(rect[key], 6);
  });
});

describe('dragOffsets', () => {
  const shown = { width: 360, height: 360 };

  it('moves the image with the pointer: dragging right shows more of the left', () => {
    const image = { width: 1200, height: 600 };
    const crop = cropRect(image, false, 1, 0, 0);
    // 360 shown pixels are 600 image pixels; a 90 px drag is 150 image pixels
    // of a 600 px slack, a quarter of the -1..1 span.
    const moved = dragOffsets(image, crop, shown, { x: 100, y: 100, horizontal: 0, vertical: 0 }, 190, 100);
    expect(moved.horizontal).toBeCloseTo(-0.5, 6);
    expect(moved.vertical).toBe(0);
  });

  it('clamps at the edges', () => {
    const image = { width: 1200, height: 600 };
    const crop = cropRect(image, false, 1, 0, 0);
    expect(dragOffsets(image, crop, shown, { x: 0, y: 0, horizontal: 0, vertical: 0 }, 10_000, 0).horizontal).toBe(-1);
    expect(dragOffsets(image, crop, shown, { x: 0, y: 0, horizontal: 0, vertical: 0 }, -10_000, 0).horizontal).toBe(1);
  });

  it('leaves an axis without slack at 0: a tall image cannot move sideways at zoom 1', () => {
    const image = { width: 400, height: 800 };
    const crop = cropRect(image, false, 1, 0, 0);
    const moved = dragOffsets(image, crop, shown, { x: 0, y: 0, horizontal: 0, vertical: 0 }, 120, -60);
    expect(moved.horizontal).toBe(0);
    expect(moved.vertical).toBeGreaterThan(0);
  });
});
