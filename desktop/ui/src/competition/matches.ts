// The rules of the matches tab that need no screen: when a set is complete,
// who won a match, what the table field means, and the texts of the filters,
// cards and pills.
import type { CategoryRules, MatchOutcome, MatchResult, ScheduledMatch } from '../lib/records';
import type { Language } from '../lib/texts';
import { roundName } from './bracket';

export const matchesPerPage = 32;
export const maxTable = 128;

// A score as the dialog holds it: a number field's value, empty as null.
export type Score = number | null;

export interface SetInput {
  first: Score;
  second: Score;
}

type SetRules = Pick<CategoryRules, 'points_to_win' | 'win_by'>;

const whole = (score: unknown): score is number => typeof score === 'number' && Number.isInteger(score) && score >= 0;

// A set is over when the higher score reached the points to win with the
// margin, and went on exactly as long as the margin required: 11:9 and 12:10
// are complete at 11 and +2; 12:9 (played past the end) and 10:8 are not.
export function setComplete(set: SetInput, rules: SetRules): boolean {
  if (!whole(set.first) || !whole(set.second)) return false;
  const high = Math.max(set.first, set.second);
  const low = Math.min(set.first, set.second);
  const p = rules.points_to_win;
  const w = rules.win_by;
  if (high < p || high - low < w) return false;
  return high === p ? low <= p - w : high - low === w;
}

// Complete sets won by each side, first then second.
export function setCounts(sets: readonly SetInput[], rules: SetRules): [number, number] {
  let first = 0;
  let second = 0;
  for (const set of sets) {
    if (!setComplete(set, rules)) continue;
    if ((set.first as number) > (set.second as number)) first++;
    else second++;
  }
  return [first, second];
}

// Sets of a stored result won by each side: a set counts for the side whose
// higher score reached the result's points to win with its margin.
export function resultSetCounts(result: MatchResult | null): [number, number] | null {
  if (!result) return null;
  const { points_to_win: p, win_by: w } = result.rules;
  let first = 0;
  let second = 0;
  for (const set of result.sets) {
    const high = Math.max(set.first, set.second);
    if (high < p || Math.abs(set.first - set.second) < w) continue;
    if (set.first > set.second) first++;
    else second++;
  }
  return [first, second];
}

// The winner sent with a result: for a played match the side with more
// complete sets (the second on a tie, which the core then refuses); for a
// retirement or walkover the side the organiser chose.
export function derivedWinner(
  outcome: MatchOutcome,
  first: string,
  second: string,
  sets: readonly SetInput[],
  rules: SetRules,
  chosen: string | null,
): string | null {
  if (outcome !== 'played') return chosen === first || chosen === second ? chosen : null;
  const [a, b] = setCounts(sets, rules);
  return a > b ? first : second;
}

// The sets to send, or null when a score is missing or not a whole number.
export function setsToSend(
  outcome: MatchOutcome,
  sets: readonly SetInput[],
): { first: number; second: number }[] | null {
  if (outcome === 'walkover') return [];
  if (sets.some((set) => !whole(set.first) || !whole(set.second))) return null;
  return sets.map((set) => ({ first: set.first as number, second: set.second as number }));
}

export type TableField = { kind: 'remove' } | { kind: 'assign'; table: number } | { kind: 'invalid' };

// The table field: empty removes the assignment, a whole number 1..128
// assigns it, anything else is refused before anything is sent.
export function tableField(value: unknown): TableField {
  if (value === null || value === undefined || (typeof value === 'string' && value.trim() === '')) {
    return { kind: 'remove' };
  }
  const table = typeof value === 'number' ? value : Number(String(value).trim());
  return Number.isInteger(table) && table >= 1 && table <= maxTable ? { kind: 'assign', table } : { kind: 'invalid' };
}

// The field's value as it is compared and stored: empty as null.
export function tableValue(value: unknown): number | string | null {
  return value === undefined || value === '' ? null : (value as number | string | null);
}

export const pageCount = (total: number) => Math.ceil(total / matchesPerPage);

