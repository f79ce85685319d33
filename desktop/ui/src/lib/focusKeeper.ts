// Keeps the keyboard focus in the page. The browser drops focus to the body
// when the focused control is disabled (the frame and the screens disable
// their controls while a command runs), hidden, or taken out of the page (a
// list drawn anew, a dialog that closes onto a control that is gone). A
// keyboard user would then start again from the top of the window. The keeper
// remembers where the focus was and puts it back once the page is idle: on
// the same control when it takes focus again (or the one drawn anew in its
// stead), else at its place: the home of the part of the screen it was in
// (below), else the nearest part of the page around it that is still there,
// focused where it lies. Never on a neighbouring control: in a list that is
// another record's, beside a save it is often another section's, and a key
// meant for the lost control would act there. A place takes no key of its
// own; the Tab key goes on from where the lost control stood, as it would
// have from the control itself.

import { isTab, keyboardInUse } from './keyboardFocus';
import { revealNearest } from './ui/tabReveal';

const focusable = 'a[href], button, input:not([type="hidden"]), select, textarea, summary, [tabindex]';

// Whether the element can hold the focus as the page stands now.
export function takesFocus(element: Element | null | undefined): element is HTMLElement {
  if (!(element instanceof HTMLElement) || !element.isConnected) return false;
  if (!element.matches(focusable) || element.matches(':disabled')) return false;
  if (element.closest('[inert], [hidden], dialog:not([open])')) return false;
  // jsdom draws nothing and has no notion of visibility; the browser does.
  return typeof element.checkVisibility === 'function' ? element.checkVisibility() : true;
}

// Whether the Tab key stops at the element.
function inTabOrder(element: Element): element is HTMLElement {
  return takesFocus(element) && element.tabIndex >= 0;
}

function firstIn(node: Node): HTMLElement | null {
  if (!(node instanceof Element)) return null;
  if (inTabOrder(node)) return node;
  for (const candidate of node.querySelectorAll(focusable)) if (inTabOrder(candidate)) return candidate;
  return null;
}

function lastIn(node: Node): HTMLElement | null {
  if (!(node instanceof Element)) return null;
  const candidates = [...node.querySelectorAll(focusable)].reverse();
  for (const candidate of candidates) if (inTabOrder(candidate)) return candidate;
  return inTabOrder(node) ? node : null;
}

// One step of the way from the focused element up to its screen: the parent
// and the nodes beside the element inside it at the time the focus came,
// nearest first. The nearest of them that is still there tells where the
// element stood: a part drawn by a list or a view takes its own marks along
// when it goes (a framework draws one before or after each row and each
// branch), and the row or part drawn in its stead brings new ones. With them,
// the part of the parent the way went through: its kind (tag and classes)
// and its place among as many elements.
interface Step {
  parent: Element;
  before: Node[];
  after: Node[];
  kind: string;
  index: number;
  count: number;
}

// A list that draws only the rows near the view tells the keeper of all its
// rows: the key of the row a node lies in, every row's key in order, drawn
// or not, and a way to the first control of a row (with `back`, its last),
// or of the nearest row beyond it that holds one, drawn first where it is
// not, focused and brought into view by the least scroll. `reach` answers
// false when no row from there on holds a control. The rows beside a
// removed one are often not drawn, and a row drawn anew is a new element:
// only the keys tell where the removed row stood.
export interface RowOrder {
  keyOf(node: Node): string | undefined;
  keys(): readonly string[];
  reach(key: string, back: boolean): Promise<boolean>;
}

const rowOrders = new WeakMap<Element, RowOrder>();

// Makes `list`, the element that holds the rows, known as keyed by `order`;
// answers the way to forget it.
export function keyRows(list: Element, order: RowOrder): () => void {
  rowOrders.set(list, order);
  return () => {
    if (rowOrders.get(list) === order) rowOrders.delete(list);
  };
}

// The row of a keyed list that the focused element stood in, and the keys of
// the list as they were then.
interface Row {
  list: Element;
  key: string;
  keys: readonly string[];
}

const kindOf = (element: Element) => `${element.localName}.${element.getAttribute('class') ?? ''}`;

