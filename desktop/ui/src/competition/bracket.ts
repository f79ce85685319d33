// The bracket helpers that the draw, groups, matches, results and lucky-loser
// screens and the draw report share: group letters, seed positions, the
// opening-round slots of a category and the match boxes of every round.
import { playerLabel } from '../lib/players';
import type {
  CategoryDraw,
  CategoryRules,
  CompetitionFormat,
  Entry,
  MatchResult,
  QualificationSlot,
  ScheduledMatch,
} from '../lib/records';
import { inLanguage, type Language } from '../lib/texts';

export type SlotKind = 'entry' | 'qualifier' | 'bye' | 'pending' | 'winner';

// One position of a bracket round.
export interface BracketSlot {
  kind: SlotKind;
  id?: string;
  label: string;
  club?: string;
  seed?: number;
  group?: number;
  place?: number;
  lucky_loser?: boolean;
}

// One match of the drawn rounds; `center` is measured from the top of the
// first match area, in px.
export interface MatchBox {
  result: MatchResult | null;
  number: number;
  left: BracketSlot;
  right: BracketSlot;
  center: number;
}

export const maxBracketSlots = 4096;

const words = {
  unassigned: { sr: 'Neraspoređeno', en: 'Unassigned' },
  awaitingQualifier: { sr: 'Čeka prolaznika', en: 'Awaiting qualifier' },
  awaitingLuckyLoser: { sr: 'Čeka Lucky loser', en: 'Awaiting lucky loser' },
  winnerOf: { sr: 'Pobednik meča', en: 'Winner of match' },
  final: { sr: 'Finale', en: 'Final' },
  semifinals: { sr: 'Polufinale', en: 'Semifinals' },
  quarterfinals: { sr: 'Četvrtfinale', en: 'Quarterfinals' },
  last16: { sr: 'Osmina finala', en: 'Round of 16' },
  last32: { sr: 'Šesnaestina finala', en: 'Round of 32' },
  roundOf: { sr: 'Najboljih', en: 'Round of' },
} as const;

// Bijective base 26: 0 → A, 25 → Z, 26 → AA, 702 → AAA.
export function groupLetter(n: number): string {
  let rest = n + 1;
  let letters = '';
  while (rest > 0) {
    const digit = (rest - 1) % 26;
    letters = String.fromCharCode(65 + digit) + letters;
    rest = Math.floor((rest - 1) / 26);
  }
  return letters;
}

// The classic seeding order: seed 1 meets the last, and the top seeds meet
// as late as possible.
export function seedPositions(n: number): number[] {
  let list = [1, 2];
  while (list.length < n) {
    const total = 2 * list.length + 1;
    list = list.flatMap((x) => [x, total - x]);
  }
  return list;
}

export function roundName(n: number, language: Language): string {
  const w = inLanguage(words, language);
  switch (n) {
    case 2:
      return w.final;
    case 4:
      return w.semifinals;
    case 8:
      return w.quarterfinals;
    case 16:
      return w.last16;
    case 32:
      return w.last32;
    default:
      return `${w.roundOf} ${n}`;
  }
}

export function entryLabel(entry: Entry): string {
  return entry.members.map((member) => playerLabel(member)).join(' / ');
}

export function entryClubs(entry: Entry): string {
  const clubs = [...new Set(entry.members.map((member) => member.club.trim()).filter((club) => club))];
  return clubs.join(' / ');
}

export function isPowerOfTwo(n: number): boolean {
  return Number.isInteger(n) && n >= 1 && (n & (n - 1)) === 0;
}

function qualifierSlot(
  group: number | undefined,
  place: number | undefined,
  luckyLoser: boolean,
  language: Language,
): BracketSlot {
  const w = inLanguage(words, language);
  const slot: BracketSlot = {
    kind: 'qualifier',
    label: luckyLoser ? w.awaitingLuckyLoser : w.awaitingQualifier,
    lucky_loser: luckyLoser,
  };
  if (group !== undefined) slot.group = group;
  if (place !== undefined) slot.place = place;
  return slot;
}

const byeSlot = (): BracketSlot => ({ kind: 'bye', label: 'BYE' });

function entrySlot(entry: Entry): BracketSlot {
  return { kind: 'entry', id: entry.id, label: entryLabel(entry), club: entryClubs(entry) };
}

