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
