// The shell loads a page again when its web process has ended, and marks the
// address with this fragment so that the page can tell the organiser why
// every tab started over.
export const restartedFragment = '#restarted';

// True once for a page loaded after such an end: the mark is taken off the
// address, so that a later reload (after a restore) does not repeat the
// notice.
export function takeRestartMark(place: Location = location, sessionHistory: History = history): boolean {
  if (place.hash !== restartedFragment) return false;
  sessionHistory.replaceState(sessionHistory.state, '', place.pathname + place.search);
  return true;
}
