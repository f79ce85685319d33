// The program's pictures, in the version that suits the resolved theme.
import iconDark from '../assets/icon-dark.png';
import iconLight from '../assets/icon-light.png';
import logoDark from '../assets/logo-dark.png';
import logoLight from '../assets/logo-light.png';
import type { ResolvedTheme } from './theme';

// Square, 1024 x 1024.
export function programIcon(theme: ResolvedTheme): string {
  return theme === 'dark' ? iconDark : iconLight;
}

// Wide, 2176 x 586.
export function wideLogo(theme: ResolvedTheme): string {
  return theme === 'dark' ? logoDark : logoLight;
}

// The web view keeps a picture decoded at its full size for as long as an
// image shows it: about 5 MB for the wide logo and 4 MB for the icon, with as
// much again for the smaller versions it draws them from, where the page
// shows them at most 256 and 36 pixels wide. So each picture is drawn once at
// the size it is shown (twice that for sharp screens) and the images show
// that copy; the full-size picture is freed once nothing shows it.
const copies = new Map<string, Promise<string>>();

// A data URL of `url` drawn `widest` CSS pixels wide for the screen's pixel
// density; `url` itself where the page cannot draw pictures.
export function shownCopy(url: string, widest: number): Promise<string> {
  const width = Math.ceil(widest * Math.max(2, globalThis.devicePixelRatio || 1));
  const key = `${width} ${url}`;
  let copy = copies.get(key);
  if (copy === undefined) {
    copy = drawCopy(url, width).catch(() => url);
    copies.set(key, copy);
  }
  return copy;
}

async function drawCopy(url: string, width: number): Promise<string> {
  const picture = new Image();
  picture.src = url;
  await picture.decode();
  const canvas = document.createElement('canvas');
  canvas.width = Math.min(width, picture.naturalWidth);
  canvas.height = Math.round((picture.naturalHeight * canvas.width) / picture.naturalWidth);
  const context = canvas.getContext('2d');
  if (context === null) return url;
  context.imageSmoothingQuality = 'high';
  context.drawImage(picture, 0, 0, canvas.width, canvas.height);
  const copy = canvas.toDataURL('image/png');
  // Neither holds on to its pixels until it is collected.
  picture.removeAttribute('src');
  canvas.width = 0;
  canvas.height = 0;
  // Decoded before any image shows it, so that the swap never shows an
  // empty box for a frame.
  const shown = new Image();
  shown.src = copy;
  await shown.decode();
  return copy;
}
