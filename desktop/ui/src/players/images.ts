// Checks applied to a photo or cover file before the browser decodes it.
// The header is read from the bytes themselves, so a file whose pixel size
// would exhaust memory is refused before any decoding starts, and a file
// whose decoded size disagrees with its header is refused after.

export const acceptedImageTypes = ['image/jpeg', 'image/png', 'image/webp'] as const;
export const imageAccept = acceptedImageTypes.join(',');
export const maxImageBytes = 10 * 1024 * 1024;
export const maxImageSide = 6000;
export const maxImagePixels = 16_000_000;

export type ImageFailure = 'unsupported' | 'invalid' | 'too_large' | 'animated' | 'undecodable';

export class ImageError extends Error {
  constructor(readonly reason: ImageFailure) {
    super(`image ${reason}`);
    this.name = 'ImageError';
  }
}

export interface ImageSize {
  width: number;
  height: number;
}

function ascii(bytes: Uint8Array, offset: number, text: string): boolean {
  if (offset + text.length > bytes.length) return false;
  for (let i = 0; i < text.length; i++) if (bytes[offset + i] !== text.charCodeAt(i)) return false;
  return true;
}

const be16 = (b: Uint8Array, o: number) => (b[o] << 8) | b[o + 1];
const be32 = (b: Uint8Array, o: number) => ((b[o] << 24) | (b[o + 1] << 16) | (b[o + 2] << 8) | b[o + 3]) >>> 0;
const le16 = (b: Uint8Array, o: number) => b[o] | (b[o + 1] << 8);
const le32 = (b: Uint8Array, o: number) => (b[o] | (b[o + 1] << 8) | (b[o + 2] << 16) | (b[o + 3] << 24)) >>> 0;

function pngSize(b: Uint8Array): ImageSize {
  if (b.length < 33 || b[0] !== 137 || !ascii(b, 1, 'PNG') || !ascii(b, 12, 'IHDR')) {
    throw new ImageError('unsupported');
  }
  return { width: be32(b, 16), height: be32(b, 20) };
}

const jpegFrameMarkers = new Set([192, 193, 194, 195, 197, 198, 199, 201, 202, 203, 205, 206, 207]);

function jpegSize(b: Uint8Array): ImageSize {
  if (b.length < 2 || b[0] !== 255 || b[1] !== 216) throw new ImageError('unsupported');
  let size: ImageSize | null = null;
  let at = 2;
  while (b.length - at >= 4) {
    if (b[at] !== 255) throw new ImageError('invalid');
    while (at < b.length && b[at] === 255) at++;
    if (at >= b.length) break;
    const marker = b[at++];
    if (marker === 217 || marker === 218) break;
    if (marker === 1 || (marker >= 208 && marker <= 215)) continue;
    if (at + 2 > b.length) break;
    const length = be16(b, at);
    if (length < 2 || at + length > b.length) throw new ImageError('unsupported');
    if (jpegFrameMarkers.has(marker) && length >= 8) {
      if (size) throw new ImageError('invalid');
      size = { height: be16(b, at + 3), width: be16(b, at + 5) };
    }
    at += length;
  }
  if (!size) throw new ImageError('unsupported');
  return size;
}

function webpSize(b: Uint8Array): ImageSize {
  if (b.length < 30 || !ascii(b, 0, 'RIFF') || !ascii(b, 8, 'WEBP')) throw new ImageError('unsupported');
  if (ascii(b, 12, 'VP8 ') && b[23] === 157 && b[24] === 1 && b[25] === 42) {
    return { width: le16(b, 26) & 0x3fff, height: le16(b, 28) & 0x3fff };
  }
  if (ascii(b, 12, 'VP8L') && b[20] === 47) {
    const bits = le32(b, 21);
    return { width: (bits & 0x3fff) + 1, height: ((bits >>> 14) & 0x3fff) + 1 };
  }
  // The extended form (VP8X) carries animation or transparency: not accepted.
  throw new ImageError('unsupported');
}

// Pixel size from the header of a file of the given reported type.
export function imageSize(bytes: Uint8Array, type: string): ImageSize {
  switch (type) {
    case 'image/png':
      return pngSize(bytes);
    case 'image/jpeg':
      return jpegSize(bytes);
    case 'image/webp':
      return webpSize(bytes);
    default:
      throw new ImageError('unsupported');
  }
}

// Refuses an animated PNG (an "acTL" chunk) and a chunk that runs past the end.
function checkPngChunks(b: Uint8Array): void {
  let at = 8;
  while (b.length - at >= 12) {
    const length = be32(b, at);
    if (at + length + 12 > b.length) throw new ImageError('invalid');
    if (ascii(b, at + 4, 'acTL')) throw new ImageError('animated');
    at += length + 12;
  }
}

// Every check that needs only the bytes; answers the header's size.
export function checkImageBytes(bytes: Uint8Array, type: string): ImageSize {
  if (!(acceptedImageTypes as readonly string[]).includes(type)) throw new ImageError('unsupported');
  if (bytes.length > maxImageBytes) throw new ImageError('too_large');
  const size = imageSize(bytes, type);
  if (
    size.width === 0 ||
    size.height === 0 ||
    size.width > maxImageSide ||
    size.height > maxImageSide ||
    size.width * size.height > maxImagePixels
  ) {
    throw new ImageError('too_large');
  }
  if (type === 'image/png') checkPngChunks(bytes);
  return size;
}

export type ImageDecoder = (blob: Blob) => Promise<HTMLImageElement>;

// Decodes through a temporary object URL, released whatever happens.
export const decodeImage: ImageDecoder = async (blob) => {
  const url = URL.createObjectURL(blob);
  try {
    const image = new Image();
    image.src = url;
    await image.decode();
    return image;
  } catch {
    throw new ImageError('undecodable');
  } finally {
    URL.revokeObjectURL(url);
  }
};

// Checks a chosen file and decodes it. Rejects with an ImageError.
export async function loadImage(file: File, decode: ImageDecoder = decodeImage): Promise<HTMLImageElement> {
  if (!(acceptedImageTypes as readonly string[]).includes(file.type)) throw new ImageError('unsupported');
  if (file.size > maxImageBytes) throw new ImageError('too_large');
  const bytes = new Uint8Array(await file.arrayBuffer());
  const size = checkImageBytes(bytes, file.type);
  const image = await decode(file);
  if (image.naturalWidth !== size.width || image.naturalHeight !== size.height) {
    throw new ImageError('invalid');
  }
  return image;
}
