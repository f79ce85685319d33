// The event that the keyboard, screen-reader and axe journeys share, and the
// frame's moves they make on it: a tournament whose category has three
// finished groups with exact ties, knockout categories at every stage, and a
// cash desk with a player missing from one of its categories.
import { randomUUID } from 'node:crypto';
import type { ElementHandle, Locator, Page } from 'playwright-core';
import type { Entry } from '../../src/lib/records';
import { defaultCategoryRules } from '../../src/lib/rules';
import { text, type Language, type TextKey } from '../../src/lib/texts';
import { playKnockoutRound } from './day';
import { afterAll, beforeAll } from 'vitest';
import {
  aimAt,
  describeInput,
  inputSince,
  lastInput,
  startSession,
  type InputSeen,
  type PageOptions,
  type Session,
} from './harness';
import { cashTournament, category, pageInvoke, playGroups, saveAutomaticDraw } from './setup';
import { settled } from './steady';
import { overviewRead, until, visible } from './wait';

export const groupsName = 'Seniori';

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
// Until no command runs: every button of the title bar is enabled again.
export const frameIdle = (page: Page, what: string) =>
  until(
    () =>
      page.evaluate(() => [...document.querySelectorAll('.titlebar button')].every((b) => !b.hasAttribute('disabled'))),
    true,
    `${what}: the frame idle`,
  );

// What the page made of a key or click: taken; dropped, where the page
// recorded that at that moment the aimed control was disabled or, for the
// frame's own inputs, the frame locked; lost, for any other reason, which is
// told; or not met yet.
type Verdict = 'taken' | 'dropped' | { lost: string } | undefined;

// Sends a key or click once the frame is idle, and again for as long as the
// page records that it dropped it: a command may start between the check and
// the input, and the locked frame (or the control it disabled) then ignores
// it. An input that was taken is never sent twice, and one that the page lost
// otherwise (it went to another control, or no click followed the press)
// fails the journey at once with the input events that the page met. `send`
// answers false when it sent nothing: the control went from the page before
// it was pressed.
async function untilTaken(
  page: Page,
  send: () => Promise<boolean>,
  judge: (seen: InputSeen[]) => Verdict,
  what: string,
) {
  for (let attempt = 1; ; attempt++) {
    await frameIdle(page, what);
    const from = await lastInput(page);
    const sent = await send();
    let verdict: Verdict;
    let seen: InputSeen[] = [];
    await until(
      async () => {
        seen = await inputSince(page, from);
        verdict = !sent && seen.length === 0 ? 'dropped' : judge(seen);
        return verdict !== undefined;
      },
      true,
      `${what}: the input reached the page`,
    );
    if (verdict === 'taken') return;
    if (typeof verdict === 'object') {
      throw new Error(`${what}: ${verdict.lost}; the page met:\n${seen.map(describeInput).join('\n')}`);
    }
    if (attempt === 10) throw new Error(`${what}: the page dropped the input ${attempt} times`);
    // Told, so that a journey that often waits on a lock is seen.
    process.stderr.write(`${what}: dropped, sent again (${seen.map(describeInput).join('; ') || 'nothing sent'})\n`);
  }
}

// The element that `control` names now, as the one to press: a press aimed at
// it lands on it or is told of, even when the page draws a new element in its
// place meanwhile. Gone from the page before the press, it sends nothing.
async function pressed(control: Locator, press: (element: ElementHandle<Element>) => Promise<void>) {
  const element = await control.elementHandle();
  if (!element) return false;
  try {
    await press(element);
    return true;
  } catch (failure) {
    if (failure instanceof Error && /not attached/.test(failure.message)) return false;
    throw failure;
  } finally {
    await element.dispose();
  }
}

// Brought into view and at rest over two drawn frames before it is pressed:
// a windowed list lays its rows out over a few frames after a scroll, and a
// row pressed on its way has moved from under the pointer by the time the
// button goes down.
async function atRest(page: Page, element: ElementHandle<Element>) {
  await element.scrollIntoViewIfNeeded();
  await settled(page, () => element.boundingBox(), 'the control at rest');
}

