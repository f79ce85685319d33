// @vitest-environment jsdom
import { fireEvent, render, screen } from '@testing-library/svelte';
import { tick } from 'svelte';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installDialogs } from '../test/dialogs';
import { display } from '../lib/display.svelte';
import ImageCropDialog from './ImageCropDialog.svelte';

const decoded = { naturalWidth: 1200, naturalHeight: 600 };
vi.mock('./images', () => ({ loadImage: vi.fn(async () => decoded) }));

interface Drawn {
  fills: string[];
  images: number[][];
}
let drawn: Drawn;
let urlLength: number;

beforeEach(() => {
  installDialogs();
  drawn = { fills: [], images: [] };
  urlLength = 1000;
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockImplementation(function () {
    const context = {
      set fillStyle(value: string) {
        drawn.fills.push(value);
      },
      fillRect: () => {},
      drawImage: (_image: unknown, ...numbers: number[]) => drawn.images.push(numbers),
    };
    return context as unknown as CanvasRenderingContext2D;
  });
  vi.spyOn(HTMLCanvasElement.prototype, 'toDataURL').mockImplementation(function (this: HTMLCanvasElement, type) {
    const head = `data:${type};base64,`;
    return head + 'A'.repeat(urlLength - head.length);
  });
});
afterEach(() => vi.restoreAllMocks());

async function start(cover: boolean) {
  display.language = 'en';
  const { component } = render(ImageCropDialog);
  const result = component.crop(new File(['x'], 'p.png', { type: 'image/png' }), cover);
  await vi.waitFor(() => expect(document.querySelector('dialog[open]')).not.toBeNull());
  return { result };
}

// The first render compiles the component; on a loaded machine that alone can
// take seconds.
describe('ImageCropDialog', { timeout: 30_000 }, () => {
  it('applies a centred square of a wide photo on a white 512 × 512 canvas', async () => {
    const { result } = await start(false);
    await fireEvent.click(screen.getByRole('button', { name: 'Apply' }));
    expect(await result).toMatch(/^data:image\/jpeg;base64,/);
    expect(drawn.fills.at(-1)).toBe('#fff');
    expect(drawn.images.at(-1)).toEqual([300, 0, 600, 600, 0, 0, 512, 512]);
    expect(HTMLCanvasElement.prototype.toDataURL).toHaveBeenCalledWith('image/jpeg', 0.8);
  });

  it('draws a 16:9 cover at 1024 × 576 and follows the zoom and offset ranges', async () => {
    const { result } = await start(true);
    // Each range is named by its caption alone, never by the value shown beside it.
    const zoom = screen.getByRole('slider', { name: 'Zoom' });
    const horizontal = screen.getByRole('slider', { name: 'Left / right' });
    screen.getByRole('slider', { name: 'Up / down' });
    await fireEvent.input(zoom, { target: { value: '2' } });
    await fireEvent.input(horizontal, { target: { value: '-1' } });
    await tick();
    await fireEvent.click(screen.getByRole('button', { name: 'Apply' }));
    await result;
    // 1200 × 600 at zoom 2: 533.3 × 300, at the left edge, vertically centred.
    const [left, top, width, height, , , canvasWidth, canvasHeight] = drawn.images.at(-1)!;
    expect([left, top, canvasWidth, canvasHeight]).toEqual([0, 150, 1024, 576]);
    expect(width).toBeCloseTo(533.333, 2);
    expect(height).toBeCloseTo(300, 6);
  });

  it('keeps the dialog open with its failure when the photo is too long, and answers null on cancel', async () => {
    urlLength = 350_001;
    const { result } = await start(false);
    await fireEvent.click(screen.getByRole('button', { name: 'Apply' }));
    expect(screen.getByRole('alert').textContent).toBe('Could not process the image. Try again.');
    expect(document.querySelector('dialog[open]')).not.toBeNull();
    await fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(await result).toBeNull();
  });

  it('accepts a cover up to 1,000,000 characters', async () => {
    urlLength = 1_000_000;
    const { result } = await start(true);
    await fireEvent.click(screen.getByRole('button', { name: 'Apply' }));
    expect((await result)?.length).toBe(1_000_000);
  });

  it('does not start while another dialog of the page is open', async () => {
    const other = document.body.appendChild(document.createElement('dialog'));
    other.setAttribute('open', '');
    display.language = 'sr';
    const { component } = render(ImageCropDialog);
    expect(await component.crop(new File(['x'], 'p.png', { type: 'image/png' }))).toBeNull();
    other.remove();
  });
});
