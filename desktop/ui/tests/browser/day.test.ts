/// <reference types="node" />
// Journeys of the day of the event in Chromium over the test bridge: results
// and tables in the matches tab, a knockout played to completion, a group
// correction that clears dependent knockout results, and the cash desk.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import type { CashLedger, MatchPage, ScheduleState } from '../../src/lib/records';
import { text } from '../../src/lib/texts';
import {
  dayHost,
  daySession,
  dialogClosed,
  enterSets,
  openResult,
  playKnockoutRound,
  qualifiersSwapped,
  recordCommands,
  resultFor,
  screen,
  showDay,
  threeSets,
  type DayScreen,
} from './day';
import { savedFiles, type PageOptions } from './harness';
import { checkTaken, clickTaken } from './press';
import { cashTournament, category, choose, saveAutomaticDraw, type Category } from './setup';
import { count, disabled, until, visible } from './wait';

const run = daySession();

const host = (options: PageOptions = {}) => dayHost(run.session, options);
const show = showDay;

const kept: { groups?: Category; knockout?: Category; cash?: { tournamentId: string } } = {};

describe('group matches and tables', () => {
  it('refuses a bad set and bad tables, assigns a table, meets a busy player and updates the groups view', async () => {
    const c = await category(
      run.invoke,
      'groups_knockout',
      ['Ana', 'Bora', 'Cane', 'Dule', 'Ema', 'Fića', 'Goca', 'Hana'],
      { group_count: 2, qualifiers_per_group: 2 },
    );
    await saveAutomaticDraw(run.invoke, c, { group_count: 2, qualifiers_per_group: 2 });
    kept.groups = c;
    const page = await host();
    const sent = recordCommands(page);
    await show(page, { screen: 'matches', ...c }, { screen: 'groups', ...c });
    const matches = screen(page, 0);
    await count(matches.locator('.match-card'), 2);
    await visible(matches.getByText('2 matches'));

    const card = matches.locator('.match-card').first();
    const key = (await card.getAttribute('data-match'))!;
    await clickTaken(card.getByRole('button', { name: 'Enter result' }), 'Enter result');
    const dialog = matches.locator('dialog.result-dialog');
    await visible(dialog.getByText('Match result'));
    await count(dialog.locator('.set-row'), 3);

    // Typing a table shows its status line where one was kept: nothing moves.
    const table = dialog.getByLabel('Table number');
    const saveTable = dialog.getByRole('button', { name: 'Save table' });
    const resting = await Promise.all([saveTable.boundingBox(), dialog.locator('.set-row').first().boundingBox()]);
    await table.fill('7');
    await visible(dialog.getByText('Save or revert the table change before saving the result.'));
    expect(await Promise.all([saveTable.boundingBox(), dialog.locator('.set-row').first().boundingBox()])).toEqual(
      resting,
    );

    // Tables outside 1..128 are refused here; nothing is sent.
    for (const bad of ['0', '129']) {
      await table.fill(bad);
      await disabled(dialog.getByRole('button', { name: 'Save result' }));
      await visible(dialog.getByText('Save or revert the table change before saving the result.'));
      await clickTaken(dialog.getByRole('button', { name: 'Save table' }), 'Save table');
      await visible(dialog.getByRole('alert').getByText(text('en', 'table_busy')));
    }
    expect(sent.get('change_schedule')).toBeUndefined();

    await table.fill('3');
    await clickTaken(dialog.getByRole('button', { name: 'Save table' }), 'Save table');
    await visible(dialog.getByText('Table saved.'));
    const schedule = await run.invoke<ScheduleState>('get_schedule', { tournamentId: c.tournamentId });
    expect(schedule.assignments.map((a) => [a.table, a.scheduled.key])).toEqual([[3, key]]);

    // A saved table is no unsaved input: Cancel closes at once.
    await clickTaken(dialog.getByRole('button', { name: 'Cancel' }), 'Cancel');
    await visible(card.getByText('Table 3'));

    // Every match of round 2 shares a player with the first match.
    await choose(page, 'Round', 'Round 2');
    await until(
      async () => (await matches.locator('.match-card').first().getAttribute('data-match')) !== key,
      true,
      'round 2',
    );
    await clickTaken(
      matches.locator('.match-card').first().getByRole('button', { name: 'Enter result' }),
      'Enter result',
    );
    await table.fill('4');
    await clickTaken(dialog.getByRole('button', { name: 'Save table' }), 'Save table');
    await visible(dialog.getByRole('alert').getByText(text('en', 'player_busy')));
    await dialog.getByLabel('Table number').fill('');
    await clickTaken(dialog.getByRole('button', { name: 'Cancel' }), 'Cancel');
    await dialogClosed(dialog);

    // 12:9 is no finished set: the core refuses it.
    await choose(page, 'Round', 'Round 1');
    await clickTaken(
      matches.locator(`[data-match="${key}"]`).getByRole('button', { name: 'Enter result' }),
      'Enter result',
    );
    await enterSets(dialog, [
      [12, 9],
      [11, 5],
      [11, 5],
    ]);
    await visible(dialog.getByRole('alert').getByText(text('en', 'invalid_result')));
    await run.session.screenshot(page, 'day-result-dialog-error');
    await enterSets(dialog, [
      [12, 10],
      [11, 5],
      [11, 5],
    ]);
    await dialogClosed(dialog);
    await visible(matches.locator(`[data-match="${key}"]`).getByText('Completed'));
    await visible(matches.locator(`[data-match="${key}"] .winner`).getByText('3'));
    // The other screen of the page hears the saved result at once.
    await visible(screen(page, 1).locator('.group-card').first().getByText('1/6 matches'));
    const saved = await resultFor(run.invoke, c, key, false);
    expect(saved.result?.sets).toEqual([
      { first: 12, second: 10 },
      { first: 11, second: 5 },
      { first: 11, second: 5 },
    ]);
  });
});

