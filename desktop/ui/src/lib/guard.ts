// The one confirmation every editor asks before it throws input away. The
// frame puts its dialog into the slot; an empty slot answers "no", so input is
// never dropped without someone having asked.
export type Ask = () => Promise<boolean>;

export interface GuardSlot {
  register(ask: Ask): () => void;
  ask(): Promise<boolean>;
}

export function createGuardSlot(): GuardSlot {
  let slot: Ask | null = null;
  return {
    register(ask) {
      slot = ask;
      // A late unregister of a replaced function must not empty the slot.
      return () => {
        if (slot === ask) slot = null;
      };
    },
    ask() {
      return slot ? slot() : Promise.resolve(false);
    },
  };
}

export const unsavedGuard: GuardSlot = createGuardSlot();

// What a screen tells the frame that holds it: whether it is at work (the tab
// and its navigation hold still) and whether it holds unsaved input (leaving
// asks first). The frame reads both from the screen on show, so the flags end
// with the screen.
export interface ScreenFlags {
  isBusy(): boolean;
  isDirty?(): boolean;
}
