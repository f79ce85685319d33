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
