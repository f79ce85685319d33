// The texts of a category's results: why it is not ready, the stage at which
// each entry finished, the podium and the placement policy.
import type { FinalPlacement, ThirdPlaceRule } from '../lib/records';
import type { Language } from '../lib/texts';
import { placeText } from '../reports';
import { roundName } from './bracket';

export { placeText };

export const resultWords = {
  sr: {
    finalStandings: 'Konačni plasman',
    categoryStandings: 'Plasman kategorije',
    completedCategory: 'Završena kategorija',
    readyHint: 'Rezultati su spremni za potvrdu završetka.',
    formingHint: 'Plasman se formira po završetku svih mečeva.',
    refresh: 'Osveži',
    completed: 'Završeno',
    ready: 'Spremno',
    inProgress: 'U toku',
    groups: 'Grupe',
    knockout: 'Nokaut',
    winner: 'Pobednik',
    finalist: 'Finalista',
    eliminatedInGroups: 'Ispao u grupi',
    thirdPlace: 'Treće mesto',
    place: 'Plasman',
    entry: 'Igrač / par',
    stage: 'Faza',
    reopenFirst: 'Za ispravke prvo otvori turnir u Pregledu.',
  },
  en: {
    finalStandings: 'Final standings',
    categoryStandings: 'Category standings',
    completedCategory: 'Completed category',
    readyHint: 'Results are ready for completion confirmation.',
    formingHint: 'Standings are formed once all matches finish.',
    refresh: 'Refresh',
    completed: 'Completed',
    ready: 'Ready',
    inProgress: 'In progress',
    groups: 'Groups',
    knockout: 'Knockout',
    winner: 'Winner',
    finalist: 'Finalist',
    eliminatedInGroups: 'Eliminated in groups',
    thirdPlace: 'Third place',
    place: 'Place',
    entry: 'Player / pair',
    stage: 'Stage',
    reopenFirst: 'To make corrections, reopen the tournament in Overview first.',
  },
} as const;

const blockers: Record<string, Record<Language, string>> = {
  no_draw: { sr: 'Nema sačuvanog žreba.', en: 'No saved draw.' },
  stale_draw: { sr: 'Žreb je zastareo ili nepotpun.', en: 'The draw is outdated or incomplete.' },
  group_matches: { sr: 'Nisu završeni svi grupni mečevi.', en: 'Group matches are incomplete.' },
  group_ranking: { sr: 'Razreši izjednačenje u plasmanu grupa.', en: 'Resolve tied group standings.' },
  qualification: {
    sr: 'Prolaznici / Lucky loser mesta čekaju izbor.',
    en: 'Qualifiers / lucky loser places await selection.',
  },
  knockout_matches: {
    sr: 'Nokaut mečevi i finale nisu završeni.',
    en: 'Knockout matches and the final are incomplete.',
  },
};

// A code this screen does not know yet is still worth showing as it is.
export function blockerText(code: string, language: Language): string {
  return Object.hasOwn(blockers, code) ? blockers[code][language] : code;
}

// The knockout bracket's size, from the earliest round anyone left in.
export function bracketSize(placements: readonly FinalPlacement[]): number {
  const rounds = placements.map((p) => p.round).filter((round): round is number => round !== null);
  return 2 ** (1 + (rounds.length > 0 ? Math.max(...rounds) : 0));
}

export function stageText(placement: FinalPlacement, size: number, language: Language): string {
  const w = resultWords[language];
  switch (placement.stage) {
    case 'winner':
      return w.winner;
    case 'finalist':
      return w.finalist;
    case 'groups':
      return w.eliminatedInGroups;
    default:
      return roundName(size / 2 ** (placement.round ?? 0), language);
  }
}

export function policyLine(rule: ThirdPlaceRule, language: Language): string {
  const lines = {
    sr: {
      bronze_match: 'Treće i četvrto mesto određuje meč za bronzu.',
      champion_semifinalist: 'Treći je polufinalista koji je izgubio od kasnijeg pobednika turnira.',
      shared: 'Poraženi polufinalisti dele treće mesto.',
      rest: 'Ostali dele raspon prema fazi ispadanja.',
    },
    en: {
      bronze_match: 'Third and fourth places are decided by the bronze match.',
      champion_semifinalist: 'Third is the semifinalist beaten by the eventual champion.',
      shared: 'Losing semifinalists share third place.',
      rest: 'Other entries share ranges by elimination stage.',
    },
  }[language];
  const first = rule === 'bronze_match' || rule === 'champion_semifinalist' ? lines[rule] : lines.shared;
  return `${first} ${lines.rest}`;
}

export interface PodiumPlace {
  place: 1 | 2 | 3;
  entries: string[];
}

// Places 1 to 3 among those who reached the knockout stage; a place nobody
// holds is left out.
export function podium(placements: readonly FinalPlacement[]): PodiumPlace[] {
  return ([1, 2, 3] as const)
    .map((place) => ({
      place,
      entries: placements.filter((p) => p.place === place && p.stage !== 'groups').map((p) => p.entry_id),
    }))
    .filter((slot) => slot.entries.length > 0);
}
