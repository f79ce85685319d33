/// <reference types="node" />
// The colours the browser drew: a screenshot of part of the page, decoded, so
// that a journey checks what a control looks like and not only its styles.
import { inflateSync } from 'node:zlib';
import type { Locator, Page } from 'playwright-core';

export type Rgb = [number, number, number];

export interface Pixels {
  width: number;
  height: number;
  at(x: number, y: number): Rgb;
}

// The pixels of a PNG of 8 bits a channel without interlacing, as the
// browser's screenshots are.
export function decodePng(png: Buffer): Pixels {
  let width = 0;
  let height = 0;
  let channels = 0;
  const data: Buffer[] = [];
  for (let offset = 8; offset < png.length;) {
    const length = png.readUInt32BE(offset);
    const type = png.toString('ascii', offset + 4, offset + 8);
    const body = png.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      channels = body[9] === 2 ? 3 : body[9] === 6 ? 4 : 0;
      if (body[8] !== 8 || channels === 0 || body[12] !== 0)
        throw new Error('not an 8-bit RGB PNG without interlacing');
    } else if (type === 'IDAT') {
      data.push(body);
    }
    offset += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const pixels = Buffer.alloc(height * stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    for (let i = 0; i < stride; i++) {
      const left = i >= channels ? pixels[y * stride + i - channels] : 0;
      const up = y > 0 ? pixels[(y - 1) * stride + i] : 0;
      const corner = i >= channels && y > 0 ? pixels[(y - 1) * stride + i - channels] : 0;
      const guess = left + up - corner;
      const paeth =
        Math.abs(guess - left) <= Math.abs(guess - up) && Math.abs(guess - left) <= Math.abs(guess - corner)
          ? left
          : Math.abs(guess - up) <= Math.abs(guess - corner)
            ? up
            : corner;
      const predicted = [0, left, up, (left + up) >> 1, paeth][filter];
      pixels[y * stride + i] = (raw[y * (stride + 1) + 1 + i] + predicted) & 255;
    }
  }
  return {
    width,
    height,
    at: (x, y) => [0, 1, 2].map((k) => pixels[y * stride + x * channels + k]) as Rgb,
  };
}

// What the page shows in a rectangle of whole CSS pixels (the page's scale is 1).
export async function pixelsOf(page: Page, clip: { x: number; y: number; width: number; height: number }) {
  return decodePng(await page.screenshot({ clip }));
}

// A colour written "#rrggbb", as the theme's tokens are, or "#rgb", as the
// built stylesheet may shorten them.
export function rgb(hex: string): Rgb {
  const digits = hex.trim().slice(1);
  const full = digits.length === 3 ? [...digits].map((d) => d + d).join('') : digits;
  return [0, 2, 4].map((at) => parseInt(full.slice(at, at + 2), 16)) as Rgb;
}

// WCAG's contrast ratio of two colours.
export function contrast(a: Rgb, b: Rgb): number {
  const luminance = (c: Rgb) =>
    c
      .map((v) => v / 255)
      .map((s) => (s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4))
      .reduce((sum, s, k) => sum + s * [0.2126, 0.7152, 0.0722][k], 0);
  const [high, low] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (high + 0.05) / (low + 0.05);
}

// Whether a drawn colour is the one asked for, give or take the rounding of
// blending.
export const near = (seen: Rgb, wanted: Rgb) => seen.every((v, k) => Math.abs(v - wanted[k]) <= 6);

// The theme's tokens as the page has them now.
export const tokens = (page: Page, names: string[]) =>
  page.evaluate(
    (wanted) =>
      Object.fromEntries(
        wanted.map((name) => [name, getComputedStyle(document.documentElement).getPropertyValue(name).trim()]),
      ),
    names,
  );

// Whether the focus ring is drawn around the element: the row 4 px above it
// lies in the ring, 2 px wide and 3 px away, in the primary colour.
export async function ringDrawn(page: Page, element: Locator): Promise<boolean> {
  const { x, y, width } = (await element.boundingBox())!;
  const { '--primary': primary } = await tokens(page, ['--primary']);
  const pixels = await pixelsOf(page, { x: Math.floor(x + width / 2), y: Math.floor(y) - 4, width: 1, height: 1 });
  return near(pixels.at(0, 0), rgb(primary));
}
