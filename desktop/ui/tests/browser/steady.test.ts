// Nothing moves under the pointer, in the real work-tab frame over the real
// core: what a click leaves on the screen (a notice, a banner, an error line,
// a list read again) takes no room from the controls around it, and the
// focus stays on a control of the page. Measured with the boxes of the
// controls under the pointer and document.activeElement, at the window sizes
// of an organiser's laptop and of a small window, in both languages.
import type { Locator, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { text, type Language, type TextKey } from '../../src/lib/texts';
import { pageFailures, startSession, type Session } from './harness';
import { frameIdle, openTournament, shown, tournamentSection } from './keyboard-event';
import { clubTournament, pageInvoke } from './setup';
import { until, visible } from './wait';

// Where each element lies in the window now.
const boxes = (elements: Locator[]) => Promise.all(elements.map((element) => element.boundingBox()));

// Starts counting the moves of the shown tab's scroll area; the returned
// function answers every scroll position it took meanwhile.
async function watchScroll(page: Page): Promise<() => Promise<number[]>> {
  await page.evaluate(() => {
    const area = document.querySelector('[role="tabpanel"]:not([hidden]) .workspace-scroll')!;
    const seen: number[] = [];
    (window as unknown as { __scrolls: number[] }).__scrolls = seen;
    area.addEventListener('scroll', () => seen.push(area.scrollTop));
  });
  return () => page.evaluate(() => (window as unknown as { __scrolls: number[] }).__scrolls);
}

// The focused element, as a person hears it; "body" when the focus fell.
const focusedName = (page: Page) =>
  page.evaluate(() => {
    const active = document.activeElement;
    if (!active || active === document.body) return 'body';
    return active.getAttribute('aria-label') ?? active.textContent?.trim() ?? active.tagName;
  });

describe.each([
  { language: 'sr' as Language, theme: 'light' as const, width: 1200, height: 800 },
  { language: 'en' as Language, theme: 'dark' as const, width: 760, height: 560 },
])('steady under the pointer in $language, $theme, $width×$height', ({ language, theme, width, height }) => {
  const tr = (key: TextKey) => text(language, key);
  let session: Session;
  let page: Page;
  let failures: string[] = [];
  const shot = (step: string) => session.screenshot(page, `steady-${language}-${theme}-${width}-${step}`);

  beforeAll(async () => {
    session = await startSession();
    page = await session.open('index.html', { language, theme, width, height });
    failures = pageFailures(page);
    await visible(page.getByRole('heading', { level: 1 }));
  });
  afterAll(async () => {
    await session?.close();
    expect(failures).toEqual([]);
  });

  it('keeps the cash desk where it was after a collection, with the focus in the row', async () => {
    await clubTournament(pageInvoke(page), 'Kup Srema');
    await openTournament(page, 'Kup Srema');
    await tournamentSection(page, 'tournamentTab_cash');
    const desk = shown(page).locator('.cash-desk');
    await visible(desk.locator('tr[data-player]'));
    await frameIdle(page, 'the cash desk read');
    // The second and the fifth row, as an organiser goes down the table.
    for (const index of [1, 4]) {
      const row = desk.locator('tr[data-player]').nth(index);
      await row.getByRole('checkbox').first().check();
      const collect = row.getByRole('button', { name: new RegExp(`^${tr('pay')}: `) });
      await collect.scrollIntoViewIfNeeded();
      // What lies under the pointer and around it: this row and the next two.
      const around = [0, 1, 2].map((step) => desk.locator('tr[data-player]').nth(index + step));
      const targets = [collect, ...around, ...around.map((r) => r.getByRole('checkbox').first())];
      const before = await boxes(targets);
      const scrolls = await watchScroll(page);
      await collect.click();
      await visible(desk.getByRole('status').getByText(tr('cashSaved')));
      await frameIdle(page, 'the collection');
      await until(() => row.getByText(tr('paid')).count(), 1, 'the row paid');
      await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
      expect(await scrolls()).toEqual([]);
      expect(await boxes(targets)).toEqual(before);
      // The collect button is disabled now that nothing is selected: the focus
      // goes to the row's check box, not to the body nor out of the row.
      expect(await focusedName(page)).toMatch(
        new RegExp(`^${tr('selectCashCategory')}: Igrač ${'BE'[index === 1 ? 0 : 1]} Petrović`),
      );
    }
    await shot('cash-collected');
  });
});
