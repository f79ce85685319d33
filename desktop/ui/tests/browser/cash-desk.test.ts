/// <reference types="node" />
// The cash desk in Chromium over the test bridge: two work tabs at once, a
// settlement based on balances that the other tab has changed meanwhile; its
// amounts, each on one line inside its cell at every window width; and the
// focus at the place of a box that a read of the balances takes away.
import { randomUUID } from 'node:crypto';
import type { Locator, Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import type { CashLedger, Entry } from '../../src/lib/records';
import { defaultCategoryRules } from '../../src/lib/rules';
import { text } from '../../src/lib/texts';
import { dayHost, daySession, dialogClosed, recordCommands, screen, showDay } from './day';
import { pageRequests, type PageOptions } from './harness';
import { openDashboard, openTournament, shown, tournamentSection } from './keyboard-event';
import { checkTaken, clickTaken, frameIdle, pressFrameKey, pressOn } from './press';
import { addPlayer, cashTournament, knockoutCategories, largeFeeTournament } from './setup';
import { drawn, focusSeen, settled } from './steady';
import { commandsSettled, count, holdCommand, placeIn, until, visible } from './wait';

const run = daySession();

describe('two cash desks', () => {
  it('refuses a settlement on changed balances, reloads them, keeps the selection and then collects the rest', async () => {
    const { tournamentId, ana, pair, anaSingles } = await cashTournament(run.invoke);
    const page = await dayHost(run.session);
    const sent = recordCommands(page);
    await showDay(page, { screen: 'cash', tournamentId }, { screen: 'cash', tournamentId });
    const [here, there] = [screen(page, 0), screen(page, 1)];
    const anaRow = (desk: typeof here) => desk.locator(`tr[data-player="${ana}"]`);
    const box = (desk: typeof here, category: string) =>
      anaRow(desk).getByRole('checkbox', {
        name: `Select category for payment or refund: Ana Kovač (MLA) · ${category}`,
      });
    const collect = (desk: typeof here) => anaRow(desk).getByRole('button', { name: 'Collect: Ana Kovač (MLA)' });
    await count(here.locator('tbody tr'), 3);
    await count(there.locator('tbody tr'), 3);

    // The second tab selects both of Ana's categories: 5,01 + 5,00.
    await checkTaken(box(there, 'Parovi · Doubles'), "Ana's doubles in the second desk");
    await checkTaken(box(there, 'Pojedinačno · Singles'), "Ana's singles in the second desk");
    await visible(anaRow(there).getByText(/10\.01/));

    // The first tab collects her singles fee.
    await checkTaken(box(here, 'Pojedinačno · Singles'), "Ana's singles in the first desk");
    await visible(anaRow(here).getByText(/Selected for payment: .*5\.00/));
    const firstRow = () => placeIn(here.locator('tbody tr').first(), here);
    const resting = await firstRow();
    await clickTaken(collect(here), 'Collect: Ana Kovač (MLA)');
    await visible(here.getByText('Record saved.'));
    // The notice moves no row: the next click lands where it was aimed.
    expect(await firstRow()).toEqual(resting);
    await visible(anaRow(here).getByText('Paid'));

    // The second tab still expects 5,00 for the singles: refused, reloaded,
    // both boxes still checked, and only the doubles share left to pay.
    await clickTaken(collect(there), 'Collect: Ana Kovač (MLA)');
    await visible(there.getByRole('alert').getByText(text('en', 'cash_conflict')));
    await visible(anaRow(there).getByText('Paid'));
    expect(await box(there, 'Parovi · Doubles').isChecked()).toBe(true);
    expect(await box(there, 'Pojedinačno · Singles').isChecked()).toBe(true);
    await count(there.getByText(text('en', 'cashRetryHint')), 0);
    await visible(anaRow(there).locator('td.cash-total .amount').getByText(/5\.01/));
    await run.session.screenshot(page, 'cash-conflict');

    await clickTaken(collect(there), 'Collect: Ana Kovač (MLA)');
    await visible(there.getByText('Record saved.'));
    await count(anaRow(there).getByText('Paid'), 2);
    // The focus goes back to the row settled in the desk that settled it,
    // not to the same player's row in the other desk.
    const inRow = (desk: typeof here) => anaRow(desk).evaluate((row) => row.contains(document.activeElement));
    await until(() => inRow(there), true, 'the focus in the second desk’s row');
    expect(await inRow(here)).toBe(false);
    const settlements = (sent.get('settle_player_cash') ?? []) as { entryIds: string[]; requestId: string }[];
    expect(settlements.map((s) => s.entryIds)).toEqual([[anaSingles.id], [pair.id, anaSingles.id], [pair.id]]);
    expect(new Set(settlements.map((s) => s.requestId)).size).toBe(3);

    // Each fee was paid once.
    await until(
      async () =>
        (await run.invoke<CashLedger>('cash_ledger', { tournamentId })).records.filter((r) => r.kind === 'payment')
          .length,
      2,
      'payments',
    );
    const ledger = await run.invoke<CashLedger>('cash_ledger', { tournamentId });
    const paid = ledger.records.filter((r) => r.kind === 'payment').map((r) => [r.entry_id, r.amount_minor]);
    expect(paid.sort()).toEqual(
      [
        [pair.id, 501],
        [anaSingles.id, 500],
      ].sort(),
    );
  });
});

describe('one cash desk', () => {
  it('locks its selection, search and settlements while the cash report is built', async () => {
    const { tournamentId, ana } = await cashTournament(run.invoke);
    const page = await dayHost(run.session);
    await showDay(page, { screen: 'cash', tournamentId });
    const desk = screen(page);
    const anaRow = desk.locator(`tr[data-player="${ana}"]`);
    await count(desk.locator('tbody tr'), 3);
    await checkTaken(anaRow.getByRole('checkbox').first(), "Ana's first box");
    const controls = [
      ...(await desk.getByRole('checkbox').all()),
      desk.getByRole('searchbox'),
      anaRow.getByRole('button', { name: 'Collect: Ana Kovač (MLA)' }),
      anaRow.getByRole('button', { name: 'Refund: Ana Kovač (MLA)' }),
    ];
    const enabled = () => Promise.all(controls.map((control) => control.isEnabled()));
    const before = await enabled();

    // The report reads the ledger; it waits until the test lets it through.
    const release = await holdCommand(page, 'cash_ledger');
    await clickTaken(desk.getByRole('button', { name: 'CSV' }), 'CSV');
    await release.held();
    await visible(desk.getByText(text('en', 'loading')));
    expect(await enabled()).toEqual(controls.map(() => false));
    await release();
    await visible(desk.getByRole('button', { name: 'Open folder' }));
    expect(await enabled()).toEqual(before);
  });

  it.each([
    ['en', 1200, 800],
    ['sr', 760, 560],
  ] as const)('shows whole sums in the totals in %s at %d px', async (language, width, height) => {
    const tournamentId = randomUUID();
    const categoryId = randomUUID();
    await run.invoke('create_tournament_with_cover', { id: tournamentId, name: 'Kup Srbije', cover: null });
    await run.invoke('create_category_with_rules', {
      tournamentId,
      categoryId,
      name: 'Seniori',
      discipline: 'singles',
      format: 'knockout',
      feeMinor: 1_000_000_000,
      rules: defaultCategoryRules(),
    });
    const players = [];
    for (const name of ['Ana', 'Bora', 'Cane']) {
      const playerId = randomUUID();
      const profile = { birth_year: 1990, city: '', country: '', email: '', phone: '', notes: '', photo: null };
      await run.invoke('save_player_checked', {
        requestId: randomUUID(),
        playerId,
        name,
        club: '',
        profile,
        expected: null,
      });
      players.push([playerId]);
    }
    await run.invoke('register_entries', { tournamentId, categoryId, playerGroups: players });
    const page = await dayHost(run.session, { language, width, height });
    await showDay(page, { screen: 'cash', tournamentId, language });
    const sums = screen(page).locator('.cash-totals strong');
    await visible(sums.first().getByText(language === 'sr' ? /30\.000\.000,00/ : /30,000,000\.00/));
    const shown = await sums.evaluateAll((all) =>
      all.map((sum) => ({ text: sum.textContent, cut: sum.scrollWidth > sum.clientWidth + 1 })),
    );
    expect(shown.map((s) => s.cut)).toEqual([false, false, false]);
    expect(shown[0].text!.replace(/\s/g, ' ')).toBe(language === 'sr' ? '30.000.000,00 RSD' : 'RSD 30,000,000.00');
    await run.session.screenshot(page, `cash-totals-${language}-${width}`);
  });
});

// Each amount that `root` shows (the elements that `selector` names, seen):
// its text, how many lines it stands on, and whether it lies whole inside its
// cell's content box, and inside the window once brought into view. An
// amount whose cell is too narrow either wraps or runs out of its cell.
function amountsIn(root: Element, selector: string) {
  return [...root.querySelectorAll<HTMLElement>(selector)]
    .filter((amount) => amount.checkVisibility({ visibilityProperty: true }))
    .map((amount) => {
      amount.scrollIntoView({ block: 'nearest', inline: 'nearest' });
      const range = document.createRange();
      range.selectNodeContents(amount);
      const fragments = [...range.getClientRects()].filter((rect) => rect.width > 0);
      const text = range.getBoundingClientRect();
      const cell = amount.closest('td, li, p, .cash-totals > div')!;
      const style = getComputedStyle(cell);
      const frame = cell.getBoundingClientRect();
      const left = frame.left + cell.clientLeft + parseFloat(style.paddingLeft);
      const right = frame.left + cell.clientLeft + cell.clientWidth - parseFloat(style.paddingRight);
      const top = frame.top + cell.clientTop + parseFloat(style.paddingTop);
      const bottom = frame.top + cell.clientTop + cell.clientHeight - parseFloat(style.paddingBottom);
      return {
        text: amount.textContent!.trim().replace(/\s+/g, ' '),
        lines: new Set(fragments.map((rect) => Math.round(rect.top))).size,
        inCell:
          text.left >= left - 0.5 &&
          text.right <= right + 0.5 &&
          text.top >= top - 0.5 &&
          text.bottom <= bottom + 0.5 &&
          amount.scrollWidth <= amount.clientWidth + 1,
        inWindow: text.left >= 0 && text.top >= 0 && text.right <= innerWidth && text.bottom <= innerHeight,
      };
    });
}

// The amounts of `root` that wrap, run out of their cell or out of the
// window; fails when fewer than `least` are shown at all.
async function badAmounts(root: Locator, selector: string, least: number) {
  const seen = await settled(root.page(), () => root.evaluate(amountsIn, selector), `${selector}: laid out`);
  expect(seen.length).toBeGreaterThanOrEqual(least);
  return seen.filter((amount) => amount.lines !== 1 || !amount.inCell || !amount.inWindow);
}

// The frame in a page of its own, in `look`, showing the cash desk of the
// tournament `name` once its `rows` players are read; the page goes after
// the journey.
async function inDesk(
  look: PageOptions,
  name: string,
  rows: number,
  journey: (page: Page, desk: Locator) => Promise<void>,
) {
  const page = await run.session.open('index.html', look);
  try {
    await visible(page.getByRole('heading', { level: 1 }));
    await openTournament(page, name);
    await tournamentSection(page, 'tournamentTab_cash');
    const desk = shown(page).locator('.cash-desk');
    await count(desk.locator('tr[data-player]'), rows);
    await frameIdle(page, 'the cash desk read');
    await journey(page, desk);
  } finally {
    await page.context().close();
  }
}

describe('the cash desk’s amounts', () => {
  const sizes = [
    [760, 560],
    [900, 640],
    [1100, 720],
    [1200, 800],
  ] as const;

  it.each([
    { language: 'sr' as const, theme: 'light' as const },
    { language: 'en' as const, theme: 'dark' as const },
  ])('stand on one line inside their cells at every window width in $language', async ({ language, theme }) => {
    const name = `Kup Dunava ${language}`;
    const { ana, bora } = await largeFeeTournament(run.invoke, name);
    await inDesk({ language, theme, width: 760, height: 560 }, name, 4, async (page, desk) => {
      const row = (player: string) => desk.locator(`tr[data-player="${player}"]`);
      // Ana's singles alone, less than she owes, and Bora's paid singles,
      // for a refund: both rows tell what is selected under their totals.
      await checkTaken(row(ana).getByRole('checkbox').first(), "Ana's singles");
      await checkTaken(row(bora).getByRole('checkbox').first(), "Bora's singles");
      const selected = text(language, 'selectedCashAmount');
      await visible(row(ana).getByText(new RegExp(`${selected}: .*122.839.45`)));
      await visible(row(bora).getByText(new RegExp(`${selected}: .*0.00`)));

      // The two sums of the totals and, in the table, the ten cells of the
      // four players, their four totals and the two selected amounts.
      for (const [width, height] of sizes) {
        await page.setViewportSize({ width, height });
        // Seen before the amounts are brought into view one by one.
        if (width === 760 || width === 1200) {
          await settled(page, () => desk.locator('.cash-totals').boundingBox(), 'the totals laid out');
          await run.session.screenshot(page, `cash-amounts-${language}-${theme}-${width}`);
        }
        expect({ width, bad: await badAmounts(desk, '.cash-totals strong', 3) }).toEqual({ width, bad: [] });
        expect({ width, bad: await badAmounts(desk, 'tbody .amount', 16) }).toEqual({ width, bad: [] });
        await desk.evaluate((element) => {
          element.querySelector('.cash-scroll')!.scrollLeft = 0;
          element.scrollIntoView({ block: 'start' });
        });
      }

      // The refund of Bora's singles lists it with its amount and the total.
      const refund = text(language, 'refund');
      await clickTaken(row(bora).getByRole('button', { name: `${refund}: Bora Ilić` }), "Bora's refund");
      const dialog = page.locator('dialog.refund-dialog');
      await visible(dialog.getByText(text(language, 'cashRefundHint')));
      for (const [width, height] of sizes) {
        await page.setViewportSize({ width, height });
        expect({ width, bad: await badAmounts(dialog, '.amount', 2) }).toEqual({ width, bad: [] });
        if (width === 760) await run.session.screenshot(page, `cash-amounts-refund-${language}-${theme}-${width}`);
      }
      await clickTaken(dialog.getByRole('button', { name: text(language, 'cancelDelete') }), 'the refund cancelled');
      await dialogClosed(dialog);
    });
  });
});

// Where the focus rests in the desk, as the page tells it: the focused
// element, whether it is a control, which player's row it lies in, and
// whether it holds the place of the element `data-kept` marks.
function deskFocus() {
  const active = document.activeElement;
  if (!(active instanceof HTMLElement) || active === document.body) return { focused: 'body' };
  return {
    focused: `${active.tagName.toLowerCase()}.${[...active.classList].join('.')}`,
    control: active.matches('button, input, select, textarea, a[href], [role="combobox"], [tabindex="0"]'),
    row: active.closest<HTMLElement>('tr[data-player]')?.dataset.player ?? null,
    atPlace: active.querySelector('[data-kept]') !== null,
  };
}

// What a key could change in the page: the commands sent, the dialogs open,
// the boxes ticked, the scroll of every part of the page, and the focus.
async function pageState(page: Page) {
  const commands = (await pageRequests(page, null)).filter((r) => r.path.startsWith('/__spinrok/command/')).length;
  return {
    commands,
    ...(await page.evaluate(() => ({
      dialogs: document.querySelectorAll('dialog[open]').length,
      ticked: [...document.querySelectorAll<HTMLInputElement>('.cash-desk input[type="checkbox"]')].map(
        (b) => b.checked,
      ),
      scrolls: [...document.querySelectorAll('*')]
        .filter((el) => el.scrollTop !== 0 || el.scrollLeft !== 0)
        .map((el) => `${el.tagName.toLowerCase()}.${[...el.classList].join('.')}: ${el.scrollTop},${el.scrollLeft}`),
      focus: document.activeElement?.outerHTML.slice(0, 80),
    }))),
  };
}

describe('the cash desk’s focus through a read', () => {
  it.each([
    { language: 'sr' as const, theme: 'light' as const, width: 760, height: 560 },
    { language: 'en' as const, theme: 'dark' as const, width: 1200, height: 800 },
  ])(
    'keeps it at the place of a box that a read takes away, in $language at $width px',
    async ({ language, theme, width, height }) => {
      // Ana plays the doubles with Bora and the singles with Cane.
      const name = `Kup Sombora ${language}`;
      const tournamentId = randomUUID();
      await run.invoke('create_tournament_with_cover', { id: tournamentId, name, cover: null });
      const [doubles, singles] = await knockoutCategories(run.invoke, tournamentId, [
        ['Parovi', 'doubles', 1001],
        ['Pojedinačno', 'singles', 500],
      ]);
      const ana = await addPlayer(run.invoke, 'Ana Kovač', 'Mladost');
      const bora = await addPlayer(run.invoke, 'Bora Ilić', '');
      const cane = await addPlayer(run.invoke, 'Cane Perić', '');
      const [pair] = await run.invoke<Entry[]>('register_entries', {
        tournamentId,
        categoryId: doubles,
        playerGroups: [[ana, bora]],
      });
      await run.invoke('register_entries', { tournamentId, categoryId: singles, playerGroups: [[ana], [cane]] });

      await inDesk({ language, theme, width, height }, name, 3, async (page, desk) => {
        const row = desk.locator(`tr[data-player="${ana}"]`);
        const [pairBox, singlesBox] = [row.getByRole('checkbox').nth(0), row.getByRole('checkbox').nth(1)];
        await checkTaken(pairBox, "Ana's doubles");
        await until(() => pairBox.evaluate((box) => box === document.activeElement), true, "Ana's doubles focused");
        await pairBox.evaluate((box) => box.setAttribute('data-kept', ''));

        // The person looks at the home tab while the pair's fee is waived, as
        // from another work tab: nothing is left to collect or refund for it.
        await openDashboard(page);
        await run.invoke('record_cash', {
          tournamentId,
          record: {
            id: randomUUID(),
            entry_id: pair.id,
            kind: 'discount',
            amount_minor: 1001,
            note: '',
            created_at: new Date().toISOString(),
          },
        });
        // Back at the desk, which reads its balances again: the box is gone
        // from the controls, and the focus rests at its place, in Ana's row.
        await pressFrameKey(page, 'Control+Tab', 'back to the cash desk');
        await visible(desk);
        await until(() => pairBox.isDisabled(), true, "Ana's doubles taken away");
        await commandsSettled(page, 'the desk read again');
        await frameIdle(page, 'the desk read again');
        const rest = await settled(page, () => page.evaluate(deskFocus), 'the focus at rest');
        expect(rest).toEqual({ focused: rest.focused, control: false, row: ana, atPlace: true });
        expect(await focusSeen(page)).toBe('seen');
        await run.session.screenshot(page, `cash-focus-read-${language}-${theme}-${width}`);

        // Space and Enter there do nothing: no box ticked, no command, no
        // scroll, and the focus where it was.
        const before = await pageState(page);
        const place = page.locator(':focus');
        for (const key of [' ', 'Enter']) {
          await pressOn(place, key, `${key} at the box's place`);
          await drawn(page);
        }
        await commandsSettled(page, 'the keys');
        expect(await pageState(page)).toEqual(before);

        // Tab goes on from where the box stood: to Ana's singles.
        await pressOn(place, 'Tab', "Tab from the box's place");
        await until(() => singlesBox.evaluate((box) => box === document.activeElement), true, "Ana's singles focused");
        expect(await focusSeen(page)).toBe('seen');
      });
    },
  );
});
