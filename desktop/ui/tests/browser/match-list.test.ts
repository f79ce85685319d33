/// <reference types="node" />
// Journeys of the matches tab in Chromium over the test bridge: a list of
// more than one page, retirements and walkovers, the conflicts that another
// window causes while the result dialog is open, and a knockout that is not
// finished or whose draw went stale, beside its results tab.
import type { Locator } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { membersLabel } from '../../src/lib/players';
import type { Entry, SaveMatchRequest, ScheduleRequest } from '../../src/lib/records';
import { text } from '../../src/lib/texts';
import {
  dayHost,
  daySession,
  dialogClosed,
  enterSets,
  openResult,
  qualifiersSwapped,
  recordCommands,
  resultFor,
  screen,
  showDay,
  threeSets,
} from './day';
import type { PageOptions } from './harness';
import { focusRests } from './keyboard-event';
import { clickTaken, pressKey } from './press';
import { category, choose, playGroups, saveAutomaticDraw, type Category } from './setup';
import { count, disabled, hasText, until, visible } from './wait';

const run = daySession();

const host = (options: PageOptions = {}) => dayHost(run.session, options);

const names = (n: number) => Array.from({ length: n }, (_, i) => `Igrač ${String(i + 1).padStart(3, '0')}`);
const label = (c: Category, id: string) => membersLabel(c.entries.find((e: Entry) => e.id === id)!.members);

type PageRequest = { group: number; round: number; page: number; knockout: boolean };
const lastPageRequest = (sent: Map<string, unknown[]>) => (sent.get('get_match_page') ?? []).at(-1) as PageRequest;
const pager = (matches: Locator) => matches.locator('.match-pagination');

const kept: { paged?: Category; outcomes?: Category } = {};

describe('a list of more than one page', () => {
  it('shows 32 matches a page, keeps the page after a result and starts again on every filter change', async () => {
    // 131 entries in two groups: 66 in A (33 matches a round), 65 in B (32).
    const c = await category(run.invoke, 'groups_knockout', names(131), { group_count: 2, qualifiers_per_group: 2 });
    await saveAutomaticDraw(run.invoke, c, { group_count: 2, qualifiers_per_group: 2 });
    kept.paged = c;
    const page = await host();
    const sent = recordCommands(page);
    await showDay(page, { screen: 'matches', ...c });
    const matches = screen(page);
    const cards = matches.locator('.match-card');

    await count(cards, 32);
    await visible(matches.getByText('33 matches'));
    await hasText(pager(matches).locator('span'), '1 / 2');
    await disabled(pager(matches).getByRole('button', { name: 'Previous' }));
    await clickTaken(pager(matches).getByRole('button', { name: 'Next' }), 'Next');
    await count(cards, 1);
    await hasText(pager(matches).locator('span'), '2 / 2');
    await disabled(pager(matches).getByRole('button', { name: 'Next' }));
    expect(await pager(matches).getByRole('button', { name: 'Previous' }).isEnabled()).toBe(true);
    expect(lastPageRequest(sent)).toMatchObject({ group: 0, round: 0, page: 1, knockout: false });

    // A result saved on the second page reloads that page; its three reads
    // go out together, none waiting for another's answer.
    await clickTaken(cards.first().getByRole('button', { name: 'Enter result' }), 'Enter result');
    const dialog = matches.locator('dialog.result-dialog');
    const reads: string[] = [];
    const readName = (url: string) =>
      /\/__spinrok\/command\/(get_match_page|get_schedule|get_match_tables)\b/.exec(url)?.[1];
    page.on('request', (request) => {
      const name = readName(request.url());
      if (name && sent.has('save_match_result')) reads.push(`sent ${name}`);
    });
    page.on('requestfinished', (request) => {
      const name = readName(request.url());
      if (name && sent.has('save_match_result')) reads.push(`answered ${name}`);
    });
    await enterSets(dialog, threeSets(true));
    await dialogClosed(dialog);
    await visible(cards.first().getByText('Completed'));
    await until(() => reads.length, 6, 'the three reads after the save');
    expect(reads.slice(0, 3).sort()).toEqual(['sent get_match_page', 'sent get_match_tables', 'sent get_schedule']);
    await count(cards, 1);
    await hasText(pager(matches).locator('span'), '2 / 2');
    expect(lastPageRequest(sent)).toMatchObject({ group: 0, round: 0, page: 1 });
    await run.session.screenshot(page, 'match-list-second-page');

    // A round starts on its first page.
    await choose(matches, 'Round', /^Round 3$/);
    await count(cards, 32);
    await hasText(pager(matches).locator('span'), '1 / 2');
    expect(lastPageRequest(sent)).toMatchObject({ group: 0, round: 2, page: 0 });
    await clickTaken(pager(matches).getByRole('button', { name: 'Next' }), 'Next');
    await count(cards, 1);

    // Another group starts on its first round and page; 32 matches need no pages.
    await choose(matches, 'Group', 'Group B');
    await visible(matches.getByText('32 matches'));
    await count(cards, 32);
    await count(pager(matches), 0);
    await hasText(matches.getByRole('combobox', { name: 'Round', exact: true }), 'Round 1');
    expect(lastPageRequest(sent)).toMatchObject({ group: 1, round: 0, page: 0, knockout: false });

    // The knockout stage has no group filter and names its rounds.
    await choose(matches, 'Round', /^Round 5$/);
    await choose(matches, 'Stage', 'Knockout');
    await count(matches.getByRole('combobox', { name: 'Group', exact: true }), 0);
    await hasText(matches.getByRole('combobox', { name: 'Round', exact: true }), 'Semifinals');
    await count(cards, 2);
    await count(cards.getByText('Pending'), 2);
    expect(lastPageRequest(sent)).toMatchObject({ group: 0, round: 0, page: 0, knockout: true });
    await clickTaken(matches.getByRole('combobox', { name: 'Round', exact: true }), 'Round');
    expect(
      await matches.getByRole('listbox', { name: 'Round', exact: true }).getByRole('option').allInnerTexts(),
    ).toEqual(['Semifinals', 'Final']);
    await page.keyboard.press('Escape');
  });
});

