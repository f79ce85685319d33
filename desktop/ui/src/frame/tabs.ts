// The work tabs and the keyboard rules of their frame, as pure functions of the tab order.
import { isTab } from '../lib/keyboardFocus';
import type { Route, TabStatus } from '../lib/routes';

export const homeTabId = 'home';

export interface WorkTab {
  id: string;
  initialRoute: Route;
  status: TabStatus;
}

// A tab starts its history on its own copy of the route.
export function newTab(id: string, route: Route): WorkTab {
  return {
    id,
    initialRoute: { ...route },
    status: { title: '', context: '', busy: false, dirty: false, view: route.view },
  };
}

export type Shortcut = 'new-tab' | 'close-tab' | 'next-tab' | 'previous-tab';

export interface KeyLike {
  key: string;
  code: string;
  ctrlKey: boolean;
  metaKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
  repeat: boolean;
}

// Ctrl or Cmd with T or W (Shift allowed, Alt not, repeats ignored), and
// Ctrl+(Shift+)Tab.
export function shortcutOf(event: KeyLike): Shortcut | null {
  const command = event.ctrlKey || event.metaKey;
  if (!command || event.altKey) return null;
  const key = event.key.toLowerCase();
  if (key === 't' && !event.repeat) return 'new-tab';
  if (key === 'w' && !event.repeat) return 'close-tab';
  if (isTab(event) && event.ctrlKey) return event.shiftKey ? 'previous-tab' : 'next-tab';
  return null;
}

// Ctrl+Tab cycles through home and the work tabs, wrapping around.
export function cycleTab(workTabIds: readonly string[], activeId: string, step: 1 | -1): string {
  const order = [homeTabId, ...workTabIds];
  const at = Math.max(0, order.indexOf(activeId));
  return order[(at + step + order.length) % order.length];
}

// Arrow keys, Home and End on a focused tab entry move among the work tabs
// only; with no work tabs they do nothing.
export function stripKeyTarget(key: string, workTabIds: readonly string[], focusedId: string): string | null {
  const count = workTabIds.length;
  if (count === 0) return null;
  const at = workTabIds.indexOf(focusedId);
  switch (key) {
    case 'ArrowLeft':
      return workTabIds[at < 0 ? count - 1 : (at - 1 + count) % count];
    case 'ArrowRight':
      return workTabIds[at < 0 ? 0 : (at + 1) % count];
    case 'Home':
      return workTabIds[0];
    case 'End':
      return workTabIds[count - 1];
    default:
      return null;
  }
}

// Which tab becomes active when the given one closes: unchanged for an
// inactive tab; else the right neighbour, the left one for the last tab, and
// home for the only one.
export function activeAfterClose(workTabIds: readonly string[], closingId: string, activeId: string): string {
  if (closingId !== activeId) return activeId;
  const at = workTabIds.indexOf(closingId);
  if (at < 0) return activeId;
  if (workTabIds.length === 1) return homeTabId;
  return at + 1 < workTabIds.length ? workTabIds[at + 1] : workTabIds[at - 1];
}

// The context menu stays inside the window.
export function menuPosition(x: number, y: number, width: number, height: number): { x: number; y: number } {
  return { x: Math.max(0, Math.min(x, width - 230)), y: Math.max(0, Math.min(y, height - 56)) };
}

export interface LeaveState {
  restoreLock: boolean;
  commandsInFlight: number;
  dialogOpen: boolean;
  anyBusy: boolean;
  anyDirty: boolean;
}

// What closing the window or exiting the program does. Only a command that
// is actually under way refuses outright (a restore included); a busy tab
// with nothing in flight holds a write that failed and waits for "Try
// again", which must not make the program impossible to close on a
// persistent fault: the organiser is asked once, then the close goes through.
export type LeaveDecision = 'refuse' | 'ask-unconfirmed' | 'ask-unsaved' | 'leave';

export function leaveDecision(state: LeaveState): LeaveDecision {
  if (state.restoreLock || state.commandsInFlight > 0 || state.dialogOpen) return 'refuse';
  if (state.anyBusy) return 'ask-unconfirmed';
  if (state.anyDirty) return 'ask-unsaved';
  return 'leave';
}
