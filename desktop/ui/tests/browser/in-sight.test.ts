// What a press leaves to read is told in sight of it, in the real work-tab
// frame over the real core: in a list scrolled far down, a refused delete,
// a collection's failure and its notice, a refused check-in and an export's
// path appear inside the window, beside or over the rows they concern, and
// move nothing under the pointer. The screens open with their first rows in
// sight, with no room kept empty under their headings; only the cash desk's
// table scrolls sideways, and a row's actions stay in reach; the Tab key
// scrolls only as far as the control it reaches needs. Measured with
// bounding boxes, `elementFromPoint` and document.activeElement, in both
// languages and themes, at the size of an organiser's laptop and of a small
// window.
import { randomUUID } from 'node:crypto';
import type { Locator, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { text, type Language, type TextKey } from '../../src/lib/texts';
import { pageFailures, pageRequests, startSession, type Session } from './harness';
import {
  checkTaken,
  clickTaken,
  frameIdle,
  openDashboard,
  openPlayers,
  openTournament,
  pressFrameKey,
  shown,
  tournamentSection,
} from './keyboard-event';
import { wheelTaken } from './press';
import { addPlayer, clubTournament, knockoutCategories, pageInvoke } from './setup';
import { near, pixelsOf, rgb, tokens } from './pixels';
import { boxes, corners, drawn, focusedName, focusSeen, moves, seenWhole, settled, still, watchScroll } from './steady';
import { count, until, visible } from './wait';

const words = {
  sr: { backups: 'Rezervne kopije', exportCopy: 'Izvezi kopiju' },
  en: { backups: 'Backups', exportCopy: 'Export copy' },
};

// Six categories: a desk wider than any window it is looked at in.
const sixCategories = [
  ['Seniori', 'singles', 150_000],
  ['Juniori', 'singles', 100_000],
  ['Kadeti', 'singles', 100_000],
  ['Veterani', 'singles', 100_000],
  ['Parovi', 'doubles', 200_000],
  ['Mešoviti', 'doubles', 200_000],
] as const;

describe.each([
  { language: 'sr' as Language, theme: 'light' as const, width: 1200, height: 800 },
  { language: 'en' as Language, theme: 'dark' as const, width: 760, height: 560 },
  { language: 'en' as Language, theme: 'light' as const, width: 1200, height: 800 },
  { language: 'sr' as Language, theme: 'dark' as const, width: 760, height: 560 },
])('told in sight in $language, $theme, $width×$height', ({ language, theme, width, height }) => {
  const tr = (key: TextKey) => text(language, key);
  const w = words[language];
  let session: Session;
  let page: Page;
  let failures: string[] = [];
  let club: Awaited<ReturnType<typeof clubTournament>>;
  const shot = (step: string) => session.screenshot(page, `in-sight-${language}-${theme}-${width}-${step}`);
  // The shown tab's view, which scrolls its content.
  const tabView = () => shown(page).locator('.workspace-scroll');

  // The part of the window where the shown tab's content is seen.
  const seenBand = () =>
    tabView().evaluate((area) => {
      const band = area.getBoundingClientRect();
      return { top: band.top, bottom: Math.min(band.bottom, window.innerHeight), right: window.innerWidth };
    });

  // The element's whole box lies where the tab's content is seen.
  async function inSight(element: Locator, what: string) {
    const box = (await element.boundingBox())!;
    const band = await seenBand();
    expect(box, `${what}: drawn`).not.toBeNull();
    expect(
      {
        top: box.y >= band.top - 0.5,
        bottom: box.y + box.height <= band.bottom + 0.5,
        right: box.x + box.width <= band.right + 0.5,
      },
      `${what} in sight (${JSON.stringify(box)} in ${JSON.stringify(band)})`,
    ).toEqual({ top: true, bottom: true, right: true });
    return box;
  }

  // What the pointer finds at the middle of the element is the element.
  const onTop = (element: Locator) =>
    element.evaluate((el) => {
      const box = el.getBoundingClientRect();
      const found = document.elementFromPoint(box.x + box.width / 2, box.y + box.height / 2);
      return found !== null && (found === el || el.contains(found));
    });

  // Scrolls the tab's view `down` (a share) of the way down its list, far
  // below where the screen's own lines stand unscrolled, and answers
  // `attribute` (or the text) of the last of the rows (`selector`) wholly in
  // view: the lists draw only the rows around the view, so a row is found
  // once it is drawn.
  async function lowRow(selector: string, attribute?: string, down = 0.5): Promise<string> {
    await tabView().evaluate((area, down) => {
      area.scrollTo({ top: (area.scrollHeight - area.clientHeight) * down, behavior: 'instant' });
    }, down);
    await drawn(page);
    await drawn(page);
    const found = await tabView().evaluate(
      (area, [selector, attribute]) => {
        const band = area.getBoundingClientRect();
        const rows = [...area.querySelectorAll(selector)].filter((row) => {
          const box = row.getBoundingClientRect();
          return box.top >= band.top && box.bottom <= Math.min(band.bottom, window.innerHeight);
        });
        const last = rows.at(-1);
        if (!last || area.scrollTop < 300) return null;
        return attribute ? last.getAttribute(attribute) : (last.querySelector('h3')?.textContent ?? null);
      },
      [selector, attribute ?? null] as const,
    );
    expect(found, `a row of ${selector} low in the scrolled view`).not.toBeNull();
    return found!;
  }

  // A press that is told of: what it tells lies in sight, no more than the
  // tab's view away from the pressed control, inside the same panel; nothing
  // measured moved and the tab did not scroll; the pressed control is what
  // the pointer still finds, and the focus is on a control.
  async function toldInSight(
    press: Locator,
    around: Locator[],
    told: Locator,
    panel: Locator,
    what: string,
    { then = async () => {}, held = false, relabelled = false } = {},
  ) {
    // The rows of a windowed list take their measured places over a few frames.
    const before = await settled(page, () => corners([press, ...around]), `${what}: the rows at rest`);
    const scrolls = await watchScroll(page);
    await clickTaken(press, what);
    await then();
    await visible(told);
    if (!held) await frameIdle(page, what);
    await drawn(page);
    const moved = moves(before, await corners([press, ...around]));
    // A press whose label changes keeps its top; its width may change.
    if (relabelled && typeof moved[0] === 'object') moved[0] = { dx: 0, dy: moved[0].dy };
    expect(moved, `${what}: nothing moved`).toEqual(still(before));
    expect(await scrolls(), `${what}: no scroll`).toEqual([]);
    const box = await inSight(told, what);
    const area = (await panel.boundingBox())!;
    expect(box.x >= area.x - 0.5 && box.x + box.width <= area.x + area.width + 0.5, `${what}: in the panel`).toBe(true);
    expect(await onTop(press), `${what}: the pressed control under the pointer`).toBe(true);
    expect(await focusedName(page), `${what}: the focus`).not.toBe('body');
  }

  beforeAll(async () => {
    session = await startSession();
    page = await session.open('index.html', { language, theme, width, height });
    failures = pageFailures(page);
    await visible(page.getByRole('heading', { level: 1 }));
    const invoke = pageInvoke(page);
    club = await clubTournament(invoke, 'Kup Srema');
    const tournamentId = randomUUID();
    await invoke('create_tournament_with_cover', { id: tournamentId, name: 'Kup šest kategorija', cover: null });
    const categories = await knockoutCategories(invoke, tournamentId, sixCategories);
    const players: string[] = [];
    // As many as make the rows scroll under the toolbar in either window.
    for (let i = 0; i < 12; i++) players.push(await addPlayer(invoke, `Šestić ${i + 1}`, 'Mladost'));
    for (const [at, categoryId] of categories.entries()) {
      const playerGroups = sixCategories[at][1] === 'doubles' ? [players.slice(0, 2)] : players.map((id) => [id]);
      await invoke('register_entries', { tournamentId, categoryId, playerGroups });
    }
  });
  afterAll(async () => {
    await session?.close();
    expect(failures).toEqual([]);
  });

  describe('the cash desk of a club tournament', () => {
    const desk = () => shown(page).locator('.cash-desk');
    const row = (player: string) => desk().locator(`tr[data-player="${player}"]`);
    const next = (player: string) => desk().locator(`tr[data-player="${player}"] + tr`);
    const box = (row: Locator) => row.getByRole('checkbox').first();
    const collect = (row: Locator) => row.getByRole('button', { name: new RegExp(`^${tr('pay')}: `) });

    beforeAll(async () => {
      await openTournament(page, 'Kup Srema');
      await tournamentSection(page, 'tournamentTab_cash');
      await visible(desk().locator('tr[data-player]').first());
      await frameIdle(page, 'the cash desk read');
    });

    it.runIf(width === 1200)('opens with its first row in sight', async () => {
      await inSight(desk().locator('tr[data-player]').first(), 'the first row');
      // The toolbar's line takes no room of its own: the table follows it.
      const toolbar = (await desk().locator('.list-toolbar').boundingBox())!;
      const table = (await desk().locator('.cash-scroll table').boundingBox())!;
      expect(table.y - (toolbar.y + toolbar.height)).toBeLessThan(1);
      await shot('cash-opened');
    });

    it('tells a collection not confirmed, its retry and the saved notice over the scrolled rows', async () => {
      const player = await lowRow('.cash-desk tr[data-player]', 'data-player');
      await checkTaken(box(row(player)), 'the first box of a row far down');
      const around = [row(player), next(player), box(next(player)), desk().getByRole('button', { name: 'CSV' })];
      const line = desk().locator('.toolbar-line');
      await session.fault({ command: 'settle_player_cash', answer: 'storage' });
      const told = line.getByRole('alert').getByText(tr('cashRetryHint'));
      await toldInSight(collect(row(player)), around, told, desk(), 'storage', { held: true });
      // The retry is told with the failure, in sight and free to press.
      const retry = line.getByRole('button', { name: tr('retry') });
      await inSight(retry, 'the retry');
      expect(await onTop(retry)).toBe(true);
      await shot('cash-not-confirmed');
      const before = await corners(around);
      await clickTaken(retry, 'the retry', { locked: true });
      await visible(line.getByRole('status').getByText(tr('cashSaved')));
      await frameIdle(page, 'the retry');
      await drawn(page);
      expect(moves(before, await corners(around))).toEqual(still(before));
      await inSight(line.getByRole('status'), 'the saved notice');
      await until(() => row(player).getByText(tr('paid')).count(), 1, 'the row paid');
      // Back in the row that was settled, not fallen to the page.
      expect(await row(player).evaluate((tr) => tr.contains(document.activeElement))).toBe(true);
      await shot('cash-saved');
    });

    it('tells a conflict over the scrolled rows', async () => {
      // Further down than the row collected before.
      const player = await lowRow('.cash-desk tr[data-player]', 'data-player', 0.7);
      await checkTaken(box(row(player)), 'the first box of a row far down');
      await session.fault({ command: 'settle_player_cash', answer: 'cash_conflict' });
      await toldInSight(
        collect(row(player)),
        [row(player), next(player), box(row(player))],
        desk().locator('.toolbar-line').getByRole('alert').getByText(tr('cash_conflict')),
        desk(),
        'cash_conflict',
      );
      await shot('cash-conflict');
    });
  });

  describe('the registrations of a category', () => {
    const tab = () => shown(page);
    const card = (entry: string) => tab().locator(`.entry-card[data-entry="${entry}"]`);
    const next = (entry: string) => tab().locator(`.entry-card[data-entry="${entry}"] + .entry-card`);
    const arrive = (card: Locator) => card.locator('.attendance-row button');
    const panel = () => tab().locator('.players-section > .panel').first();

    beforeAll(async () => {
      await openTournament(page, 'Kup Srema');
      await tournamentSection(page, 'tournamentTab_categories');
      await clickTaken(tab().locator('.row .open', { hasText: 'Seniori' }), 'the category Seniori');
      await visible(tab().locator('.entry-card').first());
      await frameIdle(page, 'the registrations read');
    });

    it.runIf(width === 1200)('opens with its first entry in sight, with no room kept under the tabs', async () => {
      await inSight(tab().locator('.entry-card').first(), 'the first entry');
      const tabs = (await tab().locator('.category-tabs').boundingBox())!;
      const section = (await tab().locator('.players-section').boundingBox())!;
      // The tab strip's own margin, no line kept empty under it.
      expect(section.y - (tabs.y + tabs.height)).toBeLessThanOrEqual(24.5);
      await shot('registrations-opened');
    });

    it('tells a refused check-in over the scrolled entries', async () => {
      const entry = await lowRow('.entry-card', 'data-entry');
      const around = [card(entry), next(entry), arrive(next(entry)), card(entry).locator(':scope > button')];
      await session.fault({ command: 'set_player_attendance', answer: 'storage' });
      const alert = panel().locator('.entries-line').getByRole('alert');
      await toldInSight(arrive(card(entry)), around, alert.getByText(tr('storage')), panel(), 'refused check-in');
      await inSight(alert.getByRole('button', { name: tr('retry') }), 'the retry');
      await shot('registrations-refused');
      // Pressed again, it is saved: the notice is told in the same place.
      await toldInSight(
        arrive(card(entry)),
        around,
        panel().locator('.entries-line').getByRole('status').getByText(tr('attendanceUpdated')),
        panel(),
        'check-in',
        { relabelled: true },
      );
    });

    it('scrolls one Tab near the bottom only as far as the control it reaches needs', async () => {
      // An entry's last button just above the view's lower edge: the next
      // stop, the next entry's first button, lies wholly below it.
      const entry = await lowRow('.entry-card', 'data-entry');
      const reached = await card(entry).evaluate((card) => {
        const area = card.closest('.workspace-scroll')!;
        const last = card.querySelector<HTMLButtonElement>(':scope > button')!;
        const edge = Math.min(area.getBoundingClientRect().bottom, window.innerHeight);
        area.scrollBy({ top: last.getBoundingClientRect().bottom + 12 - edge, behavior: 'instant' });
        last.focus({ preventScroll: true });
        const next = card.nextElementSibling?.querySelector('button');
        return next && next.getBoundingClientRect().top > edge ? next.getAttribute('aria-label') : null;
      });
      await drawn(page);
      expect(reached, 'a control just below the view').not.toBeNull();
      const view = () =>
        tabView().evaluate((area) => {
          const focused = document.activeElement!.getBoundingClientRect();
          const band = area.getBoundingClientRect();
          return {
            scroll: area.scrollTop,
            top: focused.top,
            bottom: focused.bottom,
            viewTop: band.top,
            viewBottom: band.bottom,
          };
        });
      const before = await view();
      await page.keyboard.press('Tab');
      await drawn(page);
      const after = await view();
      expect(await focusedName(page)).toBe(reached);
      // Wholly in sight, 8 px (its focus ring's room) above the view's lower
      // edge: the scroll is what it took to bring it there from below, not
      // the half window that would centre it.
      expect(after.scroll).toBeGreaterThan(before.scroll);
      expect(after.top).toBeGreaterThanOrEqual(after.viewTop);
      expect(after.viewBottom - after.bottom, `${JSON.stringify(before)} -> ${JSON.stringify(after)}`).toBeGreaterThan(
        7,
      );
      expect(after.viewBottom - after.bottom).toBeLessThan(9);

      // Back up with Shift+Tab, past the top of the view: the control
      // reached is not hidden under the entries' heading that stays there.
      for (let press = 0; press < 12; press++) await page.keyboard.press('Shift+Tab');
      await drawn(page);
      const focused = page.locator(':focus');
      expect(await onTop(focused)).toBe(true);
      await inSight(focused, 'the control reached back up');
    });
  });

  describe('a registration refused', () => {
    const tab = () => shown(page);
    const form = () => tab().locator('.form-panel');
    const submit = () => form().locator('button[type="submit"]');
    // The first player of the club not in the juniors' category.
    const free = () => form().locator('.picker-row', { hasText: 'Igrač N Petrović' }).locator('input');
    const unsavedMark = () =>
      page.locator('.titlebar [role="tab"][aria-selected="true"]').getByRole('img', { name: tr('unsavedChanges') });
    // The button and what lies over it in the form, and where they stand.
    const around = () => [submit(), form().locator('.registration-picker'), form().locator('.section-heading')];
    const tops = () => boxes(around()).then((all) => all.map((box) => box!.y));
    // Nothing moved since `before`, give or take the part of a pixel that a
    // scroll cannot take, and the button is still under the pointer.
    const stayed = async (before: number[]) => {
      const after = await tops();
      expect(
        after.map((top, at) => Math.abs(top - before[at]) < 1),
        `nothing moved: ${before} -> ${after}`,
      ).toEqual(before.map(() => true));
      expect(await onTop(submit()), 'the register button under the pointer').toBe(true);
    };

    // Until every command that the page asked since `since` is answered, one
    // of them `name`.
    const answered = (since: number, name: string) =>
      until(
        async () => {
          const made = await pageRequests(page, null, since);
          return made.some((request) => request.path === `/__spinrok/command/${name}`) && made.every((r) => r.outcome);
        },
        true,
        `${name} and the commands since answered`,
      );

    beforeAll(async () => {
      await openTournament(page, 'Kup Srema');
      await tournamentSection(page, 'tournamentTab_categories');
      await clickTaken(tab().locator('.row .open', { hasText: 'Juniori' }), "the juniors' registrations");
      await visible(tab().locator('.entry-card').first());
      await until(() => free().isEnabled(), true, 'the picker ready');
      await frameIdle(page, 'the registrations read');
    });

    it('tells it in sight of the register button, with nothing moved under the pointer', async () => {
      await checkTaken(free(), 'the free player');
      // The tick is the organiser's unsaved input: it stays through a read of
      // the tournament list, which hands the tab a new category with the same
      // id. Ctrl+Tab shows the home tab, which reads the list it shows, and
      // Ctrl+Shift+Tab comes back before or after the answer.
      const since = Date.now();
      await pressFrameKey(page, 'Control+Tab', 'the home tab');
      await visible(page.locator('#work-panel-home:not([hidden])'));
      await pressFrameKey(page, 'Control+Shift+Tab', 'back to the registrations');
      await visible(form());
      await answered(since, 'list_tournaments');
      await drawn(page);
      expect(await free().isChecked(), 'the tick kept through a read of the tournament list').toBe(true);
      expect(await unsavedMark().count(), "the tab's unsaved mark").toBe(1);
      await shot('registration-ticked');
      // Another work tab registers the same player meanwhile: the entries
      // read again after the refusal have one more.
      await pageInvoke(page)('register_entries', {
        tournamentId: club.tournamentId,
        categoryId: club.categories[1],
        playerGroups: [[club.players[13]]],
      });
      // The button near the window's foot, as the organiser reaches it at the
      // end of the page; in the wide window the form's column is narrow and
      // the refusal is told under the button, with room for it.
      await submit().evaluate(
        (button, foot) =>
          button.closest('.workspace-scroll')!.scrollBy({
            top: button.getBoundingClientRect().bottom - (innerHeight - foot),
            behavior: 'instant',
          }),
        width === 760 ? 37 : 80,
      );
      await drawn(page);
      const before = await tops();
      await clickTaken(submit(), 'the register button');
      const told = form().getByRole('alert').getByText(tr('already_registered'));
      await visible(told);
      await frameIdle(page, 'refused registration');
      // The entry made elsewhere is listed, over the form in the narrow window.
      await until(
        () => tab().locator('.registration-summary strong').first().textContent(),
        '14',
        'the entries read again',
      );
      await drawn(page);
      // Where the list over the form grew, the view scrolled by as much.
      await stayed(before);
      await inSight(told, 'the refusal');
      // No player is left to register: the focus rests at the register
      // button's place, which tells the refusal with its retry, in sight,
      // without a scroll; the retry is the next stop of the Tab key.
      expect(await page.evaluate(() => document.activeElement?.matches('.form-panel .register-actions'))).toBe(true);
      expect(await focusSeen(page)).toBe('seen');
      await shot('registration-refused');
    });

    // In the narrow window the form lies under the entries, at the page's
    // foot; in the wide one the entries' column goes on below it.
    it.runIf(width === 760)('moves nothing at the page foot when a shorter refusal follows a longer one', async () => {
      await checkTaken(form().locator('.picker-row input:not(:disabled)').first(), 'another free player');
      // The page at its end: there a message line that shrank would shorten
      // the page and pull everything above it down.
      await submit().evaluate((button) => {
        const area = button.closest('.workspace-scroll')!;
        area.scrollTo({ top: area.scrollHeight, behavior: 'instant' });
      });
      await drawn(page);
      const before = await tops();
      // Where the button stands on every frame from the press until the
      // shorter refusal is told.
      await submit().evaluate((button) => {
        const seen: number[] = [];
        (window as unknown as { __submitTops: number[] }).__submitTops = seen;
        const watch = () => {
          seen.push(button.getBoundingClientRect().top);
          if (seen.length < 600) requestAnimationFrame(watch);
        };
        requestAnimationFrame(watch);
      });
      await session.fault({ command: 'register_entries', answer: 'storage' });
      await clickTaken(submit(), 'the register button');
      await visible(form().getByRole('alert').getByText(tr('storage')));
      await frameIdle(page, 'refused again');
      await drawn(page);
      await stayed(before);
      const seen = await page.evaluate(() => (window as unknown as { __submitTops: number[] }).__submitTops);
      expect(Math.max(...seen.map((top) => Math.abs(top - before[0]))), `the button's tops: ${seen}`).toBeLessThan(1);
      await shot('registration-refused-shorter');
    });
  });

  describe('the player directory', () => {
    const list = () => shown(page).locator('.player-profile');
    const panel = () => shown(page).locator('.player-directory .panel');

    beforeAll(async () => {
      await openDashboard(page);
      await openPlayers(page);
      await visible(list().first());
      await frameIdle(page, 'the players read');
    });

    it.runIf(width === 1200)('opens with its first player in sight, with no room kept under its heading', async () => {
      await inSight(list().first(), 'the first player');
      const heading = (await shown(page).locator('.player-directory > .heading').boundingBox())!;
      expect((await panel().boundingBox())!.y - (heading.y + heading.height)).toBeLessThanOrEqual(28.5);
      await shot('directory-opened');
    });

    it('tells a refused delete over the scrolled rows, in sight of the player', async () => {
      const name = await lowRow('.player-profile');
      const player = list().filter({ hasText: name });
      const remove = player.getByRole('button', { name: new RegExp(`^${tr('deletePlayer')}: `) });
      const [above, below] = ['preceding', 'following'].map((side) =>
        player.locator(`xpath=${side}-sibling::article[1]`),
      );
      const around = [above, player, below, below.getByRole('button').first()];
      const confirm = page.locator('dialog[open]').getByRole('button', { name: tr('deletePlayer') });
      await toldInSight(
        remove,
        around,
        panel().locator('.toolbar-line').getByRole('alert').getByText(tr('player_in_use')),
        panel(),
        'refused delete',
        { then: () => clickTaken(confirm, 'the delete confirmed') },
      );
      await count(remove, 1);
      await shot('directory-refused');
    });
  });

  describe('the backups', () => {
    const card = () => shown(page).locator('.cards > .card');

    beforeAll(async () => {
      const invoke = pageInvoke(page);
      for (let i = 0; i < 5; i++) await invoke('create_backup');
      await clickTaken(shown(page).locator('.sidebar-nav').getByRole('button', { name: w.backups }), 'the backups');
      await visible(card().nth(4));
      await frameIdle(page, 'the backups read');
    });

    it.runIf(width === 1200)('opens with no room kept under its heading', async () => {
      const heading = (await shown(page).locator('.heading').boundingBox())!;
      const policy = (await shown(page).locator('.policy').boundingBox())!;
      expect(policy.y - (heading.y + heading.height)).toBeLessThanOrEqual(28.5);
    });

    it("tells an export's path and a failed export in the card that was pressed", async () => {
      const last = card().last();
      const exportCopy = last.getByRole('button', { name: w.exportCopy });
      await last.evaluate((card) => card.scrollIntoView({ block: 'end' }));
      const around = [card().nth(-2), last.getByRole('button').last(), card().nth(-2).getByRole('button').first()];
      await toldInSight(exportCopy, around, last.getByRole('status').getByText(/spinrok-backup-/), last, 'export');
      await shot('backup-exported');
      await session.fault({ command: 'export_backup', answer: 'storage' });
      await toldInSight(exportCopy, around, last.getByRole('alert').getByText(tr('storage')), last, 'failed export');
      await shot('backup-export-failed');
    });
  });

  describe('the cash desk of six categories', () => {
    const desk = () => shown(page).locator('.cash-desk');
    const first = () => desk().locator('tr[data-player]').first();
    const collect = () => first().getByRole('button', { name: new RegExp(`^${tr('pay')}: `) });

    beforeAll(async () => {
      await openTournament(page, 'Kup šest kategorija');
      await tournamentSection(page, 'tournamentTab_cash');
      await visible(first());
      await frameIdle(page, 'the cash desk read');
    });

    it('keeps whose row it is at the left as the table scrolls sideways, with a category beside it', async () => {
      // No pointer over a cell, whose hover would colour it.
      await page.mouse.move(0, 0);
      await first().evaluate((row) => row.scrollIntoView({ block: 'nearest' }));
      const region = desk().locator('.cash-scroll');
      for (const share of [0, 0.5, 1]) {
        await region.evaluate(
          (box, share) => box.scrollTo({ left: (box.scrollWidth - box.clientWidth) * share, behavior: 'instant' }),
          share,
        );
        await drawn(page);
        const seen = await first().evaluate((row) => {
          const box = row.closest('.cash-scroll')!.getBoundingClientRect();
          const [player, category, actions] = ['td:first-child', 'td.category', 'td.actions'].map((cell) =>
            row.querySelector(cell)!.getBoundingClientRect(),
          );
          const hit = document.elementFromPoint(player.left + player.width / 2, player.top + player.height / 2);
          return {
            atLeft: Math.round(player.left - box.left),
            onTop: row.querySelector('td:first-child')!.contains(hit),
            // The room between the player and the actions holds a whole category.
            roomForCategory: actions.left - player.right >= category.width - 0.5,
          };
        }, undefined);
        expect(seen, `the table scrolled ${share} of the way`).toEqual({
          atLeft: 0,
          onTop: true,
          roomForCategory: true,
        });
        await inSight(
          first().locator('td:first-child .title'),
          `the player's name, the table scrolled ${share} of the way`,
        );
      }

      // A ticked check box scrolled under the player's column is hidden by
      // it, and the column keeps its lines: the row's line above it, its own
      // at its right.
      const boxOf = first().getByRole('checkbox').first();
      await region.evaluate((box) => box.scrollTo({ left: 0, behavior: 'instant' }));
      await checkTaken(boxOf, "the first row's first box");
      await page.mouse.move(0, 0);
      const [cell, tick] = [(await first().locator('td:first-child').boundingBox())!, (await boxOf.boundingBox())!];
      const right = Math.round(cell.x + cell.width);
      const under = { x: right - 10, y: Math.round(tick.y + tick.height / 2) };
      await region.evaluate(
        (box, by) => box.scrollTo({ left: by, behavior: 'instant' }),
        tick.x + tick.width / 2 - under.x,
      );
      await drawn(page);
      expect(await boxOf.evaluate((box, at) => box.contains(document.elementFromPoint(at.x, at.y)), under)).toBe(false);
      const colours = await tokens(page, ['--surface', '--border-subtle']);
      const [surface, line] = [rgb(colours['--surface']), rgb(colours['--border-subtle'])];
      const top = Math.round(cell.y);
      const seen = await pixelsOf(page, { x: right - 12, y: top - 2, width: 12, height: under.y - top + 6 });
      const at = (x: number, y: number) => seen.at(x - (right - 12), y - (top - 2));
      const block = [-2, -1, 0, 1, 2].flatMap((dx) => [-2, -1, 0, 1, 2].map((dy) => at(under.x + dx, under.y + dy)));
      expect(
        block.every((pixel) => near(pixel, surface)),
        `over the ticked box: ${block.join(' ')}`,
      ).toBe(true);
      const own = [right - 2, right - 1].map((x) => at(x, under.y));
      expect(
        own.some((pixel) => near(pixel, line)),
        `the column's line: ${own.join(' ')}`,
      ).toBe(true);
      const above = [top - 1, top, top + 1].map((y) => at(under.x, y));
      expect(
        above.some((pixel) => near(pixel, line)),
        `the row's line: ${above.join(' ')}`,
      ).toBe(true);
      await shot('cash-six-categories-scrolled');
      await region.evaluate((box) => box.scrollTo({ left: 0, behavior: 'instant' }));
    });

    it('keeps the categories’ header in sight under the toolbar, and Tab reveals every box clear of what stays', async () => {
      const toolbar = desk().locator('.list-toolbar');
      const header = desk().locator('th.category .column-name').first();
      // The search field in sight, at the top of the window or near its
      // foot, and the table at its left.
      await desk()
        .locator('.cash-scroll')
        .evaluate((box) => box.scrollTo({ left: 0, behavior: 'instant' }));
      await tabView().evaluate((area) => area.scrollTo({ top: 0, behavior: 'instant' }));
      await toolbar.evaluate((bar) => bar.scrollIntoView({ block: 'nearest' }));
      await desk()
        .getByRole('searchbox')
        .evaluate((field) => (field as HTMLElement).focus({ preventScroll: true }));
      await drawn(page);
      const scrolled = () => tabView().evaluate((area) => ({ top: area.scrollTop, height: area.clientHeight }));
      const before = await scrolled();
      await page.keyboard.press('Tab');
      await drawn(page);
      expect(await focusedName(page)).toBe(tr('cashDesk'));
      const after = await scrolled();
      // Into the table without a jump: no more than half the view, and its
      // header comes in under the toolbar, not beneath it.
      expect(Math.abs(after.top - before.top), `scrolled ${before.top} -> ${after.top}`).toBeLessThanOrEqual(
        after.height / 2,
      );
      expect(await seenWhole(header)).toBe('seen');

      // Down the rows: every box is seen whole, clear of the player's column,
      // the header, the toolbar and the actions; the page scrolls the rows
      // under the header, which stays.
      const walk = async (key: string, presses: number) => {
        for (let press = 0; press < presses; press++) {
          await page.keyboard.press(key);
          await drawn(page);
          const name = await focusedName(page);
          // The table's own stop is taller than the view: its header is what is seen of it.
          const seen = name === tr('cashDesk') ? await seenWhole(header) : await focusSeen(page);
          expect(seen, `${key} ${press + 1}: ${name}`).toBe('seen');
        }
      };
      await walk('Tab', 30);
      // The rows have gone under the toolbar; the header stays right under it.
      const stuck = await desk().evaluate((desk) => {
        const bar = desk.querySelector('.list-toolbar')!.getBoundingClientRect();
        const head = desk.querySelector('thead')!.getBoundingClientRect();
        const table = desk.querySelector('.cash-scroll table')!.getBoundingClientRect();
        return { rowsUnder: table.top < bar.bottom, headUnder: Math.round(head.top - bar.bottom) };
      });
      expect(stuck).toEqual({ rowsUnder: true, headUnder: 0 });
      expect(await seenWhole(header)).toBe('seen');
      // Sideways, the header goes with the rows.
      const columns = await desk().evaluate((desk) => {
        const focused = document.activeElement!.closest('td')!;
        const at = [...focused.parentElement!.children].indexOf(focused);
        const head = desk.querySelector('thead')!.rows[0].cells[at].getBoundingClientRect();
        return Math.round(head.left - focused.getBoundingClientRect().left);
      });
      expect(columns).toBe(0);
      await shot('cash-six-categories-header');
      // And back up: each box comes in below the header, not under it.
      await walk('Shift+Tab', 30);
    });

    it('scrolls only its table sideways, with the row’s actions in reach', async () => {
      const widths = () =>
        tabView().evaluate((area) => {
          const table = area.querySelector('.cash-scroll')!;
          return {
            tab: area.scrollWidth - area.clientWidth,
            page: document.documentElement.scrollWidth - document.documentElement.clientWidth,
            table: table.scrollWidth > table.clientWidth,
          };
        });
      expect(await widths()).toEqual({ tab: 0, page: 0, table: true });

      // A sideways wheel over the toolbar leaves the search field where it was.
      await desk()
        .locator('.list-toolbar')
        .evaluate((toolbar) => toolbar.scrollIntoView({ block: 'start' }));
      await drawn(page);
      const search = desk().getByRole('searchbox');
      const resting = await search.boundingBox();
      const toolbar = desk().locator('.list-toolbar');
      await wheelTaken(toolbar, toolbar, { dx: 300 }, 'a sideways wheel over the toolbar');
      await drawn(page);
      expect(await search.boundingBox()).toEqual(resting);
      await inSight(search, 'the search field');

      // The first row's collect button is in reach, whatever part of the
      // table is scrolled into view.
      await checkTaken(first().getByRole('checkbox').first(), "the first row's first box");
      await first().evaluate((row) => row.scrollIntoView({ block: 'nearest' }));
      const table = desk().locator('.cash-scroll');
      for (const left of [0, 10_000]) {
        await table.evaluate((box, x) => box.scrollTo({ left: x, behavior: 'instant' }), left);
        await drawn(page);
        await inSight(collect(), `collect with the table at ${left}`);
        expect(await onTop(collect()), `collect on top with the table at ${left}`).toBe(true);
      }
      await shot('cash-six-categories');
      await clickTaken(collect(), "the first row's collect");
      await visible(desk().locator('.toolbar-line').getByRole('status').getByText(tr('cashSaved')));
      await frameIdle(page, 'the collection');
      // The focus comes back onto the box collected, which the table at its
      // end hid: brought in as the Tab key brings it, clear of the columns
      // that stay at the sides.
      await until(
        () => focusedName(page),
        `${tr('selectCashCategory')}: Šestić 1 (MLA) · Seniori · ${tr('singles')}`,
        'the focus on the box collected',
      );
      expect(await focusSeen(page)).toBe('seen');
    });
  });
});
