import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import type { Page, Route as NetworkRoute } from 'playwright-core';
import { inputSince, interceptRequests, lastInput, pageRequests, startSession, type Session } from './harness';
import { clickTaken, frameIdle, pressFrameKey, pressOn } from './keyboard-event';
import { commandsSettled, holdCommand, until } from './wait';

let session: Session;
beforeAll(async () => {
  session = await startSession();
});
afterAll(() => session?.close());

// The exit itself would end the bridge: answer it in place and count it.
async function catchExit(page: Page): Promise<() => number> {
  let exits = 0;
  await interceptRequests(page);
  await page.route('**/__spinrok/command/exit_application*', (route) => {
    exits += 1;
    return route.fulfill({ json: { ok: null } });
  });
  return () => exits;
}

// The exit requests that the page has met so far. Its own listener of them
// is called first, and the decision it makes ends before the next task: once
// the page has met a request, whether it asked a question or for the exit is
// there to see.
async function exitRequestsMet(page: Page): Promise<() => Promise<number>> {
  await page.evaluate(() => {
    const met = { count: 0 };
    Object.defineProperty(window, '__exitRequestsMet', { value: met });
    window.__SPINROK__!.listen('spinrok-exit-request', () => (met.count += 1));
  });
  return () =>
    page.evaluate(() => (window as unknown as { __exitRequestsMet: { count: number } }).__exitRequestsMet.count);
}

const tabs = (page: Page) => page.getByRole('tab');
const activeTitle = (page: Page) =>
  page.evaluate(() => {
    const selected = document.querySelector('[role="tab"][aria-selected="true"]');
    return selected ? selected.textContent!.trim() : 'home';
  });
const selectedTab = (page: Page) => page.locator('[role="tab"][aria-selected="true"]');
// The active tab's close button, which lies over its entry outside the tab list.
async function closeActive(page: Page) {
  const id = await selectedTab(page).getAttribute('data-duplicate-tab');
  return page.locator(`[data-close-tab="${id}"]`);
}
const visible = (page: Page) => page.locator('[role="tabpanel"]:not([hidden])');

// The home button always brings the dashboard, whatever the home tab showed.
async function openTournamentList(page: Page) {
  await clickTaken(page.locator('#work-tab-home'), 'the home tab', { opensTab: true });
  const list = page.locator('#work-panel-home');
  await clickTaken(list.getByRole('button', { name: /Open tournaments/ }), 'Open tournaments');
  await list.getByRole('heading', { name: 'Tournaments', exact: true, level: 1 }).waitFor();
}

async function openEditor(page: Page): Promise<Page> {
  await openTournamentList(page);
  await clickTaken(page.locator('#work-panel-home').getByRole('button', { name: 'Add tournament' }), 'Add tournament');
  await visible(page).getByLabel('Tournament name').waitFor();
  return page;
}

