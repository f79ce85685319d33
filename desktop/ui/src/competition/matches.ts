// The rules of the matches tab that need no screen: when a set is complete,
// who won a match, what the table field means, and the texts of the filters,
// cards and pills.
import type { CategoryRules, MatchOutcome, MatchResult, ScheduledMatch } from '../lib/records';
import { inLanguage, type Language } from '../lib/texts';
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
  round: { sr: 'Kolo', en: 'Round' },
  stage: { sr: 'Faza', en: 'Stage' },
  group: { sr: 'Grupa', en: 'Group' },
  groups: { sr: 'Grupe', en: 'Groups' },
  knockout: { sr: 'Nokaut', en: 'Knockout' },
  matchCount: { sr: 'mečeva', en: 'matches' },
  finalAndThird: { sr: 'Finale i treće mesto', en: 'Final and third place' },
  thirdPlace: { sr: 'Treće mesto', en: 'Third place' },
  match: { sr: 'Meč', en: 'Match' },
  awaiting: { sr: 'Čeka protivnika', en: 'Awaiting opponent' },
  retired: { sr: 'Predaja', en: 'Retired' },
  walkover: { sr: 'Nedolazak', en: 'Walkover' },
  completed: { sr: 'Završen', en: 'Completed' },
  ready: { sr: 'Spreman', en: 'Ready' },
  pending: { sr: 'Čeka', en: 'Pending' },
  sets: { sr: 'Setova', en: 'Sets' },
  points: { sr: 'Poena', en: 'Points' },
  winBy: { sr: 'Razlika', en: 'Win by' },
  refresh: { sr: 'Osveži', en: 'Refresh' },
  table: { sr: 'Sto', en: 'Table' },
  winner: { sr: 'Pobednik', en: 'Winner' },
  set: { sr: 'Set', en: 'Set' },
  enter: { sr: 'Unesi rezultat', en: 'Enter result' },
  edit: { sr: 'Ispravi rezultat', en: 'Edit result' },
  previous: { sr: 'Prethodna', en: 'Previous' },
  next: { sr: 'Sledeća', en: 'Next' },
  stale: {
    sr: 'Žreb je nepotpun ili su prijave i pravila grupa promenjeni. Unos je zaključan dok ne sačuvaš važeći žreb.',
    en: 'The draw is incomplete or registrations/group rules changed. Save a current draw before entering results.',
  },
  liveStandings: {
    sr: 'Tabele se ažuriraju posle svakog rezultata. Prolaznici se određuju po završetku grupa.',
    en: 'Standings update after each result. Qualifiers are resolved when groups finish.',
  },
  noDraw: { sr: 'Prvo sačuvaj žreb u podešavanjima kategorije.', en: 'Save the draw in category settings first.' },
  dialogTitle: { sr: 'Rezultat meča', en: 'Match result' },
  tableNumber: { sr: 'Broj stola', en: 'Table number' },
  saveTable: { sr: 'Sačuvaj sto', en: 'Save table' },
  tableHint: {
    sr: 'Ostavi prazno i sačuvaj da ukloniš dodelu stola.',
    en: 'Leave blank and save to remove the table assignment.',
  },
  tableFirst: {
    sr: 'Prvo sačuvaj ili vrati promenu stola, pa sačuvaj rezultat.',
    en: 'Save or revert the table change before saving the result.',
  },
  tableSaved: { sr: 'Sto je sačuvan.', en: 'Table saved.' },
  outcome: { sr: 'Ishod', en: 'Outcome' },
  played: { sr: 'Odigran meč', en: 'Played match' },
  setsHint: {
    sr: 'Unesi samo odigrane setove, redom. Kod predaje poslednji set može biti nezavršen.',
    en: 'Enter only played sets, in order. For a retirement the last set may be incomplete.',
  },
  removeSet: { sr: 'Ukloni set', en: 'Remove set' },
  addSet: { sr: 'Dodaj set', en: 'Add set' },
  totalSets: { sr: 'Setovi', en: 'Sets' },
  setComplete: { sr: 'Set završen', en: 'Set complete' },
  setOpen: { sr: 'Set u toku', en: 'Set in progress' },
  reload: { sr: 'Učitaj ponovo', en: 'Reload' },
  cancel: { sr: 'Otkaži', en: 'Cancel' },
  saveResult: { sr: 'Sačuvaj rezultat', en: 'Save result' },
  impact: {
    sr: 'Ispravka menja prolaznike ili pobednika i poništiće sačuvane rezultate nokaut mečeva koji zavise od tih učesnika. Ti mečevi će čekati novi unos. Istorija rezultata ostaje sačuvana.',
    en: 'This correction changes qualifiers or a winner and will clear dependent knockout results. Those matches will need new results. Result history is retained.',
  },
  back: { sr: 'Vrati se na unos', en: 'Back to editing' },
  confirm: { sr: 'Potvrdi ispravku', en: 'Confirm correction' },
  discardQuestion: { sr: 'Odbaci nesačuvane izmene?', en: 'Discard unsaved changes?' },
  reloadQuestion: {
    sr: 'Odbaci unos i učitaj najnovije podatke?',
    en: 'Discard your input and reload the latest data?',
  },
  keep: { sr: 'Nastavi unos', en: 'Keep editing' },
  discard: { sr: 'Odbaci', en: 'Discard' },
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
  const w = inLanguage(matchWords, language);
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
  const w = inLanguage(matchWords, language);
  if (match.key.startsWith('ko:') && match.round === roundCount - 1 && match.position === 1) return w.thirdPlace;
  return `${w.match} ${match.position + 1}`;
}

export type StatusTone = 'bye' | 'done' | 'ready' | 'pending';

export function matchStatus(match: ScheduledMatch, language: Language): { text: string; tone: StatusTone } {
  const w = inLanguage(matchWords, language);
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