export const matchWords = {
  sr: {
    round: 'Kolo',
    stage: 'Faza',
    group: 'Grupa',
    groups: 'Grupe',
    knockout: 'Nokaut',
    matchCount: 'mečeva',
    finalAndThird: 'Finale i treće mesto',
    thirdPlace: 'Treće mesto',
    match: 'Meč',
    awaiting: 'Čeka protivnika',
    retired: 'Predaja',
    walkover: 'Nedolazak',
    completed: 'Završen',
    ready: 'Spreman',
    pending: 'Čeka',
    sets: 'Setova',
    points: 'Poena',
    winBy: 'Razlika',
    refresh: 'Osveži',
    table: 'Sto',
    winner: 'Pobednik',
    set: 'Set',
    enter: 'Unesi rezultat',
    edit: 'Ispravi rezultat',
    previous: 'Prethodna',
    next: 'Sledeća',
    stale: 'Žreb je nepotpun ili su prijave i pravila grupa promenjeni. Unos je zaključan dok ne sačuvaš važeći žreb.',
    liveStandings: 'Tabele se ažuriraju posle svakog rezultata. Prolaznici se određuju po završetku grupa.',
    noDraw: 'Prvo sačuvaj žreb u podešavanjima kategorije.',
    dialogTitle: 'Rezultat meča',
    tableNumber: 'Broj stola',
    saveTable: 'Sačuvaj sto',
    tableHint: 'Ostavi prazno i sačuvaj da ukloniš dodelu stola.',
    tableFirst: 'Prvo sačuvaj ili vrati promenu stola, pa sačuvaj rezultat.',
    tableSaved: 'Sto je sačuvan.',
    outcome: 'Ishod',
    played: 'Odigran meč',
    setsHint: 'Unesi samo odigrane setove, redom. Kod predaje poslednji set može biti nezavršen.',
    removeSet: 'Ukloni set',
    addSet: 'Dodaj set',
    totalSets: 'Setovi',
    setComplete: 'Set završen',
    setOpen: 'Set u toku',
    reload: 'Učitaj ponovo',
    cancel: 'Otkaži',
    saveResult: 'Sačuvaj rezultat',
    impact:
      'Ispravka menja prolaznike ili pobednika i poništiće sačuvane rezultate nokaut mečeva koji zavise od tih učesnika. Ti mečevi će čekati novi unos. Istorija rezultata ostaje sačuvana.',
    back: 'Vrati se na unos',
    confirm: 'Potvrdi ispravku',
    discardQuestion: 'Odbaci nesačuvane izmene?',
    reloadQuestion: 'Odbaci unos i učitaj najnovije podatke?',
    keep: 'Nastavi unos',
    discard: 'Odbaci',
  },
  en: {
    round: 'Round',
    stage: 'Stage',
    group: 'Group',
    groups: 'Groups',
    knockout: 'Knockout',
    matchCount: 'matches',
    finalAndThird: 'Final and third place',
    thirdPlace: 'Third place',
    match: 'Match',
    awaiting: 'Awaiting opponent',
    retired: 'Retired',
    walkover: 'Walkover',
    completed: 'Completed',
    ready: 'Ready',
    pending: 'Pending',
    sets: 'Sets',
    points: 'Points',
    winBy: 'Win by',
    refresh: 'Refresh',
    table: 'Table',
    winner: 'Winner',
    set: 'Set',
    enter: 'Enter result',
    edit: 'Edit result',
    previous: 'Previous',
    next: 'Next',
    stale: 'The draw is incomplete or registrations/group rules changed. Save a current draw before entering results.',
    liveStandings: 'Standings update after each result. Qualifiers are resolved when groups finish.',
    noDraw: 'Save the draw in category settings first.',
    dialogTitle: 'Match result',
    tableNumber: 'Table number',
    saveTable: 'Save table',
    tableHint: 'Leave blank and save to remove the table assignment.',
    tableFirst: 'Save or revert the table change before saving the result.',
    tableSaved: 'Table saved.',
    outcome: 'Outcome',
    played: 'Played match',
    setsHint: 'Enter only played sets, in order. For a retirement the last set may be incomplete.',
    removeSet: 'Remove set',
    addSet: 'Add set',
    totalSets: 'Sets',
    setComplete: 'Set complete',
    setOpen: 'Set in progress',
    reload: 'Reload',
    cancel: 'Cancel',
    saveResult: 'Save result',
    impact:
      'This correction changes qualifiers or a winner and will clear dependent knockout results. Those matches will need new results. Result history is retained.',
    back: 'Back to editing',
    confirm: 'Confirm correction',
    discardQuestion: 'Discard unsaved changes?',
    reloadQuestion: 'Discard your input and reload the latest data?',
    keep: 'Keep editing',
    discard: 'Discard',
  },
} as const;

export interface RoundOption {
  value: string;
  label: string;
}

// One option per round. Knockout rounds are named by the entrants left; the
// last one also holds the bronze match when the rules have one.
export function roundOptions(
  roundCount: number,
  knockout: boolean,
  rules: Pick<CategoryRules, 'third_place'>,
  language: Language,
): RoundOption[] {
  const w = matchWords[language];
  return Array.from({ length: Math.max(0, roundCount) }, (_, i) => {
    let label = `${w.round} ${i + 1}`;
    if (knockout) {
      label =
        i === roundCount - 1 && rules.third_place === 'bronze_match' && roundCount > 1
          ? w.finalAndThird
          : roundName(2 ** (roundCount - i), language);
    }
    return { value: String(i), label };
  });
}

export function matchEyebrow(
  match: Pick<ScheduledMatch, 'key' | 'round' | 'position'>,
  roundCount: number,
  language: Language,
): string {
  const w = matchWords[language];
  if (match.key.startsWith('ko:') && match.round === roundCount - 1 && match.position === 1) return w.thirdPlace;
  return `${w.match} ${match.position + 1}`;
}

export type StatusTone = 'bye' | 'done' | 'ready' | 'pending';

export function matchStatus(match: ScheduledMatch, language: Language): { text: string; tone: StatusTone } {
  const w = matchWords[language];
  if (match.bye) return { text: 'BYE', tone: 'bye' };
  if (match.result) {
    const outcome = match.result.outcome;
    return {
      text: outcome === 'retired' ? w.retired : outcome === 'walkover' ? w.walkover : w.completed,
      tone: 'done',
    };
  }
  return match.first !== null && match.second !== null
    ? { text: w.ready, tone: 'ready' }
    : { text: w.pending, tone: 'pending' };
}

// The empty sets a new result starts with: enough for the shortest match.
export function emptySets(bestOf: number): SetInput[] {
  return Array.from({ length: Math.floor(bestOf / 2) + 1 }, () => ({ first: null, second: null }));
}

// A fresh page of matches that keeps the records of the matches that did not
// change: the list then redraws only the cards whose match is new or changed.
export function keepUnchanged(before: readonly ScheduledMatch[], fresh: readonly ScheduledMatch[]): ScheduledMatch[] {
  const old = new Map(before.map((match) => [match.key, match]));
  return fresh.map((match) => {
    const kept = old.get(match.key);
    return kept && JSON.stringify(kept) === JSON.stringify(match) ? kept : match;
  });
}