export interface Place {
  element: HTMLElement;
  steps: Step[];
  row?: Row | null;
}

// The part of the page that a neighbour must come from: the open dialog, the
// screen, the title bar, or the rest of the tab (its sidebar and header).
export function boundaryOf(element: Element): Element | null {
  return element.closest('dialog, main, .titlebar, [role="tabpanel"]');
}

// The nodes from `start` on, one after another by `next`.
function run(start: Node | null, next: (node: Node) => Node | null): Node[] {
  const nodes: Node[] = [];
  for (let node = start; node; node = next(node)) nodes.push(node);
  return nodes;
}

// The row of `list`, if it is a keyed list, that holds the element.
function rowIn(list: Element, element: Element): Row | null {
  const order = rowOrders.get(list);
  const key = order?.keyOf(element);
  return order && key !== undefined ? { list, key, keys: order.keys() } : null;
}

export function placeOf(element: HTMLElement): Place {
  const steps: Step[] = [];
  const boundary = boundaryOf(element);
  let row: Row | null = null;
  let node: Element = element;
  while (node.parentElement && node !== boundary) {
    const parent = node.parentElement;
    steps.push({
      parent,
      before: run(node.previousSibling, (each) => each.previousSibling),
      after: run(node.nextSibling, (each) => each.nextSibling),
      kind: kindOf(node),
      index: [...parent.children].indexOf(node),
      count: parent.childElementCount,
    });
    node = node.parentElement;
    row ??= rowIn(node, element);
  }
  return { element, steps, row };
}

// The nearest of the nodes that is still in `parent`.
const nearest = (nodes: Node[], parent: Element) => nodes.find((node) => node.parentNode === parent) ?? null;

function siblingsAfter(start: Node | null, parent: Element): HTMLElement | null {
  if (!start || start.parentNode !== parent) return null;
  for (let node: Node | null = start; node; node = node.nextSibling) {
    const found = firstIn(node);
    if (found) return found;
  }
  return null;
}

function siblingsBefore(start: Node | null, parent: Element): HTMLElement | null {
  if (!start || start.parentNode !== parent) return null;
  for (let node: Node | null = start; node; node = node.previousSibling) {
    const found = lastIn(node);
    if (found) return found;
  }
  return null;
}

// The control nearest to where the focus was that can take it now: the next
// one after it, else the one before, in the smallest part of the page that is
// still there, never leaving the element's dialog, screen or title bar.
export function neighbourOf(place: Place): HTMLElement | null {
  for (const [at, step] of place.steps.entries()) {
    if (!step.parent.isConnected) continue;
    const after = nearest(step.after, step.parent);
    const before = nearest(step.before, step.parent);
    const found = siblingsAfter(after, step.parent) ?? siblingsBefore(before, step.parent);
    if (found) return found;
    // The neighbours were drawn anew: the first control of the part that
    // stayed. A whole screen drawn anew is introduced by its heading instead.
    if (!after && !before && at < place.steps.length - 1) {
      const inside = firstIn(step.parent);
      if (inside) return inside;
    }
  }
  return null;
}

// A part of a screen marked `data-focus-home` takes a focus lost inside it
// itself, rather than the nearest part around the lost control: a list
// whose rows are drawn anew as a person works in it, or a button whose
// place is the line beside it where its answer is told.
export function homeOf(place: Place): HTMLElement | null {
  const home = anchorOf(place)?.closest<HTMLElement>('[data-focus-home]');
  const boundary = place.steps.at(-1)?.parent;
  return home && (!boundary || boundary.contains(home)) ? home : null;
}

// The part of the page that the lost control was in and that is still
// there: the control itself, disabled or hidden, or its nearest ancestor
// still in the page.
export function anchorOf(place: Place): Element | undefined {
  return place.element.isConnected ? place.element : place.steps.find((step) => step.parent.isConnected)?.parent;
}

function inSight(element: Element): boolean {
  const box = element.getBoundingClientRect();
  // jsdom lays nothing out; a browser does, and a box with no height (a
  // list emptied) shows nothing to hold the focus.
  if (box.width === 0 || box.height === 0) return typeof element.checkVisibility !== 'function';
  return box.bottom > 0 && box.right > 0 && box.top < window.innerHeight && box.left < window.innerWidth;
}