describe('work tabs, guards and backups', () => {
  let page: Page;
  beforeAll(async () => {
    page = await session.open('index.html', { language: 'en' });
    await page.getByRole('heading', { name: 'Choose a competition mode' }).waitFor();
  });

  it('follows the Ctrl+Tab and Ctrl+W rules', async () => {
    await openTournamentList(page);
    const home = page.locator('#work-panel-home');
    await clickTaken(home.getByRole('button', { name: 'Players', exact: true }), 'Players', { opensTab: true });
    await openTournamentList(page);
    await clickTaken(home.getByRole('button', { name: 'Backups', exact: true }), 'Backups', { opensTab: true });
    await openTournamentList(page);
    // A middle click opens the entry in a new tab, even on the route shown.
    await clickTaken(home.getByRole('button', { name: 'Tournaments', exact: true }).first(), 'Tournaments', {
      opensTab: true,
      button: 'middle',
    });
    await expect.poll(() => tabs(page).count()).toBe(3);
    expect(await activeTitle(page)).toBe('Tournaments');

    await pressFrameKey(page, 'Control+Tab');
    expect(await activeTitle(page)).toBe('home');
    await pressFrameKey(page, 'Control+Shift+Tab');
    expect(await activeTitle(page)).toBe('Tournaments');

    await clickTaken(tabs(page).nth(1), 'the second tab', { opensTab: true });
    await pressFrameKey(page, 'Control+w');
    await expect.poll(() => activeTitle(page)).toBe('Tournaments');
    await pressFrameKey(page, 'Control+w');
    await expect.poll(() => activeTitle(page)).toBe('Players');
    await pressFrameKey(page, 'Control+w');
    await expect.poll(() => activeTitle(page)).toBe('home');
    await pressFrameKey(page, 'Control+w');
    expect(await tabs(page).count()).toBe(0);
    expect(await activeTitle(page)).toBe('home');
  });

  it('ignores Ctrl+T while a command locks the frame, which the journeys see and press again', async () => {
    await openTournamentList(page);
    await clickTaken(
      page.locator('#work-panel-home').getByRole('button', { name: 'Backups', exact: true }),
      'Backups',
      {
        opensTab: true,
      },
    );
    const create = visible(page).getByRole('button', { name: 'Create backup' });
    await frameIdle(page, 'the backups read');
    const release = await holdCommand(page, 'create_backup');
    await clickTaken(create, 'Create backup');
    await release.held();
    // The key comes while the backup runs: the frame drops it, and the page's
    // record of the key says that the frame was locked.
    const from = await lastInput(page);
    await page.keyboard.press('Control+t');
    const key = await inputSince(page, from);
    expect(key.filter((event) => event.type === 'keydown').map(({ key, locked }) => ({ key, locked }))).toEqual([
      { key: 'Control', locked: true },
      { key: 't', locked: true },
    ]);
    expect(await activeTitle(page)).toBe('Backups');
    // Pressed again once the frame is idle, it is taken.
    const pressed = pressFrameKey(page, 'Control+t');
    await release();
    await pressed;
    await page.getByRole('heading', { name: 'Choose a competition mode' }).waitFor();
    expect(await activeTitle(page)).toBe('home');
    await clickTaken(page.locator('[data-close-tab]'), 'close the backups', { opensTab: true });
    await expect.poll(() => tabs(page).count()).toBe(0);
  });

  it('asks before a dirty tab closes or navigates, and Stay keeps the input', async () => {
    await openEditor(page);
    const name = visible(page).getByLabel('Tournament name');
    await name.fill('Spring Open');
    await expect.poll(() => selectedTab(page).textContent()).toContain('●');

    await clickTaken(await closeActive(page), 'close the tab', { opensTab: true });
    const closeDialog = page.getByRole('dialog', { name: 'Close tab' });
    await clickTaken(closeDialog.getByRole('button', { name: 'Cancel' }), 'Cancel');
    expect(await name.inputValue()).toBe('Spring Open');

    await clickTaken(visible(page).getByRole('button', { name: 'Players', exact: true }), 'Players');
    const discard = page.getByRole('dialog', { name: 'Discard unsaved changes?' });
    await clickTaken(discard.getByRole('button', { name: 'Stay' }), 'Stay');
    expect(await name.inputValue()).toBe('Spring Open');

    await clickTaken(await closeActive(page), 'close the tab', { opensTab: true });
    await clickTaken(closeDialog.getByRole('button', { name: 'Discard and close' }), 'Discard and close');
    await expect.poll(() => tabs(page).count()).toBe(0);
  });

  it('asks before an exit while dirty, and ignores it while a command runs', async () => {
    const exits = await catchExit(page);
    const met = await exitRequestsMet(page);
    await openEditor(page);
    await visible(page).getByLabel('Tournament name').fill('Autumn Cup');
    // The new tab reads the tournament list as it opens.
    await commandsSettled(page, 'the editor opened');
    await session.emit('spinrok-exit-request', null);
    const discard = page.getByRole('dialog', { name: 'Discard unsaved changes?' });
    await clickTaken(discard.getByRole('button', { name: 'Stay' }), 'Stay');
    expect(exits()).toBe(0);
    await clickTaken(await closeActive(page), 'close the tab', { opensTab: true });
    await clickTaken(
      page.getByRole('dialog', { name: 'Close tab' }).getByRole('button', { name: 'Discard and close' }),
      'Discard and close',
    );

    // Hold a backup on its way, so that a command is in flight.
    let release!: () => void;
    const held = new Promise<void>((done) => (release = done));
    await page.route('**/__spinrok/command/create_backup*', async (route: NetworkRoute) => {
      await held;
      await route.continue();
    });
    await clickTaken(
      page.locator('#work-panel-home').getByRole('button', { name: 'Backups', exact: true }),
      'Backups',
      {
        opensTab: true,
      },
    );
    await clickTaken(visible(page).getByRole('button', { name: 'Create backup' }), 'Create backup');
    const since = Date.now();
    await session.emit('spinrok-exit-request', null);
    // Met while the backup is held: the page asked nothing and did not ask to exit.
    await until(met, 2, 'the second exit request met');
    expect(await page.locator('dialog[open]').count()).toBe(0);
    expect(await pageRequests(page, '/__spinrok/command/exit_application', since)).toEqual([]);
    expect(exits()).toBe(0);
    release();
    await visible(page).getByText('Backup saved.').waitFor();
    await page.unroute('**/__spinrok/command/create_backup*');

    // The backups are read again after the backup.
    await commandsSettled(page, 'the backup made');
    await session.emit('spinrok-exit-request', null);
    await expect.poll(exits).toBe(1);
    await page.unroute('**/__spinrok/command/exit_application*');
  });

  it('shows the invalid_backup text for a file that is not a database', async () => {
    await visible(page)
      .locator('input[type="file"]')
      .setInputFiles({
        name: 'notes.sqlite',
        mimeType: 'application/octet-stream',
        buffer: Buffer.from('this is not a database'),
      });
    const dialog = page.getByRole('dialog', { name: 'Restore backup' });
    await dialog.getByText('notes.sqlite').waitFor();
    await clickTaken(dialog.getByRole('button', { name: 'Confirm restore' }), 'Confirm restore');
    await visible(page).getByText('Invalid backup or a backup from a newer app version.').waitFor();
    expect(await tabs(page).count()).toBe(1);
  });

  it('restores a listed backup after the guard, reloading to the dashboard with the settings kept', async () => {
    const backupsTab = tabs(page).first();
    await openEditor(page);
    await visible(page).getByLabel('Tournament name').fill('Unsaved');
    await clickTaken(backupsTab, 'the backups tab', { opensTab: true });
    await clickTaken(visible(page).getByRole('button', { name: 'Restore data' }).first(), 'Restore data');
    await clickTaken(
      page.getByRole('dialog', { name: 'Restore backup' }).getByRole('button', { name: 'Confirm restore' }),
      'Confirm restore',
    );
    const discard = page.getByRole('dialog', { name: 'Discard unsaved changes?' });
    const reloaded = page.waitForEvent('load');
    await clickTaken(discard.getByRole('button', { name: 'Discard and continue' }), 'Discard and continue');
    await reloaded;
    await page.getByRole('heading', { name: 'Choose a competition mode' }).waitFor();
    expect(await tabs(page).count()).toBe(0);
    expect(await page.evaluate(() => document.documentElement.lang)).toBe('en');
  });

  it('gives the sidebar tooltips only where a collapsed sidebar hides the texts', async () => {
    await openTournamentList(page);
    const home = page.locator('#work-panel-home');
    const titles = () =>
      home
        .locator('.sidebar-nav button, .sidebar-bottom')
        .evaluateAll((all) => all.map((e) => e.getAttribute('title')));
    expect(await titles()).toEqual([null, null, null, null]);
    await clickTaken(home.getByRole('button', { name: 'Collapse sidebar' }), 'Collapse sidebar');
    expect(await titles()).toEqual(['Tournaments', 'Players', 'Backups', 'Local operation']);
    await clickTaken(home.getByRole('button', { name: 'Expand sidebar' }), 'Expand sidebar');
    expect(await titles()).toEqual([null, null, null, null]);
  });

  it('lets the window close after one question while a write waits for Try again', async () => {
    await openEditor(page);
    await session.fault({ command: 'create_tournament_with_cover', answer: 'storage' });
    await visible(page).getByLabel('Tournament name').fill('Stuck Open');
    await clickTaken(visible(page).locator('form button[type="submit"]'), 'save the tournament');
    await visible(page).getByRole('button', { name: 'Try again' }).waitFor();
    // The tab stays busy while the write waits, which locks the frame.
    expect(await page.locator('#work-tab-home').isDisabled()).toBe(true);

    await clickTaken(page.getByRole('button', { name: 'Close window' }), 'Close window', { locked: true });
    const question = page.getByRole('dialog', { name: 'A change was not confirmed' });
    await clickTaken(question.getByRole('button', { name: 'Close anyway' }), 'Close anyway');
    await expect
      .poll(async () => ((await session.windowOps()) as { op: string }[]).map((op) => op.op))
      .toEqual(expect.arrayContaining(['close', 'destroy']));
  });
});