describe('retirements and walkovers', () => {
  it('saves a retirement with an unfinished set and a walkover without sets, refusing what cannot be', async () => {
    const c = await category(
      run.invoke,
      'groups_knockout',
      ['Ana', 'Bora', 'Cane', 'Dule', 'Ema', 'Fića', 'Goca', 'Hana'],
      { group_count: 2, qualifiers_per_group: 2 },
    );
    const draw = await saveAutomaticDraw(run.invoke, c, { group_count: 2, qualifiers_per_group: 2 });
    kept.outcomes = c;
    // A strict order in every group: the earlier registered entry wins.
    const rank = new Map(c.entries.map((entry, index) => [entry.id, index]));
    const better = (a: string, b: string) => (rank.get(a)! < rank.get(b)! ? a : b);

    const page = await host();
    const sent = recordCommands(page);
    const saves = () => (sent.get('save_match_result') ?? []) as { request: SaveMatchRequest }[];
    await showDay(page, { screen: 'matches', ...c }, { screen: 'groups', ...c });
    const matches = screen(page);
    const dialog = matches.locator('dialog.result-dialog');
    const card = matches.locator('.match-card').first();
    const key = (await card.getAttribute('data-match'))!;
    const match = await resultFor(run.invoke, c, key, false);
    const [first, second] = [match.first!, match.second!];
    const winner = better(first, second);
    const loser = winner === first ? second : first;
    // The loser leads on sets when the winner's opponent retires.
    const loserLeads: [number, number] = loser === first ? [11, 5] : [5, 11];
    const unfinished: [number, number] = loser === first ? [7, 3] : [3, 7];

    await clickTaken(card.getByRole('button', { name: 'Enter result' }), 'Enter result');
    // Best of five: three sets to start with, at most five.
    await count(dialog.locator('.set-row'), 3);
    await clickTaken(dialog.getByRole('button', { name: 'Add set' }), 'Add set');
    await clickTaken(dialog.getByRole('button', { name: 'Add set' }), 'Add set');
    await count(dialog.locator('.set-row'), 5);
    await disabled(dialog.getByRole('button', { name: 'Add set' }));
    await clickTaken(dialog.getByRole('button', { name: 'Remove set 5' }), 'Remove set 5');
    await clickTaken(dialog.getByRole('button', { name: 'Remove set 4' }), 'Remove set 4');
    // An empty score is refused by the form; nothing is sent.
    await enterSets(dialog, [
      [11, 5],
      [5, 11],
    ]);
    expect(saves()).toHaveLength(0);
    // One set each names no winner: the core refuses the second side.
    await clickTaken(dialog.getByRole('button', { name: 'Remove set 3' }), 'Remove set 3');
    await clickTaken(dialog.getByRole('button', { name: 'Save result' }), 'Save result');
    await visible(dialog.getByRole('alert').getByText(text('en', 'invalid_result')));
    expect(saves().map((s) => s.request.result.winner)).toEqual([second]);

    // A retirement: the winner is chosen, and only the last set may be unfinished.
    await choose(dialog, 'Outcome', 'Retired');
    await choose(dialog, 'Winner', label(c, winner));
    await visible(
      dialog.getByText('Enter only played sets, in order. For a retirement the last set may be incomplete.'),
    );
    await enterSets(dialog, [unfinished, loserLeads]);
    await until(() => saves().length, 2, 'second save');
    await visible(dialog.getByRole('alert').getByText(text('en', 'invalid_result')));
    await visible(dialog.getByRole('button', { name: 'Save result' }));
    await hasText(dialog.locator('.result-total'), `Sets: ${loser === first ? '1 : 0' : '0 : 1'}`);
    await enterSets(dialog, [loserLeads, unfinished]);
    await dialogClosed(dialog);
    expect(saves().at(-1)!.request.result).toMatchObject({
      outcome: 'retired',
      winner,
      sets: [loserLeads, unfinished].map(([a, b]) => ({ first: a, second: b })),
    });

    const saved = matches.locator(`[data-match="${key}"]`);
    await visible(saved.locator('.pill', { hasText: 'Retired' }));
    await hasText(saved.locator('.winner span').first(), label(c, winner));
    await hasText(
      saved
        .locator('.match-players > div')
        .nth(loser === first ? 0 : 1)
        .locator('strong'),
      '1',
    );
    await hasText(saved.locator('.winner strong'), '0');
    await visible(saved.getByText(`Winner: ${label(c, winner)}`));
    await visible(saved.getByText(`Set 2: ${unfinished[0]}:${unfinished[1]}`));
    // The groups view of the page counts the retirement as the winner's win.
    const standings = screen(page, 1).locator('.group-card').first().locator('tbody tr').first();
    await hasText(standings.locator('td').nth(1), label(c, winner));
    await hasText(standings.locator('td').nth(3), '1');

    // The rest of the groups through the core; the semifinals are ready.
    await playGroups(run.invoke, c, draw, (_, a, b) => better(a, b));
    await choose(matches, 'Stage', 'Knockout');
    await count(matches.locator('.match-card', { hasText: 'Ready' }), 2);
    const semi = matches.locator('.match-card').first();
    const semiKey = (await semi.getAttribute('data-match'))!;
    const semiMatch = await resultFor(run.invoke, c, semiKey, true);

    // A walkover sends no sets, even when some were typed before.
    await clickTaken(semi.getByRole('button', { name: 'Enter result' }), 'Enter result');
    await dialog.locator('.set-row input').first().fill('11');
    await choose(dialog, 'Outcome', 'Walkover');
    await count(dialog.locator('.set-row'), 0);
    await choose(dialog, 'Winner', label(c, semiMatch.second!));
    await clickTaken(dialog.getByRole('button', { name: 'Save result' }), 'Save result');
    await dialogClosed(dialog);
    expect(saves().at(-1)!.request.result).toMatchObject({ outcome: 'walkover', winner: semiMatch.second, sets: [] });
    const walkover = matches.locator(`[data-match="${semiKey}"]`);
    await visible(walkover.locator('.pill', { hasText: 'Walkover' }));
    expect(await walkover.locator('.match-players strong').allInnerTexts()).toEqual(['0', '0']);
    await hasText(walkover.locator('.winner span').first(), label(c, semiMatch.second!));
    await visible(walkover.getByText(`Winner: ${label(c, semiMatch.second!)}`));
    await count(walkover.locator('.match-set-summary span'), 0);
    await run.session.screenshot(page, 'match-list-walkover');

    // The walkover's winner waits in the final.
    await choose(matches, 'Round', /^Final$/);
    await count(matches.locator('.match-card'), 1);
    const final = matches.locator('.match-card').first();
    await visible(final.getByText(label(c, semiMatch.second!)));
    await visible(final.getByText('Awaiting opponent'));
    await visible(final.locator('.pill', { hasText: 'Pending' }));
    await disabled(final.getByRole('button', { name: 'Enter result' }));
  });
});

