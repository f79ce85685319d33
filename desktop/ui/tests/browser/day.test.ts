/// <reference types="node" />
// Journeys of the day of the event in Chromium over the test bridge: results
// and tables in the matches tab, a knockout played to completion, a group
// correction that clears dependent knockout results, and the cash desk.
import { randomUUID } from 'node:crypto';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Locator, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { CashLedger, CategoryDraw, Entry, MatchPage, ScheduleState } from '../../src/lib/records';
import { defaultCategoryRules } from '../../src/lib/rules';
import { text } from '../../src/lib/texts';
import { runModule, startSession, type PageOptions, type Session } from './harness';
import { category, choose, pageInvoke, playGroups, saveAutomaticDraw, type Category, type Invoke } from './setup';
import { count, disabled, until, visible } from './wait';

let session: Session;
let invoke: Invoke;
beforeAll(async () => {
  session = await startSession();
  invoke = pageInvoke(await host());
});
afterAll(() => session?.close());

interface DayScreen {
  screen: 'matches' | 'results' | 'cash' | 'groups' | 'overview';
  tournamentId: string;
  categoryId?: string;
  language?: 'sr' | 'en';
}

async function host(options: PageOptions = {}): Promise<Page> {
  const page = await session.open('index.html?print', { language: 'en', ...options });
  await page.getByRole('alert').waitFor();
  await runModule(page, 'tests/browser/probes/day-probe.ts');
  return page;
}

async function show(page: Page, ...screens: DayScreen[]) {
  await page.evaluate((s) => (window as unknown as { dayProbe: { show(s: unknown): Promise<void> } }).dayProbe.show(s), screens);
}

const screen = (page: Page, index = 0) => page.locator(`[data-screen="${index}"]`);

// The bodies of the commands the page sent, by name.
function recordCommands(page: Page): Map<string, unknown[]> {
  const sent = new Map<string, unknown[]>();
  page.on('request', (request) => {
    const name = /\/__spinrok\/command\/([a-z_]+)/.exec(request.url())?.[1];
    if (!name) return;
    sent.set(name, [...(sent.get(name) ?? []), JSON.parse(request.postData() ?? '{}')]);
  });
  return sent;
}

// Fills the open result dialog's sets and saves.
async function enterSets(dialog: Locator, sets: [number, number][]) {
  for (const [index, [first, second]] of sets.entries()) {
    const inputs = dialog.locator('.set-row').nth(index).locator('input');
    await inputs.nth(0).fill(String(first));
    await inputs.nth(1).fill(String(second));
  }
  await dialog.getByRole('button', { name: 'Save result' }).click();
}

const threeSets = (won: boolean): [number, number][] => Array.from({ length: 3 }, () => (won ? [11, 5] : [5, 11]));

async function resultFor(c: Category, key: string, knockout: boolean) {
  const ids = { tournamentId: c.tournamentId, categoryId: c.categoryId };
  for (let round = 0; ; round++) {
    const page = await invoke<MatchPage>('get_match_page', { ...ids, group: 0, round, page: 0, knockout });
    const found = page.matches.find((m) => m.key === key);
    if (found) return found;
    if (round >= page.round_count) throw new Error(`no match ${key}`);
  }
}

// Plays every knockout match of one round through the core; the first side wins.
async function playKnockoutRound(c: Category, draw: CategoryDraw, round: number, knockout: boolean) {
  const ids = { tournamentId: c.tournamentId, categoryId: c.categoryId };
  const page = await invoke<MatchPage>('get_match_page', { ...ids, group: 0, round, page: 0, knockout });
  for (const match of page.matches) {
    if (match.bye || match.result || !match.first || !match.second) continue;
    await invoke('save_match_result', {
      request: {
        request_id: randomUUID(), tournament_id: c.tournamentId, category_id: c.categoryId, draw_id: draw.id,
        rules_revision: page.rules_revision, key: match.key, expected_revision: match.revision,
        result: { first: match.first, second: match.second, winner: match.first, outcome: 'played', sets: threeSets(true).map(([first, second]) => ({ first, second })), rules: page.rules },
        invalidate_downstream: false,
      },
    });
  }
}

