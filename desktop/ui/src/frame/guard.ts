// Stand-in until the frame's unsaved-changes guard lands on main: one slot
// holding the function that asks whether to discard unsaved input.
export const unsavedGuard: { ask: () => Promise<boolean> } = {
  ask: async () => window.confirm('Discard unsaved changes?'),
};
