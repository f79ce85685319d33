// A narrow window's work area scrolls to its last row, in the real work-tab
// frame over the real core. Below 651 px the sidebar becomes a bar across the
// top and the shell lays its parts out in a column that does not scroll: the
// work area must take no more than the room left under the bar, and scroll
// its rows inside it, or it grows to the height of its rows and those below
// the window cannot be reached. Measured in the organiser's laptop window
// zoomed to 200 % and in a narrow one, in both languages, with the player
// directory of forty players turned down to its end with the mouse wheel.
import type { Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import type { Language } from '../../src/lib/texts';
import { openPlayers } from './keyboard-event';
import { addPlayer, pageInvoke } from './setup';
import { frameInLook, seenWhole, settled } from './steady';
import { visible } from './wait';

const players = 40;
// Numbered, so that the directory's order (by name) is the numbers' order.
const nameOf = (i: number) => `${String(i).padStart(2, '0')} Igrač Uskić`;

describe.each([
  { language: 'sr' as Language, theme: 'light' as const, width: 600, height: 400, scale: 2 },
  { language: 'en' as Language, theme: 'dark' as const, width: 640, height: 480, scale: 1 },
])('a narrow window in $language, $theme, $width×$height at $scale×', (look) => {
  const frame = frameInLook(look, 'narrow');

  // The work area's scroll, and whether its last row lies whole in sight.
  const state = (page: Page) =>
    page.evaluate(() => {
      const area = document.querySelector('[role="tabpanel"]:not([hidden]) .workspace-scroll')!;
      const box = area.getBoundingClientRect();
      return { top: area.scrollTop, inWindow: box.bottom <= innerHeight + 0.5 };
    });

  it('scrolls the player directory to its last row with the wheel', async () => {
    const page = frame.page();
    const invoke = pageInvoke(page);
    for (let i = 1; i <= players; i++) await addPlayer(invoke, nameOf(i), '');
    await openPlayers(page);
    const tab = page.locator('[role="tabpanel"]:not([hidden])');
    const first = tab.locator('.player-profile', { hasText: nameOf(1) });
    await visible(first);
    // The work area lies inside the window, under the bar.
    expect((await state(page)).inWindow).toBe(true);
    // The wheel over the work area, half a window at a time, until it goes
    // no further: then its last row is drawn, whole in sight.
    const area = (await tab.locator('.workspace-scroll').boundingBox())!;
    const bottom = Math.min(area.y + area.height, look.height);
    await page.mouse.move(area.x + area.width / 2, (area.y + bottom) / 2);
    let at = await state(page);
    for (let turn = 0; turn < players; turn++) {
      await page.mouse.wheel(0, look.height / 2);
      const now = await settled(page, () => state(page), 'the work area at rest');
      if (now.top === at.top) break;
      at = now;
    }
    const last = tab.locator('.player-profile', { hasText: nameOf(players) });
    expect(await last.count()).toBe(1);
    expect({ scrolled: at.top > 0, last: await seenWhole(last) }).toEqual({ scrolled: true, last: 'seen' });
    await frame.shot('directory-end');
  });
});
