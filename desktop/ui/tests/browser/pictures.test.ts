// The logo and the program icon are shown from copies drawn at the size the
// page shows them: each copy must show the same picture as the shipped one,
// in the theme's version, at the same place and size, and once the copies
// are in, no image may hold on to a full-size picture.
import type { Locator, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { text } from '../../src/lib/texts';
import { startSession, type Session } from './harness';
import { clickTaken } from './press';
import { until, visible } from './wait';

let session: Session;
beforeAll(async () => {
  session = await startSession();
});
afterAll(() => session?.close());

const isCopy = async (image: Locator) => (await image.getAttribute('src'))?.startsWith('data:image/png') ?? false;

// The shown copy against the shipped picture, both drawn at the image's size
// on the screen: the mean difference of a colour channel (0 to 255). The two
// are resampled differently, so edges differ by a few steps (2 to 8 on the
// mean here), where the other theme's picture differs by 35 or more.
function compare(image: Locator, shipped: RegExp) {
  return image.evaluate(async (element: HTMLImageElement, pattern: string) => {
    const original = performance
      .getEntriesByType('resource')
      .map((entry) => entry.name)
      .find((name) => new RegExp(pattern).test(name));
    if (original === undefined) throw new Error(`no picture loaded matches ${pattern}`);
    const box = element.getBoundingClientRect();
    const width = Math.round(box.width * devicePixelRatio);
    const height = Math.round(box.height * devicePixelRatio);
    const pixels = async (url: string) => {
      const picture = new Image();
      picture.src = url;
      await picture.decode();
      const canvas = document.createElement('canvas');
      canvas.width = width;
      canvas.height = height;
      const context = canvas.getContext('2d')!;
      context.imageSmoothingQuality = 'high';
      context.drawImage(picture, 0, 0, width, height);
      return context.getImageData(0, 0, width, height).data;
    };
    const [a, b] = await Promise.all([pixels(original), pixels(element.currentSrc)]);
    let sum = 0;
    for (let i = 0; i < a.length; i++) sum += Math.abs(a[i] - b[i]);
    return {
      mean: sum / a.length,
      natural: [element.naturalWidth, element.naturalHeight],
      shown: [box.width, box.height],
    };
  }, shipped.source);
}

// Every image of the page shows a copy, the hidden About dialog's included.
const onlyCopies = (page: Page) =>
  page.evaluate(() => [...document.images].every((image) => image.src.startsWith('data:image/png')));

describe.each([
  { theme: 'light' as const, scale: 1 },
  { theme: 'dark' as const, scale: 2 },
])('the pictures in the $theme theme at scale $scale', ({ theme, scale }) => {
  const other = theme === 'light' ? 'dark' : 'light';

  it('show the wide logo from a copy at the size the page shows it, then in the other theme', async () => {
    const page = await session.open('index.html', { theme, scale, width: 1200, height: 800 });
    const logo = page.locator('.header-logo img');
    await visible(logo);
    await until(() => isCopy(logo), true, 'the header logo shows its copy');
    const seen = await compare(logo, new RegExp(`/logo-${theme}-[^/]*\\.png$`));
    // The copy serves the widest logo (the About dialog's 256 pixels) on this screen.
    expect(seen.natural[0]).toBe(256 * Math.max(2, scale));
    expect(seen.natural[1]).toBe(Math.round((586 * seen.natural[0]) / 2176));
    // The shipped picture's own proportions, 125 pixels wide.
    expect(seen.shown[0]).toBeCloseTo(125, 1);
    // Within the layout's 1/64 pixel, not the copy's rounded 138 / 512.
    expect(Math.abs(seen.shown[1] - (seen.shown[0] * 586) / 2176)).toBeLessThan(1 / 64);
    expect(seen.mean).toBeLessThan(12);
    await until(() => onlyCopies(page), true, 'every image shows a copy');

    await clickTaken(page.getByRole('combobox', { name: text('sr', 'theme') }), text('sr', 'theme'));
    await clickTaken(
      page.getByRole('option', { name: text('sr', other === 'dark' ? 'themeDark' : 'themeLight') }),
      text('sr', other === 'dark' ? 'themeDark' : 'themeLight'),
    );
    await until(
      async () => (await page.evaluate(() => document.documentElement.dataset.theme)) === other && (await isCopy(logo)),
      true,
      `the header logo shows the ${other} copy`,
    );
    const switched = await compare(logo, new RegExp(`/logo-${other}-[^/]*\\.png$`));
    expect(switched.mean).toBeLessThan(12);
    // Against the first theme's picture the copy is plainly another one.
    const against = await compare(logo, new RegExp(`/logo-${theme}-[^/]*\\.png$`));
    expect(against.mean).toBeGreaterThan(30);
    await page.context().close();
  });

  it('show the program icon from a copy in the collapsed sidebar', async () => {
    const page = await session.open('index.html', { theme, scale, width: 1200, height: 800 });
    await clickTaken(
      page.getByRole('button', { name: text('sr', 'openTournaments') }).first(),
      text('sr', 'openTournaments'),
    );
    await clickTaken(page.getByRole('button', { name: text('sr', 'collapseSidebar') }), text('sr', 'collapseSidebar'));
    const icon = page.locator('.sidebar-brand img');
    await until(() => isCopy(icon), true, 'the collapsed sidebar shows the icon copy');
    const seen = await compare(icon, new RegExp(`/icon-${theme}-[^/]*\\.png$`));
    expect(seen.natural).toEqual([36 * Math.max(2, scale), 36 * Math.max(2, scale)]);
    expect(seen.shown).toEqual([36, 36]);
    expect(seen.mean).toBeLessThan(12);
    await until(() => onlyCopies(page), true, 'every image shows a copy');
    await session.screenshot(page, `pictures-${theme}-${scale}-collapsed`);
    await clickTaken(page.getByRole('button', { name: text('sr', 'expandSidebar') }), text('sr', 'expandSidebar'));
    await clickTaken(page.getByRole('button', { name: 'O aplikaciji' }), 'O aplikaciji');
    await until(() => onlyCopies(page), true, 'every image shows a copy');
    await session.screenshot(page, `pictures-${theme}-${scale}-about`);
    await page.context().close();
  });
});
