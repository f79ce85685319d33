// The window events with which screens in the one page tell each other that
// data changed. Print windows are pages of their own and hear none of them.

import type { Uuid } from './records';

export const resultsUpdated = 'spinrok-results-updated'; // detail: a category id
export const completionUpdated = 'spinrok-completion-updated'; // detail: a tournament id
export const tablesUpdated = 'spinrok-tables-updated'; // detail: a tournament id

export type WindowEvent = typeof resultsUpdated | typeof completionUpdated | typeof tablesUpdated;

export function sendWindowEvent(name: WindowEvent, id: Uuid): void {
  window.dispatchEvent(new CustomEvent<Uuid>(name, { detail: id }));
}

// Calls `handler` with the id of every such event; returns the function that
// stops listening (an effect's cleanup).
export function listenWindowEvent(name: WindowEvent, handler: (id: Uuid) => void): () => void {
  const listener = (event: Event) => handler((event as CustomEvent<Uuid>).detail);
  window.addEventListener(name, listener);
  return () => window.removeEventListener(name, listener);
}
