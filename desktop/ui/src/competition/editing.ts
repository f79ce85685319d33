// The opening-round changes of the bracket editor, kept apart from the
// screen so that every rule can be checked on its own.
import type { CategoryDraw, CompetitionState, FillerChoice } from '../lib/records';
import type { Language } from '../lib/texts';
import { entryLabel, entryClubs, type BracketSlot } from './bracket';

export type Fillers = Record<string, FillerChoice>;

// Places `choice` at `position` of a knockout opening round: an entry that
// stood elsewhere changes places with the former occupant; a former occupant
// displaced by an empty choice moves to the first other empty position.
export function placeInKnockout(
  positions: (string | null)[],
  position: number,
  choice: string | null,
): (string | null)[] {
  const next = [...positions];
  const previous = next[position];
  if (choice !== null) {
    const from = next.indexOf(choice);
    if (from >= 0 && from !== position) next[from] = previous;
  } else if (previous !== null) {
    const free = next.findIndex((id, index) => id === null && index !== position);
    if (free >= 0) next[free] = previous;
  }
  next[position] = choice;
  return next;
}

const waiting = {
  manual: { sr: 'Čeka izbor', en: 'Awaiting selection' },
  automatic: { sr: 'Automatski po čuvanju', en: 'Automatic after saving' },
} as const;

// The opening round of a groups bracket as the working fillers would make it.
export function filledSlots(
  computed: BracketSlot[],
  fillers: Fillers,
  draw: CategoryDraw,
  competition: CompetitionState,
  cleared: boolean,
  manual: boolean,
  language: Language,
): BracketSlot[] {
  const entries = new Map(draw.participants.map((entry) => [entry.id, entry]));
  const standing = new Map<string, { group: number; place: number }>();
  for (const group of competition.groups) {
    group.rows.forEach((row, index) => {
      if (!standing.has(row.entry_id)) standing.set(row.entry_id, { group: group.group, place: index + 1 });
    });
  }
  return computed.map((slot, index) => {
    const filler = fillers[String(index)];
    if (filler?.kind === 'bye') return { kind: 'bye', label: 'BYE' };
    if (filler?.kind === 'entry') {
      const entry = entries.get(filler.entry_id);
      const shown: BracketSlot = entry
        ? { kind: 'entry', id: entry.id, label: entryLabel(entry), club: entryClubs(entry) }
        : { kind: 'entry', id: filler.entry_id, label: filler.entry_id, club: '' };
      const at = standing.get(filler.entry_id);
      if (at) {
        shown.group = at.group;
        shown.place = at.place;
        shown.lucky_loser = at.place > draw.settings.qualifiers_per_group;
      }
      return shown;
    }
    if (cleared || String(index) in competition.fillers) {
      return { kind: 'pending', label: waiting[manual ? 'manual' : 'automatic'][language] };
    }
    return slot;
  });
}

// Applies a choice at one position of a groups bracket: "" leaves it to the
// automatic filling, "bye" makes it a bye, an entry id places that entry;
// an entry shown at another position takes this position's shown entry.
export function chooseFiller(fillers: Fillers, shown: BracketSlot[], index: number, choice: string): Fillers {
  const next: Fillers = { ...fillers };
  const key = String(index);
  if (choice === '') {
    delete next[key];
    return next;
  }
  if (choice === 'bye') {
    next[key] = { kind: 'bye' };
    return next;
  }
  next[key] = { kind: 'entry', entry_id: choice };
  const other = shown.findIndex((slot, at) => at !== index && slot.kind === 'entry' && slot.id === choice);
  if (other >= 0) {
    const here = shown[index];
    next[String(other)] = here.kind === 'entry' && here.id ? { kind: 'entry', entry_id: here.id } : { kind: 'bye' };
  }
  return next;
}

// Fillers as a text that does not depend on the order of their keys.
export function fillersText(fillers: Fillers): string {
  return JSON.stringify(
    Object.keys(fillers)
      .sort((a, b) => Number(a) - Number(b))
      .map((key) => [key, fillers[key]]),
  );
}

// Puts `choice` into one slot of a draft's sections: wherever the chosen
// entry stood, the slot's former occupant takes its place, so choosing a
// placed entry swaps the two; an empty choice leaves the occupant unplaced.
export function placeInSections(
  sections: (string | null)[][],
  section: number,
  slot: number,
  choice: string | null,
): (string | null)[][] {
  const previous = sections[section][slot];
  const next = sections.map((list) => list.map((id) => (choice !== null && id === choice ? previous : id)));
  next[section][slot] = choice;
  return next;
}