const kept: { groups?: Category; knockout?: Category; cash?: { tournamentId: string } } = {};

describe('group matches and tables', () => {
  it('refuses a bad set and bad tables, assigns a table, meets a busy player and updates the groups view', async () => {
    const c = await category(invoke, 'groups_knockout', ['Ana', 'Bora', 'Cane', 'Dule', 'Ema', 'Fića', 'Goca', 'Hana'],
      { group_count: 2, qualifiers_per_group: 2 });
    await saveAutomaticDraw(invoke, c, { group_count: 2, qualifiers_per_group: 2 });
    kept.groups = c;
    const page = await host();
    const sent = recordCommands(page);
    await show(page, { screen: 'matches', ...c }, { screen: 'groups', ...c });
    const matches = screen(page, 0);
    await count(matches.locator('.match-card'), 2);
    await visible(matches.getByText('2 matches'));

    const card = matches.locator('.match-card').first();
    const key = (await card.getAttribute('data-match'))!;
    await card.getByRole('button', { name: 'Enter result' }).click();
    const dialog = matches.locator('dialog.result-dialog');
    await visible(dialog.getByText('Match result'));
    await count(dialog.locator('.set-row'), 3);

    // Tables outside 1..128 are refused here; nothing is sent.
    const table = dialog.getByLabel('Table number');
    for (const bad of ['0', '129']) {
      await table.fill(bad);
      await disabled(dialog.getByRole('button', { name: 'Save result' }));
      await visible(dialog.getByText('Save or revert the table change before saving the result.'));
      await dialog.getByRole('button', { name: 'Save table' }).click();
      await visible(dialog.getByRole('alert').getByText(text('en', 'table_busy')));
    }
    expect(sent.get('change_schedule')).toBeUndefined();

    await table.fill('3');
    await dialog.getByRole('button', { name: 'Save table' }).click();
    await visible(dialog.getByText('Table saved.'));
    const schedule = await invoke<ScheduleState>('get_schedule', { tournamentId: c.tournamentId });
    expect(schedule.assignments.map((a) => [a.table, a.scheduled.key])).toEqual([[3, key]]);

    // A saved table is no unsaved input: Cancel closes at once.
    await dialog.getByRole('button', { name: 'Cancel' }).click();
    await visible(card.getByText('Table 3'));

    // Every match of round 2 shares a player with the first match.
    await choose(page, 'Round', 'Round 2');
    await until(async () => (await matches.locator('.match-card').first().getAttribute('data-match')) !== key, true, 'round 2');
    await matches.locator('.match-card').first().getByRole('button', { name: 'Enter result' }).click();
    await table.fill('4');
    await dialog.getByRole('button', { name: 'Save table' }).click();
    await visible(dialog.getByRole('alert').getByText(text('en', 'player_busy')));
    await dialog.getByLabel('Table number').fill('');
    await dialog.getByRole('button', { name: 'Cancel' }).click();
    await until(() => dialog.evaluate((d) => (d as HTMLDialogElement).open), false, 'dialog closed');

    // 12:9 is no finished set: the core refuses it.
    await choose(page, 'Round', 'Round 1');
    await matches.locator(`[data-match="${key}"]`).getByRole('button', { name: 'Enter result' }).click();
    await enterSets(dialog, [[12, 9], [11, 5], [11, 5]]);
    await visible(dialog.getByRole('alert').getByText(text('en', 'invalid_result')));
    await session.screenshot(page, 'day-result-dialog-error');
    await enterSets(dialog, [[12, 10], [11, 5], [11, 5]]);
    await until(() => dialog.evaluate((d) => (d as HTMLDialogElement).open), false, 'dialog closed');
    await visible(matches.locator(`[data-match="${key}"]`).getByText('Completed'));
    await visible(matches.locator(`[data-match="${key}"] .winner`).getByText('3'));
    // The other screen of the page hears the saved result at once.
    await visible(screen(page, 1).locator('.group-card').first().getByText('1/6 matches'));
    const saved = await resultFor(c, key, false);
    expect(saved.result?.sets).toEqual([{ first: 12, second: 10 }, { first: 11, second: 5 }, { first: 11, second: 5 }]);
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
    await results.getByRole('button', { name: 'Groups' }).click();
    expect(await page.evaluate(() => (window as unknown as { dayProbe: { tabs(): string[] } }).dayProbe.tabs())).toEqual(['groups']);

    const card = matches.locator('.match-card', { hasText: 'Ready' }).first();
    const key = (await card.getAttribute('data-match'))!;
    await card.getByRole('button', { name: 'Enter result' }).click();
    const dialog = matches.locator('dialog.result-dialog');
    await session.fault({ command: 'save_match_result', answer: 'storage', after_commit: true });
    await enterSets(dialog, threeSets(false));
    await visible(dialog.getByRole('alert').getByText(text('en', 'storage')));
    await disabled(dialog.locator('.set-row input').first());
    await disabled(dialog.getByRole('button', { name: 'Cancel' }));
    await dialog.getByRole('button', { name: 'Try again' }).click();
    await until(() => dialog.evaluate((d) => (d as HTMLDialogElement).open), false, 'dialog closed');
    const requests = (sent.get('save_match_result') ?? []) as { request: { request_id: string } }[];
    expect(requests).toHaveLength(2);
    expect(requests[1]).toEqual(requests[0]);
    expect((await resultFor(c, key, false)).revision).toBe(1);
    // The results tab of the page hears the saved result and reloads.
    await visible(results.locator('.result-status').getByText('2/12'));
  });
});