// The part drawn anew in the stead of the one the lost control stood in,
// inside the nearest part still there: a new element of the same kind at the
// same place among as many (an editor's part that a view takes back when the
// editor closes). Fewer or more of them leave the choice open.
function partInStead(place: Place): HTMLElement | null {
  const anchor = anchorOf(place);
  if (!anchor || anchor === place.element) return null;
  const at = place.steps.findIndex((step) => step.parent === anchor);
  const step = place.steps[at];
  if (!step || anchor.childElementCount !== step.count) return null;
  const lost = at === 0 ? place.element : place.steps[at - 1].parent;
  const part = anchor.children[step.index];
  return part instanceof HTMLElement && part !== lost && kindOf(part) === step.kind ? part : null;
}

// The nearest part around the lost control that is still there and in
// sight, inside its dialog, screen or title bar: the row, line or form it
// stood in, or the part drawn in its stead, which no key acts on. Null when
// only the screen itself is left (a screen drawn anew).
export function placeAround(place: Place): HTMLElement | null {
  const boundary = place.steps.at(-1)?.parent;
  const anchor = anchorOf(place);
  const instead = partInStead(place);
  if (instead && inSight(instead)) return instead;
  let node = anchor === place.element ? place.element.parentElement : (anchor ?? null);
  for (; node && node !== boundary && boundary?.contains(node); node = node.parentElement) {
    if (node instanceof HTMLElement && inSight(node)) return node;
  }
  return null;
}

// A mark that tells a control apart from the others of its kind in its
// screen: its name, and its place among the controls of that name. A list
// or view drawn anew draws the same control again as a new element.
interface Mark {
  tag: string;
  name: string;
  index: number;
  count: number;
  // The controls of its kind on the screen at the press. None of them is
  // the lost one drawn anew, whatever it reads now: in a list whose labels
  // count its rows, the next row's button takes the removed row's label.
  present: WeakSet<Element>;
}

const nameOf = (element: Element) =>
  element.getAttribute('aria-label') ?? element.getAttribute('name') ?? element.textContent?.trim() ?? '';

function markOf(element: HTMLElement, boundary: Element | null): Mark | null {
  if (!boundary) return null;
  const tag = element.localName;
  const name = nameOf(element);
  const all = [...boundary.querySelectorAll<HTMLElement>(tag)];
  const twins = all.filter((each) => nameOf(each) === name);
  return name ? { tag, name, index: twins.indexOf(element), count: twins.length, present: new WeakSet(all) } : null;
}

// The control drawn anew in the lost one's stead: a new element of the same
// kind and name, at the same place among as many of its name. Fewer or more
// of them (a row deleted, one added) leave the choice open, and a control of
// another record must not take the focus.
function twinOf(place: Place, mark: Mark | null): HTMLElement | null {
  const boundary = place.steps.at(-1)?.parent;
  if (!mark || !boundary?.isConnected) return null;
  const twins = [...boundary.querySelectorAll<HTMLElement>(mark.tag)].filter((each) => nameOf(each) === mark.name);
  const twin = twins.length === mark.count ? twins[mark.index] : undefined;
  return twin && !mark.present.has(twin) && takesFocus(twin) ? twin : null;
}

// The point of the page where the lost control stood, as a collapsed range:
// after the nearest node that preceded it and is still there, in the
// nearest part around it that is still there, else before the nearest that
// followed it; at the start of that part when all it held was drawn anew.
// What a part drawn in the lost one's stead brings comes after the nodes
// that preceded it, so that the Tab key goes into it. The control itself,
// disabled or hidden, is the point when it is still there. Null when
// nothing around it is left.
function pointsOf(place: Place): { before: Range; after: Range } | null {
  const range = () => document.createRange();
  const { element } = place;
  if (element.isConnected) {
    const before = range();
    const after = range();
    before.setStartBefore(element);
    after.setStartAfter(element);
    return { before, after };
  }
  const step = place.steps.find((each) => each.parent.isConnected);
  if (!step) return null;
  const point = range();
  const before = nearest(step.before, step.parent);
  const after = nearest(step.after, step.parent);
  if (before) point.setStartAfter(before);
  else if (after) point.setStartBefore(after);
  else point.setStart(step.parent, 0);
  return { before: point, after: point };
}

