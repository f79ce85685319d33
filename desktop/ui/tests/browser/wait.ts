// Waiting for the page: playwright-core has no assertion library, so the
// journeys poll for the state they expect and fail with what they saw.
import type { Locator, Page } from 'playwright-core';
import { bridgeTrace, interceptRequests, pageRequests, playwrightReports } from './harness';

export async function until<T>(read: () => Promise<T> | T, expected: T, what: string, timeout = 10_000): Promise<void> {
  const end = Date.now() + timeout;
  let seen: T = await read();
  while (seen !== expected) {
    if (Date.now() > end) throw new Error(`${what}: expected ${String(expected)}, saw ${String(seen)}`);
    await new Promise((done) => setTimeout(done, 50));
    seen = await read();
  }
}

export const visible = (locator: Locator) => locator.first().waitFor({ state: 'visible', timeout: 10_000 });
export const count = (locator: Locator, n: number) => until(() => locator.count(), n, `count of ${locator}`);
export const disabled = (locator: Locator) => until(() => locator.isDisabled(), true, `${locator} disabled`);
export const hasText = (locator: Locator, text: string) =>
  until(async () => (await locator.innerText()).trim(), text, `text of ${locator}`);

// A tournament opens on its overview, which holds the tab (its section
// buttons disabled) while it reads the tournament's progress. Until the
// overview's module has loaded, the buttons are enabled, and a click on one
// that lands as the read begins is lost. Waits until the overview has drawn
// what it read.
export const overviewRead = (panel: Locator) => visible(panel.locator('.tournament-overview .status-line'));

// Until no command of the page is under way: each one it asked has failed,
// or its answer has been read. The frame refuses an exit or a close while
// one is, though nothing on the screen shows it: a tab that opens reads the
// tournament list in the background.
export const commandsSettled = (page: Page, what: string) =>
  until(
    async () =>
      (await pageRequests(page, null))
        .filter((request) => request.path.startsWith('/__spinrok/command/'))
        .every((request) => request.outcome === 'failed' || request.read === true),
    true,
    `${what}: no command under way`,
  );

// A hold on a command: called, it lets the held requests through; `held()`
// waits until a request of the command has come and is being held.
export interface Hold {
  (): Promise<void>;
  held(): Promise<void>;
}

// Holds the page's commands of this name on their way until the returned
// release is called, so that a test can look at the screen meanwhile. What a
// test measures "while the command runs" it measures after `held()`: the
// action that makes the command may send it a good while after it returns.
export async function holdCommand(page: Page, name: string): Promise<Hold> {
  let release = () => {};
  const held = new Promise<void>((done) => (release = done));
  const letThrough: Promise<void>[] = [];
  // A page other than the first names itself in the query.
  const pattern = new RegExp(`/__spinrok/command/${name}(\\?|$)`);
  await interceptRequests(page);
  const since = Date.now();
  await page.route(pattern, (route) => {
    const through = held.then(() => route.continue()).catch(() => {});
    letThrough.push(through);
    return through;
  });
  // Every held request is let through, and Playwright has said so, before the
  // route goes. A release with nothing held means the command came before the
  // hold, got past it, or never came: a failure to tell at once, not a wait for
  // an answer that will not come.
  const hold = async () => {
    release();
    await Promise.all(letThrough);
    await page.unroute(pattern);
    if (letThrough.length > 0) return;
    throw new Error(`${name}: no request came while it was held; ${await whereItWent(page, name, since)}`);
  };
  hold.held = async () => {
    const end = Date.now() + 10_000;
    while (letThrough.length === 0) {
      if (Date.now() > end)
        throw new Error(`${name}: no request came to be held; ${await whereItWent(page, name, since)}`);
      await new Promise((done) => setTimeout(done, 50));
    }
  };
  return hold;
}

// What the page, Playwright and the bridge each saw of a command from a little
// before `since` on, in milliseconds from `since`: tells a command that came
// before a hold or past it from one the page never asked.
async function whereItWent(page: Page, name: string, since: number): Promise<string> {
  const path = `/__spinrok/command/${name}`;
  const from = since - 5_000;
  const at = (time: number) => `${time - since} ms`;
  const line = (text: string) => {
    const [time, ...rest] = text.split(' ');
    return `${at(Number(time))} ${rest.join(' ')}`;
  };
  const made = await pageRequests(page, path, from).catch((failure: Error) => failure.message);
  const asked =
    typeof made === 'string'
      ? `unknown (${made})`
      : made.map(({ asked, ended, outcome }) => `${at(asked)}, ${outcome ?? 'open'}${ended ? ` ${at(ended)}` : ''}`);
  const list = (items: string[] | string) =>
    typeof items === 'string' ? items : items.length ? items.join('; ') : 'none';
  return (
    `from ${at(from)} on, the page asked: ${list(asked)}; ` +
    `Playwright reported: ${list(playwrightReports(page)?.about(path, from).map(line) ?? 'nothing kept')}; ` +
    `the bridge saw: ${list(bridgeTrace(page)?.about(path, from).map(line) ?? 'no trace')}`
  );
}

// Where an element lies inside a larger one, which scrolling does not change.
export async function placeIn(element: Locator, container: Locator) {
  const outer = await container.elementHandle();
  return element.evaluate((e, box) => {
    const [own, around] = [e.getBoundingClientRect(), box!.getBoundingClientRect()];
    return { x: own.x - around.x, y: own.y - around.y, width: own.width, height: own.height };
  }, outer);
}
