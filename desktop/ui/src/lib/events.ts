// Stand-in until the shared window events land.
export const completionUpdated = 'spinrok-completion-updated';

export function listenCompletionUpdated(handler: (tournamentId: string) => void): () => void {
  const listener = (event: Event) => handler(String((event as CustomEvent).detail));
  window.addEventListener(completionUpdated, listener);
  return () => window.removeEventListener(completionUpdated, listener);
}