describe('knockout to completion', () => {
  it('plays to the final, shows the podium with a shared third place and completes and reopens', async () => {
    const c = await category(invoke, 'knockout', ['Ana', 'Bora', 'Cane', 'Dule', 'Ema', 'Fića', 'Goca', 'Hana']);
    const draw = await saveAutomaticDraw(invoke, c, { group_count: 1, qualifiers_per_group: 1 });
    kept.knockout = c;
    await playKnockoutRound(c, draw, 0, false);
    const page = await host();
    await show(page, { screen: 'matches', ...c });
    const matches = screen(page);
    const dialog = matches.locator('dialog.result-dialog');
    for (const [round, cards] of [[/^Semifinals$/, 2], [/^Final$/, 1]] as const) {
      await choose(page, 'Round', round);
      await count(matches.locator('.match-card'), cards);
      for (let i = 0; i < cards; i++) {
        await matches.locator('.match-card').nth(i).getByRole('button', { name: 'Enter result' }).click();
        await enterSets(dialog, threeSets(i === 0));
        await until(() => dialog.evaluate((d) => (d as HTMLDialogElement).open), false, 'dialog closed');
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
    await visible(results.getByText('Losing semifinalists share third place. Other entries share ranges by elimination stage.'));

    await results.getByRole('button', { name: 'Complete category' }).click();
    await page.getByRole('dialog').getByRole('button', { name: 'Confirm' }).click();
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
    await overview.getByRole('button', { name: 'Complete tournament' }).click();
    await overview.getByRole('dialog').getByRole('button', { name: 'Confirm' }).click();
    await visible(results2.getByText('To make corrections, reopen the tournament in Overview first.'));
    await disabled(results2.getByRole('button', { name: 'Reopen' }));
    await overview.getByRole('button', { name: 'Reopen' }).click();
    await overview.getByRole('dialog').getByRole('button', { name: 'Confirm' }).click();
    await count(results2.getByText('To make corrections, reopen the tournament in Overview first.'), 0);
    await results2.getByRole('button', { name: 'Reopen' }).click();
    await results2.getByRole('dialog').getByRole('button', { name: 'Confirm' }).click();
    await visible(results2.getByRole('heading', { name: 'Category standings' }));
  });
});

describe('correction with impact', () => {
  it('asks, resends under a new request id and leaves the dependent knockout matches waiting', async () => {
    const c = await category(invoke, 'groups_knockout', ['Ana', 'Bora', 'Cane', 'Dule', 'Ema', 'Fića', 'Goca', 'Hana'],
      { group_count: 2, qualifiers_per_group: 2 });
    const draw = await saveAutomaticDraw(invoke, c, { group_count: 2, qualifiers_per_group: 2 });
    // A strict order in every group: the earlier registered entry wins.
    const rank = new Map(c.entries.map((entry, index) => [entry.id, index]));
    await playGroups(invoke, c, draw, (_, a, b) => (rank.get(a)! < rank.get(b)! ? a : b));
    await playKnockoutRound(c, draw, 0, true);

    // Second and third of group A swap by turning their match round.
    const group = draw.sections[0] as string[];
    const ordered = [...group].sort((a, b) => rank.get(a)! - rank.get(b)!);
    const [second, third] = [ordered[1], ordered[2]];
    const ids = { tournamentId: c.tournamentId, categoryId: c.categoryId };
    let round = 0;
    let key = '';
    let secondFirst = false;
    for (; ; round++) {
      const p = await invoke<MatchPage>('get_match_page', { ...ids, group: 0, round, page: 0, knockout: false });
      const m = p.matches.find((x) => [x.first, x.second].includes(second) && [x.first, x.second].includes(third));
      if (m) { key = m.key; secondFirst = m.first === second; break; }
    }

    const knockoutBefore = await invoke<MatchPage>('get_match_page', { ...ids, group: 0, round: 0, page: 0, knockout: true });
    expect(knockoutBefore.matches.every((m) => m.result !== null)).toBe(true);

    const page = await host();
    const sent = recordCommands(page);
    await show(page, { screen: 'matches', ...c });
    const matches = screen(page);
    await choose(page, 'Round', `Round ${round + 1}`);
    await matches.locator(`[data-match="${key}"]`).getByRole('button', { name: 'Edit result' }).click();
    const dialog = matches.locator('dialog.result-dialog');
    await enterSets(dialog, threeSets(!secondFirst));
    await visible(dialog.getByText(/This correction changes qualifiers or a winner/));
    await session.screenshot(page, 'day-impact-question');
    await dialog.getByRole('button', { name: 'Confirm correction' }).click();
    await until(() => dialog.evaluate((d) => (d as HTMLDialogElement).open), false, 'dialog closed');

    const requests = (sent.get('save_match_result') ?? []) as { request: { request_id: string; invalidate_downstream: boolean } }[];
    expect(requests).toHaveLength(2);
    expect(requests.map((r) => r.request.invalidate_downstream)).toEqual([false, true]);
    expect(requests[1].request.request_id).not.toBe(requests[0].request.request_id);

    // The semifinal that held the old qualifier waits for a new result; the other keeps its own.
    const before = new Map(knockoutBefore.matches.map((m) => [m.key, m]));
    const knockout = await invoke<MatchPage>('get_match_page', { ...ids, group: 0, round: 0, page: 0, knockout: true });
    const cleared = knockout.matches.filter((m) => m.result === null).map((m) => m.key);
    const touched = knockoutBefore.matches.filter((m) => m.first === second || m.second === second).map((m) => m.key);
    expect(cleared).toEqual(touched);
    expect(knockout.matches.filter((m) => m.result !== null).map((m) => m.key))
      .toEqual([...before.keys()].filter((k) => !touched.includes(k)));
    await choose(page, 'Stage', 'Knockout');
    await count(matches.locator('.match-card'), knockout.matches.length);
    await visible(matches.locator(`[data-match="${touched[0]}"]`).getByText('Ready'));
    await count(matches.getByText('Completed'), knockout.matches.length - 1);
  });
});

describe('cash desk', () => {
  it('splits a doubles fee, collects, refunds, survives a lost answer and saves the CSV', async () => {
    const tournamentId = randomUUID();
    const doubles = randomUUID();
    const singles = randomUUID();
    kept.cash = { tournamentId };
    await invoke('create_tournament_with_cover', { id: tournamentId, name: 'Kup Novog Sada', cover: null });
    for (const [categoryId, name, discipline, feeMinor] of [[doubles, 'Parovi', 'doubles', 1001], [singles, 'Pojedinačno', 'singles', 500]] as const) {
      await invoke('create_category_with_rules', {
        tournamentId, categoryId, name, discipline, format: 'knockout', feeMinor, rules: defaultCategoryRules(),
      });
    }
    const player = async (name: string, club: string) => {
      const playerId = randomUUID();
      await invoke('save_player_checked', {
        requestId: randomUUID(), playerId, name, club,
        profile: { birth_year: 1990, city: '', country: '', email: '', phone: '', notes: '', photo: null }, expected: null,
      });
      return playerId;
    };
    const ana = await player('Ana Kovač', 'Mladost');
    const bora = await player('Bora Ilić', '');
    const zoran = await player('=Zoran', '');
    const [pair] = await invoke<Entry[]>('register_entries', { tournamentId, categoryId: doubles, playerGroups: [[ana, bora]] });
    await invoke('register_entries', { tournamentId, categoryId: singles, playerGroups: [[ana], [zoran]] });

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
    await select(ana, 'Ana Kovač (MLA)').check();
    await visible(row(ana).getByText(/Izabrano za naplatu: 5,01/));
    await row(ana).getByRole('button', { name: 'Naplati: Ana Kovač (MLA)' }).click();
    await visible(desk.getByText('Zapis je sačuvan.'));
    await visible(row(ana).getByText('Plaćeno'));

    // Refund it through the dialog.
    await select(ana, 'Ana Kovač (MLA)').check();
    await row(ana).getByRole('button', { name: 'Povraćaj: Ana Kovač (MLA)' }).click();
    const refund = page.getByRole('dialog');
    await visible(refund.getByText('Potvrdi povraćaj'));
    await visible(refund.getByText(/Povraćaj: 5,01/));
    await refund.getByRole('button', { name: 'Povraćaj' }).click();
    await visible(desk.getByText('Zapis je sačuvan.'));
    await visible(row(ana).getByText(/5,01/));

    // The answer of Bora's settlement is lost after it was stored.
    await session.fault({ command: 'settle_player_cash', answer: 'storage', after_commit: true });
    await select(bora, 'Bora Ilić').check();
    await row(bora).getByRole('button', { name: 'Naplati: Bora Ilić' }).click();
    await visible(desk.getByText(text('sr', 'cashRetryHint')));
    await visible(desk.getByRole('alert').getByText(text('sr', 'storage')));
    await disabled(select(bora, 'Bora Ilić'));
    await session.screenshot(page, 'day-cash-retry');
    await desk.locator('.cash-retry').getByRole('button', { name: 'Pokušaj ponovo' }).click();
    await visible(desk.getByText('Zapis je sačuvan.'));
    await visible(row(bora).getByText('Plaćeno'));
    const ledger = await invoke<CashLedger>('cash_ledger', { tournamentId });
    const payments = ledger.records.filter((r) => r.entry_id === pair.id && r.kind === 'payment');
    expect(payments.map((r) => r.amount_minor).sort()).toEqual([500, 501]);

    await desk.getByRole('button', { name: 'CSV' }).click();
    await until(() => readdirSync(session.exportDir).length, 1, 'saved report');
    const bytes = readFileSync(join(session.exportDir, readdirSync(session.exportDir)[0]));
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
        for (const [width, height] of [[1200, 800], [760, 560]] as const) {
          await page.setViewportSize({ width, height });
          const shots: [string, DayScreen, string][] = [
            ['matches', { screen: 'matches', ...groups, language }, '.match-card'],
            ['results', { screen: 'results', ...knockout, language }, '.podium-place'],
            ['cash', { screen: 'cash', ...cash, language }, 'tbody tr'],
          ];
          for (const [name, shown, ready] of shots) {
            await show(page, shown);
            await visible(screen(page).locator(ready));
            await session.screenshot(page, `day-${name}-${theme}-${language}-${width}`);
            if (name !== 'matches') continue;
            const dialog = screen(page).locator('dialog.result-dialog');
            await screen(page).locator('.match-card button').first().click();
            await visible(dialog.locator('.set-row'));
            await session.screenshot(page, `day-dialog-${theme}-${language}-${width}`);
            await page.keyboard.press('Escape');
            await until(() => dialog.evaluate((d) => (d as HTMLDialogElement).open), false, 'dialog closed');
          }
        }
      }
      await page.close();
    }
  });
});
