// Nothing moves under the pointer, in the real work-tab frame over the real
// core: what a click leaves on the screen (a notice, a banner, an error line,
// a list read again) takes no room from the controls around it, and the
// focus stays on a control of the page. Measured with the boxes of the
// controls under the pointer and document.activeElement, at the window sizes
// of an organiser's laptop and of a small window, in both languages.
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { CategoryDraw } from '../../src/lib/records';
import { text, type Language, type TextKey } from '../../src/lib/texts';
import { pageFailures, startSession, type Session } from './harness';
import {
  categoryTab,
  checkTaken,
  clickTaken,
  frameIdle,
  openCategory,
  openDashboard,
  openTournament,
  shown,
  tournamentSection,
} from './keyboard-event';
import { dialogClosed, playKnockoutRound } from './day';
import { category, clubTournament, pageInvoke, playGroups } from './setup';
import { boxes, corners, drawn, focusedName, watchScroll } from './steady';
import { count, until, visible } from './wait';

const words = {
  sr: {
    openTournaments: /Otvori turnire/,
    generate: 'Napravi raspored',
    replace: 'Zameni trenutni nacrt',
    saveDraft: 'Sačuvaj nacrt',
    retrySave: 'Ponovi čuvanje',
    uncertain: 'Čuvanje nije potvrđeno. Ponovi isti upis pre nastavka.',
    enter: 'Unesi rezultat',
    saveResult: 'Sačuvaj rezultat',
    saveTable: 'Sačuvaj sto',
    tableNumber: 'Broj stola',
    cancel: 'Otkaži',
    completed: 'Završen',
    completeCategory: 'Završi kategoriju',
    confirm: 'Potvrdi',
    reopen: 'Ponovo otvori',
    closed: 'Takmičenje je završeno. Za izmene ga ponovo otvori u Rezultatima / Pregledu turnira.',
    backups: 'Rezervne kopije',
    createBackup: 'Napravi kopiju',
    backupSaved: 'Rezervna kopija je sačuvana.',
    check: 'Proveri automatsku kopiju',
  },
  en: {
    openTournaments: /Open tournaments/,
    generate: 'Create arrangement',
    replace: 'Replace current draft',
    saveDraft: 'Save draft',
    retrySave: 'Retry saving',
    uncertain: 'Saving was not confirmed. Retry the same write before continuing.',
    enter: 'Enter result',
    saveResult: 'Save result',
    saveTable: 'Save table',
    tableNumber: 'Table number',
    cancel: 'Cancel',
    completed: 'Completed',
    completeCategory: 'Complete category',
    confirm: 'Confirm',
    reopen: 'Reopen',
    closed: 'Competition completed. Reopen it in Results / Tournament Overview to make changes.',
    backups: 'Backups',
    createBackup: 'Create backup',
    backupSaved: 'Backup saved.',
    check: 'Check automatic backup',
  },
};

