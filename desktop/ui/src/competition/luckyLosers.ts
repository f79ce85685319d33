// Choices of the lucky-loser places, apart from the screen.
import type { CompetitionState, LuckyLoserCandidate, StandingRow } from '../lib/records';
import { inLanguage, type Language } from '../lib/texts';
import { groupLetter } from './bracket';
import type { Fillers } from './editing';

const words = {
  chooseParticipant: { sr: 'Izaberi učesnika', en: 'Choose participant' },
  automatic: { sr: 'Automatski', en: 'Automatic' },
  review: { sr: 'Proveri izbor', en: 'Review choice' },
} as const;

export interface Option {
  value: string;
  label: string;
}

export function placeValue(fillers: Fillers, index: number): string {
  const filler = fillers[String(index)];
  return !filler ? 'auto' : filler.kind === 'bye' ? 'bye' : filler.entry_id;
}

export function candidateCode(candidate: { group: number; place: number }): string {
  return `LL ${groupLetter(candidate.group)}${candidate.place}`;
}

// What a lucky-loser place holds as stored: "LL " with the group and place
// where the slot knows them, and the label; a bye; or `awaiting`.
export function storedPlaceText(
  slot: { entry_id: string | null; group: number | null; place: number | null; bye: boolean },
  labels: Map<string, string>,
  awaiting: string,
): string {
  if (slot.entry_id !== null) {
    const code =
      slot.group !== null && slot.place !== null ? candidateCode({ group: slot.group, place: slot.place }) : 'LL';
    return `${code} ${labels.get(slot.entry_id) ?? slot.entry_id}`;
  }
  return slot.bye ? 'BYE' : awaiting;
}

// "auto", "bye", then the candidates not chosen at another place; a choice
// that is no longer a candidate stays visible, asking to be reviewed.
export function placeOptions(
  fillers: Fillers,
  index: number,
  candidates: LuckyLoserCandidate[],
  labels: Map<string, string>,
  manual: boolean,
  language: Language,
): Option[] {
  const w = inLanguage(words, language);
  const chosenElsewhere = new Set(
    Object.entries(fillers)
      .filter(([key, filler]) => key !== String(index) && filler.kind === 'entry')
      .map(([, filler]) => (filler.kind === 'entry' ? filler.entry_id : '')),
  );
  const label = (id: string) => labels.get(id) ?? id;
  const options: Option[] = [
    { value: 'auto', label: manual ? w.chooseParticipant : w.automatic },
    { value: 'bye', label: 'BYE' },
    ...candidates
      .filter((c) => !chosenElsewhere.has(c.standing.entry_id))
      .map((c) => ({ value: c.standing.entry_id, label: `${candidateCode(c)} ${label(c.standing.entry_id)}` })),
  ];
  const current = placeValue(fillers, index);
  if (!options.some((option) => option.value === current)) {
    options.push({ value: current, label: `${w.review}: ${label(current)}` });
  }
  return options;
}

export function choosePlace(fillers: Fillers, index: number, value: string): Fillers {
  const next = { ...fillers };
  if (value === 'auto') delete next[String(index)];
  else next[String(index)] = value === 'bye' ? { kind: 'bye' } : { kind: 'entry', entry_id: value };
  return next;
}

export function winShare(row: StandingRow): string {
  const share = row.played === 0 ? '0' : ((row.wins / row.played) * 100).toFixed(1);
  return `${share}% (${row.wins}/${row.played})`;
}

// The opening-round pairs that the fillers would leave with a bye on both
// sides. A place left automatic is not counted: the native side fills it.
export function byePairs(competition: CompetitionState, fillers: Fillers): number[] {
  const bye = (index: number) => {
    const filler = fillers[String(index)];
    if (filler) return filler.kind === 'bye';
    const slot = competition.slots[index];
    return slot.bye && !slot.lucky_loser && slot.entry_id === null;
  };
  const pairs: number[] = [];
  for (let p = 0; p + 1 < competition.slots.length; p += 2) if (bye(p) && bye(p + 1)) pairs.push(p / 2 + 1);
  return pairs;
}
