// macOS: the system's back and forward gestures move the web view's history.
// The page keeps three entries of its own and sits on the middle one; a step
// to either side becomes a step of the active tab's history, and the page goes
// back to the middle at once. The frame stays locked while a move is under way.
export interface MacHistoryFrame {
  setLocked: (locked: boolean) => void;
  // Whether the active tab may travel now (no tab busy, no dialog open).
  mayTravel: () => boolean;
  travel: (step: 1 | -1) => void;
}

export function macHistory(frame: MacHistoryFrame): () => void {
  const session = crypto.randomUUID();
  let moving = true;
  history.replaceState({ spinrokSession: session, spinrokIndex: 0 }, '');
  history.pushState({ spinrokSession: session, spinrokIndex: 1 }, '');
  history.pushState({ spinrokSession: session, spinrokIndex: 2 }, '');
  frame.setLocked(true);
  const pop = (event: PopStateEvent) => {
    const state = event.state as { spinrokSession?: string; spinrokIndex?: number } | null;
    if (state?.spinrokSession !== session || state.spinrokIndex === undefined) return;
    if (state.spinrokIndex === 1) {
      frame.setLocked(false);
      moving = false;
      return;
    }
    if (!moving && frame.mayTravel()) frame.travel(state.spinrokIndex === 0 ? -1 : 1);
    frame.setLocked(true);
    moving = true;
    history.go(1 - state.spinrokIndex);
  };
  window.addEventListener('popstate', pop);
  history.back();
  return () => window.removeEventListener('popstate', pop);
}
