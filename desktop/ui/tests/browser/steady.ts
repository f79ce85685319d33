// Measures for the journeys that check that nothing moves under the pointer:
// where the controls lie, whether the shown tab's scroll area moved, and
// where the focus is.
import type { Locator, Page } from 'playwright-core';
import { afterAll, beforeAll, expect } from 'vitest';
import type { Language } from '../../src/lib/texts';
import { pageFailures, startSession, type Session } from './harness';
import { visible } from './wait';

// Where each element lies in the window now.
export const boxes = (elements: Locator[]) => Promise.all(elements.map((element) => element.boundingBox()));

// Where each element starts: a button whose label changes may change its width.
export const corners = async (elements: Locator[]) =>
  (await boxes(elements)).map((box) => (box ? { x: Math.round(box.x), y: Math.round(box.y) } : null));

// Starts counting the moves of the shown tab's scroll area; the returned
// function answers every scroll position it took meanwhile.
export async function watchScroll(page: Page): Promise<() => Promise<number[]>> {
  await page.evaluate(() => {
    const area = document.querySelector('[role="tabpanel"]:not([hidden]) .workspace-scroll')!;
    const seen: number[] = [];
    (window as unknown as { __scrolls: number[] }).__scrolls = seen;
    area.addEventListener('scroll', () => seen.push(area.scrollTop));
  });
  return () => page.evaluate(() => (window as unknown as { __scrolls: number[] }).__scrolls);
}

// The focused element, as a person hears it; "body" when the focus fell.
export const focusedName = (page: Page) =>
  page.evaluate(() => {
    const active = document.activeElement;
    if (!active || active === document.body) return 'body';
    return active.getAttribute('aria-label') ?? active.textContent?.trim() ?? active.tagName;
  });

// Until the page has drawn what it just changed.
export const drawn = (page: Page) =>
  page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));

// Until what `read` answers stays the same over a frame drawn twice: a
// windowed list settles its rows over a few frames after a scroll.
export async function settled<T>(page: Page, read: () => Promise<T>, what: string): Promise<T> {
  const end = Date.now() + 10_000;
  let last = await read();
  for (;;) {
    await drawn(page);
    const now = await read();
    if (JSON.stringify(now) === JSON.stringify(last)) return now;
    if (Date.now() > end) throw new Error(`${what}: still changing after 10 s (${JSON.stringify(now)})`);
    last = now;
  }
}

export type Corner = { x: number; y: number } | null;

// How far each element moved between two measures, in whole pixels; an
// element that is no longer drawn is "gone".
export const moves = (before: Corner[], after: Corner[]) =>
  before.map((was, at) => {
    const now = after[at];
    return was && now ? { dx: now.x - was.x, dy: now.y - was.y } : was === now ? 'undrawn' : 'gone';
  });

// What `moves` answers for elements that stayed where they were.
export const still = (before: Corner[]) => before.map((was) => (was ? { dx: 0, dy: 0 } : 'undrawn'));

// The looks a journey of the frame is run in: both languages and both themes,
// at the window sizes of an organiser's laptop and of a small window.
export const looks = [
  { language: 'sr' as Language, theme: 'light' as const, width: 1200, height: 800 },
  { language: 'en' as Language, theme: 'dark' as const, width: 760, height: 560 },
  { language: 'en' as Language, theme: 'light' as const, width: 1200, height: 800 },
  { language: 'sr' as Language, theme: 'dark' as const, width: 760, height: 560 },
];
export type Look = (typeof looks)[number];

// The hooks of a file run in one look: a session of its own with the frame
// opened in it before the first test, closed after the last, and no failure
// of the page meanwhile. Screenshots are named by the file, the look and the step.
export function frameInLook(look: Look, file: string) {
  let session: Session;
  let page: Page;
  let failures: string[] = [];
  beforeAll(async () => {
    session = await startSession();
    page = await session.open('index.html', look);
    failures = pageFailures(page);
    await visible(page.getByRole('heading', { level: 1 }));
  });
  afterAll(async () => {
    await session?.close();
    expect(failures).toEqual([]);
  });
  return {
    session: () => session,
    page: () => page,
    shot: (step: string) => session.screenshot(page, `${file}-${look.language}-${look.theme}-${look.width}-${step}`),
  };
}

// Whether a person sees the element whole where it lies, with the ring that
// marks its focus: inside the window and inside every box around it that cuts
// what overflows it (a dialog's scrolling body), and on top at its centre,
// under no bar or header. Answers "seen", or what hides it.
export const seenWhole = (element: Locator) => element.evaluate(seenIn, false);

// The same for the text that the element holds, rather than its box, which
// may keep room for more lines than it tells.
export const textSeen = (element: Locator) => element.evaluate(seenIn, true);

// The same for the element that has the focus; "body" when the focus fell.
export async function focusSeen(page: Page): Promise<string> {
  const active = await page.evaluateHandle(() =>
    document.activeElement === document.body ? null : document.activeElement,
  );
  const element = active.asElement();
  const answer = element ? await element.evaluate(seenIn, false) : 'body';
  await active.dispose();
  return answer;
}

function seenIn(element: Element, ofText = false): string {
  const range = document.createRange();
  range.selectNodeContents(element);
  const own = ofText ? range.getBoundingClientRect() : element.getBoundingClientRect();
  const look = getComputedStyle(element);
  const ring =
    ofText || look.outlineStyle === 'none' ? 0 : parseFloat(look.outlineWidth) + parseFloat(look.outlineOffset);
  const box = { left: own.left - ring, top: own.top - ring, right: own.right + ring, bottom: own.bottom + ring };
  const band = { top: 0, bottom: innerHeight, left: 0, right: innerWidth };
  // Nothing outside a fixed box (an open dialog) cuts what it holds.
  const free = getComputedStyle(element).position === 'fixed';
  for (let around = free ? null : element.parentElement; around; around = around.parentElement) {
    const style = getComputedStyle(around);
    if (style.overflowX !== 'visible' || style.overflowY !== 'visible') {
      const frame = around.getBoundingClientRect();
      band.top = Math.max(band.top, frame.top + around.clientTop);
      band.bottom = Math.min(band.bottom, frame.top + around.clientTop + around.clientHeight);
      band.left = Math.max(band.left, frame.left + around.clientLeft);
      band.right = Math.min(band.right, frame.left + around.clientLeft + around.clientWidth);
    }
    if (style.position === 'fixed') break;
  }
  const round = (n: number) => Math.round(n);
  const whole =
    box.top >= band.top - 0.5 &&
    box.bottom <= band.bottom + 0.5 &&
    box.left >= band.left - 0.5 &&
    box.right <= band.right + 0.5;
  if (!whole) {
    return `cut: ${round(box.left)},${round(box.top)}..${round(box.right)},${round(box.bottom)} in ${round(band.left)},${round(band.top)}..${round(band.right)},${round(band.bottom)}`;
  }
  const hit = document.elementFromPoint(own.left + own.width / 2, own.top + own.height / 2);
  if (hit && element.contains(hit)) return 'seen';
  return `under ${hit ? `${hit.tagName.toLowerCase()}.${[...hit.classList].join('.')}` : 'nothing'}`;
}
