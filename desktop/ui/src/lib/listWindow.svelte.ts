// A long list that draws only the rows in view and a margin around them,
// while it behaves as if every row were there: the list keeps its full
// height (gaps stand in for the rows left out), the row holding the focus
// stays drawn wherever it is, and the Tab key walks the rows in their order,
// drawing the next ones as it reaches them.
//
// A screen makes one per list and draws `parts` in order: each gap as an
// empty block of its `height` (aria-hidden), each row with
// `{@attach view.row(part.key)}`; the element that holds them gets
// `{@attach view.list}`. Rows measure themselves; until then a row counts as
// high as the rows measured so far on average, or `estimate` before any.
// The list may scroll inside any scrolling ancestors (the tab's scroll area,
// a box of its own): what is in view is what all of them leave visible.

// The maps below are bookkeeping that no markup reads: measured heights
// reach the layout through `#measured`, and the rest serves the handlers.
/* eslint-disable svelte/prefer-svelte-reactivity */

import { tick, untrack } from 'svelte';
import type { Attachment } from 'svelte/attachments';
import { keyRows } from './focusKeeper';
import { isTab } from './keyboardFocus';
import { covers, listParts, missedStop, rowOffsets, rowsIn, widened, type Band } from './windowing';
import { revealNearest } from './ui/tabReveal';

export type WindowPart<T> =
  { kind: 'gap'; key: string; height: number } | { kind: 'row'; key: string; index: number; item: T };

export interface ListWindowOptions<T> {
  items: () => readonly T[];
  key: (item: T) => string;
  // The height of a row before any row has been measured.
  estimate: number;
  // Whether a row holds a control that the Tab key stops at (every row, unless
  // told otherwise): the key then goes on to such a row, drawn or not.
  reachable?: (item: T) => boolean;
}

const focusable = 'button, input, select, textarea, a[href], [tabindex]';

function controlsIn(element: Element): HTMLElement[] {
  return [...element.querySelectorAll<HTMLElement>(focusable)].filter(
    (el) => !(el as HTMLButtonElement).disabled && el.tabIndex >= 0 && el.getClientRects().length > 0,
  );
}

// The ancestors that clip the list: the scroll areas it may scroll in.
function clippingAncestors(element: HTMLElement): HTMLElement[] {
  const found: HTMLElement[] = [];
  for (let el = element.parentElement; el; el = el.parentElement) {
    if (getComputedStyle(el).overflowY !== 'visible') found.push(el);
  }
  return found;
}

export class ListWindow<T> {
  #items: () => readonly T[];
  #key: (item: T) => string;
  #estimate: number;
  #reachable: (item: T) => boolean;

  // Measured heights by row key; `#measured` counts their changes for the layout.
  #heights = new Map<string, number>();
  #heightSum = 0;
  #measured = $state(0);
  // The part of the list in view when the drawn rows were last chosen.
  #view = $state<Band>({ top: 0, bottom: typeof window === 'undefined' ? 800 : window.innerHeight || 800 });
  #pinned = $state<string | null>(null);

  #element: HTMLElement | null = null;
  #clips: HTMLElement[] = [];
  #rows = new Map<string, HTMLElement>();
  #keys = new WeakMap<Element, string>();
  #attachments = new Map<string, Attachment<HTMLElement>>();
  #observer: ResizeObserver | null = null;
  #width = 0;
  // +1 or -1 while a Tab or Shift+Tab is being handled, else 0.
  #tabbing = 0;
  // Set while the rows that the Tab key reached are being drawn.
  #entering = false;

  constructor(options: ListWindowOptions<T>) {
    this.#items = options.items;
    this.#key = options.key;
    this.#estimate = options.estimate;
    this.#reachable = options.reachable ?? (() => true);
  }

  #layout = $derived.by(() => {
    void this.#measured;
    const items = this.#items();
    const count = this.#heights.size;
    const guess = count > 0 ? this.#heightSum / count : this.#estimate;
    const keys = items.map(this.#key);
    const offsets = rowOffsets(items.length, (i) => this.#heights.get(keys[i]) ?? guess);
    return { items, keys, offsets, index: new Map(keys.map((key, i) => [key, i])) };
  });

  // A view's worth of rows above and below it, at the least 400 px.
  #margin = $derived(Math.max(400, this.#view.bottom - this.#view.top));

  #range = $derived(rowsIn(this.#layout.offsets, widened(this.#view, this.#margin)));