describe('conflicts with another window', () => {
  it('re-reads a changed schedule, resends a lost table change, offers a reload after a match conflict and asks before discarding', async () => {
    const c = await category(
      run.invoke,
      'groups_knockout',
      ['Ana', 'Bora', 'Cane', 'Dule', 'Ema', 'Fića', 'Goca', 'Hana'],
      { group_count: 2, qualifiers_per_group: 2 },
    );
    await saveAutomaticDraw(run.invoke, c, { group_count: 2, qualifiers_per_group: 2 });
    const page = await host();
    const other = await host();
    const sent = recordCommands(page);
    const tableChanges = () => (sent.get('change_schedule') ?? []) as { request: ScheduleRequest }[];
    await showDay(page, { screen: 'matches', ...c });
    await showDay(other, { screen: 'matches', ...c });
    const matches = screen(page);
    const elsewhere = screen(other);
    const dialog = matches.locator('dialog.result-dialog');
    const otherDialog = elsewhere.locator('dialog.result-dialog');
    await count(matches.locator('.match-card'), 2);
    const [first, second] = await matches
      .locator('.match-card')
      .evaluateAll((cards) => cards.map((card) => card.getAttribute('data-match')!));
    const card = matches.locator(`[data-match="${first}"]`);

    // The dialog is open with a table typed in while the other window saves a
    // result, which changes the schedule.
    await clickTaken(card.getByRole('button', { name: 'Enter result' }), 'Enter result');
    await dialog.locator('.set-row input').first().fill('11');
    const table = dialog.getByLabel('Table number');
    await table.fill('5');
    await clickTaken(
      elsewhere.locator(`[data-match="${second}"]`).getByRole('button', { name: 'Enter result' }),
      'Enter result',
    );
    await enterSets(otherDialog, threeSets(true));
    await dialogClosed(otherDialog);

    await clickTaken(dialog.getByRole('button', { name: 'Save table' }), 'Save table');
    await visible(dialog.getByRole('alert').getByText(text('en', 'schedule_conflict')));
    await run.session.screenshot(page, 'match-dialog-schedule-conflict');
    // The request is given up, the schedule read again, and the input stays.
    await until(() => (sent.get('get_schedule') ?? []).length, 2, 'schedule read again');
    expect(await table.inputValue()).toBe('5');
    expect(await dialog.locator('.set-row input').first().inputValue()).toBe('11');
    await disabled(dialog.getByRole('button', { name: 'Save result' }));
    await clickTaken(dialog.getByRole('button', { name: 'Save table' }), 'Save table');
    await visible(dialog.getByText('Table saved.'));
    const [refused, accepted] = tableChanges().map((c) => c.request);
    expect(accepted.request_id).not.toBe(refused.request_id);
    expect(accepted.expected_version).not.toBe(refused.expected_version);
    expect(refused.action).toMatchObject({ kind: 'assign', key: first, table: 5 });
    expect(accepted.action).toEqual(refused.action);
    await visible(card.getByText('Table 5'));

    // The answer of the removal is lost after it was stored: the same request
    // goes again, locked meanwhile, and the replay answers it.
    await run.session.fault({ command: 'change_schedule', answer: 'storage', after_commit: true });
    await table.fill('');
    await clickTaken(dialog.getByRole('button', { name: 'Save table' }), 'Save table');
    await visible(dialog.getByRole('alert').getByText(text('en', 'storage')));
    await disabled(table);
    await disabled(dialog.getByRole('button', { name: 'Cancel' }));
    await disabled(dialog.getByRole('button', { name: 'Save result' }));
    await clickTaken(dialog.getByRole('button', { name: 'Try again' }), 'Try again');
    await visible(dialog.getByText('Table saved.'));
    const [lost, again] = tableChanges()
      .slice(-2)
      .map((c) => c.request);
    expect(again).toEqual(lost);
    expect(lost.action.kind).toBe('remove');
    await count(card.getByText('Table 5'), 0);

    // The other window saves this very match: saving here is refused, and
    // the reload is asked for before the input goes.
    await clickTaken(
      elsewhere.locator(`[data-match="${first}"]`).getByRole('button', { name: 'Enter result' }),
      'Enter result',
    );
    await enterSets(otherDialog, threeSets(false));
    await dialogClosed(otherDialog);
    await enterSets(dialog, threeSets(true));
    await visible(dialog.getByRole('alert').getByText(text('en', 'match_conflict')));
    await clickTaken(dialog.getByRole('button', { name: 'Reload' }), 'Reload');
    await visible(dialog.getByText('Discard your input and reload the latest data?'));
    await run.session.screenshot(page, 'match-dialog-reload-question');
    await clickTaken(dialog.getByRole('button', { name: 'Keep editing' }), 'Keep editing');
    expect(await dialog.locator('.set-row input').first().inputValue()).toBe('11');
    await clickTaken(dialog.getByRole('button', { name: 'Reload' }), 'Reload');
    await clickTaken(dialog.getByRole('button', { name: 'Discard', exact: true }), 'Discard');
    await dialogClosed(dialog);
    await visible(card.getByText('Completed'));
    await hasText(card.locator('.winner strong'), '3');
    const stored = await resultFor(run.invoke, c, first, false);
    expect(stored.result?.winner).toBe(stored.second);

    // Cancel and Escape ask before changed input is thrown away.
    await clickTaken(card.getByRole('button', { name: 'Edit result' }), 'Edit result');
    await dialog.locator('.set-row input').first().fill('9');
    await clickTaken(dialog.getByRole('button', { name: 'Cancel' }), 'Cancel');
    await visible(dialog.getByText('Discard unsaved changes?'));
    await clickTaken(dialog.getByRole('button', { name: 'Keep editing' }), 'Keep editing');
    expect(await dialog.locator('.set-row input').first().inputValue()).toBe('9');
    await page.keyboard.press('Escape');
    await clickTaken(dialog.getByRole('button', { name: 'Discard', exact: true }), 'Discard');
    await dialogClosed(dialog);
    expect((await resultFor(run.invoke, c, first, false)).revision).toBe(stored.revision);
  });
});

