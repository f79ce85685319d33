// The two moments at which a screen reads its data again on its own: its work
// tab (or panel) comes back into view, and another screen in the page announces
// a change. Each screen says when a reload would be unwelcome (input not yet
// saved, a write under way, a dialog open); such a moment is skipped, not
// queued, so the screen's own data and input are never thrown away behind the
// user's back. Both helpers must be called while a component is being created.

import { untrack } from 'svelte';
import { listenWindowEvent, type WindowEvent } from './events';
import type { Uuid } from './records';

const always = () => true;

export interface ActivationOptions {
  // Checked at the moment of activation; when false, that activation does nothing.
  when?: () => boolean;
  // Whether the screen counts as visible before the first check. By default it
  // is what `active` says while the screen is created; `true` lets the creating
  // load stand for the first activation, however soon the tab turns visible.
  initiallyActive?: boolean;
}

// Calls `reload` whenever `active` turns from false to true and `when` holds.
// Only `active` is watched, so the effect does not wake for every change of the
// state that a screen's condition or load happens to read.
export function reloadOnActivation(
  active: () => boolean,
  reload: () => void,
  { when = always, initiallyActive }: ActivationOptions = {},
): void {
  let wasActive = initiallyActive ?? untrack(active);
  $effect(() => {
    const now = active();
    const becameActive = now && !wasActive;
    wasActive = now;
    if (becameActive && untrack(when)) untrack(reload);
  });
}

// For each named window event, the id of the record the screen shows (read when
// the event arrives, so a screen that changes its record needs no new listener).
export type EventSubjects = Partial<Record<WindowEvent, () => Uuid>>;

// Calls `reload` when one of the events arrives for the screen's own record and
// `when` holds at that moment. Listens from mount until the component goes away.
export function reloadOnEvents(
  subjects: EventSubjects,
  reload: () => void,
  { when = always }: { when?: () => boolean } = {},
): void {
  const names = Object.keys(subjects) as WindowEvent[];
  $effect(() => {
    const stops = names.map((name) =>
      listenWindowEvent(name, (id) => {
        if (id === subjects[name]?.() && when()) reload();
      }),
    );
    return () => stops.forEach((stop) => stop());
  });
}
