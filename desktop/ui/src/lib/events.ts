// Stand-in until the shared window events land.
export const resultsUpdated = 'spinrok-results-updated';
export const completionUpdated = 'spinrok-completion-updated';

export function sendResultsUpdated(categoryId: string): void {
  window.dispatchEvent(new CustomEvent(resultsUpdated, { detail: categoryId }));
}
export function sendCompletionUpdated(tournamentId: string): void {
  window.dispatchEvent(new CustomEvent(completionUpdated, { detail: tournamentId }));
}
export function listenCompletionUpdated(handler: (tournamentId: string) => void): () => void {
  const listener = (event: Event) => handler(String((event as CustomEvent).detail));
  window.addEventListener(completionUpdated, listener);
  return () => window.removeEventListener(completionUpdated, listener);
}
