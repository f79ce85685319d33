// Every control fits its box, in the real work-tab frame over the real core:
// a select's list opens where all of its options are seen, the cash desk's
// last column is inside its table, a long name is cut with an ellipsis inside
// its slot select and read whole on focus, and the breadcrumbs keep their
// words. Measured with the boxes of the controls, in both languages and
// themes, at the organiser's laptop size and at a small window.
import type { Locator, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { text, type Language, type TextKey } from '../../src/lib/texts';
import { pageFailures, startSession, type Session } from './harness';
import { clickTaken, frameIdle, openCategory, openTournament, shown, tournamentSection } from './keyboard-event';
import { category, clubTournament, knockoutCategories, pageInvoke } from './setup';
import { count, visible } from './wait';

const longName = 'Aleksandar Nikolić-Karađorđević Obrenović';
const longTournament = 'Memorijalni turnir Vojvodine u stonom tenisu za sve uzraste 2026';
const longCategory = 'Seniori i veterani, otvoreno prvenstvo Vojvodine';

// Whether the inner box lies inside the outer one (to half a pixel).
const inside = (
  inner: { x: number; y: number; width: number; height: number },
  outer: { x: number; y: number; width: number; height: number },
) =>
  inner.x >= outer.x - 0.5 &&
  inner.y >= outer.y - 0.5 &&
  inner.x + inner.width <= outer.x + outer.width + 0.5 &&
  inner.y + inner.height <= outer.y + outer.height + 0.5;

// What of the shown tab's scroll area is visible in the window.
const scrollArea = (page: Page) => shown(page).locator('.workspace-scroll');

const boxes = (locators: Locator[]) => Promise.all(locators.map(box));

async function box(locator: Locator) {
  const found = await locator.boundingBox();
  if (!found) throw new Error(`${locator} is not drawn`);
  return found;
}

describe.each([
  { language: 'sr' as Language, theme: 'light' as const, width: 1200, height: 800 },
  { language: 'en' as Language, theme: 'dark' as const, width: 1200, height: 800 },
  { language: 'en' as Language, theme: 'light' as const, width: 760, height: 560 },
])('controls fit in $language, $theme, $width×$height', ({ language, theme, width, height }) => {
  const tr = (key: TextKey) => text(language, key);
  let session: Session;
  let page: Page;
  let failures: string[] = [];
  const shot = (step: string) => session.screenshot(page, `fit-${language}-${theme}-${width}-${step}`);

  beforeAll(async () => {
    session = await startSession();
    page = await session.open('index.html', { language, theme, width, height });
    failures = pageFailures(page);
    await visible(page.getByRole('heading', { level: 1 }));
    const invoke = pageInvoke(page);
    await category(invoke, 'groups_knockout', [
      longName,
      'Đorđe Šćekić-Ćirić',
      'Konstantin Despotović',
      'Ana Jović',
      'Bojan Šarić',
      'Čedomir Ilić',
      `${longName} Mlađi`,
      'Hana Lazić',
    ]);
    await clubTournament(invoke, 'Kup Srema');
    const long = await clubTournament(invoke, longTournament);
    await knockoutCategories(invoke, long.tournamentId, [[longCategory, 'singles', 100_000]]);
  });
  afterAll(async () => {
    await session?.close();
    expect(failures).toEqual([]);
  });

  it('opens the best-of list where all of its options are seen', async () => {
    await openCategory(page, 'Kup Vojvodine', 'Seniori', 'settings');
    const select = shown(page).getByRole('combobox', { name: tr('bestOf'), exact: true });
    await visible(select);
    await frameIdle(page, 'the settings read');
    // As far down the window as it goes.
    await select.evaluate((el) => el.scrollIntoView({ block: 'end' }));
    await clickTaken(select, 'the best-of list');
    const list = page.getByRole('listbox', { name: tr('bestOf'), exact: true });
    await visible(list);
    const area = await box(scrollArea(page));
    const window = { x: 0, y: 0, width, height };
    for (const option of ['1', '3', '5', '7', '9']) {
      const seen = await box(list.getByRole('option', { name: option, exact: true }));
      expect({ option, seen: inside(seen, area) && inside(seen, window) }).toEqual({ option, seen: true });
    }
    await shot('best-of');
    // The rules stay as they were: the draw below is made from them.
    await clickTaken(list.getByRole('option', { name: '5', exact: true }), '5');
    await count(list, 0);
  });

  it('keeps long names inside the slot selects of the draw and shows them whole on focus', async () => {
    const generate = language === 'sr' ? 'Napravi raspored' : 'Create arrangement';
    await clickTaken(shown(page).getByRole('button', { name: generate }), generate);
    const sections = shown(page).locator('.draw-section');
    await visible(sections.first().getByRole('combobox'));
    const panel = await box(shown(page).locator('.layout-editor'));
    for (const section of await sections.all()) {
      const own = await box(section);
      expect(inside(own, panel)).toBe(true);
      for (const select of await section.getByRole('combobox').all()) expect(inside(await box(select), own)).toBe(true);
    }
    const cut = shown(page).getByRole('combobox').filter({ hasText: longName }).first();
    // Its group, over whose slots the whole name is shown.
    const next = cut.locator('xpath=ancestor::div[contains(concat(" ", @class, " "), " draw-section ")]');
    await cut.evaluate((el) => el.scrollIntoView({ block: 'center' }));
    const value = cut.locator('.select-value');
    expect(await value.evaluate((el) => el.scrollWidth > el.clientWidth)).toBe(true);
    // The keyboard's focus shows the whole name over the page, moving nothing.
    await cut.focus();
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Tab');
    const whole = cut.locator('xpath=..').locator('.select-full');
    await visible(whole);
    expect((await whole.innerText()).replace(/\s+/g, ' ').trim()).toMatch(new RegExp(`^${longName}`));
    expect(inside(await box(whole), { x: 0, y: 0, width, height })).toBe(true);
    const focused = await boxes([cut, next]);
    await cut.evaluate((el) => el.blur());
    await count(whole.locator('visible=true'), 0);
    expect(await boxes([cut, next])).toEqual(focused);
    await shot('draw-long-names');
  });

  it('cuts only the names among its breadcrumbs, and those only when the header has no room for them', async () => {
    await openCategory(page, longTournament, longCategory, 'registrations');
    const crumbs = shown(page).locator('.breadcrumbs button');
    const seen = await crumbs.evaluateAll((all) =>
      all
        .filter((b) => b.checkVisibility())
        .map((b) => ({ text: b.textContent!.trim(), cut: b.scrollWidth > b.clientWidth + 1, width: b.clientWidth })),
    );
    const words = [tr('tournaments'), tr('categories'), tr('registrations')];
    // Below 901 px the header has no breadcrumbs, below 1101 px no first one.
    const expected = width > 1100 ? words : width > 900 ? words.slice(1) : [];
    expect(seen.filter((crumb) => words.includes(crumb.text) && !crumb.cut).map((crumb) => crumb.text)).toEqual(
      expected,
    );
    // A cut name still shows a good part of itself.
    expect(seen.filter((crumb) => crumb.cut && crumb.width < 80)).toEqual([]);
    await shot('breadcrumbs');
  });

  it("keeps the cash desk's last column inside the table", async () => {
    await openTournament(page, 'Kup Srema');
    await tournamentSection(page, 'tournamentTab_cash');
    const desk = shown(page).locator('.cash-desk');
    await visible(desk.locator('tr[data-player]'));
    const table = desk.locator('.cash-scroll');
    const fits = await table.evaluate((el) => el.scrollWidth <= el.clientWidth + 1);
    // Three categories fit the laptop's window; a small one scrolls the table sideways.
    expect(fits).toBe(width >= 1200);
    const refund = desk
      .locator('tr[data-player]')
      .first()
      .getByRole('button', { name: new RegExp(`^${tr('refund')}`) });
    await refund.evaluate((el) => el.scrollIntoView({ block: 'center', inline: 'nearest' }));
    expect(inside(await box(refund), await box(table))).toBe(true);
    await shot('cash');
  });
});
