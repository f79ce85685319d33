// Error lines and notices of the lists take room kept for them: a refused
// press on the overview, the cash desk, its report, the registrations or the
// category's rules moves none of the rows and buttons under the pointer, and
// the focus stays on a control of the page. Measured with the boxes of the
// controls around the pressed one and document.activeElement, in both
// languages and themes, at the size of an organiser's laptop and of a small
// window.
import type { Locator, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { text, type Language, type TextKey } from '../../src/lib/texts';
import { pageFailures, startSession, type Session } from './harness';
import {
  categoryTab,
  checkTaken,
  clickTaken,
  frameIdle,
  openTournament,
  shown,
  tournamentSection,
} from './keyboard-event';
import { clubTournament, pageInvoke } from './setup';
import { corners, drawn, focusedName, moves, settled, still, watchScroll } from './steady';
import { count, until, visible } from './wait';

const words = {
  sr: {
    refresh: 'Osveži',
    saveRules: 'Sačuvaj pravila',
    changedHint: 'Sačuvaj pravila pre pravljenja rasporeda.',
    generate: 'Napravi raspored',
    openFolder: 'Otvori folder',
  },
  en: {
    refresh: 'Refresh',
    saveRules: 'Save rules',
    changedHint: 'Save rules before creating an arrangement.',
    generate: 'Create arrangement',
    openFolder: 'Open folder',
  },
};

describe.each([
  { language: 'sr' as Language, theme: 'light' as const, width: 1200, height: 800 },
  { language: 'en' as Language, theme: 'dark' as const, width: 760, height: 560 },
  { language: 'en' as Language, theme: 'light' as const, width: 1200, height: 800 },
  { language: 'sr' as Language, theme: 'dark' as const, width: 760, height: 560 },
])('lists steady under the pointer in $language, $theme, $width×$height', ({ language, theme, width, height }) => {
  const tr = (key: TextKey) => text(language, key);
  const w = words[language];
  let session: Session;
  let page: Page;
  let failures: string[] = [];
  const shot = (step: string) => session.screenshot(page, `steady-lists-${language}-${theme}-${width}-${step}`);

  // Presses `press` and waits for `told` and a quiet frame (unless a write
  // not confirmed holds it): every one of `around` is where it was, the tab
  // did not scroll, and the focus is on a control. A press whose label
  // changes keeps its top, a press that goes is not measured after it; one
  // that comes while a write not confirmed holds the frame is `locked`.
  async function pressedInPlace(
    press: Locator,
    around: Locator[],
    told: Locator,
    what: string,
    { held = false, relabelled = false, gone = false, locked = false } = {},
  ) {
    await press.scrollIntoViewIfNeeded();
    // The rows of a windowed list take their measured places over a few frames.
    const before = await settled(page, () => corners([press, ...around]), `${what}: the rows at rest`);
    const scrolls = await watchScroll(page);
    await clickTaken(press, what, { locked });
    await visible(told);
    if (!held) await frameIdle(page, what);
    await drawn(page);
    const after = await corners(gone ? around : [press, ...around]);
    const kept = gone ? before.slice(1) : before;
    const moved = moves(kept, after);
    if (relabelled) moved[0] = { dx: 0, dy: (moved[0] as { dy: number }).dy };
    expect(moved, what).toEqual(still(kept));
    expect(await scrolls(), what).toEqual([]);
    expect(await focusedName(page), what).not.toBe('body');
  }

  beforeAll(async () => {
    session = await startSession();
    page = await session.open('index.html', { language, theme, width, height });
    failures = pageFailures(page);
    await visible(page.getByRole('heading', { level: 1 }));
    await clubTournament(pageInvoke(page), 'Kup Srema');
    await openTournament(page, 'Kup Srema');
  });
  afterAll(async () => {
    await session?.close();
    expect(failures).toEqual([]);
  });

  it('tells of a failed refresh of the overview without moving its cards', async () => {
    const overview = shown(page).locator('.tournament-overview');
    const refresh = overview.getByRole('button', { name: w.refresh });
    const around = [...(await overview.locator('.category-card').all()), overview.locator('.completion-row > button')];
    expect(around.length).toBe(4);
    await session.fault({ command: 'get_tournament_progress', answer: 'storage' });
    await pressedInPlace(refresh, around, overview.getByRole('alert').getByText(tr('storage')), 'refused refresh');
    await shot('overview-refused');
    // The next refresh reads: the failure goes, and nothing moves either.
    await pressedInPlace(refresh, around, overview.locator('.status-line'), 'refresh');
    await count(overview.getByRole('alert').getByText(tr('storage')), 0);
  });

  describe('the cash desk', () => {
    const desk = () => shown(page).locator('.cash-desk');
    const row = (index: number) => desk().locator('tr[data-player]').nth(index);
    const box = (index: number) => row(index).getByRole('checkbox').first();
    const collect = (index: number) => row(index).getByRole('button', { name: new RegExp(`^${tr('pay')}: `) });
    const refund = (index: number) => row(index).getByRole('button', { name: new RegExp(`^${tr('refund')}: `) });
    // What lies under the pointer and around it: the row, the next two, their
    // boxes and buttons, the search field and the report's buttons.
    const around = (index: number) => [
      ...[0, 1, 2].flatMap((step) => [row(index + step), box(index + step), collect(index + step)]),
      refund(index),
      desk().getByRole('searchbox'),
      desk().getByRole('button', { name: 'CSV' }),
      desk().locator('.cash-totals'),
    ];

    beforeAll(async () => {
      await tournamentSection(page, 'tournamentTab_cash');
      await visible(desk().locator('tr[data-player]'));
      await frameIdle(page, 'the cash desk read');
    });

    it.each([
      // Refused for good: the balances are read again and the selection kept.
      { index: 1, answer: 'cash_conflict', retry: false },
      // Not confirmed: the desk waits for the same write to be sent again.
      { index: 3, answer: 'storage', retry: true },
    ])('keeps the rows where they were when a collection is refused ($answer)', async ({ index, answer, retry }) => {
      await checkTaken(box(index), `the first box of row ${index}`);
      await session.fault({ command: 'settle_player_cash', answer });
      const alert = desk()
        .getByRole('alert')
        .getByText(tr(answer as TextKey));
      await pressedInPlace(collect(index), around(index), alert, `refused collection (${answer})`, { held: retry });
      await shot(`cash-refused-${answer}`);
      if (retry) {
        // The retry is told with the failure; the next press on it settles.
        const again = desk()
          .locator('.cash-retry')
          .getByRole('button', { name: tr('retry') });
        await visible(desk().getByText(tr('cashRetryHint')));
        const saved = desk().getByRole('status').getByText(tr('cashSaved'));
        await pressedInPlace(again, around(index), saved, 'retry', { gone: true, locked: true });
      } else {
        await pressedInPlace(
          collect(index),
          around(index),
          desk().getByRole('status').getByText(tr('cashSaved')),
          'collection',
        );
      }
      await until(() => row(index).getByText(tr('paid')).count(), 1, 'the row paid');
    });

    it('keeps the rows where they were when a refund is refused', async () => {
      // The row paid in the last case: its amount is refunded.
      const index = 1;
      await checkTaken(box(index), `the first box of row ${index}`);
      await refund(index).scrollIntoViewIfNeeded();
      await drawn(page);
      const before = await corners(around(index));
      await clickTaken(refund(index), `the refund of row ${index}`);
      const dialog = page.locator('dialog.refund-dialog');
      await visible(dialog.getByText(tr('confirmCashRefund')));
      await session.fault({ command: 'settle_player_cash', answer: 'invalid_cash' });
      await clickTaken(dialog.getByRole('button', { name: tr('refund'), exact: true }), tr('refund'));
      await visible(desk().getByRole('alert').getByText(tr('invalid_cash')));
      await frameIdle(page, 'refused refund');
      await drawn(page);
      expect(moves(before, await corners(around(index)))).toEqual(still(before));
      expect(await focusedName(page)).not.toBe('body');
      await shot('cash-refund-refused');
    });

    it('keeps the rows where they were when a report is saved or refused', async () => {
      const csv = desk().getByRole('button', { name: 'CSV' });
      const first = [
        row(0),
        row(1),
        collect(0),
        collect(1),
        desk().getByRole('searchbox'),
        desk().locator('.cash-totals'),
      ];
      await session.fault({ command: 'save_report', answer: 'storage' });
      await pressedInPlace(csv, first, desk().getByRole('alert').getByText(tr('storage')), 'refused report');
      await shot('cash-report-refused');
      await pressedInPlace(csv, first, desk().getByRole('button', { name: w.openFolder }), 'saved report');
      await shot('cash-report-saved');
    });
  });

  describe('the registrations', () => {
    const tab = () => shown(page);
    const card = (index: number) => tab().locator('.entry-card').nth(index);
    // By place: a press that is saved changes the button's name.
    const arrive = (index: number) => card(index).locator('.attendance-row button');
    const withdraw = (index: number) => card(index).locator(':scope > button');
    // The pressed card and the next two, their buttons but the pressed one,
    // the picker's search field and the summary.
    const around = (index: number, pressed: typeof arrive) =>
      [
        ...[0, 1, 2].flatMap((step) => [card(index + step), arrive(index + step), withdraw(index + step)]),
        tab().getByRole('searchbox'),
        tab().locator('.registration-summary'),
      ].filter((_, at) => at !== (pressed === arrive ? 1 : 2));

    beforeAll(async () => {
      await tournamentSection(page, 'tournamentTab_categories');
      await clickTaken(tab().locator('.row .open', { hasText: 'Seniori' }), 'the category Seniori');
      await visible(card(0));
      await frameIdle(page, 'the registrations read');
    });

    it.each([
      { command: 'set_player_attendance', control: arrive, index: 0, notice: 'attendanceUpdated' as TextKey },
      { command: 'set_entry_status', control: withdraw, index: 1, notice: 'registrationUpdated' as TextKey },
    ])('keeps the entries where they were when $command is refused', async ({ command, control, index, notice }) => {
      await session.fault({ command, answer: 'storage' });
      const alert = tab().getByRole('alert').getByText(tr('storage'));
      await pressedInPlace(control(index), around(index, control), alert, `refused ${command}`);
      await visible(
        tab()
          .getByRole('alert')
          .getByRole('button', { name: tr('retry') }),
      );
      await shot(`registrations-refused-${command}`);
      // Pressed again, it is saved: the failure gives way to the notice.
      const told = tab().getByRole('status').getByText(tr(notice));
      await pressedInPlace(control(index), around(index, control), told, command, { relabelled: true });
      await count(alert, 0);
    });
  });

  it('tells of a refused save of the rules beside its button, with no scroll and nothing moved', async () => {
    await categoryTab(page, 'settings');
    const tab = shown(page);
    // By place: a save not confirmed turns the button into its retry.
    const save = tab.locator('form button[type="submit"]');
    await visible(save);
    await frameIdle(page, 'the rules read');
    const points = tab.getByLabel(tr('pointsToWin'));
    const around = [points, tab.getByRole('button', { name: w.generate }), tab.locator('.category-tabs')];
    await points.fill('13');
    await visible(tab.getByText(w.changedHint));
    for (const answer of ['invalid_rules', 'storage'] as TextKey[]) {
      await session.fault({ command: 'save_category_rules', answer });
      const alert = tab.getByRole('alert').getByText(tr(answer));
      // A save not confirmed holds the frame until it is sent again.
      await pressedInPlace(save, around, alert, `refused rules (${answer})`, { held: answer === 'storage' });
      await shot(`rules-refused-${answer}`);
    }
    // The write not confirmed is sent again by the same button, in the same place.
    await until(() => save.textContent().then((label) => label?.trim()), tr('retry'), 'the retry');
    await pressedInPlace(save, around, tab.getByRole('button', { name: w.saveRules }), 'rules saved', {
      relabelled: true,
      locked: true,
    });
    await count(tab.getByRole('alert').getByText(tr('storage')), 0);
  });
});
