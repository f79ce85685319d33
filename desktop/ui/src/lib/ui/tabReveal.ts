// How far the Tab key scrolls, and the one measure of what "in sight" means
// wherever the page brings a control into view itself: the Tab key, the
// focus keeper, a dialog giving the focus back as it closes. A browser brings
// a control that the key reaches from out of view into the middle of its
// scroll area: half a window at once for one key, and the row the eye was on
// jumps away. The page brings it in by the least scroll that shows it whole
// instead, with its focus ring, clear of what stays over the rows. The room
// is the style's own, the room the browser keeps when it scrolls a control
// into view: a box that scrolls keeps room for its controls' rings in its
// `scroll-padding`, and a control under a header that stays over the rows
// (or beside columns that stay at a box's sides) takes that header's height
// as its `scroll-margin` (the stylesheet sets it from `--reveal-top`,
// `--reveal-left` and `--reveal-right`). A control in view so measured moves
// nothing; nor does a box taller than the view (a table's region) while it
// covers the view's middle. A control with a line beside it where its
// answer is told (a form's save and its refusal) is brought in with that
// line, so that what a press on it tells is seen with it.
//
// Chromium scrolls before the focus events of the key's move, WebKit after
// them: so when the focus arrives, the boxes that held the focus before the
// key are put back where they were, and the control is brought in from
// there; WebKit then finds it in view and scrolls no more.
//
// The focus that a script gives keeps the page still (`preventScroll`), as
// nothing may move under the pointer between two clicks; where it must be
// seen, its giver brings it in here.

import { isTab, keyboardInUse } from '../keyboardFocus';

type Scrolled = { box: Element; top: number; left: number };

interface Sides {
  top: number;
  right: number;
  bottom: number;
  left: number;
}

// Set from a Tab key's press until the focus it moves has arrived: where the
// boxes around the focus stood before the key.
let before: Scrolled[] | null = null;

const scrolls = (overflow: string) => overflow === 'auto' || overflow === 'scroll';

// A box's scroll-padding or an element's scroll-margin, in pixels; a
// percentage or `auto` counts none.
function sides(style: CSSStyleDeclaration, property: 'scrollPadding' | 'scrollMargin'): Sides {
  const side = (name: 'Top' | 'Right' | 'Bottom' | 'Left') => parseFloat(style[`${property}${name}`]) || 0;
  return { top: side('Top'), right: side('Right'), bottom: side('Bottom'), left: side('Left') };
}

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

// What must be seen of `element`: its box, and the line told beside it.
function stretchOf(element: Element): DOMRect {
  const own = element.getBoundingClientRect();
  const told = element.parentElement?.querySelector(':scope > .action-line.beside');
  if (!told) return own;
  const line = told.getBoundingClientRect();
  const [left, top] = [Math.min(own.left, line.left), Math.min(own.top, line.top)];
  return new DOMRect(left, top, Math.max(own.right, line.right) - left, Math.max(own.bottom, line.bottom) - top);
}

// Brings `element` into view by the least scroll, in every box that scrolls
// it, up to `within` when given. A dialog lies over the page, which stays
// where it is behind it: what a dialog holds is brought into view inside the
// dialog alone, and the dialog box itself moves nothing.
export function revealNearest(element: Element, within?: Element): void {
  reveal(element, within, null, true);
}

// Gives `element` the focus where it lies, as a control takes it on from
// the one that a press disabled or took away: nothing moves under the
// pointer. Where the person works with the keyboard, it is brought into view
// by the least scroll, as the Tab key brings a control.
export function focusInPlace(element: HTMLElement): void {
  element.focus({ preventScroll: true });
  if (document.activeElement === element && keyboardInUse()) revealNearest(element);
}

// Whether `element` is in view whole, clear of what stays over the rows and
// at their sides, with the room the boxes around it keep for its ring, or
// with `padding` instead where told (0: the control's own box alone).
export function isRevealed(element: Element, padding: number | null = null): boolean {
  return !reveal(element, undefined, padding, false);
}

// Answers whether any box had to scroll; `move` false only measures.
function reveal(element: Element, within: Element | undefined, padding: number | null, move: boolean): boolean {
  const dialog = element.closest('dialog');
  if (element === dialog) return false;
  const margin = sides(getComputedStyle(element), 'scrollMargin');
  const end = within?.parentElement ?? dialog;
  let moved = false;
  for (let box = element.parentElement; box && box !== end; box = box.parentElement) {
    const style = getComputedStyle(box);
    const down = scrolls(style.overflowY) && box.scrollHeight > box.clientHeight;
    const across = scrolls(style.overflowX) && box.scrollWidth > box.clientWidth;
    if (!down && !across) continue;
    const room =
      padding === null
        ? sides(style, 'scrollPadding')
        : { top: padding, right: padding, bottom: padding, left: padding };
    // The box's scrollport, less the room it keeps: each box brings the
    // control into its own, and the boxes around it then bring the control
    // in where it now lies.
    const frame = box.getBoundingClientRect();
    const low = { y: frame.top + box.clientTop + room.top, x: frame.left + box.clientLeft + room.left };
    const high = {
      y: frame.top + box.clientTop + box.clientHeight - room.bottom,
      x: frame.left + box.clientLeft + box.clientWidth - room.right,
    };
    const own = stretchOf(element);
    const by = {
      top: down ? shift(own.top - margin.top, own.bottom + margin.bottom, low.y, high.y) : 0,
      left: across ? shift(own.left - margin.left, own.right + margin.right, low.x, high.x) : 0,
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
