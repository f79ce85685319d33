// How far the Tab key scrolls. A browser brings a control that the key
// reaches from out of view into the middle of its scroll area: half a window
// at once for one key, and the row the eye was on jumps away. The page
// brings it in by the least scroll that shows it whole instead, with room
// for its focus ring, and clear of what stays over the rows: a control under
// a toolbar that stays at the top of the view says how high that toolbar is
// in `--reveal-top`, one beside columns that stay at the left and right of
// a box that scrolls sideways how wide in `--reveal-left` and
// `--reveal-right`. A control already in view moves nothing; nor does a box
// taller than the view (a table's region) while it covers the view's middle.
//
// Chromium scrolls before the focus events of the key's move, WebKit after
// them: so when the focus arrives, the boxes that held the focus before the
// key are put back where they were, and the control is brought in from
// there; WebKit then finds it in view and scrolls no more.
//
// The room is the page's own measure, not the style's scroll-margin, which
// every focus from a script would follow too: a control put back in a row
// that holds still would scroll the rows whenever it lay near an edge.

import { isTab } from '../keyboardFocus';

type Scrolled = { box: Element; top: number; left: number };

// The focus ring: 2 px, 3 px away.
const ring = 8;

// Set from a Tab key's press until the focus it moves has arrived: where the
// boxes around the focus stood before the key.
let before: Scrolled[] | null = null;

const scrolls = (overflow: string) => overflow === 'auto' || overflow === 'scroll';

// How far a box must scroll along one axis so that the stretch from `start`
// to `end` lies inside `low`..`high`: none when it does. A stretch that
// cannot fit is seen while it covers the middle; else its nearer edge comes
// to the middle, so that the Tab key never scrolls by a whole view to show
// as much of it as fits.
function shift(start: number, end: number, low: number, high: number): number {
  if (end - start > high - low) {
    const middle = (low + high) / 2;
    if (start > middle) return start - middle;
    if (end < middle) return end - middle;
    return 0;
  }
  if (start < low) return start - low;
  if (end > high) return end - high;
  return 0;
}

// Brings `element` into view by the least scroll, in every box that scrolls
// it, up to `within` when given. A dialog lies over the page, which stays
// where it is behind it: what a dialog holds is brought into view inside the
// dialog alone, and the dialog box itself moves nothing.
export function revealNearest(element: Element, within?: Element): void {
  reveal(element, within, ring, true);
}

// Whether `element` is in view whole, clear of what stays over the rows and
// at their sides, with `margin` around it: the room of its focus ring, as
// the Tab key leaves it, unless told.
export function isRevealed(element: Element, margin = ring): boolean {
  return !reveal(element, undefined, margin, false);
}

// Answers whether any box had to scroll; `move` false only measures.
function reveal(element: Element, within: Element | undefined, margin: number, move: boolean): boolean {
  const dialog = element.closest('dialog');
  if (element === dialog) return false;
  const style = getComputedStyle(element);
  const room = (name: string) => margin + (parseFloat(style.getPropertyValue(name)) || 0);
  const [top, left, right] = [room('--reveal-top'), room('--reveal-left'), room('--reveal-right')];
  const end = within?.parentElement ?? dialog;
  let moved = false;
  for (let box = element.parentElement; box && box !== end; box = box.parentElement) {
    const { overflowX, overflowY } = getComputedStyle(box);
    const down = scrolls(overflowY) && box.scrollHeight > box.clientHeight;
    const across = scrolls(overflowX) && box.scrollWidth > box.clientWidth;
    if (!down && !across) continue;
    const frame = box.getBoundingClientRect();
    const low = { y: frame.top + box.clientTop, x: frame.left + box.clientLeft };
    const high = {
      y: Math.min(low.y + box.clientHeight, window.innerHeight),
      x: Math.min(low.x + box.clientWidth, window.innerWidth),
    };
    const own = element.getBoundingClientRect();
    const by = {
      top: down ? shift(own.top - top, own.bottom + margin, low.y, high.y) : 0,
      left: across ? shift(own.left - left, own.right + right, low.x, high.x) : 0,
    };
    if (by.top === 0 && by.left === 0) continue;
    if (!move) return true;
    moved = true;
    box.scrollBy({ ...by, behavior: 'instant' });
  }
  return moved;
}

function scrolledAround(element: Element | null): Scrolled[] {
  const found: Scrolled[] = [];
  for (let box = element?.parentElement ?? null; box; box = box.parentElement) {
    if (box.scrollHeight > box.clientHeight || box.scrollWidth > box.clientWidth) {
      found.push({ box, top: box.scrollTop, left: box.scrollLeft });
    }
  }
  return found;
}

// WebKit brings the focused element in view itself, a task after the key
// and by its own rule: a box taller than the view (a table's region) by its
// top edge, however much of it is seen. When that scroll comes, the boxes
// around such an element go back to where the reveal left them, unless the
// person has moved on meanwhile.
function keepTallInPlace(target: Element): void {
  const height = target.getBoundingClientRect().height;
  const kept = scrolledAround(target).filter(({ box }) => height > box.clientHeight);
  if (kept.length === 0) return;
  const inputs = ['keydown', 'pointerdown', 'wheel', 'touchstart'];
  const back = (event: Event) => {
    const held = kept.find(({ box }) => box === event.target);
    if (!held || (Math.abs(held.box.scrollTop - held.top) < 1 && Math.abs(held.box.scrollLeft - held.left) < 1)) {
      return;
    }
    held.box.scrollTo({ top: held.top, left: held.left, behavior: 'instant' });
    done();
  };
  const done = () => {
    document.removeEventListener('scroll', back, true);
    for (const name of inputs) document.removeEventListener(name, done, true);
    target.removeEventListener('focusout', done);
  };
  document.addEventListener('scroll', back, true);
  for (const name of inputs) document.addEventListener(name, done, { capture: true, passive: true });
  target.addEventListener('focusout', done);
}

// For the life of the page: every focus that the Tab key moves, by its own
// default action or through a windowed list that draws the rows it reaches
// first (listWindow), which happens before the next task.
export function keepTabScrollsShort(): () => void {
  const pressed = (event: KeyboardEvent) => {
    if (!isTab(event) || event.ctrlKey || event.metaKey || event.altKey) return;
    before = scrolledAround(document.activeElement);
    setTimeout(() => (before = null));
  };
  const arrived = (event: FocusEvent) => {
    const target = event.target;
    if (!before || !(target instanceof Element)) return;
    for (const { box, top, left } of before) {
      if (box.contains(target)) box.scrollTo({ top, left, behavior: 'instant' });
    }
    // Behind an open dialog the page holds still, whatever has the focus.
    if (!target.closest('dialog[open]') && document.querySelector('dialog[open]')) return;
    revealNearest(target);
    keepTallInPlace(target);
  };
  document.addEventListener('keydown', pressed, true);
  document.addEventListener('focusin', arrived, true);
  return () => {
    document.removeEventListener('keydown', pressed, true);
    document.removeEventListener('focusin', arrived, true);
  };
}
