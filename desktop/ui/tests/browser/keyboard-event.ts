// The event that the keyboard, screen-reader and axe journeys share, and the
// frame's moves they make on it: a tournament whose category has three
// finished groups with exact ties, knockout categories at every stage, and a
// cash desk with a player missing from one of its categories.
import { randomUUID } from 'node:crypto';
import type { Locator, Page } from 'playwright-core';
import type { Entry } from '../../src/lib/records';
import { defaultCategoryRules } from '../../src/lib/rules';
import { text, type Language, type TextKey } from '../../src/lib/texts';
import { playKnockoutRound } from './day';
import { afterAll, beforeAll } from 'vitest';
import { startSession, type PageOptions, type Session } from './harness';
import { clickTaken, frameIdle, pressFrameKey } from './press';
import { cashTournament, category, pageInvoke, playGroups, saveAutomaticDraw } from './setup';
import { overviewRead, until, visible } from './wait';

// The judge of the journeys' presses, where the journeys have long found it.
export { checkTaken, clickTaken, frameIdle, pressFrameKey, pressOn, uncheckTaken } from './press';

export const groupsName = 'Seniori';

// The two looks that the keyboard's journeys over the event are seen in: a
// small window in Serbian and a large one in English.
export const smallAndLarge = [
  { language: 'sr' as Language, theme: 'light' as const, width: 760, height: 560 },
  { language: 'en' as Language, theme: 'dark' as const, width: 1200, height: 800 },
];

async function prepareEvent(session: Session): Promise<void> {
  const page = await session.open('index.html', { language: 'en' });
  const invoke = pageInvoke(page);
  // A tournament whose category has three finished groups with exact ties.
  const groups = await category(
    invoke,
    'groups_knockout',
    Array.from({ length: 12 }, (_, i) => `Igrač ${String.fromCharCode(65 + i)} Petrović`),
    { group_count: 3, qualifiers_per_group: 2 },
  );
  const draw = await saveAutomaticDraw(invoke, groups, { group_count: 3, qualifiers_per_group: 2 });
  await playGroups(invoke, groups, draw, (_group, first) => first);
  // Knockout categories of the same tournament, with some of those players
  // and their draw.
  const knockout = async (name: string, from: number, to: number) => {
    const ids = { tournamentId: groups.tournamentId, categoryId: randomUUID() };
    const rules = defaultCategoryRules();
    await invoke('create_category_with_rules', {
      ...ids,
      name,
      discipline: 'singles',
      format: 'knockout',
      feeMinor: 0,
      rules,
    });
    if (from === to) return null;
    const playerGroups = groups.entries.slice(from, to).map((entry) => [entry.members[0].id]);
    const made = { ...ids, entries: await invoke<Entry[]>('register_entries', { ...ids, playerGroups }) };
    return { made, draw: await saveAutomaticDraw(invoke, made, { group_count: 2, qualifiers_per_group: 2 }) };
  };
  // Nobody registered yet; a final to play; a knockout of four for the
  // bracket and the draw setup; a final already played, ready to complete.
  await knockout('Kadeti', 0, 0);
  await knockout('Finale', 0, 2);
  await knockout('Juniori', 4, 8);
  const veterans = (await knockout('Veterani', 8, 10))!;
  await playKnockoutRound(invoke, veterans.made, veterans.draw.id, 0, true);
  // A cash desk with a player missing from one of its categories.
  await cashTournament(invoke);
  await page.context().close();
}

// --- the frame, as a keyboard user goes through it ---------------------------

export const shown = (page: Page) => page.locator('[role="tabpanel"]:not([hidden])');
// An element as a screen reader tells it when it has the focus; "body" for none.
function spokenFocus(active: Element | null): string {
  if (!active || active === document.body) return 'body';
  const input = active instanceof HTMLInputElement ? active : null;
  const role = active.getAttribute('role') ?? (input ? input.type : active.tagName.toLowerCase());
  // The text as it is seen: a button that keeps the room of its other
  // labels keeps them unseen.
  const seen = active instanceof HTMLElement ? active.innerText : active.textContent;
  const name = active.getAttribute('aria-label') ?? (input ? input.labels?.[0]?.textContent : seen);
  return `${role}: ${name?.trim().replace(/\s+/g, ' ') ?? ''}`;
}
export async function focused(page: Page): Promise<string> {
  const active = await page.evaluateHandle(() => document.activeElement);
  try {
    return await page.evaluate(spokenFocus, active);
  } finally {
    await active.dispose();
  }
}
// What `focused` tells of a control once it has the focus.
export const spokenName = (control: Locator) => control.evaluate(spokenFocus);
// The home tab's dashboard, by Ctrl+T from wherever the page stands.
export async function openDashboard(page: Page) {
  await pressFrameKey(page, 'Control+t', 'the dashboard');
  await visible(
    page.locator('#work-panel-home').getByRole('heading', { name: text(await languageOf(page), 'chooseMode') }),
  );
}