  // The row parts of the last drawing, reused while their row is the same,
  // so that a row that stays drawn is not drawn again.
  #drawnRows = new Map<string, WindowPart<T> & { kind: 'row' }>();

  readonly parts: WindowPart<T>[] = $derived.by(() => {
    const { items, keys, offsets, index } = this.#layout;
    const pinned = this.#pinned === null ? undefined : index.get(this.#pinned);
    const { start, end } = this.#range;
    const before = this.#drawnRows;
    const drawn = new Map<string, WindowPart<T> & { kind: 'row' }>();
    const parts = listParts(offsets, start, end, pinned === undefined ? [] : [pinned]).map((part) => {
      if (part.kind === 'gap') return part;
      const key = keys[part.index];
      const kept = before.get(key);
      const row =
        kept && kept.index === part.index && kept.item === items[part.index]
          ? kept
          : { kind: 'row' as const, key, index: part.index, item: items[part.index] };
      drawn.set(key, row);
      return row;
    });
    this.#drawnRows = drawn;
    return parts;
  });

  // On the element that holds the rows.
  readonly list: Attachment<HTMLElement> = (element) => {
    this.#element = element;
    this.#clips = clippingAncestors(element);
    // The list keeps what is in view in place itself (`#measure`); the
    // browser's own scroll anchoring, where there is one, would add to it.
    element.style.overflowAnchor = 'none';
    const onScroll = (event: Event) => {
      const target = event.target;
      if (target === document || (target instanceof Node && target.contains(element))) this.#follow();
    };
    const onResize = () => this.#follow();
    const onKey = (event: KeyboardEvent) => {
      if (!isTab(event) || event.ctrlKey || event.metaKey || event.altKey) return;
      const direction = event.shiftKey ? -1 : 1;
      const stop = event.defaultPrevented ? null : this.#undrawnStop(event.target, direction);
      if (stop !== null) {
        // The key would pass rows not drawn yet, and with nothing after the
        // list, leave the page: it goes to them itself instead.
        event.preventDefault();
        void this.#enter(stop, direction, event.target as HTMLElement);
        return;
      }
      this.#tabbing = direction;
      // The focus moves as the key's default action, after every listener.
      setTimeout(() => (this.#tabbing = 0));
    };
    const onFocus = (event: FocusEvent) => this.#focused(event);
    // The focus keeper goes on from where a removed row stood by the keys:
    // the rows beside it may not be drawn.
    const forgetRows = keyRows(element, {
      keyOf: (node) => this.#keyOf(node),
      keys: () => untrack(() => this.#layout.keys),
      reach: (key, back) => this.#reach(key, back),
    });
    document.addEventListener('scroll', onScroll, { capture: true, passive: true });
    window.addEventListener('resize', onResize);
    document.addEventListener('keydown', onKey, true);
    document.addEventListener('focusin', onFocus);
    if (typeof ResizeObserver !== 'undefined') {
      this.#observer = new ResizeObserver((entries) => this.#measure(entries));
      this.#observer.observe(element);
      for (const row of this.#rows.values()) this.#observer.observe(row);
    }
    this.#follow();
    return () => {
      forgetRows();
      document.removeEventListener('scroll', onScroll, { capture: true });
      window.removeEventListener('resize', onResize);
      document.removeEventListener('keydown', onKey, true);
      document.removeEventListener('focusin', onFocus);
      this.#observer?.disconnect();
      this.#observer = null;
      this.#element = null;
    };
  };

  // On each drawn row; one attachment per key, so that a row that stays
  // drawn is not attached again.
  row(key: string): Attachment<HTMLElement> {
    let attachment = this.#attachments.get(key);
    if (!attachment) {
      attachment = (element) => {
        this.#rows.set(key, element);
        this.#keys.set(element, key);
        this.#observer?.observe(element);
        return () => {
          this.#observer?.unobserve(element);
          if (this.#rows.get(key) === element) this.#rows.delete(key);
        };
      };
      this.#attachments.set(key, attachment);
    }
    return attachment;
  }

  // What of the list the scroll areas and the window leave visible, from the
  // innermost out; a box that shows none of what the inner ones do (a
  // picker of its own, scrolled out of the page's view) leaves them be, so
  // that the rows ready are those it will show. Null while the list is not
  // drawn at all (its work tab is hidden).
  #visible(): Band | null {
    const element = this.#element;
    if (!element || element.getClientRects().length === 0) return null;
    const own = element.getBoundingClientRect();
    // Only boxes that cut their content short count: one that scrolls just
    // sideways (a wide table's) is as high as the list.
    const boxes = this.#clips
      .filter((clip) => clip.scrollHeight - clip.clientHeight > 1)
      .map((clip) => {
        const box = clip.getBoundingClientRect();
        return { top: box.top + clip.clientTop, bottom: box.top + clip.clientTop + clip.clientHeight };
      });
    boxes.push({ top: 0, bottom: window.innerHeight });
    let band = boxes[0];
    for (const box of boxes.slice(1)) {
      const top = Math.max(band.top, box.top);
      const bottom = Math.min(band.bottom, box.bottom);
      if (bottom <= top) break;
      band = { top, bottom };
    }
    return { top: band.top - own.top, bottom: Math.max(band.top, band.bottom) - own.top };
  }

  // Draws other rows once the view nears the edge of the drawn ones.
  #follow(): void {
    if (this.#entering) return;
    const band = this.#visible();
    if (!band) return;
    const height = band.bottom - band.top;
    const moved = Math.abs(height - (this.#view.bottom - this.#view.top)) > 1;
    if (moved || !covers(this.#layout.offsets, this.#range, band, this.#margin / 2)) this.#view = band;
  }

  #measure(entries: ResizeObserverEntry[]): void {
    const { offsets, index } = this.#layout;
    const band = this.#visible();
    // The row at the top of the view stays where it is on screen, whatever
    // the rows above it turn out to measure.
    const anchorIndex = band && band.top > 0 ? rowsIn(offsets, band).start : -1;
    const anchorKey = anchorIndex >= 0 ? this.#layout.keys[anchorIndex] : undefined;
    const anchorTop = anchorIndex >= 0 ? offsets[anchorIndex] : 0;
    let changed = false;
    for (const entry of entries) {
      const target = entry.target as HTMLElement;
      if (target === this.#element) {
        const width = entry.contentRect.width;
        // Rows wrap anew at another width: what was measured at the old one is a guess now.
        if (width > 0 && this.#width > 0 && Math.abs(width - this.#width) > 0.5) changed = this.#forget() || changed;
        if (width > 0) this.#width = width;
        continue;
      }
      const key = this.#keys.get(target);
      const height = target.getBoundingClientRect().height;
      if (key === undefined || height === 0 || !index.has(key)) continue;
      const before = this.#heights.get(key);
      if (before === height) continue;
      this.#heightSum += height - (before ?? 0);
      this.#heights.set(key, height);
      changed = true;
    }
    if (!changed) {
      this.#follow();
      return;
    }
    this.#measured += 1;
    if (anchorKey !== undefined) {
      const now = this.#layout.index.get(anchorKey);
      const shift = now === undefined ? 0 : this.#layout.offsets[now] - anchorTop;
      if (Math.abs(shift) >= 0.5) this.#scroller()?.scrollBy({ top: shift, behavior: 'instant' });
    }
    this.#follow();
  }

  // Keeps only the heights of the rows drawn now, measured afresh.
  #forget(): boolean {
    this.#heights.clear();
    this.#heightSum = 0;
    for (const [key, row] of this.#rows) {
      const height = row.getBoundingClientRect().height;
      if (height === 0) continue;
      this.#heights.set(key, height);
      this.#heightSum += height;
    }
    return true;
  }

  // The nearest ancestor that scrolls the list.
  #scroller(): HTMLElement | null {
    return (
      this.#clips.find((clip) => {
        const overflow = getComputedStyle(clip).overflowY;
        return (overflow === 'auto' || overflow === 'scroll') && clip.scrollHeight - clip.clientHeight > 1;
      }) ?? null
    );
  }

  // Where a node stands: its row, -1 before the list, the row count after
  // it, 'around' for a box that holds the list and takes the focus only
  // because the rows drawn in it hold no control (a scroll box). A box that
  // is a stop of its own (a table's region) comes before the rows in order.
  #placeOf(node: Node | null): number | 'around' | null {
    const element = this.#element;
    if (!element || !node) return null;
    if (element.contains(node)) {
      const key = this.#keyOf(node);
      return key === undefined ? null : (this.#layout.index.get(key) ?? null);
    }
    const position = element.compareDocumentPosition(node);
    if (position & Node.DOCUMENT_POSITION_CONTAINS) {
      return node instanceof Element && node.hasAttribute('tabindex') ? -1 : 'around';
    }
    if (position & Node.DOCUMENT_POSITION_PRECEDING) return -1;
    if (position & Node.DOCUMENT_POSITION_FOLLOWING) return this.#layout.keys.length;
    return null;
  }

  // The key of the drawn row that holds the node.
  #keyOf(node: Node): string | undefined {
    for (let el: Node | null = node; el && el !== this.#element; el = el.parentNode) {
      const key = el instanceof Element ? this.#keys.get(el) : undefined;
      if (key !== undefined) return key;
    }
    return undefined;
  }

  #focused(event: FocusEvent): void {
    const to = this.#placeOf(event.target as Node);
    const { items, keys } = this.#layout;
    if (typeof to === 'number' && to >= 0 && to < keys.length) this.#pinned = keys[to];
    const direction = this.#tabbing;
    // A list in a hidden tab is not in the key's way.
    if (direction === 0 || !this.#element || this.#element.getClientRects().length === 0) return;
    const from = this.#placeOf(event.relatedTarget as Node | null);
    if (from === null || to === null) return;
    const stop = missedStop(keys.length, from, to, direction > 0 ? 1 : -1, (i) => this.#reachable(items[i]));
    // The key passed over rows that are not drawn: draw them and go to the
    // control that comes next in the list's own order.
    if (stop !== null) void this.#enter(stop, direction, event.target as HTMLElement);
  }

  // The row that the Tab key, pressed on a control of a drawn row, should
  // reach next when that row is not drawn: the drawing of the rows ahead
  // follows the scroll a frame later, and a quick key can outrun it. Null
  // when the key's own move lands right.
  #undrawnStop(target: EventTarget | null, direction: 1 | -1): number | null {
    const element = this.#element;
    if (!element || !(target instanceof HTMLElement)) return null;
    const { items, keys } = this.#layout;
    const from = this.#placeOf(target);
    if (typeof from !== 'number' || from < 0 || from >= keys.length) return null;
    const controls = controlsIn(element);
    const at = controls.indexOf(target);
    if (at < 0) return null;
    const next = controls[at + direction];
    const to = next ? this.#placeOf(next) : direction > 0 ? keys.length : -1;
    if (typeof to !== 'number') return null;
    const stop = missedStop(keys.length, from, to, direction, (i) => this.#reachable(items[i]));
    return stop !== null && !this.#rows.has(keys[stop]) ? stop : null;
  }

  async #enter(row: number, direction: number, fallback: HTMLElement): Promise<void> {
    if (row < 0 || row >= this.#layout.keys.length) return;
    // The focus this moves is the key's, already placed in order.
    this.#tabbing = 0;
    const next = await this.#controlFrom(row, direction);
    this.#focus(next ?? (fallback.isConnected ? fallback : null));
  }

  // The first control of the row `key` (with `back`, its last), or of the
  // nearest row after it (before it) that holds one, focused; the row drawn
  // first when it is not. False when no row from there on holds a control.
  async #reach(key: string, back: boolean): Promise<boolean> {
    const row = this.#layout.index.get(key);
    if (row === undefined) return false;
    const drawn = this.#rows.get(key);
    const controls = drawn ? controlsIn(drawn) : [];
    const next = (back ? controls.at(-1) : controls[0]) ?? (await this.#controlFrom(row, back ? -1 : 1));
    this.#focus(next);
    return next !== null;
  }

  // Focuses the control, in view by the least scroll, as the key's own moves
  // are. The move is told to the list as no Tab of its own.
  #focus(target: HTMLElement | null): void {
    this.#tabbing = 0;
    target?.focus({ preventScroll: true });
    if (target) revealNearest(target);
    this.#follow();
  }

  // Draws the rows from `row` on (`direction` -1: up to it) and answers the
  // first (the last) control in them that the Tab key stops at.
  async #controlFrom(row: number, direction: number): Promise<HTMLElement | null> {
    const { offsets } = this.#layout;
    const height = this.#view.bottom - this.#view.top;
    this.#view =
      direction > 0
        ? { top: offsets[row], bottom: offsets[row] + height }
        : { top: offsets[row + 1] - height, bottom: offsets[row + 1] };
    // The browser may still scroll to where the focus first landed: the rows
    // drawn now are those around the control the focus goes to.
    this.#entering = true;
    try {
      await tick();
    } finally {
      this.#entering = false;
    }
    const rows = this.parts
      .flatMap((part) => (part.kind === 'row' ? [part] : []))
      .filter((part) => (direction > 0 ? part.index >= row : part.index <= row))
      .map((part) => this.#rows.get(part.key))
      .filter((el): el is HTMLElement => el !== undefined);
    const controls = rows.flatMap(controlsIn);
    return (direction > 0 ? controls[0] : controls.at(-1)) ?? null;
  }
}
