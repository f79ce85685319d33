import { describe, expect, it } from 'vitest';
import { checkImageBytes, ImageError, imageSize, loadImage, maxImageBytes, type ImageFailure } from './images';

// Tiny synthetic files: just enough header for the checks, no real pixels.
const text = (s: string) => [...s].map((c) => c.charCodeAt(0));
const be32 = (n: number) => [(n >>> 24) & 255, (n >>> 16) & 255, (n >>> 8) & 255, n & 255];
const be16 = (n: number) => [(n >>> 8) & 255, n & 255];
const le16 = (n: number) => [n & 255, (n >>> 8) & 255];
const le32 = (n: number) => [n & 255, (n >>> 8) & 255, (n >>> 16) & 255, (n >>> 24) & 255];

function chunk(type: string, data: number[] = []): number[] {
  return [...be32(data.length), ...text(type), ...data, 0, 0, 0, 0];
}
function png(width: number, height: number, ...chunks: number[][]): Uint8Array {
  const ihdr = chunk('IHDR', [...be32(width), ...be32(height), 8, 6, 0, 0, 0]);
  return new Uint8Array([137, ...text('PNG'), 13, 10, 26, 10, ...ihdr, ...chunks.flat(), ...chunk('IEND')]);
}
function segment(marker: number, body: number[]): number[] {
  return [255, marker, ...be16(body.length + 2), ...body];
}
const sof = (marker: number, width: number, height: number) =>
  segment(marker, [8, ...be16(height), ...be16(width), 3, 1, 2, 3]);
const jpeg = (...segments: number[][]) => new Uint8Array([255, 216, ...segments.flat(), 255, 218, 0, 2, 255, 217]);
const app0 = segment(224, [...text('JFIF'), 0, 1, 1, 0, 0, 1, 0, 1, 0, 0]);

function webp(form: string, body: number[]): Uint8Array {
  const bytes = [
    ...text('RIFF'),
    ...le32(22 + body.length),
    ...text('WEBP'),
    ...text(form),
    ...le32(body.length),
    ...body,
  ];
  while (bytes.length < 30) bytes.push(0);
  return new Uint8Array(bytes);
}
const vp8 = (w: number, h: number) => webp('VP8 ', [0, 0, 0, 157, 1, 42, ...le16(w), ...le16(h)]);
const vp8l = (w: number, h: number) => webp('VP8L', [47, ...le32((w - 1) | ((h - 1) << 14))]);

function failure(run: () => unknown): ImageFailure | 'none' {
  try {
    run();
    return 'none';
  } catch (e) {
    if (e instanceof ImageError) return e.reason;
    throw e;
  }
}

describe('imageSize', () => {
  it.each([
    ['png', png(640, 480), 'image/png', { width: 640, height: 480 }],
    ['jpeg, frame right after the start', jpeg(sof(192, 300, 200)), 'image/jpeg', { width: 300, height: 200 }],
    [
      'jpeg, application segment before the frame',
      jpeg(app0, sof(194, 1024, 768)),
      'image/jpeg',
      { width: 1024, height: 768 },
    ],
    [
      'jpeg, fill bytes and a restart marker before the frame',
      new Uint8Array([255, 216, 255, 255, 208, ...sof(192, 7, 9), 255, 217]),
      'image/jpeg',
      { width: 7, height: 9 },
    ],
    ['lossy webp, 14-bit sizes', vp8(0xc000 | 800, 600), 'image/webp', { width: 800, height: 600 }],
    ['lossless webp', vp8l(4000, 3000), 'image/webp', { width: 4000, height: 3000 }],
  ])('%s', (_name, bytes, type, size) => {
    expect(imageSize(bytes, type)).toEqual(size);
  });

  it.each([
    ['png shorter than 33 bytes', png(1, 1).slice(0, 32), 'image/png', 'unsupported'],
    ['png bytes reported as jpeg', png(1, 1), 'image/jpeg', 'unsupported'],
    ['gif type', png(1, 1), 'image/gif', 'unsupported'],
    ['jpeg with two frames', jpeg(sof(192, 10, 10), sof(194, 10, 10)), 'image/jpeg', 'invalid'],
    [
      'jpeg with a byte other than 255 between segments',
      new Uint8Array([255, 216, 0, 192, 0, 0, 0, 0]),
      'image/jpeg',
      'invalid',
    ],
    ['jpeg with no frame before the scan', jpeg(app0), 'image/jpeg', 'unsupported'],
    [
      'jpeg segment running past the end',
      new Uint8Array([255, 216, 255, 224, 0, 99, 0, 0]),
      'image/jpeg',
      'unsupported',
    ],
    ['jpeg segment length below 2', new Uint8Array([255, 216, 255, 224, 0, 1, 0, 0]), 'image/jpeg', 'unsupported'],
    ['extended webp (VP8X)', webp('VP8X', [16, 0, 0, 0, 0, 0, 0, 0, 0, 0]), 'image/webp', 'unsupported'],
    ['lossy webp without its start code', webp('VP8 ', [0, 0, 0, 1, 2, 3, 4, 0, 4, 0]), 'image/webp', 'unsupported'],
  ])('refuses %s', (_name, bytes, type, reason) => {
    expect(failure(() => imageSize(bytes, type))).toBe(reason);
  });
});