// The control that the Tab key reaches from the points: the first after
// them in `scope` (with Shift, the last before them), or null when there is
// none.
function stopFrom(points: { before: Range; after: Range }, back: boolean, scope: Element): HTMLElement | null {
  const stops = [...scope.querySelectorAll(focusable)].filter(inTabOrder);
  // A control lies after a point when the start of its content does.
  return back
    ? (stops.reverse().find((stop) => points.before.comparePoint(stop, 0) < 0) ?? null)
    : (stops.find((stop) => points.after.comparePoint(stop, 0) > 0) ?? null);
}

// The control that the Tab key reaches from where the lost control stood,
// or null when there is none.
function tabFrom(place: Place, back: boolean, scope: Element): HTMLElement | null {
  const points = pointsOf(place);
  return points && stopFrom(points, back, scope);
}

// The Tab key from where a row of a keyed list stood, once the row has left
// the list: on to the nearest row after it that is still there (with Shift,
// the nearest before it), which the list draws when it is not drawn, and
// past the list when no row on that side holds a control. Answers whether
// the focus went anywhere; null while the row is still in the list, where
// the page's own order tells the way.
function tabPastRow(row: Row, back: boolean, scope: Element): Promise<boolean> | null {
  const order = row.list.isConnected ? rowOrders.get(row.list) : undefined;
  if (!order) return null;
  const now = new Set(order.keys());
  const at = row.keys.indexOf(row.key);
  if (at < 0 || now.has(row.key)) return null;
  const step = back ? -1 : 1;
  let next: string | undefined;
  for (let i = at + step; i >= 0 && i < row.keys.length && next === undefined; i += step) {
    if (now.has(row.keys[i])) next = row.keys[i];
  }
  const past = () => {
    const point = document.createRange();
    if (back) point.setStartBefore(row.list);
    else point.setStartAfter(row.list);
    const stop = stopFrom({ before: point, after: point }, back, scope);
    if (stop) moveTo(stop);
    return stop !== null;
  };
  return next === undefined ? Promise.resolve(past()) : order.reach(next, back).then((went) => went || past());
}

// Gives the focus to a control as the Tab key would, by the least scroll
// that shows it whole.
function moveTo(control: HTMLElement): void {
  control.focus({ preventScroll: true });
  revealNearest(control);
}

// Marks the element that holds a focus the keeper gave it: the key handler
// below lets no key act on it.
const placeMark = 'data-focus-place';

// The focus is given where the control lies, so that nothing moves under the
// pointer between two clicks. Where the control was pressed with the
// keyboard, the person follows the focus, not the pointer: a focus given out
// of sight, or with its ring cut, is brought into view by the least scroll,
// as the Tab key brings a control.
function seen(element: HTMLElement, byKey: boolean): void {
  if (byKey && document.activeElement === element && keyboardInUse()) revealNearest(element);
}

// Gives the focus to a place where it lies; false when it cannot take it.
// The place is a stop of the focus only while it has it.
function focusPlace(element: HTMLElement): boolean {
  const stop = !element.hasAttribute('tabindex');
  if (stop) element.tabIndex = -1;
  if (takesFocus(element)) element.focus({ preventScroll: true });
  const taken = document.activeElement === element;
  if (taken) {
    element.setAttribute(placeMark, '');
    element.addEventListener(
      'blur',
      () => {
        element.removeAttribute(placeMark);
        if (stop) element.removeAttribute('tabindex');
      },
      { once: true },
    );
  } else if (stop) element.removeAttribute('tabindex');
  return taken;
}

// The keys a focused part of the page would answer of its own: Space and
// the arrows scroll it or the page, Enter may act. A place takes none of
// them; the keys with Ctrl, Alt or Meta go on as ever, and so does Tab,
// from where the lost control stood (below).
const placeKeys = new Set([
  ' ',
  'Spacebar',
  'Enter',
  'ArrowUp',
  'ArrowDown',
  'ArrowLeft',
  'ArrowRight',
  'PageUp',
  'PageDown',
  'Home',
  'End',
]);