describe('a result whose answer is lost', () => {
  it('keeps the request, locks the form and resends the same request id', async () => {
    const c = kept.groups!;
    const page = await host();
    const sent = recordCommands(page);
    await show(page, { screen: 'matches', ...c }, { screen: 'results', ...c });
    const matches = screen(page);
    const results = screen(page, 1);
    await visible(results.getByText('Group matches are incomplete.'));
    await visible(results.locator('.result-status').getByText('1/12'));
    await clickTaken(results.getByRole('button', { name: 'Groups' }), 'Groups');
    expect(
      await page.evaluate(() => (window as unknown as { dayProbe: { tabs(): string[] } }).dayProbe.tabs()),
    ).toEqual(['groups']);

    const card = matches.locator('.match-card', { hasText: 'Ready' }).first();
    const key = (await card.getAttribute('data-match'))!;
    await clickTaken(card.getByRole('button', { name: 'Enter result' }), 'Enter result');
    const dialog = matches.locator('dialog.result-dialog');
    await run.session.fault({ command: 'save_match_result', answer: 'storage', after_commit: true });
    await enterSets(dialog, threeSets(false));
    await visible(dialog.getByRole('alert').getByText(text('en', 'storage')));
    await disabled(dialog.locator('.set-row input').first());
    await disabled(dialog.getByRole('button', { name: 'Cancel' }));
    await clickTaken(dialog.getByRole('button', { name: 'Try again' }), 'Try again');
    await dialogClosed(dialog);
    const requests = (sent.get('save_match_result') ?? []) as { request: { request_id: string } }[];
    expect(requests).toHaveLength(2);
    expect(requests[1]).toEqual(requests[0]);
    expect((await resultFor(run.invoke, c, key, false)).revision).toBe(1);
    // The results tab of the page hears the saved result and reloads.
    await visible(results.locator('.result-status').getByText('2/12'));
  });
});