// The journeys press a control again only where the page recorded that it
// was disabled as it was pressed; a key or click that the page lost for any
// other reason fails the journey, with what the page met.
describe("the journeys' own keys and clicks", () => {
  let page: Page;
  const home = () => page.locator('#work-panel-home');
  const openList = () => home().getByRole('button', { name: /Open tournaments/ });
  const failureOf = (pressing: Promise<void>) =>
    pressing.then(
      () => 'taken',
      (failure: Error) => failure.message,
    );

  beforeAll(async () => {
    page = await session.open('index.html', { language: 'en' });
    await page.getByRole('heading', { name: 'Choose a competition mode' }).waitFor();
  });
  // Each from the dashboard.
  beforeEach(() => pressFrameKey(page, 'Control+t', 'the dashboard'));

  it('presses again a control that went disabled as it was pressed, and only that once', async () => {
    // Disabled as the button goes down, as a command that starts meanwhile
    // would, and enabled again once the press is over.
    await openList().evaluate((button: HTMLButtonElement) => {
      window.addEventListener('pointerdown', () => (button.disabled = true), { capture: true, once: true });
      window.addEventListener('pointerup', () => setTimeout(() => (button.disabled = false)), {
        capture: true,
        once: true,
      });
    });
    const from = await lastInput(page);
    await clickTaken(openList(), 'the tournament list');
    await home().getByRole('heading', { name: 'Tournaments', exact: true, level: 1 }).waitFor();
    const met = (await inputSince(page, from)).filter((event) => event.type !== 'focusout');
    expect(met.map(({ type, aimed, aimDisabled }) => ({ type, aimed, aimDisabled }))).toEqual([
      { type: 'pointerdown', aimed: true, aimDisabled: false },
      { type: 'pointerup', aimed: true, aimDisabled: true },
      { type: 'pointerdown', aimed: true, aimDisabled: false },
      { type: 'pointerup', aimed: true, aimDisabled: false },
      { type: 'click', aimed: true, aimDisabled: false },
    ]);
  });

  it('fails a click that the page lost, with what it met', async () => {
    // Gone from under the pointer as it goes down, as a redraw would take
    // it, and back once the pointer is up.
    await openList().evaluate((button: HTMLButtonElement) => {
      window.addEventListener('pointerdown', () => (button.style.visibility = 'hidden'), { capture: true, once: true });
      window.addEventListener('pointerup', () => (button.style.visibility = ''), { capture: true, once: true });
    });
    const failure = await failureOf(clickTaken(openList(), 'the tournament list'));
    expect(failure).toMatch(
      /^the tournament list: the click went to div: .*, not to the control it was aimed at; the page met:\n#\d+ pointerdown on [^\n]*, aimed\n#\d+ pointerup on div: [^\n]*\n#\d+ click on div: /,
    );
    // Nothing was pressed again: the dashboard is still shown.
    expect(await home().getByRole('heading', { name: 'Choose a competition mode' }).count()).toBe(1);
  });

  it('fails a click that Playwright stopped as another element lay under the pointer', async () => {
    // Gone from under the pointer as it comes over the button, and back a
    // moment later: Playwright stops the press that finds the card behind it,
    // and presses again.
    await openList().evaluate((button: HTMLButtonElement) => {
      const away = () => {
        button.style.visibility = 'hidden';
        setTimeout(() => (button.style.visibility = ''), 200);
      };
      window.addEventListener('mousemove', away, { capture: true, once: true });
    });
    const failure = await failureOf(clickTaken(openList(), 'the tournament list'));
    expect(failure).toMatch(
      /^the tournament list: Playwright found another element than the tournament list under the pointer .*; the page met:\n#\d+ pointerdown on div: [^\n]*, stopped before the page\n/,
    );
  });

  it('fails a click on a control that jumps from under the pointer, which a plain click passes', async () => {
    // A small button that jumps 20 px down as the pointer comes over it,
    // once, and leaves the pointer over the dashboard behind it: Playwright
    // stops the press that finds another element there, and presses again
    // where the button went. The pointer waits away from it, so that nothing
    // but the press brings it over.
    const jumping = async () => {
      await page.mouse.move(0, 0);
      await page.evaluate(() => {
        document.getElementById('jumping')?.remove();
        const button = document.createElement('button');
        button.id = 'jumping';
        button.type = 'button';
        button.textContent = 'Jumping';
        button.style.cssText = 'position: fixed; left: 400px; top: 400px; height: 16px; font-size: 10px; z-index: 10';
        button.addEventListener('pointerenter', () => (button.style.transform = 'translateY(20px)'), { once: true });
        button.addEventListener(
          'click',
          () => (button.dataset.clicks = String(Number(button.dataset.clicks ?? 0) + 1)),
        );
        document.body.append(button);
      });
      return page.locator('#jumping');
    };
    const clicks = () => page.locator('#jumping').getAttribute('data-clicks');

    const failure = await failureOf(clickTaken(await jumping(), 'the jumping button'));
    expect(failure).toMatch(
      /^the jumping button: Playwright found another element than the jumping button under the pointer .*; the page met:\n#\d+ pointerdown on [^\n]*, stopped before the page\n/,
    );
    // The press that Playwright sent again did land where the button went.
    expect(await clicks()).toBe('1');

    // eslint-disable-next-line no-restricted-syntax -- the plain click that the judge stands in for, shown to let the jump pass
    await (await jumping()).click();
    expect(await clicks()).toBe('1');
    await page.evaluate(() => document.getElementById('jumping')!.remove());
  });

  // A press that reloads the page at once, as a restore does: the judge still
  // tells the press that the page took before it went from one that it lost,
  // and its record of the press outlives the page. A cover over the whole
  // window reloads the page as the click (or the key) reaches it, from the
  // button on it or from the cover itself; a lost press leaves the button
  // first, hidden as the pointer goes down, or its focus passed on to the
  // cover's other button.
  it.each([
    { name: 'a click that the button took', press: 'click', away: false, went: 'button: Reloading', failure: null },
    {
      name: 'a click that went to the cover behind the button',
      press: 'click',
      away: true,
      went: 'div: ElsewhereReloading',
      failure:
        /^the reloading button: the click went to div: ElsewhereReloading, not to the control it was aimed at; the page met:\n#\d+ pointerdown on button: Reloading, aimed\n#\d+ pointerup on div: ElsewhereReloading\n#\d+ click on div: ElsewhereReloading/,
    },
    { name: 'Enter that the button took', press: 'key', away: false, went: 'button: Reloading', failure: null },
    {
      name: 'Enter that went to another button',
      press: 'key',
      away: true,
      went: 'button: Elsewhere',
      failure:
        /^the reloading button \(Enter\): Enter went to button: Elsewhere, not to the control it was aimed at; the page met:\n#\d+ focusout on button: Reloading, aimed\n#\d+ keydown Enter on button: Elsewhere/,
    },
  ] as const)('tells $name as the page reloads at once', async ({ press, away, went, failure }) => {
    await page.evaluate(
      ([press, away]) => {
        // One left by a case that failed before its reload.
        document.getElementById('reload-cover')?.remove();
        const cover = document.createElement('div');
        cover.id = 'reload-cover';
        cover.style.cssText =
          'position: fixed; inset: 0; z-index: 10; display: flex; place-items: center; place-content: center; gap: 40px; background: white';
        const elsewhere = document.createElement('button');
        const button = document.createElement('button');
        for (const [control, name] of [
          [elsewhere, 'Elsewhere'],
          [button, 'Reloading'],
        ] as const) {
          control.type = 'button';
          control.id = name.toLowerCase();
          control.textContent = name;
          cover.append(control);
        }
        cover.addEventListener(press === 'click' ? 'click' : 'keydown', () => location.reload());
        // Hidden by its own listener, after Playwright has found it under the pointer.
        if (away && press === 'click') {
          button.addEventListener('pointerdown', () => (button.style.visibility = 'hidden'), { once: true });
        }
        if (away && press === 'key') button.addEventListener('focus', () => elsewhere.focus(), { once: true });
        document.body.append(cover);
      },
      [press, away] as const,
    );
    const button = page.locator('#reloading');
    const from = await lastInput(page);
    const reloaded = page.waitForEvent('load');
    const pressing =
      press === 'click' ? clickTaken(button, 'the reloading button') : pressOn(button, 'Enter', 'the reloading button');
    expect(await failureOf(pressing)).toMatch(failure ?? /^taken$/);
    await reloaded;
    await home().getByRole('heading', { name: 'Choose a competition mode' }).waitFor();
    expect(await page.locator('#reloading').count()).toBe(0);
    // Read from the new page: the press, where it went.
    const type = press === 'click' ? 'click' : 'keydown';
    const met = (await inputSince(page, from)).filter((event) => event.type === type);
    expect(met.map(({ target, aimed }) => ({ target, aimed }))).toEqual([{ target: went, aimed: !away }]);
  });

  it('fails a key that went to another control than the one it was aimed at', async () => {
    // The focus, given to the button, goes on to the home button at once;
    // it starts on the home button, so that the button's own focus comes.
    await page.locator('#work-tab-home').focus();
    await openList().evaluate((button: HTMLButtonElement) =>
      button.addEventListener('focus', () => document.getElementById('work-tab-home')!.focus(), { once: true }),
    );
    const failure = await failureOf(pressOn(openList(), 'Enter', 'the tournament list'));
    expect(failure).toMatch(/^the tournament list \(Enter\): Enter went to button: Home, not to the control/);
    expect(await home().getByRole('heading', { name: 'Choose a competition mode' }).count()).toBe(1);
  });
});