describe('checkImageBytes', () => {
  it.each([
    ['4000 × 4000 (16,000,000 pixels)', png(4000, 4000), 'none'],
    ['4001 × 4000', png(4001, 4000), 'too_large'],
    ['6001 × 100', png(6001, 100), 'too_large'],
    ['100 × 6001 lossless webp', vp8l(100, 6001), 'too_large'],
    ['6000 × 100', png(6000, 100), 'none'],
    ['zero width', png(0, 10), 'too_large'],
    ['animated png', png(10, 10, chunk('acTL', [0, 0, 0, 1, 0, 0, 0, 0])), 'animated'],
    [
      'png chunk running past the end',
      new Uint8Array([...png(10, 10), ...be32(1000), ...text('IDAT'), 0, 0, 0, 0]),
      'invalid',
    ],
  ])('%s → %s', (_name, bytes, reason) => {
    const type = bytes[0] === 137 ? 'image/png' : 'image/webp';
    expect(failure(() => checkImageBytes(bytes, type))).toBe(reason);
  });

  it('accepts exactly 10 MiB and refuses one byte more', () => {
    const header = png(10, 10);
    // Padding after IEND is shorter than a chunk header only at the very end,
    // so fill with one large private chunk that ends exactly at the limit.
    const fill = (total: number) => {
      const bytes = new Uint8Array(total);
      bytes.set(header.slice(0, header.length - 12));
      const at = header.length - 12;
      bytes.set([...be32(total - at - 12), ...text('zzZz')], at);
      return bytes;
    };
    expect(failure(() => checkImageBytes(fill(maxImageBytes), 'image/png'))).toBe('none');
    expect(failure(() => checkImageBytes(fill(maxImageBytes + 1), 'image/png'))).toBe('too_large');
  });
});

describe('loadImage', () => {
  const decodedAs = (naturalWidth: number, naturalHeight: number) => async () =>
    ({ naturalWidth, naturalHeight }) as HTMLImageElement;
  const file = (bytes: Uint8Array, type: string) => new File([bytes as BlobPart], 'picture', { type });

  it('answers the decoded image when its size equals the header', async () => {
    const image = await loadImage(file(png(64, 32), 'image/png'), decodedAs(64, 32));
    expect(image.naturalWidth).toBe(64);
  });

  it.each([
    ['decoded size differing from the header', file(png(64, 32), 'image/png'), decodedAs(32, 64), 'invalid'],
    [
      'an animated png, before decoding',
      file(png(8, 8, chunk('acTL', [0, 0, 0, 2, 0, 0, 0, 0])), 'image/png'),
      decodedAs(8, 8),
      'animated',
    ],
    ['a type other than the three', file(png(8, 8), 'image/bmp'), decodedAs(8, 8), 'unsupported'],
    [
      'a file the decoder refuses',
      file(jpeg(sof(192, 8, 8)), 'image/jpeg'),
      async () => {
        throw new ImageError('undecodable');
      },
      'undecodable',
    ],
  ])('refuses %s', async (_name, input, decode, reason) => {
    await expect(loadImage(input, decode)).rejects.toMatchObject({ reason });
  });

  it('does not decode a file over the size limit', async () => {
    let decoded = false;
    const big = new File([new Uint8Array(maxImageBytes + 1)], 'big.png', { type: 'image/png' });
    await expect(
      loadImage(big, async () => {
        decoded = true;
        return {} as HTMLImageElement;
      }),
    ).rejects.toMatchObject({ reason: 'too_large' });
    expect(decoded).toBe(false);
  });
});
