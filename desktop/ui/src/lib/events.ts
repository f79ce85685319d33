// Stand-in until the shared window events land on main.
export const resultsUpdated = 'spinrok-results-updated';
export function sendResultsUpdated(categoryId: string): void {
  window.dispatchEvent(new CustomEvent(resultsUpdated, { detail: categoryId }));
}
export function onResultsUpdated(handler: (categoryId: string) => void): () => void {
  const listener = (event: Event) => handler(String((event as CustomEvent).detail));
  window.addEventListener(resultsUpdated, listener);
  return () => window.removeEventListener(resultsUpdated, listener);
}
