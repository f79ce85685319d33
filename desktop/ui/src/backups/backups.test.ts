// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { backupKind, encodeImportArguments, sizeInMiB } from './backups';

describe('backup kind', () => {
  it.each([
    ['spinrok-auto-2026-01-01.sqlite', 'Automatic'],
    ['spinrok-before-restore-2026-01-01.sqlite', 'Before restore'],
    ['spinrok-manual-2026-01-01.sqlite', 'Manual'],
    ['spinrok-auto-before-restore-x.sqlite', 'Automatic'],
  ])('%s is %s', (name, kind) => {
    expect(backupKind(name, 'en')).toBe(kind);
  });
  it('speaks Serbian', () => {
    expect(backupKind('spinrok-before-restore-1.sqlite', 'sr')).toBe('Pre vraćanja');
  });
});

it.each([
  [1_572_864, '1.5 MB'],
  [0, '0.0 MB'],
  [1_048_576 * 256, '256.0 MB'],
])('%i bytes show as %s', (bytes, text) => {
  expect(sizeInMiB(bytes)).toBe(text);
});

describe('encodeImportArguments', () => {
  const bytes = (length: number) => Uint8Array.from({ length }, (_, i) => (i * 7 + 3) & 0xff);
  it.each([
    [0, 6],
    [1, 6],
    [5, 6],
    [6, 6],
    [7, 6],
    [13, 3],
    [70_000, 30_000],
  ])('%i bytes in slices of %i match the whole-file encoding', async (length, slice) => {
    const data = bytes(length);
    const encoded = btoa(String.fromCharCode(...data));
    const written = await encodeImportArguments(new Blob([data]), slice);
    expect(written.pieces.join('')).toBe(JSON.stringify({ encoded }));
  });

  it('reads the file slice by slice', async () => {
    const blob = new Blob([bytes(20)]);
    const sizes: number[] = [];
    const spy = {
      size: blob.size,
      slice: (start: number, end: number) => {
        const part = blob.slice(start, end);
        sizes.push(part.size);
        return part;
      },
    } as unknown as Blob;
    await encodeImportArguments(spy, 9);
    expect(sizes).toEqual([9, 9, 2]);
  });

  it('refuses a slice size that would break the joined text', async () => {
    await expect(encodeImportArguments(new Blob([bytes(4)]), 4)).rejects.toThrow(RangeError);
  });
});
