/// <reference types="node" />
// Runs the whole program in a real browser: the test bridge (the real core
// over a fresh data folder, serving the compiled front end on 127.0.0.1) and
// Debian's Chromium driven by playwright-core. Each test file starts its own
// pair with `startSession` and ends it with `session.close()`, so that files
// run side by side in parallel workers.

import { spawn, type ChildProcess } from 'node:child_process';
import { readdirSync } from 'node:fs';
import { mkdtemp, mkdir, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import {
  chromium,
  type Browser,
  type BrowserContext,
  type BrowserServer,
  type ElementHandle,
  type Page,
  type Request,
} from 'playwright-core';
import { inject } from 'vitest';

declare module 'vitest' {
  export interface ProvidedContext {
    // The probes' bundles, made once for the whole run (global-setup.ts).
    probeBundles: Record<string, string>;
  }
}

const uiDir = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const repoDir = resolve(uiDir, '../..');

export const bridgeBinary =
  process.env.SPINROK_TEST_BRIDGE ??
  join(process.env.SPINROK_BUILD_DIR ?? join(repoDir, 'build'), 'bin/spinrok-test-bridge');
export const screenshotDir = join(uiDir, 'test-results');

const startTimeout = 20_000;
const actionTimeout = 90_000;

export interface OpenedWindow {
  label: string;
  page: string;
}

export interface Fault {
  command: string;
  answer: string;
  after_commit?: boolean;
}

export interface PageOptions {
  theme?: 'light' | 'dark' | 'system';
  language?: 'sr' | 'en';
  colorScheme?: 'light' | 'dark';
  width?: number;
  height?: number;
  // Device pixels per CSS pixel: a window of 1200 × 800 at 200% zoom lays the
  // page out as 600 × 400 at scale 2.
  scale?: number;
}

export interface Session {
  url: string;
  dataDir: string;
  exportDir: string;
  // A page of its own browser context (own local storage), opened on `path`
  // of the bridge ("index.html", "index.html?print=..."), once the settings
  // are in local storage.
  open(path?: string, options?: PageOptions): Promise<Page>;
  windows(): Promise<OpenedWindow[]>;
  windowOps(): Promise<unknown[]>;
  // The labels of the windows that asked to be printed, in order.
  prints(): Promise<string[]>;
  emit(event: string, payload: unknown): Promise<void>;
  fault(fault: Fault): Promise<void>;
  // The last print of the window `label` fails, as the desktop's print
  // dialog tells once its print has run; false when it had none to fail.
  failPrint(label: string): Promise<boolean>;
  screenshot(page: Page, name: string): Promise<string>;
  close(): Promise<void>;
}

async function testEndpoint(base: string, path: string, body?: unknown): Promise<unknown> {
  const response = await fetch(new URL(path, base), {
    method: body === undefined ? 'GET' : 'POST',
    headers: body === undefined ? undefined : { 'content-type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  if (!response.ok) throw new Error(`${path}: HTTP ${response.status} ${await response.text()}`);
  const text = await response.text();
  return text === '' ? null : JSON.parse(text);
}

// Resolves with the first line on standard output, the bridge's URL.
function firstLine(child: ChildProcess): Promise<string> {
  return new Promise((resolveLine, reject) => {
    const lines = createInterface({ input: child.stdout! });
    const timer = setTimeout(() => reject(new Error('the test bridge printed no URL')), startTimeout);
    lines.once('line', (line) => {
      clearTimeout(timer);
      resolveLine(line.trim());
    });
    child.once('exit', (code, signal) => {
      clearTimeout(timer);
      reject(new Error(`the test bridge ended at start (${code ?? signal})`));
    });
    child.once('error', reject);
  });
}

function exited(child: ChildProcess): Promise<void> {
  return child.exitCode !== null || child.signalCode !== null
    ? Promise.resolve()
    : new Promise((done) => child.once('exit', () => done()));
}

// Ends a process group: politely first, then for sure.
async function endGroup(child: ChildProcess, signal: NodeJS.Signals): Promise<void> {
  if (child.pid === undefined) return;
  const gone = exited(child);
  try {
    process.kill(-child.pid, signal);
  } catch {
    return; // already gone
  }
  const late = setTimeout(() => {
    try {
      process.kill(-child.pid!, 'SIGKILL');
    } catch {
      // gone meanwhile
    }
  }, 5_000);
  await gone;
  clearTimeout(late);
}

// Bundles a module of the front end's own code (a test probe, which may mount
// components) as one script.
export async function bundleModule(entry: string): Promise<string> {
  const { build } = await import('vite');
  const { svelte } = await import('@sveltejs/vite-plugin-svelte');
  const output = await build({
    configFile: false,
    logLevel: 'silent',
    root: uiDir,
    // Components bring their styles along in the script.
    plugins: [svelte({ compilerOptions: { css: 'injected' } })],
    resolve: { conditions: ['browser'] },
    build: {
      write: false,
      minify: false,
      lib: { entry: resolve(uiDir, entry), formats: ['iife'], name: 'spinrokProbe' },
    },
  });
  const chunk = [output].flat().flatMap((result) => ('output' in result ? result.output : []))[0];
  if (!chunk || chunk.type !== 'chunk') throw new Error(`${entry}: nothing was bundled`);
  return chunk.code;
}

const bundles = new Map<string, Promise<string>>();

// Runs a module of the front end's own code in the page, through the
// browser's debugging channel rather than a script element, so that the
// page's policy stays as it is. The probes come bundled from the run's set-up;
// any other module is bundled here, once per file.
export async function runModule(page: Page, entry: string): Promise<void> {
  let code = bundles.get(entry);
  if (!code) {
    const prepared = inject('probeBundles')?.[entry];
    code = prepared === undefined ? bundleModule(entry) : Promise.resolve(prepared);
    bundles.set(entry, code);
  }
  await page.evaluate(await code);
}

// The page's uncaught errors and console errors, collected as they come, so
// that a journey can end by checking there were none.
export function pageFailures(page: Page): string[] {
  const failures: string[] = [];
  page.on('pageerror', (error) => failures.push(error.message));
  page.on('console', (message) => {
    if (message.type() === 'error') failures.push(message.text());
  });
  return failures;
}

// Lines about requests to the bridge, each ending with the request's path
// (and query), kept with the journeys' clock in front so that the bridge's
// trace and Playwright's reports can be set side by side; the last 1,000 to
// 2,000 are kept.
export class RequestLog {
  #lines: string[] = [];

  add(line: string) {
    this.#lines.push(`${Date.now()} ${line}`);
    if (this.#lines.length > 2_000) this.#lines.splice(0, 1_000);
  }

  // The lines about requests to `path` (with or without a query) that came at
  // or after `since`.
  about(path: string, since = 0): string[] {
    return this.#lines.filter(
      (line) => Number(line.split(' ', 1)[0]) >= since && (line.endsWith(` ${path}`) || line.includes(` ${path}?`)),
    );
  }
}

const traces = new WeakMap<Page, RequestLog>();

// The trace of the bridge that serves a page of `startSession`
// ("asked|answered|sent METHOD path?query").
export function bridgeTrace(page: Page): RequestLog | undefined {
  return traces.get(page);
}

// What Playwright reported of a page's requests to the bridge
// ("request|response|finished|failed path?query").
const reported = new WeakMap<Page, RequestLog>();

export function playwrightReports(page: Page): RequestLog | undefined {
  return reported.get(page);
}

// Playwright turns its interception of a page's requests on with the page's
// first route and off with its last. On a loaded machine Chromium can take
// the change a moment after Playwright has confirmed it, and a request that
// the page makes meanwhile goes by unseen: no route sees it, and Playwright
// never reports it. A held command came past its hold that way, just after
// the hold's route had been added. So a page that routes gets one route of
// its own for good, which keeps the interception on from then on, and the
// first call waits until a request that the page itself makes is caught.
const probePath = '/__test/windows?interception-probe';
const intercepting = new WeakMap<Page, Promise<void>>();

export function interceptRequests(page: Page): Promise<void> {
  let ready = intercepting.get(page);
  if (!ready) {
    ready = (async () => {
      let caught = false;
      await page.route(`**${probePath}`, (route) => {
        caught = true;
        return route.fulfill({ json: [] });
      });
      // A probe that goes by reaches the bridge, which answers it as it
      // answers the journeys' own reads of its windows.
      const end = Date.now() + 10_000;
      while (!caught) {
        if (Date.now() > end) throw new Error("the page's requests are not intercepted after 10 s");
        await page.evaluate((path) => fetch(path).then(() => undefined), probePath);
      }
    })();
    intercepting.set(page, ready);
  }
  return ready;
}

// A request to the bridge as the page's own script made it: when it was
// asked, and when its answer came or it failed (the journeys' clock); and
// whether the page has read the answer's body, after which the program
// counts the command as done within the same turn of its event loop.
export interface PageRequest {
  path: string;
  asked: number;
  ended?: number;
  outcome?: 'answered' | 'failed';
  read?: boolean;
}

// Runs in each page before its own scripts: keeps the page's requests to the
// bridge (but its event stream), so that a journey that waits in vain can
// tell a request the page never made from one that Playwright never reported.
function recordRequests() {
  const made: PageRequest[] = [];
  Object.defineProperty(window, '__spinrokTestRequests', { value: made });
  const fetch = window.fetch.bind(window);
  window.fetch = (input, init) => {
    const path = new URL(input instanceof Request ? input.url : String(input), location.href).pathname;
    if (!path.startsWith('/__spinrok/')) return fetch(input, init);
    const request: PageRequest = { path, asked: Date.now() };
    made.push(request);
    if (made.length > 2_000) made.splice(0, 1_000);
    const answer = fetch(input, init).then((response) => {
      const json = response.json.bind(response);
      response.json = () => json().finally(() => (request.read = true));
      return response;
    });
    answer.then(
      () => Object.assign(request, { ended: Date.now(), outcome: 'answered' }),
      () => Object.assign(request, { ended: Date.now(), outcome: 'failed' }),
    );
    return answer;
  };
}

// An input event as the page's own listeners met it: whether the frame was
// locked then, whether a dialog was open, and whether the control that the
// event went to was disabled. The frame refuses its keys, its tab actions and
// a middle click while it is locked or a dialog is open; its new-tab button is
// disabled exactly while it is locked. A disabled button gets no click at all.
export interface InputSeen {
  // Its place among the page's input events, counted on across the page's
  // documents in the journey's record (and within its document as the page
  // reports it).
  seq: number;
  type: 'keydown' | 'pointerdown' | 'pointerup' | 'click' | 'auxclick' | 'contextmenu' | 'focusout' | 'wheel';
  key: string;
  // The element the event went to: its role (or tag) and its name as told;
  // whether it is the control that a journey aimed the input at (`aimAt`),
  // or lies inside it; and whether that aimed control was disabled (or
  // marked disabled) at that moment.
  target: string;
  aimed: boolean;
  aimDisabled: boolean;
  locked: boolean;
  dialog: boolean;
  disabled: boolean;
  // Whether the event went on to the page's own listeners. Playwright stops
  // every event of a press that finds another element under the pointer
  // than the one it pressed, and presses again; the page never meets the
  // stopped ones.
  reached: boolean;
  // A wheel's turn, and the aimed box's scroll as the event came, before the
  // scroll it asks for: how far down and across, and how far each can go;
  // and whether the page held back the scroll of a wheel that went past the
  // aimed box, so that the box it went to stays as it was.
  wheel?: { dx: number; dy: number; top: number; left: number; height: number; width: number; held: boolean };
}

// What a page reports of its input: an event as it came, or that an event
// reported before went on to the page's own listeners, each numbered within
// its document. A call without a report is a journey's mark (`reportsIn`).
type InputReport = { document: string; event: InputSeen } | { document: string; reached: number };

// The name under which the journey's side takes the page's reports.
const inputBinding = '__spinrokTestInput';

// The input events that a page's documents reported, kept on the journey's
// side in the order they came: a press that reloads the page takes the page's
// own state with it, but not this account of what the press met. The newest
// 1,000 to 2,000 are kept.
class InputRecord {
  #kept: { from: string; event: InputSeen }[] = [];
  #last = 0;

  take(report: InputReport | undefined) {
    if (!report) return;
    if ('event' in report) {
      this.#kept.push({
        from: `${report.document} ${report.event.seq}`,
        event: { ...report.event, seq: ++this.#last },
      });
      if (this.#kept.length > 2_000) this.#kept.splice(0, 1_000);
      return;
    }
    const from = `${report.document} ${report.reached}`;
    for (let i = this.#kept.length - 1; i >= 0; i--) {
      if (this.#kept[i].from === from) {
        this.#kept[i].event.reached = true;
        return;
      }
    }
  }

  get last() {
    return this.#last;
  }

  since(after: number): InputSeen[] {
    return this.#kept.filter(({ event }) => event.seq > after).map(({ event }) => ({ ...event }));
  }
}

const inputRecords = new WeakMap<Page, InputRecord>();

function inputRecord(page: Page): InputRecord {
  let record = inputRecords.get(page);
  if (!record) {
    record = new InputRecord();
    inputRecords.set(page, record);
  }
  return record;
}

// The page's record, once it holds every event that the page had reported
// when it was asked: the page's reports come in the order it made them, and
// the page's answer to a mark comes once the mark, the last of them, has been
// taken. A document that the page leaves meanwhile (a press reloaded it) goes
// with the mark unanswered, and the next one is asked.
async function reportsIn(page: Page): Promise<InputRecord> {
  const end = Date.now() + 10_000;
  for (;;) {
    try {
      await page.evaluate((name) => (window as unknown as Record<string, () => Promise<void>>)[name](), inputBinding);
      return inputRecord(page);
    } catch (failure) {
      const left = failure instanceof Error && failure.message.includes('Execution context was destroyed');
      if (!left || Date.now() > end) throw failure;
    }
  }
}

// Runs in each page before its own scripts: reports the keys and clicks that
// came, each with the state that the page's own handlers met, so that a
// journey can tell a key or click that the page took from one it dropped.
// Its listeners catch each event on the window before any of the page's (and
// before Playwright's own), and see on the document whether it went on. Of
// the focus leaving, only the aimed control's is kept: whether the aimed
// control was disabled as the focus left it. Each report leaves as the event
// comes, so that a press which reloads the page at once has told it all.
function recordInput(binding: string) {
  // The journeys press in the window's own document, never in a frame.
  if (window !== window.top) return;
  const report = (window as unknown as Record<string, (report: InputReport) => Promise<void>>)[binding];
  const send = (message: InputReport) => void report(message).catch(() => {});
  const documentId = `${performance.timeOrigin} ${Math.random()}`;
  let last = 0;
  const held = new WeakMap<Event, number>();
  const controls = 'button, input, select, textarea, a, [role="link"], [role="tab"], [role="menuitem"]';
  const isDisabled = (control: Element | null | undefined) =>
    control !== null &&
    control !== undefined &&
    (control.matches(':disabled') || control.closest('[aria-disabled="true"]') !== null);
  const record = (event: Event) => {
    const target = event.target instanceof Element ? event.target : null;
    const aiming = window as unknown as { __spinrokTestAim?: Element; __spinrokTestWheel?: boolean };
    const aim = aiming.__spinrokTestAim ?? null;
    if (event.type === 'focusout' && (aim === null || target !== aim)) return;
    // A label stands for the control it labels, which a click on it reaches;
    // a key goes to the label itself, where the label holds the focus (a
    // place the focus was kept at when its control was disabled).
    const aimControl =
      aim instanceof HTMLLabelElement && !(event instanceof KeyboardEvent)
        ? aim.control
        : (aim?.closest(controls) ?? aim);
    const entry: InputSeen = {
      seq: ++last,
      type: event.type as InputSeen['type'],
      key: event instanceof KeyboardEvent ? event.key : '',
      target: target
        ? `${target.getAttribute('role') ?? target.tagName.toLowerCase()}: ${(target.getAttribute('aria-label') ?? target.textContent ?? '').trim().replace(/\s+/g, ' ').slice(0, 100)}`
        : '',
      aimed: aim !== null && target !== null && aim.contains(target),
      aimDisabled: isDisabled(aimControl),
      locked: document.querySelector<HTMLButtonElement>('.titlebar button.new')?.disabled ?? false,
      dialog: document.querySelector('dialog[open], [role="dialog"][aria-modal="true"], [role="alertdialog"]') !== null,
      disabled: isDisabled(target?.closest(controls)),
      reached: event.type === 'focusout',
    };
    if (event instanceof WheelEvent) {
      // Only a wheel that a journey aimed is held back: the aim of a key or a
      // click left in place says nothing of where a later wheel should go.
      const astray = aiming.__spinrokTestWheel === true && aim !== null && !entry.aimed && event.cancelable;
      if (astray) event.preventDefault();
      entry.wheel = {
        dx: event.deltaX,
        dy: event.deltaY,
        top: aim?.scrollTop ?? 0,
        left: aim?.scrollLeft ?? 0,
        height: aim ? aim.scrollHeight - aim.clientHeight : 0,
        width: aim ? aim.scrollWidth - aim.clientWidth : 0,
        held: astray,
      };
    }
    if (!entry.reached) held.set(event, entry.seq);
    send({ document: documentId, event: entry });
  };
  const reached = (event: Event) => {
    const seq = held.get(event);
    if (seq !== undefined) send({ document: documentId, reached: seq });
  };
  for (const type of ['keydown', 'pointerdown', 'pointerup', 'click', 'auxclick', 'contextmenu', 'focusout']) {
    window.addEventListener(type, record, true);
    document.addEventListener(type, reached, true);
  }
  // Not passive, the browser's default on the window, which could not hold a
  // wheel back: the wheel waits for this listener before it scrolls.
  window.addEventListener('wheel', record, { capture: true, passive: false });
  document.addEventListener('wheel', reached, { capture: true, passive: true });
}

// Marks `control` as the one that the next keys, clicks or (`wheel`) wheel
// turns are aimed at, and for keys gives it the focus.
export const aimAt = (control: ElementHandle<Element>, { focus = false, wheel = false } = {}) =>
  control.evaluate(
    (element, { focus, wheel }) => {
      const aiming = window as unknown as { __spinrokTestAim?: Element; __spinrokTestWheel?: boolean };
      aiming.__spinrokTestAim = element;
      aiming.__spinrokTestWheel = wheel;
      if (focus) (element as HTMLElement).focus();
    },
    { focus, wheel },
  );

// An input event as a line of a journey's failure.
export const describeInput = (event: InputSeen) =>
  `#${event.seq} ${event.type}${event.key ? ` ${event.key}` : ''} on ${event.target || 'nothing'}` +
  (event.wheel
    ? ` (by ${event.wheel.dx}, ${event.wheel.dy}; the aimed box at ${event.wheel.left}, ${event.wheel.top} of ${event.wheel.width}, ${event.wheel.height}${event.wheel.held ? '; held back' : ''})`
    : '') +
  (['aimed', 'aimDisabled', 'locked', 'dialog', 'disabled'] as const)
    .filter((flag) => event[flag])
    .map((flag) => `, ${flag}`)
    .join('') +
  (event.reached ? '' : ', stopped before the page');

// The number of the last input event that the page has met.
export async function lastInput(page: Page): Promise<number> {
  return (await reportsIn(page)).last;
}

// The input events that the page met after the one numbered `after`.
export async function inputSince(page: Page, after: number): Promise<InputSeen[]> {
  return (await reportsIn(page)).since(after);
}

// The page's requests (to `path`, or all of them) asked at or after `since`,
// as the page made them.
export function pageRequests(page: Page, path: string | null, since = 0): Promise<PageRequest[]> {
  return page.evaluate(
    ([path, since]) =>
      ((window as unknown as { __spinrokTestRequests?: PageRequest[] }).__spinrokTestRequests ?? []).filter(
        (request) => (path === null || request.path === path) && request.asked >= since,
      ),
    [path, since] as const,
  );
}

// The files a save left in a folder, by name: a save on its way writes under
// a hidden transient name, which only becomes the file once it is whole.
export function savedFiles(folder: string): string[] {
  return readdirSync(folder).filter((name) => !name.startsWith('.'));
}

export async function startSession(): Promise<Session> {
  const root = await mkdtemp(join(tmpdir(), 'spinrok-browser-'));
  const dataDir = join(root, 'data');
  const exportDir = join(root, 'exports');
  await Promise.all([mkdir(dataDir), mkdir(exportDir), mkdir(screenshotDir, { recursive: true })]);

  // Each in a process group of its own, so that ending it ends its children.
  // The bridge traces its requests; the trace is kept back for a journey that
  // ends waiting for an answer, and anything else it says is passed on.
  const bridge = spawn(bridgeBinary, ['--data-dir', dataDir, '--export-dir', exportDir], {
    detached: true,
    stdio: ['ignore', 'pipe', 'pipe'],
    env: { ...process.env, SPINROK_TEST_BRIDGE_TRACE: '1' },
  });
  const trace = new RequestLog();
  const tracePrefix = /^spinrok-test-bridge: trace \d+ ms /;
  createInterface({ input: bridge.stderr! }).on('line', (line) => {
    if (!tracePrefix.test(line)) return void process.stderr.write(`${line}\n`);
    trace.add(line.replace(tracePrefix, ''));
  });
  let server: BrowserServer | undefined;
  let browser: Browser | undefined;
  let url = '';
  const contexts: BrowserContext[] = [];
  // The open pages' requests to the bridge that have not been answered yet,
  // and when each was made: a journey that ends waiting for the screen then
  // says which command never came back, and whether the bridge still answers.
  const unanswered = new Map<Request, { page: Page; asked: number }>();

  const reportUnanswered = async () => {
    // A request made in the journey's last moments may still be on its way.
    const now = Date.now();
    const stuck = [...unanswered].filter(([, { asked }]) => now - asked > 5_000);
    const paths = stuck.map(([request]) => {
      const { pathname, search } = new URL(request.url());
      return pathname + search;
    });
    const requests = stuck.map(([, { asked }], i) => `${paths[i]} (${Math.round((now - asked) / 1000)} s)`);
    // The pages' own record also holds a request that Playwright never reported.
    // A page that no longer answers gives no record within 5 s.
    for (const page of contexts.flatMap((context) => context.pages())) {
      const made = await Promise.race([
        pageRequests(page, null).catch(() => []),
        new Promise<PageRequest[]>((done) => setTimeout(() => done([]), 5_000).unref()),
      ]);
      for (const { path, asked } of made.filter((request) => !request.outcome && now - request.asked > 5_000)) {
        paths.push(path);
        requests.push(`${path} (${Math.round((now - asked) / 1000)} s, by the page's own record)`);
      }
    }
    if (requests.length === 0) return;
    const bridge = await fetch(new URL('/__test/windows', url), { signal: AbortSignal.timeout(5_000) }).then(
      () => 'answers',
      () => 'does not answer within 5 s',
    );
    // What the bridge last did with each of those commands.
    const traced = [...new Set(paths)].flatMap((path) => trace.about(path).slice(-4));
    process.stderr.write(
      `spinrok-test-bridge: unanswered at the session's end: ${requests.join(', ')}; the bridge ${bridge}\n` +
        traced.map((line) => `  ${line}\n`).join(''),
    );
  };

  const close = async () => {
    await reportUnanswered().catch(() => {});
    await Promise.allSettled(contexts.map((context) => context.close()));
    await browser?.close().catch(() => {});
    const chromiumProcess = server?.process();
    await server?.close().catch(() => {});
    if (chromiumProcess) await endGroup(chromiumProcess, 'SIGKILL');
    await endGroup(bridge, 'SIGTERM');
    await rm(root, { recursive: true, force: true });
  };

  try {
    url = await firstLine(bridge);
    server = await chromium.launchServer({
      executablePath: '/usr/bin/chromium',
      args: ['--no-sandbox', '--font-render-hinting=none'],
    });
    browser = await chromium.connect(server.wsEndpoint());
    const connected = browser;

    return {
      url,
      dataDir,
      exportDir,
      async open(path = 'index.html', options = {}) {
        const context = await connected.newContext({
          viewport: { width: options.width ?? 1200, height: options.height ?? 800 },
          deviceScaleFactor: options.scale ?? 1,
          colorScheme: options.colorScheme ?? 'light',
        });
        contexts.push(context);
        // Files run side by side, each with its own browser, on a machine
        // that others may share: an action waits for its element longer than
        // Playwright's 30 s before it counts as failed.
        context.setDefaultTimeout(actionTimeout);
        const settings: Record<string, string> = {};
        if (options.theme) settings['spinrok.theme'] = options.theme;
        if (options.language) settings['spinrok.language'] = options.language;
        await context.addInitScript((stored) => {
          for (const [key, value] of Object.entries(stored)) localStorage.setItem(key, value);
        }, settings);
        await context.addInitScript(recordRequests);
        // Before the recorder, so that each document has it from its start.
        await context.exposeBinding(inputBinding, ({ page }, report?: InputReport) => inputRecord(page).take(report));
        await context.addInitScript(recordInput, inputBinding);
        const page = await context.newPage();
        traces.set(page, trace);
        const reports = new RequestLog();
        reported.set(page, reports);
        const toBridge = (request: Request) => {
          const { pathname, search } = new URL(request.url());
          return pathname.startsWith('/__spinrok/') && pathname !== '/__spinrok/events' ? pathname + search : null;
        };
        const note = (what: string, request: Request) => {
          const path = toBridge(request);
          if (path === null) return false;
          reports.add(`${what} ${path}`);
          return true;
        };
        page.on('request', (request) => {
          if (note('request', request)) unanswered.set(request, { page, asked: Date.now() });
        });
        page.on('response', (response) => void note('response', response.request()));
        page.on('requestfinished', (request) => {
          note('finished', request);
          unanswered.delete(request);
        });
        page.on('requestfailed', (request) => {
          note('failed', request);
          unanswered.delete(request);
        });
        // A closed page's requests end without a word.
        page.on('close', () => {
          for (const [request, made] of unanswered) if (made.page === page) unanswered.delete(request);
        });
        await page.goto(new URL(path, url).href);
        return page;
      },
      windows: () => testEndpoint(url, '/__test/windows') as Promise<OpenedWindow[]>,
      windowOps: () => testEndpoint(url, '/__test/window-ops') as Promise<unknown[]>,
      prints: () => testEndpoint(url, '/__test/prints') as Promise<string[]>,
      emit: async (event, payload) => {
        await testEndpoint(url, '/__test/emit', { event, payload });
      },
      fault: async (fault) => {
        await testEndpoint(url, '/__test/fault', { after_commit: false, ...fault });
      },
      failPrint: async (label) =>
        ((await testEndpoint(url, '/__test/fail-print', { label })) as { failed: boolean }).failed,
      async screenshot(page, name) {
        const path = join(screenshotDir, `${name}.png`);
        await page.evaluate(() => document.fonts.ready);
        await page.screenshot({ path, fullPage: false });
        return path;
      },
      close,
    };
  } catch (error) {
    await close();
    throw error;
  }
}