// Waits until the frame is idle, then until the focus has come to rest where
// it is expected.
export async function focusRests(page: Page, expected: string | RegExp, what: string) {
  await frameIdle(page, what);
  await until(
    async () => {
      const now = await focused(page);
      return typeof expected === 'string' ? now === expected : expected.test(now);
    },
    true,
    `${what}: focus on ${expected} (saw ${await focused(page)})`,
  );
}

async function openFrame(session: Session, options: PageOptions = {}): Promise<Page> {
  const page = await session.open('index.html', { language: 'en', theme: 'light', ...options });
  await visible(page.getByRole('heading', { level: 1 }));
  return page;
}

export const languageOf = (page: Page) => page.evaluate(() => document.documentElement.lang as Language);

// From wherever the page stands: the home tab's dashboard (Ctrl+T), its
// tournament list, and the card opened with Enter in a new tab.
export async function openTournament(page: Page, name: string) {
  const language = await languageOf(page);
  await openDashboard(page);
  await clickTaken(
    page.locator('#work-panel-home').getByRole('button', { name: text(language, 'openTournaments') }),
    'the tournament list',
  );
  const card = page.locator('#work-panel-home').getByRole('link', { name: new RegExp(`^${name}`) });
  await pressFrameKey(page, 'Enter', `the card of ${name}`, card);
  await visible(shown(page).getByRole('heading', { name, level: 1 }));
  await overviewRead(shown(page));
}

// The player directory, opened from the home tab's tournament list in a tab of its own.
export async function openPlayers(page: Page) {
  const language = await languageOf(page);
  const home = page.locator('#work-panel-home');
  await clickTaken(home.getByRole('button', { name: text(language, 'openTournaments') }), 'the tournament list');
  await clickTaken(
    home
      .getByRole('navigation', { name: text(language, 'navigation') })
      .getByRole('button', { name: text(language, 'playerTab') }),
    'the player directory',
    { opensTab: true },
  );
}

// The editor of a new player, from the directory opened in a new tab.
export async function openNewPlayer(page: Page) {
  await openDashboard(page);
  await openPlayers(page);
  await clickTaken(
    shown(page).getByRole('button', { name: text(await languageOf(page), 'addPlayer') }),
    'a new player',
  );
}

export async function tournamentSection(page: Page, key: TextKey) {
  const language = await languageOf(page);
  await clickTaken(
    shown(page)
      .getByRole('navigation', { name: text(language, 'tournamentSections') })
      .getByRole('button', { name: text(language, key), exact: true }),
    `the tournament's ${key}`,
  );
}

export async function categoryTab(page: Page, key: TextKey) {
  const language = await languageOf(page);
  await clickTaken(
    shown(page)
      .locator('.category-tabs')
      .getByRole('button', { name: text(language, key), exact: true }),
    `the category's ${key}`,
  );
}

export async function openCategory(page: Page, tournament: string, category: string, tab: TextKey) {
  await openTournament(page, tournament);
  await tournamentSection(page, 'tournamentTab_categories');
  await clickTaken(shown(page).locator('.row .open', { hasText: category }), `the category ${category}`);
  await categoryTab(page, tab);
}

// The hooks of a file that runs over the event: a session of its own with the
// event made in it before the first test, closed after the last; and the
// frame opened in that session.
export function keyboardEvent() {
  let session: Session | undefined;
  beforeAll(async () => {
    session = await startSession();
    await prepareEvent(session);
  });
  afterAll(() => session?.close());
  return {
    openFrame: (options: PageOptions = {}) => openFrame(session!, options),
    screenshot: (page: Page, name: string) => session!.screenshot(page, name),
  };
}
