// Keeps the keyboard focus in the page. The browser drops focus to the body
// when the focused control is disabled (the frame and the screens disable
// their controls while a command runs), hidden, or taken out of the page (a
// list drawn anew, a dialog that closes onto a control that is gone). A
// keyboard user would then start again from the top of the window. The keeper
// remembers where the focus was and puts it back once the page is idle: on
// the same control when it takes focus again, else on the home of the part of
// the screen it was in (below), else on its nearest surviving neighbour, else
// on the screen's heading.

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
// and the element's neighbours inside it at the time the focus came.
interface Step {
  parent: Element;
  before: Node | null;
  after: Node | null;
}

export interface Place {
  element: HTMLElement;
  steps: Step[];
}

// The part of the page that a neighbour must come from: the open dialog, the
// screen, the title bar, or the rest of the tab (its sidebar and header).
export function boundaryOf(element: Element): Element | null {
  return element.closest('dialog, main, .titlebar, [role="tabpanel"]');
}

export function placeOf(element: HTMLElement): Place {
  const steps: Step[] = [];
  const boundary = boundaryOf(element);
  let node: Element = element;
  while (node.parentElement && node !== boundary) {
    steps.push({ parent: node.parentElement, before: node.previousSibling, after: node.nextSibling });
    node = node.parentElement;
  }
  return { element, steps };
}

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
    const found = siblingsAfter(step.after, step.parent) ?? siblingsBefore(step.before, step.parent);
    if (found) return found;
    // The neighbours were drawn anew: the first control of the part that
    // stayed. A whole screen drawn anew is introduced by its heading instead.
    const redrawn = step.before?.parentNode !== step.parent && step.after?.parentNode !== step.parent;
    if (redrawn && at < place.steps.length - 1) {
      const inside = firstIn(step.parent);
      if (inside) return inside;
    }
  }
  return null;
}

// A part of a screen marked `data-focus-home` takes a focus lost inside it
// itself, rather than handing it to a neighbour: a list whose neighbouring
// controls act on other records than the one the person was at (the tick box
// of a player nobody chose), or a button whose neighbours are not where the
// person is looking. The part is in sight where the lost control was, and
// takes the focus where it lies, without a scroll; it is a stop of the focus
// only while it has it.
export function homeOf(place: Place): HTMLElement | null {
  const anchor = place.element.isConnected
    ? place.element
    : place.steps.find((step) => step.parent.isConnected)?.parent;
  const home = anchor?.closest<HTMLElement>('[data-focus-home]');
  const boundary = place.steps.at(-1)?.parent;
  return home && (!boundary || boundary.contains(home)) ? home : null;
}

// Gives the focus to a home where it lies; false when it cannot take it.
function focusHome(home: HTMLElement): boolean {
  const stop = !home.hasAttribute('tabindex');
  if (stop) home.tabIndex = -1;
  if (takesFocus(home)) home.focus({ preventScroll: true });
  const taken = document.activeElement === home;
  if (stop && taken) home.addEventListener('blur', () => home.removeAttribute('tabindex'), { once: true });
  else if (stop) home.removeAttribute('tabindex');
  return taken;
}

export interface KeeperOptions {
  // A command or load is under way: what it disabled or took away may come back.
  busy: () => boolean;
  // Whether the element lies in the shown part of the page (the active tab,
  // the title bar, an open dialog); a hidden tab keeps its focus for later.
  shown: (element: Element) => boolean;
  // Where the focus goes when nothing near the lost control can take it.
  heading: () => HTMLElement | null;
}

export interface FocusKeeper {
  // Focuses the element now, or as soon as it can take the focus.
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

export function keepFocus(options: KeeperOptions): FocusKeeper {
  let place: Place | null = null;
  // Where the focus was before it went into a dialog: a dialog closing onto a
  // control that is gone or disabled hands the focus on from there.
  let outside: Place | null = null;
  let scheduled = false;
  // The dialog that held the focus, if any: a control of a dialog is taken
  // out of the page with the dialog's content, before the dialog closes.
  let placeDialog: HTMLDialogElement | null = null;

  const remember = (element: HTMLElement) => {
    place = placeOf(element);
    placeDialog = element.closest('dialog');
    if (!placeDialog) outside = place;
  };

  function wanted(): Place | null {
    if (!place) return null;
    return placeDialog && !(placeDialog.isConnected && placeDialog.open) ? outside : place;
  }

  function restore() {
    scheduled = false;
    const lost = wanted();
    if (!lost || !fallen()) return;
    const anchor = lost.element.isConnected ? lost.element : lost.steps.find((step) => step.parent.isConnected)?.parent;
    if (anchor && !options.shown(anchor)) return;
    if (takesFocus(lost.element)) {
      lost.element.focus({ preventScroll: true });
      return;
    }
    // What a command disabled or took away comes back when it ends; the
    // frame looks again then.
    if (options.busy()) return;
    const home = homeOf(lost);
    if (home && focusHome(home)) return;
    const next = neighbourOf(lost) ?? options.heading();
    if (!next) return;
    // A heading takes the focus only when told to.
    if (!next.matches(focusable)) next.tabIndex = -1;
    // Another control than the one in sight before: scrolled to where it is seen.
    next.focus();
  }

  function check() {
    if (scheduled || !place || !fallen()) return;
    scheduled = true;
    queueMicrotask(restore);
  }

  const focusIn = (event: FocusEvent) => {
    if (event.target instanceof HTMLElement) remember(event.target);
  };
  // A press on something that takes no focus puts the focus on the body on
  // purpose: the keeper lets it be.
  const pointerDown = (event: PointerEvent) => {
    const hit = (event.target as Element | null)?.closest?.(focusable);
    if (!takesFocus(hit)) place = outside = null;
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

  return {
    focus(element) {
      element.focus({ preventScroll: true });
      if (document.activeElement === element) return;
      remember(element);
      check();
    },
    check,
    stop() {
      observer.disconnect();
      document.removeEventListener('focusin', focusIn);
      document.removeEventListener('pointerdown', pointerDown, true);
    },
  };
}
