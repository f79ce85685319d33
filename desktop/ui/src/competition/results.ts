// The texts of a category's results: why it is not ready, the stage at which
// each entry finished, the podium and the placement policy.
import type { FinalPlacement, ThirdPlaceRule } from '../lib/records';
import { inLanguage, type Language } from '../lib/texts';
import { placeText } from '../reports';
import { roundName } from './bracket';

export { placeText };

export const resultWords = {
  finalStandings: { sr: 'Konačni plasman', en: 'Final standings' },
  categoryStandings: { sr: 'Plasman kategorije', en: 'Category standings' },
  completedCategory: { sr: 'Završena kategorija', en: 'Completed category' },
  readyHint: { sr: 'Rezultati su spremni za potvrdu završetka.', en: 'Results are ready for completion confirmation.' },
  formingHint: {
    sr: 'Plasman se formira po završetku svih mečeva.',
    en: 'Standings are formed once all matches finish.',
  },
  refresh: { sr: 'Osveži', en: 'Refresh' },
  completed: { sr: 'Završeno', en: 'Completed' },
  ready: { sr: 'Spremno', en: 'Ready' },
  inProgress: { sr: 'U toku', en: 'In progress' },
  groups: { sr: 'Grupe', en: 'Groups' },
  knockout: { sr: 'Nokaut', en: 'Knockout' },
  winner: { sr: 'Pobednik', en: 'Winner' },
  finalist: { sr: 'Finalista', en: 'Finalist' },
  eliminatedInGroups: { sr: 'Ispao u grupi', en: 'Eliminated in groups' },
  thirdPlace: { sr: 'Treće mesto', en: 'Third place' },
  place: { sr: 'Plasman', en: 'Place' },
  entry: { sr: 'Igrač / par', en: 'Player / pair' },
  stage: { sr: 'Faza', en: 'Stage' },
  reopenFirst: {
    sr: 'Za ispravke prvo otvori turnir u Pregledu.',
    en: 'To make corrections, reopen the tournament in Overview first.',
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
  const w = inLanguage(resultWords, language);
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
    bronze_match: {
      sr: 'Treće i četvrto mesto određuje meč za bronzu.',
      en: 'Third and fourth places are decided by the bronze match.',
    },
    champion_semifinalist: {
      sr: 'Treći je polufinalista koji je izgubio od kasnijeg pobednika turnira.',
      en: 'Third is the semifinalist beaten by the eventual champion.',
    },
    shared: { sr: 'Poraženi polufinalisti dele treće mesto.', en: 'Losing semifinalists share third place.' },
    rest: { sr: 'Ostali dele raspon prema fazi ispadanja.', en: 'Other entries share ranges by elimination stage.' },
  };
  const first = rule === 'bronze_match' || rule === 'champion_semifinalist' ? lines[rule] : lines.shared;
  return `${first[language]} ${lines.rest[language]}`;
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
