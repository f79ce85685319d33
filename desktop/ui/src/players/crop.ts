// The arithmetic of the crop dialog: which rectangle of the image the
// zoom and the two offsets select, and how a drag moves the offsets so that
// the image follows the pointer.

export interface Size {
  width: number;
  height: number;
}

export interface Rect {
  left: number;
  top: number;
  width: number;
  height: number;
}

export const coverCanvas: Size = { width: 1024, height: 576 };
export const photoCanvas: Size = { width: 512, height: 512 };
export const jpegQuality = 0.8;
export const minZoom = 1;
export const maxZoom = 4;

// Longest data URL the native side stores for each kind of picture.
export function maxDataUrlLength(cover: boolean): number {
  return cover ? 1_000_000 : 350_000;
}

export function cropRatio(cover: boolean): number {
  return cover ? 16 / 9 : 1;
}

export function canvasSize(cover: boolean): Size {
  return cover ? coverCanvas : photoCanvas;
}

const clamp = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value));

// Offsets run from -1 (left or top edge) through 0 (centred) to 1.
export function cropRect(image: Size, cover: boolean, zoom: number, horizontal: number, vertical: number): Rect {
  const ratio = cropRatio(cover);
  const width = Math.min(image.width, image.height * ratio) / zoom;
  const height = width / ratio;
  return {
    left: ((image.width - width) * (horizontal + 1)) / 2,
    top: ((image.height - height) * (vertical + 1)) / 2,
    width,
    height,
  };
}

export interface DragStart {
  x: number;
  y: number;
  horizontal: number;
  vertical: number;
}

// The offsets after the pointer moved from `start` to (x, y) over a canvas
// displayed at `shown` size. An axis without slack cannot move.
export function dragOffsets(
  image: Size,
  crop: Rect,
  shown: Size,
  start: DragStart,
  x: number,
  y: number,
): { horizontal: number; vertical: number } {
  const slackX = image.width - crop.width;
  const slackY = image.height - crop.height;
  const axis = (from: number, moved: number, cropSide: number, shownSide: number, slack: number) =>
    slack <= 0 || shownSide <= 0 ? 0 : clamp(from - (((moved * cropSide) / shownSide) * 2) / slack, -1, 1);
  return {
    horizontal: axis(start.horizontal, x - start.x, crop.width, shown.width, slackX),
    vertical: axis(start.vertical, y - start.y, crop.height, shown.height, slackY),
  };
}