describe('knockout to completion', () => {
  it('plays to the final, shows the podium with a shared third place and completes and reopens', async () => {
    const c = await category(run.invoke, 'knockout', ['Ana', 'Bora', 'Cane', 'Dule', 'Ema', 'Fića', 'Goca', 'Hana']);
    const draw = await saveAutomaticDraw(run.invoke, c, { group_count: 1, qualifiers_per_group: 1 });
    kept.knockout = c;
    await playKnockoutRound(run.invoke, c, draw.id, 0, false);
    const page = await host();
    await show(page, { screen: 'matches', ...c });
    const matches = screen(page);
    const dialog = matches.locator('dialog.result-dialog');
    for (const [round, cards] of [
      [/^Semifinals$/, 2],
      [/^Final$/, 1],
    ] as const) {
      await choose(page, 'Round', round);
      await count(matches.locator('.match-card'), cards);
      for (let i = 0; i < cards; i++) {
        await clickTaken(
          matches.locator('.match-card').nth(i).getByRole('button', { name: 'Enter result' }),
          'Enter result',
        );
        await enterSets(dialog, threeSets(i === 0));
        await dialogClosed(dialog);
      }
    }
    await count(matches.getByText('Completed'), 1);

    await show(page, { screen: 'results', ...c });
    const results = screen(page);
    await visible(results.getByText('Results are ready for completion confirmation.'));
    await count(results.locator('.podium-place'), 3);
    await count(results.locator('.podium-place').nth(2).locator('p'), 2);
    await count(results.locator('td', { hasText: /^3\.$/ }), 2);
    await count(results.locator('td', { hasText: /^5–8\.$/ }), 4);
    await count(results.locator('td', { hasText: /^Semifinals$/ }), 2);
    await count(results.locator('td', { hasText: /^Quarterfinals$/ }), 4);
    await visible(
      results.getByText('Losing semifinalists share third place. Other entries share ranges by elimination stage.'),
    );

    await clickTaken(results.getByRole('button', { name: 'Complete category' }), 'Complete category');
    await clickTaken(page.getByRole('dialog').getByRole('button', { name: 'Confirm' }), 'Confirm');
    await visible(results.getByRole('heading', { name: 'Final standings' }));
    await visible(results.locator('.pill', { hasText: 'Completed' }));

    // A closed category locks the matches tab.
    await show(page, { screen: 'matches', ...c });
    await count(screen(page).locator('.match-card'), 4);
    await disabled(screen(page).locator('.match-card').first().getByRole('button', { name: 'Edit result' }));

    // The tournament is completed in its overview; the category can't be
    // reopened until the tournament is.
    await show(page, { screen: 'overview', tournamentId: c.tournamentId }, { screen: 'results', ...c });
    const overview = screen(page, 0);
    const results2 = screen(page, 1);
    await clickTaken(overview.getByRole('button', { name: 'Complete tournament' }), 'Complete tournament');
    await clickTaken(overview.getByRole('dialog').getByRole('button', { name: 'Confirm' }), 'Confirm');
    await visible(results2.getByText('To make corrections, reopen the tournament in Overview first.'));
    await disabled(results2.getByRole('button', { name: 'Reopen' }));
    await clickTaken(overview.getByRole('button', { name: 'Reopen' }), 'Reopen');
    await clickTaken(overview.getByRole('dialog').getByRole('button', { name: 'Confirm' }), 'Confirm');
    await count(results2.getByText('To make corrections, reopen the tournament in Overview first.'), 0);
    await clickTaken(results2.getByRole('button', { name: 'Reopen' }), 'Reopen');
    await clickTaken(results2.getByRole('dialog').getByRole('button', { name: 'Confirm' }), 'Confirm');
    await visible(results2.getByRole('heading', { name: 'Category standings' }));
  });
});