// Presses `key` until the page takes it: with `on`, that control focused and
// the key pressed on it; with `frame`, a key that the frame refuses while it
// is locked (its own keys, Enter on a way to a new work tab).
async function pressUntilTaken(page: Page, key: string, what: string, on: Locator | undefined, frame: boolean) {
  const main = key.split('+').at(-1)!.toLowerCase();
  await untilTaken(
    page,
    async () =>
      on
        ? pressed(on, async (element) => {
            await aimAt(element, { focus: true });
            await page.keyboard.press(key);
          })
        : page.keyboard.press(key).then(() => true),
    (seen) => {
      const down = seen.find((event) => event.type === 'keydown' && event.key.toLowerCase() === main);
      if (!down) return undefined;
      if (down.dialog) throw new Error(`${what}: ${key} came while a dialog was open (on ${down.target})`);
      if (frame && down.locked) return 'dropped';
      if (!on) return 'taken';
      if (down.aimed) return down.aimDisabled ? 'dropped' : 'taken';
      // The focus left the aimed control before the key came: only a control
      // disabled meanwhile lets it go.
      const fell = seen.some((event) => event.type === 'focusout' && event.seq < down.seq && event.aimDisabled);
      if (down.aimDisabled || fell) return 'dropped';
      return { lost: `${key} went to ${down.target || 'nothing'}, not to the control it was aimed at` };
    },
    `${what} (${key})`,
  );
}

// A key of the frame (Ctrl+T, Ctrl+W, Ctrl+Tab) pressed until the frame takes
// it; or, `on` a control that opens a work tab, that control focused and the
// key pressed on it until the frame takes it.
export const pressFrameKey = (page: Page, key: string, what = key, on?: Locator) =>
  pressUntilTaken(page, key, what, on, true);

// `key` pressed on `control` (focused first) until the control takes it: a
// command that starts meanwhile disables it, and the key then goes nowhere.
export const pressOn = (control: Locator, key: string, what: string) =>
  pressUntilTaken(control.page(), key, what, control, false);

// A click on a control that a locked tab or frame ignores, sent until the page
// takes it. A control that the lock disables gets no click while it is
// disabled; one that opens a work tab (`opensTab`: the title bar's, the home
// tab's way to a tournament or the directory, a middle click, the frame's own
// menu on a right click) is ignored while anything locks the frame. A click
// that reaches another control, or that no click follows while the control
// is enabled, is lost: the page redrew or moved the control under the
// pointer, and the journey fails on it.
export async function clickTaken(
  control: Locator,
  what: string,
  { opensTab = false, button = 'left' }: { opensTab?: boolean; button?: 'left' | 'middle' | 'right' } = {},
) {
  const page = control.page();
  const kind = { left: 'click', middle: 'auxclick', right: 'contextmenu' }[button];
  await untilTaken(
    page,
    () =>
      pressed(control, async (element) => {
        await atRest(page, element);
        await aimAt(element);
        await element.click({ button });
      }),
    (seen) => {
      // The last press is the one that Playwright's click ended with; a menu
      // opens as the button goes down.
      const down = [...seen].reverse().find((event) => event.type === 'pointerdown');
      const up = down && seen.find((event) => event.type === 'pointerup' && event.seq > down.seq);
      if (!down || !up) return undefined;
      const press = seen.find((event) => event.type === kind && event.seq > (kind === 'contextmenu' ? down : up).seq);
      const stopped = seen.find((event) => !event.reached);
      if (stopped) {
        return {
          lost: `Playwright found another element than ${what} under the pointer as it pressed, and stopped the press before the page met it`,
        };
      }
      if (press?.aimed && !press.aimDisabled) {
        if (opensTab && press.dialog) throw new Error(`${what}: the click came while a dialog was open`);
        return opensTab && press.locked ? 'dropped' : 'taken';
      }
      // A disabled button gets no click at all.
      if (down.aimDisabled || up.aimDisabled || press?.aimDisabled) return 'dropped';
      return {
        lost: press
          ? `the ${kind} went to ${press.target || 'nothing'}, not to the control it was aimed at`
          : `no ${kind} followed the press on an enabled control`,
      };
    },
    what,
  );
}

// A check box ticked by a click that the page takes: a read that starts as
// it is clicked disables it, and the click then ticks nothing.
export async function checkTaken(box: Locator, what: string) {
  if (await box.isChecked()) return;
  await clickTaken(box, what);
  await until(() => box.isChecked(), true, `${what} ticked`);
}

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
