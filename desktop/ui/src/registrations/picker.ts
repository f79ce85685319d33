// The rules of the registration picker's tick boxes and prepared pairs.

export interface PickerState {
  doubles: boolean;
  // ids of players who are members of any entry of the category, whatever its status
  inCategory: ReadonlySet<string>;
  selected: readonly string[];
  pairs: readonly (readonly string[])[];
  // closed competition, a write in flight, or the entries not yet loaded
  locked: boolean;
}

export function pairedIds(pairs: readonly (readonly string[])[]): Set<string> {
  return new Set(pairs.flat());
}

export function tickBox(state: PickerState, playerId: string): { checked: boolean; disabled: boolean } {
  const paired = pairedIds(state.pairs).has(playerId);
  const taken = state.inCategory.has(playerId);
  const ticked = state.selected.includes(playerId);
  const pairFull = state.doubles && state.selected.length >= 2 && !ticked;
  return {
    checked: taken || paired || ticked,
    disabled: state.locked || taken || paired || pairFull,
  };
}

// Ticking toggles; a tick the box would not allow changes nothing.
export function toggleTick(state: PickerState, playerId: string): string[] {
  if (state.selected.includes(playerId)) {
    return state.locked ? [...state.selected] : state.selected.filter((id) => id !== playerId);
  }
  if (tickBox(state, playerId).disabled) return [...state.selected];
  return [...state.selected, playerId];
}

export function canAddPair(state: PickerState): boolean {
  return state.doubles && !state.locked && state.selected.length === 2;
}

export function addPair(state: PickerState): { selected: string[]; pairs: string[][] } {
  const pairs = state.pairs.map((pair) => [...pair]);
  if (!canAddPair(state)) return { selected: [...state.selected], pairs };
  return { selected: [], pairs: [...pairs, [...state.selected]] };
}

// The groups a registration sends: one per ticked player for singles, the
// prepared pairs for doubles (ticks not yet made a pair are not registered).
export function registrationGroups(state: Pick<PickerState, 'doubles' | 'selected' | 'pairs'>): string[][] {
  return state.doubles ? state.pairs.map((pair) => [...pair]) : state.selected.map((id) => [id]);
}

// Forgets the ticks, and the whole pairs, that name a player for whom `gone`
// holds: a player now in an entry, or one the directory no longer lists. The
// other member of such a pair is free to be ticked again.
export function dropPlayers(
  selected: readonly string[],
  pairs: readonly (readonly string[])[],
  gone: (id: string) => boolean,
): { selected: string[]; pairs: string[][] } {
  return {
    selected: selected.filter((id) => !gone(id)),
    pairs: pairs.filter((pair) => !pair.some(gone)).map((pair) => [...pair]),
  };
}