export interface KeeperOptions {
  // A command or load is under way that what was disabled or taken away at
  // `element` may come back from.
  busy: (element: Element) => boolean;
  // Whether the element lies in the shown part of the page (the active tab,
  // the title bar, an open dialog); a hidden tab keeps its focus for later.
  shown: (element: Element) => boolean;
  // Where the focus goes when nothing near the lost control can take it:
  // the heading of the shown screen, or its content while it has none yet.
  heading: () => HTMLElement | null;
}

export interface FocusKeeper {
  // Focuses the element now, or as soon as it can take the focus: the focus
  // goes to it (or to its place, should it not come back) from wherever it
  // stands meanwhile, unless the person moves it first.
  focus(element: HTMLElement): void;
  // Looks again whether the focus fell, and puts it back.
  check(): void;
  stop(): void;
}

// Whether the focus is on nothing a person can use: the body, or a control
// that was disabled, hidden or removed while it had the focus.
function fallen(): boolean {
  const active = document.activeElement;
  if (!active || active === document.body) return true;
  return (
    !active.isConnected ||
    active.matches(':disabled') ||
    active.closest('[inert], [hidden], dialog:not([open])') !== null
  );
}

// Where the focus was, and the mark of its control, taken as it was pressed.
interface Spot {
  place: Place;
  mark: Mark | null;
  // Pressed with a key (Enter, Space), not the pointer.
  byKey: boolean;
}