describe('correction with impact', () => {
  it('asks, resends under a new request id and leaves the dependent knockout matches waiting', async () => {
    const { c, key, round, second, secondFirst } = await qualifiersSwapped(run.invoke);
    const ids = { tournamentId: c.tournamentId, categoryId: c.categoryId };

    const knockoutBefore = await run.invoke<MatchPage>('get_match_page', {
      ...ids,
      group: 0,
      round: 0,
      page: 0,
      knockout: true,
    });
    expect(knockoutBefore.matches.every((m) => m.result !== null)).toBe(true);

    const page = await host();
    const sent = recordCommands(page);
    const dialog = await openResult(page, c, key, round);
    const matches = screen(page);
    await enterSets(dialog, threeSets(!secondFirst));
    await visible(dialog.getByText(/This correction changes qualifiers or a winner/));
    await run.session.screenshot(page, 'day-impact-question');
    // The request now waits for the answer, so Escape acts as Cancel: the
    // changed input is not thrown away without asking.
    await page.keyboard.press('Escape');
    await visible(dialog.getByText('Discard unsaved changes?'));
    await clickTaken(dialog.getByRole('button', { name: 'Keep editing' }), 'Keep editing');
    await visible(dialog.getByText(/This correction changes qualifiers or a winner/));
    await clickTaken(dialog.getByRole('button', { name: 'Confirm correction' }), 'Confirm correction');
    await dialogClosed(dialog);

    const requests = (sent.get('save_match_result') ?? []) as {
      request: { request_id: string; invalidate_downstream: boolean };
    }[];
    expect(requests).toHaveLength(2);
    expect(requests.map((r) => r.request.invalidate_downstream)).toEqual([false, true]);
    expect(requests[1].request.request_id).not.toBe(requests[0].request.request_id);

    // The semifinal that held the old qualifier waits for a new result; the other keeps its own.
    const before = new Map(knockoutBefore.matches.map((m) => [m.key, m]));
    const knockout = await run.invoke<MatchPage>('get_match_page', {
      ...ids,
      group: 0,
      round: 0,
      page: 0,
      knockout: true,
    });
    const cleared = knockout.matches.filter((m) => m.result === null).map((m) => m.key);
    const touched = knockoutBefore.matches.filter((m) => m.first === second || m.second === second).map((m) => m.key);
    expect(cleared).toEqual(touched);
    expect(knockout.matches.filter((m) => m.result !== null).map((m) => m.key)).toEqual(
      [...before.keys()].filter((k) => !touched.includes(k)),
    );
    await choose(page, 'Stage', 'Knockout');
    await count(matches.locator('.match-card'), knockout.matches.length);
    await visible(matches.locator(`[data-match="${touched[0]}"]`).getByText('Ready'));
    await count(matches.getByText('Completed'), knockout.matches.length - 1);
  });
});

