import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { runModule, startSession, type Session } from './harness';
import { contrast, near, pixelsOf, rgb, ringDrawn, tokens, type Rgb } from './pixels';

let session: Session;
beforeAll(async () => {
  session = await startSession();
});
afterAll(() => session?.close());

const looks = [
  ['light', 1200, 800],
  ['dark', 1200, 800],
  ['light', 760, 560],
  ['dark', 760, 560],
] as const;

async function gallery(theme: 'light' | 'dark', width: number, height: number): Promise<Page> {
  const page = await session.open('index.html?print', { theme, width, height });
  await page.getByRole('alert').waitFor();
  await runModule(page, 'tests/browser/probes/gallery-probe.ts');
  return page;
}

describe('shared controls in the browser', () => {
  it.each(looks)('in the %s theme at %dx%d', async (theme, width, height) => {
    const page = await gallery(theme, width, height);
    const select = page.getByRole('combobox', { name: 'Igrač' });
    await select.focus();
    const highlighted = () => page.locator('.select-option.highlighted').textContent();
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('End');
    await expect(highlighted()).resolves.toContain('Đorđe');
    await page.keyboard.type('a');
    await expect(highlighted()).resolves.toContain('Ana');
    await page.keyboard.press('End');
    await expect(page.locator('.icon-row .icon svg').count()).resolves.toBe(32);
    await expect(page.locator('.icon-row .icon').count()).resolves.toBe(33);
    await session.screenshot(page, `controls-${theme}-${width}`);
    await page.keyboard.press('Enter');
    await expect(select.textContent()).resolves.toContain('Đorđe Šaranović');
  });

  // The browser's own box is not the theme's: WebKitGTK draws it white in the
  // dark theme, Chromium grey. Read from the drawn pixels: an unticked box is
  // the field colour inside a border of 3 : 1 against the panel, a ticked one
  // is filled with its tick colour under a mark of 3 : 1, and the keyboard's
  // focus ring shows around either.
  it.each(looks)('draws its check boxes in the %s theme’s colours at %dx%d', async (theme, width, height) => {
    const page = await gallery(theme, width, height);
    const colours = await tokens(page, ['--background', '--primary', '--text-secondary']);
    const boxes = page.locator('.tick-row input[type="checkbox"]');
    const cases = [
      { at: 0, tick: null },
      { at: 1, tick: '--text-secondary' },
      { at: 2, tick: null },
      { at: 3, tick: '--primary' },
    ];
    for (const { at, tick } of cases) {
      const box = boxes.nth(at);
      await box.scrollIntoViewIfNeeded();
      // The pointer away: its hover draws an outline of its own.
      await page.mouse.move(0, 0);
      const { x, y, width: size } = (await box.boundingBox())!;
      const [left, top] = [Math.floor(x) - 6, Math.floor(y) - 6];
      const around = Math.ceil(size) + 12;
      const pixels = await pixelsOf(page, { x: left, y: top, width: around, height: around });
      // The page's pixel at a point of the box, counted from its corner.
      const point = (dx: number, dy: number): Rgb => pixels.at(Math.floor(x + dx) - left, Math.floor(y + dy) - top);
      const panel = point(size / 2, -4);
      const border = Math.max(...[-1, 0, 1].map((dy) => contrast(point(size / 2, dy), panel)));
      const what = `${theme} ${width}: box ${at}`;
      expect(border, `${what}: its border against the panel`).toBeGreaterThanOrEqual(3);
      if (tick === null) {
        expect(near(point(size / 2, size / 2), rgb(colours['--background'])), `${what}: the field colour inside`).toBe(
          true,
        );
      } else {
        const fill = point(3, 3);
        expect(near(fill, rgb(colours[tick])), `${what}: filled with ${tick}`).toBe(true);
        const mark = Math.max(
          ...Array.from({ length: 10 * 10 }, (_, i) => contrast(point(3 + (i % 10), 3 + Math.floor(i / 10)), fill)),
        );
        expect(mark, `${what}: the tick mark against the fill`).toBeGreaterThanOrEqual(3);
      }
      // From the keyboard: the ring 3 px outside the box, 2 px wide.
      await box.focus();
      await page.keyboard.press(at === 0 ? 'Tab' : 'Shift+Tab');
      await page.keyboard.press(at === 0 ? 'Shift+Tab' : 'Tab');
      expect(await box.evaluate((el) => el === document.activeElement)).toBe(true);
      expect(await ringDrawn(page, box), `${what}: the focus ring`).toBe(true);
    }
    await session.screenshot(page, `check-boxes-${theme}-${width}`);
  });
});