describe.each([
  { language: 'sr' as Language, theme: 'light' as const, width: 1200, height: 800 },
  { language: 'en' as Language, theme: 'dark' as const, width: 760, height: 560 },
])('steady under the pointer in $language, $theme, $width×$height', ({ language, theme, width, height }) => {
  const tr = (key: TextKey) => text(language, key);
  const w = words[language];
  let session: Session;
  let page: Page;
  let failures: string[] = [];
  const kept: { category?: Awaited<ReturnType<typeof category>> } = {};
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
    // The second and the fifth row, as an organiser goes down the table; in
    // each a category after the row's first (the second player's juniors,
    // the fifth's pair), so that a focus that goes back to where the row
    // starts is told from one on the box collected.
    for (const [index, category] of [
      [1, 1],
      [4, 2],
    ]) {
      const row = desk.locator('tr[data-player]').nth(index);
      const ticked = row.getByRole('checkbox').nth(category);
      const [entry, name] = [await ticked.getAttribute('data-entry'), await ticked.getAttribute('aria-label')];
      await checkTaken(ticked, `the box of category ${category + 1} in row ${index + 1}`);
      const collect = row.getByRole('button', { name: new RegExp(`^${tr('pay')}: `) });
      await collect.scrollIntoViewIfNeeded();
      // What lies under the pointer and around it: this row and the next two.
      const around = [0, 1, 2].map((step) => desk.locator('tr[data-player]').nth(index + step));
      const targets = [collect, ...around, ...around.map((r) => r.getByRole('checkbox').first())];
      const before = await boxes(targets);
      const scrolls = await watchScroll(page);
      await clickTaken(collect, "the row's collect");
      await visible(desk.getByRole('status').getByText(tr('cashSaved')));
      await frameIdle(page, 'the collection');
      await until(() => row.getByText(tr('paid')).count(), 1, 'the row paid');
      await drawn(page);
      expect(await scrolls()).toEqual([]);
      expect(await boxes(targets)).toEqual(before);
      // The collect button is disabled now that nothing is selected: the focus
      // goes to the box just collected, in this row, where nothing lies over
      // it; not to the row's first box, the body, nor out of the row.
      const focus = await row.evaluate((tr) => {
        const active = document.activeElement as HTMLElement | null;
        if (!active || active === document.body) return 'body';
        const { left, top, width, height } = active.getBoundingClientRect();
        const hit = document.elementFromPoint(left + width / 2, top + height / 2);
        return {
          entry: active.dataset.entry,
          name: active.getAttribute('aria-label'),
          inRow: tr.contains(active),
          onTop: hit !== null && active.contains(hit),
        };
      });
      expect(focus).toEqual({ entry, name, inRow: true, onTop: true });
    }
    await shot('cash-collected');
  });

  it('keeps the tournament page where it was when the saved notice comes and goes', async () => {
    await openDashboard(page);
    const home = page.locator('#work-panel-home');
    await clickTaken(home.getByRole('button', { name: w.openTournaments }), 'the tournament list');
    await clickTaken(home.getByRole('button', { name: tr('addTournament') }), 'a new tournament', { opensTab: true });
    await shown(page).getByLabel(tr('tournamentName')).fill('Kup Bačke');
    await clickTaken(shown(page).locator('form button[type="submit"]'), 'save the tournament');
    const sections = shown(page).getByRole('navigation', { name: tr('tournamentSections') });
    await visible(shown(page).getByRole('status').getByText(tr('created')));
    await frameIdle(page, 'the tournament saved');
    const resting = await boxes([sections, shown(page).getByRole('heading', { level: 1 }).first()]);
    await shot('tournament-saved');
    // The next click clears the notice: the tabs stay where they were aimed at.
    await clickTaken(
      sections.getByRole('button', { name: tr('tournamentTab_categories'), exact: true }),
      "the tournament's categories",
    );
    await count(shown(page).getByRole('status').getByText(tr('created')), 0);
    expect(await boxes([sections])).toEqual(resting.slice(0, 1));
    expect(await focusedName(page)).not.toBe('body');
  });

  it('tells of a failed draft save beside its button, which stays where it was', async () => {
    const invoke = pageInvoke(page);
    const c = await category(
      invoke,
      'groups_knockout',
      [
        'Ana Jović',
        'Bojan Šarić',
        'Čedomir Ilić',
        'Đorđe Petrović',
        'Emilija Žarković',
        'Filip Nikolić',
        'Goran Đukić',
        'Hana Lazić',
      ],
      { group_count: 2, qualifiers_per_group: 2 },
    );
    kept.category = c;
    await openCategory(page, 'Kup Vojvodine', 'Seniori', 'settings');
    await clickTaken(shown(page).getByRole('button', { name: w.generate }), 'an arrangement');
    const save = shown(page).getByRole('button', { name: w.saveDraft });
    await visible(save);
    await frameIdle(page, 'the draft made');
    await save.scrollIntoViewIfNeeded();
    const around = [save, shown(page).locator('.draw-section').last()];
    const resting = await corners(around);
    await session.fault({ command: 'save_category_draw', answer: 'storage' });
    await clickTaken(save, w.saveDraft);
    const retry = shown(page).getByRole('button', { name: w.retrySave });
    await visible(shown(page).getByRole('alert').getByText(w.uncertain));
    expect(await corners([retry, around[1]])).toEqual(resting);
    expect(await focusedName(page)).not.toBe('body');
    await shot('draft-failed');
    await clickTaken(retry, w.retrySave, { locked: true });
    await visible(
      shown(page)
        .getByRole('status')
        .getByText(language === 'sr' ? 'Nacrt sačuvan.' : 'Draft saved.'),
    );
    expect(await corners([save, around[1]])).toEqual(resting);
  });

  it('keeps every match card where it was when a result is saved, and a refused table moves nothing', async () => {
    await categoryTab(page, 'matches');
    const enter = shown(page).locator('.match-card').getByRole('button');
    await visible(enter.first());
    await frameIdle(page, 'the matches read');
    // Two matches a round: side by side in a wide window, one below the other in a small one.
    await enter.last().scrollIntoViewIfNeeded();
    const resting = await corners(await enter.all());
    expect(resting.length).toBe(2);

    // A table number out of range is refused in the table's own line.
    await clickTaken(enter.nth(1), 'the second match');
    const dialog = page.locator('dialog.result-dialog');
    await visible(dialog.locator('.set-row'));
    const buttons = [
      dialog.getByRole('button', { name: w.saveTable }),
      dialog.getByRole('button', { name: w.saveResult }),
    ];
    await dialog.getByLabel(w.tableNumber).fill('0');
    const withChange = await boxes(buttons);
    await clickTaken(buttons[0], w.saveTable);
    await visible(dialog.getByRole('alert').getByText(tr('table_busy')));
    expect(await boxes(buttons)).toEqual(withChange);
    expect(await focusedName(page)).not.toBe('body');
    await shot('table-refused');
    await dialog.getByLabel(w.tableNumber).fill('');
    await clickTaken(dialog.getByRole('button', { name: w.cancel }), w.cancel);
    await dialogClosed(dialog);

    // The first card's result: the cards below keep their places.
    await clickTaken(enter.first(), 'the first match');
    await visible(dialog.locator('.set-row'));
    for (const [index, row] of (await dialog.locator('.set-row').all()).entries()) {
      const inputs = row.locator('input');
      await inputs.nth(0).fill('11');
      await inputs.nth(1).fill(String(index + 3));
    }
    await clickTaken(dialog.getByRole('button', { name: w.saveResult }), w.saveResult);
    await dialogClosed(dialog);
    await visible(shown(page).locator('.match-card').first().getByText(w.completed));
    await frameIdle(page, 'the matches read again');
    expect(await corners(await enter.all())).toEqual(resting);
    expect(await focusedName(page)).not.toBe('body');
    await shot('result-saved');
  });

  it('keeps the tabs and the completion button where they were when the category is completed', async () => {
    const c = kept.category!;
    const invoke = pageInvoke(page);
    const draw = await invoke<CategoryDraw>('get_category_draw', {
      tournamentId: c.tournamentId,
      categoryId: c.categoryId,
    });
    // The entry registered first wins: no ties, so the groups resolve.
    const rank = (id: string) => c.entries.findIndex((entry) => entry.id === id);
    await playGroups(invoke, c, draw, (_group, first, second) => (rank(first) < rank(second) ? first : second));
    for (const round of [0, 1]) await playKnockoutRound(invoke, c, draw.id, round, true);
    await categoryTab(page, 'results');
    const complete = shown(page).getByRole('button', { name: w.completeCategory });
    await visible(complete);
    await frameIdle(page, 'the results read');
    await complete.scrollIntoViewIfNeeded();
    const tabs = shown(page).locator('.category-tabs');
    const resting = await corners([tabs, complete]);
    await clickTaken(complete, w.completeCategory);
    await clickTaken(page.locator('dialog.completion-dialog').getByRole('button', { name: w.confirm }), w.confirm);
    await visible(shown(page).getByText(w.closed));
    await frameIdle(page, 'the category completed');
    expect(await corners([tabs, shown(page).getByRole('button', { name: w.reopen })])).toEqual(resting);
    expect(await focusedName(page)).not.toBe('body');
    await shot('category-completed');
  });

  it('keeps the backup buttons where they were when a backup is saved', async () => {
    await clickTaken(shown(page).locator('.sidebar-nav').getByRole('button', { name: w.backups }), 'the backups');
    const create = shown(page).getByRole('button', { name: w.createBackup });
    await visible(create);
    await frameIdle(page, 'the backups read');
    const check = shown(page).getByRole('button', { name: w.check });
    const resting = await boxes([create, check]);
    await clickTaken(create, w.createBackup);
    await visible(shown(page).getByRole('status').getByText(w.backupSaved));
    await frameIdle(page, 'the backup made');
    expect(await boxes([create, check])).toEqual(resting);
    expect(await focusedName(page)).not.toBe('body');
    await shot('backup-saved');
  });
});