describe('a question of the result dialog', () => {
  // The impact question, asked by "Save result", and the discard question,
  // asked by "Cancel" or by Escape from the impact question: each, answered
  // "back", gives the focus to the control that asked it, and a key pressed
  // there asks again.
  it('gives the focus back to the control that asked it', async () => {
    const { c, key, round, secondFirst } = await qualifiersSwapped(run.invoke);
    const page = await host();
    const sent = recordCommands(page);
    const dialog = await openResult(page, c, key, round);
    const impact = dialog.getByText(/This correction changes qualifiers or a winner/);
    const discard = dialog.getByText('Discard unsaved changes?');
    const saves = () => sent.get('save_match_result')?.length ?? 0;
    // Sent by a click on "Save result".
    await enterSets(dialog, threeSets(!secondFirst));
    await visible(impact);
    await focusRests(page, 'button: Back to editing', 'the impact question');

    await clickTaken(dialog.getByRole('button', { name: 'Back to editing' }), 'Back to editing');
    await focusRests(page, 'button: Save result', 'back from the impact question');
    await pressKey(page, 'Enter', 'Enter on the control that asked');
    await visible(impact);
    expect(saves()).toBe(2);
    await count(discard, 0);
    await focusRests(page, 'button: Back to editing', 'the impact question asked again');

    // A question asked from a question: Escape from the impact question
    // asks before the input goes, and "Keep editing" goes back to it.
    await pressKey(page, 'Escape', 'Escape on the impact question');
    await visible(discard);
    await focusRests(page, 'button: Keep editing', 'the discard question');
    await clickTaken(dialog.getByRole('button', { name: 'Keep editing' }), 'Keep editing');
    await visible(impact);
    await focusRests(page, 'button: Back to editing', 'back from the discard question');
    await clickTaken(dialog.getByRole('button', { name: 'Back to editing' }), 'Back to editing');
    await focusRests(page, 'button: Save result', 'back from the impact question again');

    await clickTaken(dialog.getByRole('button', { name: 'Cancel' }), 'Cancel');
    await visible(discard);
    await clickTaken(dialog.getByRole('button', { name: 'Keep editing' }), 'Keep editing');
    await focusRests(page, 'button: Cancel', 'back from the question that Cancel asked');
    await pressKey(page, 'Enter', 'Enter on Cancel');
    await visible(discard);
    await clickTaken(dialog.getByRole('button', { name: 'Discard', exact: true }), 'Discard');
    await dialogClosed(dialog);
    expect(saves()).toBe(2);
  });
});

