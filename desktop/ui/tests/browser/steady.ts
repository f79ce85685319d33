// Measures for the journeys that check that nothing moves under the pointer:
// where the controls lie, whether the shown tab's scroll area moved, and
// where the focus is.
import type { Locator, Page } from 'playwright-core';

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