// The opening-round positions of a category's bracket.
export function firstRoundSlots(
  draw: CategoryDraw | null,
  rules: CategoryRules,
  format: CompetitionFormat,
  language: Language,
  qualification: QualificationSlot[] | null | undefined,
): BracketSlot[] {
  if (format === 'knockout') {
    if (!draw || draw.sections.length === 0) return [];
    const byId = new Map(draw.participants.map((entry) => [entry.id, entry]));
    const placed = new Set<string>();
    for (const section of draw.sections) for (const slot of section) if (slot) placed.add(slot);
    const everyonePlaced = draw.participants.every((entry) => placed.has(entry.id));
    const seedOf = new Map(draw.seeds.map((id, index) => [id, index + 1]));
    return draw.sections[0].map((id) => {
      if (id === null) {
        return everyonePlaced ? byeSlot() : { kind: 'pending', label: words.unassigned[language] };
      }
      const entry = byId.get(id);
      const slot: BracketSlot = entry ? entrySlot(entry) : { kind: 'entry', id, label: id, club: '' };
      const seed = seedOf.get(id);
      if (seed !== undefined) slot.seed = seed;
      return slot;
    });
  }

  if (draw && qualification && qualification.length > 0) {
    const byId = new Map(draw.participants.map((entry) => [entry.id, entry]));
    return qualification.map((q) => {
      const entry = q.entry_id ? byId.get(q.entry_id) : undefined;
      if (entry) {
        const slot = entrySlot(entry);
        if (q.group !== null) slot.group = q.group;
        if (q.place !== null) slot.place = q.place;
        slot.lucky_loser = q.lucky_loser;
        return slot;
      }
      if (q.bye) return byeSlot();
      return qualifierSlot(q.group ?? undefined, q.place ?? undefined, q.lucky_loser, language);
    });
  }

  const groups = rules.group_count;
  const places = rules.qualifiers_per_group;
  const s = groups * places;
  if (!(s >= 2 && s <= maxBracketSlots)) return [];
  const placeholders: BracketSlot[] = [];
  for (let place = 1; place <= places; place++) {
    for (let group = 0; group < groups; group++) {
      placeholders.push(qualifierSlot(group, place, false, language));
    }
  }
  let v = 2;
  while (v < s) v *= 2;
  const slots = seedPositions(v).map((k) => {
    if (k <= s) return placeholders[k - 1];
    return rules.knockout_filling === 'bye' ? byeSlot() : qualifierSlot(undefined, undefined, true, language);
  });
  separateGroupPairs(slots);
  return slots;
}

// Two qualifiers of one group should not meet in the opening round: the
// lower-placed one changes places with a later qualifier of another group.
function separateGroupPairs(slots: BracketSlot[]): void {
  for (let first = 0; first + 1 < slots.length; first += 2) {
    const a = slots[first];
    const c = slots[first + 1];
    if (a.group === undefined || c.group === undefined || a.group !== c.group) continue;
    const b = (a.place ?? 0) > (c.place ?? 0) ? first : first + 1;
    const m = b ^ 1;
    const moving = slots[b];
    const staying = slots[m];
    for (let x = 0; x < slots.length; x++) {
      if (x >> 1 === first >> 1) continue;
      const candidate = slots[x];
      const partner = slots[x ^ 1];
      if (candidate.group === undefined || candidate.group === staying.group) continue;
      if (!((candidate.place ?? 0) > 1)) continue;
      if (partner.group === moving.group) continue;
      slots[b] = candidate;
      slots[x] = moving;
      break;
    }
  }
}

// The numbers (from 1) of opening-round pairs in which neither side can ever
// hold a player: such a match could never be played.
export function emptyFirstRoundPairs(slots: BracketSlot[]): number[] {
  const pairs: number[] = [];
  for (let p = 0; p + 1 < slots.length; p += 2) {
    if (slots[p].kind === 'bye' && slots[p + 1].kind === 'bye') pairs.push(p / 2 + 1);
  }
  return pairs;
}

export function bracketRounds(slots: BracketSlot[], language: Language, matches: ScheduledMatch[] = []): MatchBox[][] {
  if (slots.length < 2 || slots.length > maxBracketSlots || !isPowerOfTwo(slots.length)) return [];
  const results = new Map<string, MatchResult>();
  for (const match of matches) if (match.result) results.set(match.key, match.result);
  const rounds: MatchBox[][] = [];
  let entrants = slots;
  let number = 0;
  for (let r = 0; entrants.length > 1; r++) {
    const boxes: MatchBox[] = [];
    const next: BracketSlot[] = [];
    for (let j = 0; 2 * j + 1 < entrants.length; j++) {
      const left = entrants[2 * j];
      const right = entrants[2 * j + 1];
      number += 1;
      const stored = results.get(`ko:${r}:${j}`);
      // A result counts only while its sides are still the box's entrants.
      const result =
        stored &&
        left.kind === 'entry' &&
        right.kind === 'entry' &&
        stored.first === left.id &&
        stored.second === right.id
          ? stored
          : null;
      boxes.push({ result, number, left, right, center: (j + 0.5) * 100 * 2 ** r });
      if (result) next.push(result.winner === left.id ? left : right);
      else if (left.kind === 'bye') next.push(right);
      else if (right.kind === 'bye') next.push(left);
      else next.push({ kind: 'winner', label: `${words.winnerOf[language]} ${number}` });
    }
    rounds.push(boxes);
    entrants = next;
  }
  return rounds;
}

// Sets won by one side of a decided result, counting only sets that reached
// the result's own winning conditions.
export function setsWon(result: MatchResult, side: 'first' | 'second'): number {
  const { points_to_win: target, win_by: margin } = result.rules;
  return result.sets.filter((set) => {
    const own = side === 'first' ? set.first : set.second;
    const other = side === 'first' ? set.second : set.first;
    return own > other && own >= target && own - other >= margin;
  }).length;
}

// The winner of a box's result as a side, or null.
export function winnerSide(box: MatchBox): 'left' | 'right' | null {
  if (!box.result) return null;
  return box.result.winner === box.left.id ? 'left' : 'right';
}