describe('an unfinished knockout', () => {
  it('names what is missing in the results tab, and locks every result once the draw is stale', async () => {
    const c = await category(run.invoke, 'knockout', ['Ana', 'Bora', 'Cane', 'Dule']);
    await saveAutomaticDraw(run.invoke, c, { group_count: 1, qualifiers_per_group: 1 });
    const page = await host();
    await showDay(page, { screen: 'matches', ...c }, { screen: 'results', ...c });
    const [matches, results] = [screen(page, 0), screen(page, 1)];
    const dialog = matches.locator('dialog.result-dialog');
    await clickTaken(
      matches.locator('.match-card').first().getByRole('button', { name: 'Enter result' }),
      'Enter result',
    );
    await enterSets(dialog, threeSets(true));
    await dialogClosed(dialog);

    await visible(results.locator('.result-status').getByText('1/3'));
    await visible(results.locator('.pill', { hasText: 'In progress' }));
    await count(results.locator('.result-status').getByText('Groups'), 0);
    expect(await results.locator('.blockers li').allInnerTexts()).toEqual([
      'Knockout matches and the final are incomplete.',
    ]);
    await count(results.getByRole('button', { name: 'Groups' }), 0);
    await clickTaken(results.getByRole('button', { name: 'Settings' }), 'Settings');
    await clickTaken(results.getByRole('button', { name: 'Matches' }), 'Matches');
    expect(
      await page.evaluate(() => (window as unknown as { dayProbe: { tabs(): string[] } }).dayProbe.tabs()),
    ).toEqual(['settings', 'matches']);

    // A withdrawal leaves the saved draw behind.
    await run.invoke('set_entry_status', {
      tournamentId: c.tournamentId,
      entryId: c.entries[3].id,
      status: 'withdrawn',
    });
    await clickTaken(matches.getByRole('button', { name: 'Refresh' }), 'Refresh');
    await clickTaken(results.getByRole('button', { name: 'Refresh' }), 'Refresh');
    await visible(matches.getByRole('alert').getByText(/Save a current draw before entering results\./));
    const buttons = matches.locator('.match-card button');
    await until(
      async () => await buttons.evaluateAll((all) => all.filter((b) => !(b as HTMLButtonElement).disabled).length),
      0,
      'enabled result buttons',
    );
    expect(await buttons.count()).toBeGreaterThan(0);
    await visible(results.locator('.blockers').getByText('The draw is outdated or incomplete.'));
    await run.session.screenshot(page, 'match-list-stale');
  });
});