describe('cash desk', () => {
  it('splits a doubles fee, collects, refunds, survives a lost answer and saves the CSV', async () => {
    const { tournamentId, ana, bora, pair } = await cashTournament(run.invoke);
    kept.cash = { tournamentId };

    const page = await host({ language: 'sr' });
    await show(page, { screen: 'cash', tournamentId, language: 'sr' });
    const desk = screen(page);
    const row = (id: string) => desk.locator(`tr[data-player="${id}"]`);
    await count(desk.locator('tbody tr'), 3);
    await visible(row(ana).getByText(/5,01/));
    await visible(row(bora).getByText(/5,00/));
    await visible(desk.locator('.cash-totals').getByText(/20,01/));

    // Collect Ana's half of the pair at once.
    const select = (id: string, label: string) =>
      row(id).getByRole('checkbox', { name: `Izaberi kategoriju za naplatu ili povraćaj: ${label} · Parovi · Dubl` });
    await checkTaken(select(ana, 'Ana Kovač (MLA)'), 'the category of Ana Kovač');
    await visible(row(ana).getByText(/Izabrano za naplatu: 5,01/));
    await clickTaken(row(ana).getByRole('button', { name: 'Naplati: Ana Kovač (MLA)' }), 'Naplati: Ana Kovač (MLA)');
    await visible(desk.getByText('Zapis je sačuvan.'));
    await visible(row(ana).getByText('Plaćeno'));

    // Refund it through the dialog.
    await checkTaken(select(ana, 'Ana Kovač (MLA)'), 'the category of Ana Kovač');
    await clickTaken(row(ana).getByRole('button', { name: 'Povraćaj: Ana Kovač (MLA)' }), 'Povraćaj: Ana Kovač (MLA)');
    const refund = page.getByRole('dialog');
    await visible(refund.getByText('Potvrdi povraćaj'));
    await visible(refund.getByText(/Povraćaj: 5,01/));
    await clickTaken(refund.getByRole('button', { name: 'Povraćaj' }), 'Povraćaj');
    await visible(desk.getByText('Zapis je sačuvan.'));
    await visible(row(ana).getByText(/5,01/));

    // The answer of Bora's settlement is lost after it was stored.
    await run.session.fault({ command: 'settle_player_cash', answer: 'storage', after_commit: true });
    await checkTaken(select(bora, 'Bora Ilić'), 'the category of Bora Ilić');
    await clickTaken(row(bora).getByRole('button', { name: 'Naplati: Bora Ilić' }), 'Naplati: Bora Ilić');
    await visible(desk.getByText(text('sr', 'cashRetryHint')));
    await visible(desk.getByRole('alert').getByText(text('sr', 'storage')));
    await disabled(select(bora, 'Bora Ilić'));
    await run.session.screenshot(page, 'day-cash-retry');
    await clickTaken(desk.locator('.cash-retry').getByRole('button', { name: 'Pokušaj ponovo' }), 'Pokušaj ponovo');
    await visible(desk.getByText('Zapis je sačuvan.'));
    await visible(row(bora).getByText('Plaćeno'));
    const ledger = await run.invoke<CashLedger>('cash_ledger', { tournamentId });
    const payments = ledger.records.filter((r) => r.entry_id === pair.id && r.kind === 'payment');
    expect(payments.map((r) => r.amount_minor).sort()).toEqual([500, 501]);

    await clickTaken(desk.getByRole('button', { name: 'CSV' }), 'CSV');
    await until(() => savedFiles(run.session.exportDir).length, 1, 'saved report');
    const bytes = readFileSync(join(run.session.exportDir, savedFiles(run.session.exportDir)[0]));
    expect([...bytes.subarray(0, 3)]).toEqual([0xef, 0xbb, 0xbf]);
    const csv = bytes.toString('utf8').slice(1);
    expect(csv.endsWith('\r\n')).toBe(true);
    expect(csv.replaceAll('\r\n', '')).not.toContain('\n');
    expect(csv).toContain('\r\n\r\n');
    expect(csv).toContain(`"'=Zoran"`);
  });
});

describe('pictures', () => {
  it('shows each screen in both themes and languages, wide and at the minimum size', async () => {
    const { groups, knockout, cash } = kept;
    if (!groups || !knockout || !cash) throw new Error('the journeys above make the data');
    for (const theme of ['light', 'dark'] as const) {
      const page = await host({ theme });
      for (const language of ['sr', 'en'] as const) {
        for (const [width, height] of [
          [1200, 800],
          [760, 560],
        ] as const) {
          await page.setViewportSize({ width, height });
          const shots: [string, DayScreen, string][] = [
            ['matches', { screen: 'matches', ...groups, language }, '.match-card'],
            ['results', { screen: 'results', ...knockout, language }, '.podium-place'],
            ['cash', { screen: 'cash', ...cash, language }, 'tbody tr'],
          ];
          for (const [name, shown, ready] of shots) {
            await show(page, shown);
            await visible(screen(page).locator(ready));
            await run.session.screenshot(page, `day-${name}-${theme}-${language}-${width}`);
            if (name === 'results') {
              // Three podium columns side by side only in a window wider than 800 px.
              const lefts = await screen(page)
                .locator('.podium-place')
                .evaluateAll((places) => new Set(places.map((p) => Math.round(p.getBoundingClientRect().left))).size);
              expect(lefts).toBe(width > 800 ? 3 : 1);
            }
            if (name !== 'matches') continue;
            const dialog = screen(page).locator('dialog.result-dialog');
            await clickTaken(screen(page).locator('.match-card button').first(), 'the first match');
            await visible(dialog.locator('.set-row'));
            await run.session.screenshot(page, `day-dialog-${theme}-${language}-${width}`);
            await page.keyboard.press('Escape');
            await dialogClosed(dialog);
          }
        }
      }
      await page.close();
    }
  });
});