export function keepFocus(options: KeeperOptions): FocusKeeper {
  let spot: Spot | null = null;
  // Where the focus was before it went into a dialog: a dialog closing onto a
  // control that is gone or disabled hands the focus on from there.
  let outside: Spot | null = null;
  let scheduled = false;
  // The dialog that held the focus, if any: a control of a dialog is taken
  // out of the page with the dialog's content, before the dialog closes.
  let placeDialog: HTMLDialogElement | null = null;
  // The screen's content, holding the focus until the screen drawn in there
  // has the heading that introduces it (its module may come a moment later).
  let standIn: HTMLElement | null = null;
  // Whether the control that the stand-in holds the focus for was pressed
  // with a key.
  let standInByKey = false;
  // The place that holds the focus in a lost control's stead, and that
  // control: the Tab key goes on from where it stood, not from the first
  // control of the place (which may lie at the top of a long list).
  let resting: { element: HTMLElement; lost: Place } | null = null;
  // Where the focus stood when it was to go to a control that could not take
  // it yet (`focus`): a tab's control that its screen disabled while it reads
  // again on coming into view. The focus is on its way from there, as if it
  // had fallen, until it arrives or the person moves it.
  let handedFrom: Element | null = null;

  const astray = () => fallen() || (handedFrom !== null && document.activeElement === handedFrom);

  const remember = (element: HTMLElement) => {
    if (element !== standIn) standIn = null;
    spot = { place: placeOf(element), mark: null, byKey: false };
    placeDialog = element.closest('dialog');
    if (!placeDialog) outside = spot;
  };

  // A press on the focused control marks it, before the press changes the
  // page, so that the control drawn again in its stead is known. Only a
  // press: the mark reads the screen's controls of that name.
  const pressed = (event: Event) => {
    const element = spot?.place.element;
    if (!spot || !element?.isConnected || !element.matches('button, a[href]')) return;
    if (!(event.target instanceof Node) || !element.contains(event.target)) return;
    if (event instanceof KeyboardEvent && event.key !== 'Enter' && event.key !== ' ') return;
    spot.mark = markOf(element, spot.place.steps.at(-1)?.parent ?? null);
    // The click that Enter or Space makes of a button's key counts nothing.
    spot.byKey = event instanceof KeyboardEvent || (event instanceof MouseEvent && event.detail === 0);
  };

  function wanted(): Spot | null {
    if (!spot) return null;
    return placeDialog && !(placeDialog.isConnected && placeDialog.open) ? outside : spot;
  }

  function restore() {
    scheduled = false;
    if (standIn) {
      const heading = options.heading();
      if (document.activeElement !== standIn) standIn = null;
      else if (heading && heading !== standIn && focusPlace(heading)) {
        standIn = null;
        seen(heading, standInByKey);
      }
      return;
    }
    const lost = wanted();
    if (!lost || !astray()) return;
    const anchor = anchorOf(lost.place);
    if (!anchor || !options.shown(anchor)) return;
    const same = takesFocus(lost.place.element) ? lost.place.element : twinOf(lost.place, lost.mark);
    if (same) {
      same.focus({ preventScroll: true });
      seen(same, lost.byKey);
      return;
    }
    // What a command disabled or took away comes back when it ends; the
    // frame looks again then.
    if (options.busy(anchor)) return;
    const around = homeOf(lost.place) ?? placeAround(lost.place);
    if (around && focusPlace(around)) {
      resting = { element: around, lost: lost.place };
      seen(around, lost.byKey);
      return;
    }
    // The whole screen was drawn anew: its heading introduces it, and the
    // Tab key goes on from there.
    resting = null;
    const heading = options.heading();
    if (!heading || !focusPlace(heading)) return;
    seen(heading, lost.byKey);
    if (heading.matches('h1, h2, h3, h4, h5, h6')) return;
    standIn = heading;
    standInByKey = lost.byKey;
  }

  const keyOnPlace = (event: KeyboardEvent) => {
    const target = event.target;
    if (!(target instanceof HTMLElement) || !target.hasAttribute(placeMark)) return;
    if (event.ctrlKey || event.altKey || event.metaKey) return;
    if (isTab(event)) {
      if (resting?.element !== target || event.defaultPrevented) return;
      // In a dialog the key goes round its controls.
      const dialog = target.closest('dialog[open]');
      const scope = dialog ?? document.body;
      const round = () => dialog && (event.shiftKey ? lastIn : firstIn)(dialog);
      const row = resting.lost.row;
      const past = row && tabPastRow(row, event.shiftKey, scope);
      if (past) {
        event.preventDefault();
        void past.then((went) => {
          const first = went ? null : round();
          if (first) moveTo(first);
        });
        return;
      }
      const next = tabFrom(resting.lost, event.shiftKey, scope) ?? round();
      if (!next) return;
      event.preventDefault();
      moveTo(next);
      return;
    }
    if (!placeKeys.has(event.key)) return;
    event.preventDefault();
    event.stopPropagation();
  };

  function check() {
    if (scheduled || (!standIn && (!spot || !astray()))) return;
    scheduled = true;
    queueMicrotask(restore);
  }

  const focusIn = (event: FocusEvent) => {
    handedFrom = null;
    if (event.target instanceof HTMLElement) remember(event.target);
  };
  // A press on something that takes no focus puts the focus on the body on
  // purpose: the keeper lets it be.
  const pointerDown = (event: PointerEvent) => {
    const hit = (event.target as Element | null)?.closest?.(focusable);
    handedFrom = null;
    if (!takesFocus(hit)) spot = outside = null;
  };
  const observer = new MutationObserver(check);
  observer.observe(document.documentElement, {
    subtree: true,
    childList: true,
    attributes: true,
    attributeFilter: ['disabled', 'hidden', 'inert', 'open'],
  });
  document.addEventListener('focusin', focusIn);
  document.addEventListener('pointerdown', pointerDown, true);
  document.addEventListener('keydown', keyOnPlace, true);
  document.addEventListener('keydown', pressed, true);
  document.addEventListener('click', pressed, true);

  return {
    focus(element) {
      element.focus({ preventScroll: true });
      if (document.activeElement === element) return;
      const from = document.activeElement;
      remember(element);
      handedFrom = from;
      check();
    },
    check,
    stop() {
      observer.disconnect();
      document.removeEventListener('focusin', focusIn);
      document.removeEventListener('pointerdown', pointerDown, true);
      document.removeEventListener('keydown', keyOnPlace, true);
      document.removeEventListener('keydown', pressed, true);
      document.removeEventListener('click', pressed, true);
    },
  };
}
