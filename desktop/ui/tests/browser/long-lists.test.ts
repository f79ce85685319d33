// The lists that grow with the directory, at the size of a real event, in
// the real work-tab frame over the real core: they draw only the rows in
// view, yet the search finds every player, the Tab key walks every row in
// order, and a return to the tab finds the list, its scroll position and its
// focused row as they were. The directory, the registration picker and the
// cash desk, over 240 players of whom 200 are registered in one category;
// and the tournament list, over 31 tournaments.
import type { Locator, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { playerLabel } from '../../src/lib/players';
import { defaultCategoryRules } from '../../src/lib/rules';
import { text, type Language, type TextKey } from '../../src/lib/texts';
import { pageFailures, startSession, type Session } from './harness';
import { checkTaken, clickTaken, pressFrameKey, uncheckTaken } from './keyboard-event';
import { settled } from './steady';
import { holdCommand, overviewRead, until, visible } from './wait';

const players = 240;
const firsts = ['Ana', 'Bora', 'Vesna', 'Goran', 'Dragana', 'Đorđe', 'Jelena', 'Zoran', 'Ivana', 'Jovan'];
const lasts = ['Petrović', 'Jovanović', 'Nikolić', 'Marković', 'Đorđević', 'Stojanović', 'Ilić', 'Stanković'];
const clubs = ['STK Mladost 023', 'STK Partizan', 'STK Vojvodina', ''];
// Numbered, so that the list's order (the directory's, by name) is the numbers' order.
const nameOf = (i: number) =>
  `${String(i).padStart(3, '0')} ${firsts[i % firsts.length]} ${lasts[(i * 3) % lasts.length]}`;
// Tournaments enough that their list scrolls.
const cards = 30;
const cardName = (i: number) => `Memorijal ${String(i).padStart(2, '0')}`;

// Lets a held command through and waits until its answer has come and been drawn.
async function answered(page: Page, command: string, release: () => Promise<void>) {
  const answer = page.waitForResponse((response) => response.url().includes(`/__spinrok/command/${command}`));
  await release();
  await answer;
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
}

describe.each([
  { language: 'sr' as Language, theme: 'light' as const, width: 1200, height: 800 },
  { language: 'en' as Language, theme: 'dark' as const, width: 760, height: 560 },
])('long lists in $language, $theme, $width×$height', ({ language, theme, width, height }) => {
  const tr = (key: TextKey) => text(language, key);
  let session: Session;
  let page: Page;
  let failures: string[] = [];

  const shown = () => page.locator('[role="tabpanel"]:not([hidden])');
  const shot = (step: string) => session.screenshot(page, `lists-${language}-${theme}-${width}-${step}`);
  const invoke = <T>(command: string, args: Record<string, unknown> = {}) =>
    page.evaluate(([c, a]) => window.__SPINROK__!.invoke(c as string, a as Record<string, unknown>), [
      command,
      args,
    ] as const) as Promise<T>;
  const focusedName = () =>
    page.evaluate(() => {
      const el = document.activeElement;
      return el?.getAttribute('aria-label') ?? el?.textContent?.trim() ?? '';
    });
  const ids: string[] = [];
  const tournament = language === 'sr' ? 'Kup Vojvodine' : 'Vojvodina Cup';
  const focused = (locator: Locator) => locator.evaluate((el) => el === document.activeElement);
  const labelOf = (i: number) => playerLabel({ name: nameOf(i), club: clubs[i % clubs.length] });
  // The home button shows the dashboard; from there, the tournament list.
  const openTournaments = () =>
    clickTaken(
      page
        .locator('#work-panel-home')
        .getByRole('button', { name: language === 'sr' ? /Otvori turnire/ : /Open tournaments/ }),
      'the tournament list',
    );
  const editName = (i: number) => `${tr('editPlayer')}: ${labelOf(i)}`;

  beforeAll(async () => {
    session = await startSession();
    page = await session.open('index.html', { language, theme, width, height });
    failures = pageFailures(page);
    await page.waitForFunction(() => window.__SPINROK__ !== undefined);
    for (let i = players - 1; i >= 0; i--) {
      ids[i] = crypto.randomUUID();
      await invoke('save_player_checked', {
        requestId: crypto.randomUUID(),
        playerId: ids[i],
        name: nameOf(i),
        club: clubs[i % clubs.length],
        profile: { birth_year: 1960 + (i % 50), city: '', country: '', email: '', phone: '', notes: '', photo: null },
        expected: null,
      });
    }
    // Made before the tournament that the later tests open, so that it stays
    // first in the list.
    for (let i = 0; i < cards; i++) {
      await invoke('create_tournament_with_cover', { id: crypto.randomUUID(), name: cardName(i), cover: null });
    }
    // The first 200 in a singles category with a fee, so that the cash desk has 200 rows.
    const tournamentId = crypto.randomUUID();
    const categoryId = crypto.randomUUID();
    await invoke('create_tournament_with_cover', { id: tournamentId, name: tournament, cover: null });
    await invoke('create_category_with_rules', {
      tournamentId,
      categoryId,
      name: 'Seniori',
      discipline: 'singles',
      format: 'knockout',
      feeMinor: 150000,
      rules: defaultCategoryRules(),
    });
    await invoke('register_entries', {
      tournamentId,
      categoryId,
      playerGroups: ids.slice(0, 200).map((id) => [id]),
    });
  });
  afterAll(async () => {
    await session?.close();
    expect(failures).toEqual([]);
  });

  it('draws a window of the directory, and the search and the scroll reach every player', async () => {
    await openTournaments();
    await clickTaken(shown().getByRole('button', { name: tr('playerTab'), exact: true }), 'the player directory', {
      opensTab: true,
    });
    const directory = shown().locator('.player-directory');
    await visible(directory.locator('.player-profile'));
    expect(await directory.locator('.count').innerText()).toBe(`${players} / ${players}`);
    const drawn = await directory.locator('.player-profile').count();
    expect(drawn).toBeGreaterThan(5);
    expect(drawn).toBeLessThan(players / 2);
    await shot('directory-top');

    // The last player, by scrolling to the end of the tab.
    await shown()
      .locator('.workspace-scroll')
      .evaluate((el) => el.scrollTo({ top: el.scrollHeight }));
    await visible(directory.getByRole('button', { name: editName(players - 1) }));
    await shot('directory-end');

    // A player far down the list, by the search.
    const search = directory.getByRole('searchbox', { name: tr('searchPlayers') });
    await search.fill(nameOf(200));
    await until(() => directory.locator('.count').innerText(), `1 / ${players}`, 'one player found');
    expect(await directory.locator('.player-profile h3').allInnerTexts()).toEqual([labelOf(200)]);
    await search.fill('');
    await until(() => directory.locator('.count').innerText(), `${players} / ${players}`, 'every player again');
  });

  it('lets the Tab key walk the directory in its order, however far the view has scrolled', async () => {
    const directory = shown().locator('.player-directory');
    const scroll = shown().locator('.workspace-scroll');
    await scroll.evaluate((el) => el.scrollTo({ top: el.scrollHeight / 2 }));
    await directory.getByRole('searchbox', { name: tr('searchPlayers') }).focus();
    // From the search field to the first player's edit button, as if every row were drawn.
    await page.keyboard.press('Tab');
    await until(focusedName, editName(0), 'the first row has the focus');
    // On through the rows, past the ones drawn at first.
    const walked: string[] = [];
    for (let i = 1; i < 40; i++) {
      await page.keyboard.press('Tab');
      await page.keyboard.press('Tab');
      walked.push(await focusedName());
    }
    expect(walked).toEqual(Array.from({ length: 39 }, (_, i) => editName(i + 1)));
    // And back: Shift+Tab from the search field's neighbour comes to the last row.
    await scroll.evaluate((el) => el.scrollTo({ top: 0 }));
    await directory.getByRole('button', { name: editName(0) }).focus();
    await page.keyboard.press('Shift+Tab');
    await until(focusedName, tr('searchPlayers'), 'the search field has the focus');

    // A key quicker than the drawing: on the last row drawn, before a scroll
    // has drawn the rows below it, Tab still comes to the next row (the
    // browser's own move would pass it over, and with nothing after the list
    // leave the page), and Shift+Tab on the first row drawn after a gap comes
    // to the row above it.
    const drawnRows = () =>
      directory.locator('.player-profile h3').evaluateAll((titles) => titles.map((h) => h.textContent!.trim()));
    const indexOf = (label: string) => Array.from({ length: players }, (_, i) => labelOf(i)).indexOf(label);
    const focusQuietly = (name: string) =>
      directory.getByRole('button', { name, exact: true }).evaluate((el) => el.focus({ preventScroll: true }));
    const lastDrawn = indexOf((await drawnRows()).at(-1)!);
    expect(lastDrawn).toBeLessThan(players - 1);
    await focusQuietly(`${tr('deletePlayer')}: ${labelOf(lastDrawn)}`);
    await page.keyboard.press('Tab');
    expect(await focusedName()).toBe(editName(lastDrawn + 1));

    await scroll.evaluate((el) => el.scrollTo({ top: el.scrollHeight * 0.75 }));
    await until(
      async () => (await drawnRows()).map(indexOf).some((i) => i > lastDrawn + 20),
      true,
      'the rows further down are drawn',
    );
    const drawn = (await drawnRows()).map(indexOf);
    const afterGap = drawn.find((i) => i > lastDrawn + 2 && !drawn.includes(i - 1))!;
    expect(afterGap).toBeDefined();
    await focusQuietly(editName(afterGap));
    await page.keyboard.press('Shift+Tab');
    expect(await focusedName()).toBe(`${tr('deletePlayer')}: ${labelOf(afterGap - 1)}`);
  });

  it('keeps the list, its scroll position and its focused row when the tab is left and shown again', async () => {
    const directory = shown().locator('.player-directory');
    const scroll = shown().locator('.workspace-scroll');
    const row = directory.getByRole('button', { name: editName(150) });
    await scroll.evaluate((el) => el.scrollTo({ top: el.scrollHeight * 0.6 }));
    await visible(row);
    await row.focus();
    const before = await scroll.evaluate((el) => el.scrollTop);
    // To the home tab and back, by the keyboard (a click on a tab entry takes the focus first).
    await pressFrameKey(page, 'Control+Tab', 'to the home tab');
    await until(() => page.locator('#work-tab-home').getAttribute('aria-pressed'), 'true', 'the home tab is shown');
    // The directory's reload waits, so that the screen is seen while it runs.
    const release = await holdCommand(page, 'list_players');
    await pressFrameKey(page, 'Control+Tab', 'back to the directory');
    await until(() => page.locator('#work-tab-home').getAttribute('aria-pressed'), 'false', 'the tab is shown');
    await release.held();
    // While the directory reloads, the old list stays, scrolled and focused as it was.
    await until(focusedName, editName(150), 'the row keeps the focus');
    expect(await shown().getByText(tr('loading'), { exact: true }).count()).toBe(0);
    expect(Math.abs((await scroll.evaluate((el) => el.scrollTop)) - before)).toBeLessThanOrEqual(1);
    await shot('directory-reloading');
    // And once the new list is drawn.
    await answered(page, 'list_players', release);
    await until(focusedName, editName(150), 'the row keeps the focus after the reload');
    expect(Math.abs((await scroll.evaluate((el) => el.scrollTop)) - before)).toBeLessThanOrEqual(1);
    expect(await directory.locator('.count').innerText()).toBe(`${players} / ${players}`);
    await shot('directory-return');
  });

  it('keeps the tournament cards, their scroll position and the focused card when the tab is left and shown again', async () => {
    // The home tab's tournament list.
    const home = page.locator('#work-tab-home');
    await clickTaken(home, 'the home tab', { opensTab: true });
    await openTournaments();
    // The last card in the list, far below the first screen.
    const cards = shown().locator('.grid > [role="link"]');
    await visible(cards.filter({ has: page.getByRole('heading', { name: cardName(0), exact: true }) }));
    // A card's name is all of its text.
    const card = cards.last();
    const last = (await card.textContent())!.trim();
    const scroll = shown().locator('.workspace-scroll');
    await card.scrollIntoViewIfNeeded();
    await card.focus();
    const before = await scroll.evaluate((el) => el.scrollTop);
    expect(before).toBeGreaterThan(0);
    await pressFrameKey(page, 'Control+Tab', 'to the directory');
    await until(() => home.getAttribute('aria-pressed'), 'false', 'the directory tab is shown');
    const release = await holdCommand(page, 'list_tournaments');
    await pressFrameKey(page, 'Control+Tab', 'back to the home tab');
    await until(() => home.getAttribute('aria-pressed'), 'true', 'the home tab is shown');
    await release.held();
    await until(focusedName, last, 'the card keeps the focus');
    expect(await shown().getByText(tr('loading'), { exact: true }).count()).toBe(0);
    expect(Math.abs((await scroll.evaluate((el) => el.scrollTop)) - before)).toBeLessThanOrEqual(1);
    await shot('tournaments-reloading');
    await answered(page, 'list_tournaments', release);
    await until(focusedName, last, 'the card keeps the focus after the reload');
    expect(Math.abs((await scroll.evaluate((el) => el.scrollTop)) - before)).toBeLessThanOrEqual(1);
    await shot('tournaments-return');
  });

  it('draws a window of the registration picker, which the scroll, the search and the Tab key go through', async () => {
    await clickTaken(page.locator('#work-tab-home'), 'the home tab', { opensTab: true });
    await openTournaments();
    await clickTaken(page.locator('#work-panel-home').getByRole('link', { name: tournament }), tournament, {
      opensTab: true,
    });
    await overviewRead(shown());
    await clickTaken(
      shown()
        .getByRole('navigation', { name: tr('tournamentSections') })
        .getByRole('button', { name: tr('tournamentTab_categories'), exact: true }),
      "the tournament's categories",
    );
    await clickTaken(shown().locator('.row button.open'), 'the category');
    const picker = shown().locator('.registration-picker');
    await visible(picker.locator('.picker-row'));
    const drawn = await picker.locator('.picker-row').count();
    expect(drawn).toBeGreaterThan(5);
    expect(drawn).toBeLessThan(players / 2);
    const box = (i: number) => picker.getByRole('checkbox', { name: labelOf(i) });
    // The players already in the category are ticked and disabled; the last one is free.
    await picker.evaluate((el) => el.scrollTo({ top: el.scrollHeight }));
    await visible(box(players - 1));
    expect(await box(players - 1).isDisabled()).toBe(false);
    await picker.scrollIntoViewIfNeeded();
    await shot('picker-end');
    // The Tab key from the search field goes to the first box it can tick,
    // wherever the picker has scrolled, and on in the list's order.
    const search = shown()
      .locator('form')
      .getByRole('searchbox', { name: tr('searchPlayers') });
    await picker.evaluate((el) => el.scrollTo({ top: el.scrollHeight / 2 }));
    await search.focus();
    await page.keyboard.press('Tab');
    await until(() => focused(box(200)), true, 'the first free box has the focus');
    await page.keyboard.press('Tab');
    await until(() => focused(box(201)), true, 'the next free box has the focus');
    // A player found by the search, ticked, counts in the submit button.
    await search.fill(nameOf(230));
    await until(() => picker.locator('.picker-row').count(), 1, 'one player in the picker');
    await checkTaken(box(230), nameOf(230));
    await until(
      async () => (await shown().locator('form button[type="submit"]').innerText()).trim(),
      `${tr('registerSelected')} (1)`,
      'one entry to register',
    );
    await uncheckTaken(box(230), nameOf(230));
    await search.fill('');
  });

  it('draws a window of the cash desk, whose search and check boxes reach every player', async () => {
    await clickTaken(
      shown()
        .locator('.history-buttons')
        .getByRole('button', { name: tr('goBack') }),
      'back',
    );
    await clickTaken(
      shown()
        .getByRole('navigation', { name: tr('tournamentSections') })
        .getByRole('button', { name: tr('tournamentTab_cash'), exact: true }),
      'the cash desk',
    );
    const desk = shown().locator('.cash-desk');
    await visible(desk.locator('tr[data-player]'));
    expect(await desk.locator('.count').innerText()).toBe('200 / 200');
    await desk.locator('.cash-scroll thead').evaluate((head) => head.scrollIntoView({ block: 'start' }));
    const drawn = await settled(page, () => desk.locator('tr[data-player]').count(), 'the rows drawn at the top');
    expect(drawn).toBeGreaterThan(5);
    expect(drawn).toBeLessThan(100);
    await shot('cash-top');
    // The last row by the scroll, with its check box and its collect button.
    await shown()
      .locator('.workspace-scroll')
      .evaluate((el) => el.scrollTo({ top: el.scrollHeight }));
    const last = desk.locator(`tr[data-player="${ids[199]}"]`);
    await visible(last);
    await checkTaken(last.getByRole('checkbox'), labelOf(199));
    expect(await last.getByRole('button', { name: `${tr('pay')}: ${labelOf(199)}` }).isDisabled()).toBe(false);
    await uncheckTaken(last.getByRole('checkbox'), labelOf(199));
    await shot('cash-end');
    // A row far down by the search.
    await desk.getByRole('searchbox', { name: tr('searchCashPlayers') }).fill(nameOf(150));
    await until(() => desk.locator('.count').innerText(), '1 / 200', 'one row found');
    await visible(desk.locator(`tr[data-player="${ids[150]}"]`));
  });
});