describe('pictures', () => {
  it('shows the paged list, a retirement and its dialog in both themes and languages, wide and at the minimum size', async () => {
    const { paged, outcomes } = kept;
    if (!paged || !outcomes) throw new Error('the journeys above make the data');
    const words = {
      sr: { next: 'Sledeća', edit: 'Ispravi rezultat', table: 'Broj stola', save: 'Sačuvaj sto' },
      en: { next: 'Next', edit: 'Edit result', table: 'Table number', save: 'Save table' },
    };
    for (const theme of ['light', 'dark'] as const) {
      const page = await host({ theme });
      for (const language of ['sr', 'en'] as const) {
        const w = words[language];
        for (const [width, height] of [
          [1200, 800],
          [760, 560],
        ] as const) {
          await page.setViewportSize({ width, height });
          const name = `${theme}-${language}-${width}`;
          await showDay(page, { screen: 'matches', ...paged, language });
          const matches = screen(page);
          await count(matches.locator('.match-card'), 32);
          await matches.locator('.match-pagination').scrollIntoViewIfNeeded();
          await run.session.screenshot(page, `match-list-pages-${name}`);
          await clickTaken(matches.locator('.match-pagination').getByRole('button', { name: w.next }), w.next);
          await count(matches.locator('.match-card'), 1);
          await run.session.screenshot(page, `match-list-page-2-${name}`);

          await showDay(page, { screen: 'matches', ...outcomes, language });
          const retired = screen(page).locator('.match-card').first();
          await visible(retired.locator('.match-set-summary'));
          await run.session.screenshot(page, `match-list-retired-${name}`);
          const dialog = screen(page).locator('dialog.result-dialog');
          await clickTaken(retired.getByRole('button', { name: w.edit }), w.edit);
          await count(dialog.locator('.set-row'), 2);
          await dialog.getByLabel(w.table).fill('0');
          await clickTaken(dialog.getByRole('button', { name: w.save }), w.save);
          await visible(dialog.getByRole('alert'));
          await run.session.screenshot(page, `match-dialog-retired-${name}`);
          await dialog.evaluate((d) => d.scrollTo(0, d.scrollHeight));
          await run.session.screenshot(page, `match-dialog-retired-end-${name}`);
          await dialog.getByLabel(w.table).fill('');
          await page.keyboard.press('Escape');
          await dialogClosed(dialog);
        }
      }
      await page.close();
    }
  });
});
