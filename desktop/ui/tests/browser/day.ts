/// <reference types="node" />
// The day-of-the-event screens in a page: the probe that mounts them side by
// side, the commands a page sent, the result dialog, and results played
// through the core.
import type { Locator, Page } from 'playwright-core';
import type { MatchPage } from '../../src/lib/records';
import { clickTaken } from './press';
import type { DayScreen } from './probes/day-probe';
import { afterAll, beforeAll } from 'vitest';
import { runModule, startSession, type PageOptions, type Session } from './harness';
import {
  category,
  choose,
  pageInvoke,
  playGroups,
  saveAutomaticDraw,
  saveResult,
  type Category,
  type Invoke,
} from './setup';
import { until } from './wait';

export type { DayScreen } from './probes/day-probe';

// A page of the program with the day probe in it, in English unless told.
export async function dayHost(session: Session, options: PageOptions = {}): Promise<Page> {
  const page = await session.open('index.html?print', { language: 'en', ...options });
  await page.getByRole('alert').waitFor();
  await runModule(page, 'tests/browser/probes/day-probe.ts');
  return page;
}

// The bridge and browser of a file's journeys, with a page of the day probe
// whose script interface sends the set-up commands; both are there once the
// file's tests run.
export function daySession(): { session: Session; invoke: Invoke } {
  const started = {} as { session: Session; invoke: Invoke };
  beforeAll(async () => {
    started.session = await startSession();
    started.invoke = pageInvoke(await dayHost(started.session));
  });
  afterAll(() => started.session?.close());
  return started;
}

// Mounts the screens, each in a box of its own, replacing what was shown.
export async function showDay(page: Page, ...screens: DayScreen[]) {
  await page.evaluate(
    (s) => (window as unknown as { dayProbe: { show(s: unknown): Promise<void> } }).dayProbe.show(s),
    screens,
  );
}

export const screen = (page: Page, index = 0) => page.locator(`[data-screen="${index}"]`);

// The bodies of the commands the page sent, by name.
export function recordCommands(page: Page): Map<string, unknown[]> {
  const sent = new Map<string, unknown[]>();
  page.on('request', (request) => {
    const name = /\/__spinrok\/command\/([a-z_]+)/.exec(request.url())?.[1];
    if (!name) return;
    sent.set(name, [...(sent.get(name) ?? []), JSON.parse(request.postData() ?? '{}')]);
  });
  return sent;
}

// Shows the matches of `c` at the round (from 0) of the match `key` and
// opens its result dialog; answers the dialog.
export async function openResult(page: Page, c: Category, key: string, round: number): Promise<Locator> {
  await showDay(page, { screen: 'matches', ...c });
  await choose(page, 'Round', `Round ${round + 1}`);
  const matches = screen(page);
  await clickTaken(
    matches.locator(`[data-match="${key}"]`).getByRole('button', { name: 'Edit result' }),
    'Edit result',
  );
  return matches.locator('dialog.result-dialog');
}

// Fills the open result dialog's sets and saves.
export async function enterSets(dialog: Locator, sets: [number, number][]) {
  for (const [index, [first, second]] of sets.entries()) {
    const inputs = dialog.locator('.set-row').nth(index).locator('input');
    await inputs.nth(0).fill(String(first));
    await inputs.nth(1).fill(String(second));
  }
  await clickTaken(dialog.getByRole('button', { name: 'Save result' }), 'Save result');
}

export const threeSets = (won: boolean): [number, number][] =>
  Array.from({ length: 3 }, () => (won ? [11, 5] : [5, 11]));

// Whether the dialog is open: one that has left the page is closed, and is
// never waited on for as long as an action may take.
export const dialogOpen = (dialog: Locator) =>
  dialog.evaluateAll((all) => all.some((d) => (d as HTMLDialogElement).open));

export const dialogClosed = (dialog: Locator, what = 'dialog closed') => until(() => dialogOpen(dialog), false, what);

// The match of the first group (or the knockout) with this key, as the core has it.
export async function resultFor(invoke: Invoke, c: Category, key: string, knockout: boolean) {
  const ids = { tournamentId: c.tournamentId, categoryId: c.categoryId };
  for (let round = 0; ; round++) {
    const page = await invoke<MatchPage>('get_match_page', { ...ids, group: 0, round, page: 0, knockout });
    const found = page.matches.find((m) => m.key === key);
    if (found) return found;
    if (round >= page.round_count) throw new Error(`no match ${key}`);
  }
}

// Plays every open knockout match of one round through the core; the first side wins.
export async function playKnockoutRound(invoke: Invoke, c: Category, drawId: string, round: number, knockout: boolean) {
  const ids = { tournamentId: c.tournamentId, categoryId: c.categoryId };
  const page = await invoke<MatchPage>('get_match_page', { ...ids, group: 0, round, page: 0, knockout });
  for (const match of page.matches) {
    if (match.bye || match.result || !match.first || !match.second) continue;
    await saveResult(invoke, c, drawId, page, match, match.first);
  }
}

// Two groups of four played in a strict order (the earlier registered entry
// wins) and the semifinals played: the match of group A between its second
// and its third, turned round, changes the qualifiers, and its correction
// asks before it clears a semifinal. Answers the match's key and round (from
// 0), the second of the group and whether that entry is the match's first side.
export async function qualifiersSwapped(invoke: Invoke) {
  const c = await category(invoke, 'groups_knockout', ['Ana', 'Bora', 'Cane', 'Dule', 'Ema', 'Fića', 'Goca', 'Hana'], {
    group_count: 2,
    qualifiers_per_group: 2,
  });
  const draw = await saveAutomaticDraw(invoke, c, { group_count: 2, qualifiers_per_group: 2 });
  const rank = new Map(c.entries.map((entry, index) => [entry.id, index]));
  await playGroups(invoke, c, draw, (_, a, b) => (rank.get(a)! < rank.get(b)! ? a : b));
  await playKnockoutRound(invoke, c, draw.id, 0, true);
  const ordered = [...(draw.sections[0] as string[])].sort((a, b) => rank.get(a)! - rank.get(b)!);
  const [second, third] = [ordered[1], ordered[2]];
  const ids = { tournamentId: c.tournamentId, categoryId: c.categoryId };
  for (let round = 0; ; round++) {
    const page = await invoke<MatchPage>('get_match_page', { ...ids, group: 0, round, page: 0, knockout: false });
    const match = page.matches.find((m) => [m.first, m.second].includes(second) && [m.first, m.second].includes(third));
    if (match) return { c, key: match.key, round, second, secondFirst: match.first === second };
    if (round >= page.round_count) throw new Error('no match between the second and the third');
  }
}
