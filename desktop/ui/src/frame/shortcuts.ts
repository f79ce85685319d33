// The frame's keys and mouse buttons, for the whole window: Ctrl/Cmd+T and
// +W, Ctrl+(Shift+)Tab, the mouse's back and forward buttons, the middle
// click, and a click made with Ctrl or Cmd held, which opens its route in a
// new tab.
import { anyDialogOpen } from './dialogs';
import { shortcutOf } from './tabs';

export interface FrameInput {
  // The frame refuses tab actions while locked.
  locked: () => boolean;
  // Ctrl+T: the dashboard in the home tab.
  openDashboard: () => void;
  // Ctrl+W on the active tab, a middle click on a tab's entry.
  requestClose: (id?: string) => void;
  cycle: (step: 1 | -1) => void;
  // The active tab's history, by the mouse's back and forward buttons.
  travel: (step: 1 | -1) => void;
}

// A click with the Cmd modifier set makes the element's navigation open in a new tab.
export function openInNewTab(element: HTMLElement) {
  element.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, metaKey: true }));
}

function enabledTarget(event: Event, selector: string): HTMLElement | null {
  const element = (event.target as Element | null)?.closest?.<HTMLElement>(selector) ?? null;
  if (!element || (element instanceof HTMLButtonElement && element.disabled)) return null;
  return element;
}

// Buttons 3 and 4 have their browser default suppressed on press, release
// and auxiliary click.
function travelButton(event: MouseEvent) {
  if (event.button !== 3 && event.button !== 4) return false;
  event.preventDefault();
  return true;
}

let newTabModifier = false;

// Whether the click being handled was made with Ctrl or Cmd held.
export function wantsNewTab(): boolean {
  return newTabModifier;
}

// Installs the listeners; the answer removes them.
export function listenFrameInput(input: FrameInput): () => void {
  function keydown(event: KeyboardEvent) {
    const { key, code, ctrlKey, metaKey, altKey, shiftKey } = event;
    const shortcut = shortcutOf({ key, code, ctrlKey, metaKey, altKey, shiftKey, repeat: false });
    if (!shortcut) return;
    event.preventDefault();
    if (event.repeat && (shortcut === 'new-tab' || shortcut === 'close-tab')) return;
    if (shortcut === 'new-tab') input.openDashboard();
    else if (shortcut === 'close-tab') input.requestClose();
    else input.cycle(shortcut === 'next-tab' ? 1 : -1);
  }

  function mouseUp(event: MouseEvent) {
    if (!travelButton(event) || input.locked() || anyDialogOpen()) return;
    input.travel(event.button === 3 ? -1 : 1);
  }

  function auxClick(event: MouseEvent) {
    if (travelButton(event) || event.button !== 1) return;
    const entry = enabledTarget(event, '[data-duplicate-tab]');
    if (entry) {
      event.preventDefault();
      input.requestClose(entry.dataset.duplicateTab!);
      return;
    }
    const element = enabledTarget(event, '[data-open-tab]');
    if (!element) return;
    event.preventDefault();
    if (!input.locked() && !anyDialogOpen()) openInNewTab(element);
  }

  function clickCapture(event: MouseEvent) {
    if (!event.ctrlKey && !event.metaKey) return;
    newTabModifier = true;
    setTimeout(() => (newTabModifier = false));
  }

  const listeners: [string, (event: never) => void, boolean][] = [
    ['mousedown', travelButton, false],
    ['mouseup', mouseUp, false],
    ['auxclick', auxClick, false],
    ['click', clickCapture, true],
    ['keydown', keydown, false],
  ];
  for (const [name, handler, capture] of listeners) window.addEventListener(name, handler as EventListener, capture);
  return () => {
    for (const [name, handler, capture] of listeners)
      window.removeEventListener(name, handler as EventListener, capture);
  };
}
