import { describe, expect, it } from 'vitest';
import type { FinalPlacement } from '../lib/records';
import { blockerText, bracketSize, placeText, podium, policyLine, stageText } from './results';

const p = (
  entry_id: string,
  place: number,
  place_end: number,
  stage: FinalPlacement['stage'],
  round: number | null,
): FinalPlacement => ({ entry_id, place, place_end, stage, round });

// Eight entries, shared third place; `round` counts from the first round.
const eight = [
  p('w', 1, 1, 'winner', null),
  p('f', 2, 2, 'finalist', 2),
  p('s1', 3, 4, 'knockout', 1),
  p('s2', 3, 4, 'knockout', 1),
  p('q1', 5, 8, 'knockout', 0),
  p('q2', 5, 8, 'knockout', 0),
  p('q3', 5, 8, 'knockout', 0),
  p('q4', 5, 8, 'knockout', 0),
];

describe('placements', () => {
  it('shows a shared knockout third place as "3." and other ranges in full', () => {
    expect(eight.map((x) => placeText(x.place, x.place_end, x.stage))).toEqual([
      '1.',
      '2.',
      '3.',
      '3.',
      '5–8.',
      '5–8.',
      '5–8.',
      '5–8.',
    ]);
    expect(placeText(3, 4, 'groups')).toBe('3–4.');
  });

  it('names the stage from the bracket size', () => {
    expect(bracketSize(eight)).toBe(8);
    expect(eight.map((x) => stageText(x, 8, 'en'))).toEqual([
      'Winner',
      'Finalist',
      'Semifinals',
      'Semifinals',
      'Quarterfinals',
      'Quarterfinals',
      'Quarterfinals',
      'Quarterfinals',
    ]);
    expect(stageText(p('g', 9, 12, 'groups', null), 8, 'sr')).toBe('Ispao u grupi');
    expect(bracketSize([p('w', 1, 1, 'winner', null)])).toBe(2);
    expect(stageText(p('x', 9, 16, 'knockout', 0), 16, 'en')).toBe('Round of 16');
  });

  it('puts knockout entries on the podium and leaves out an empty place', () => {
    expect(podium(eight)).toEqual([
      { place: 1, entries: ['w'] },
      { place: 2, entries: ['f'] },
      { place: 3, entries: ['s1', 's2'] },
    ]);
    expect(podium([p('w', 1, 1, 'winner', null), p('g', 3, 3, 'groups', null)])).toEqual([
      { place: 1, entries: ['w'] },
    ]);
  });
});

describe('texts', () => {
  it.each([
    ['group_matches', 'en', 'Group matches are incomplete.'],
    ['no_draw', 'sr', 'Nema sačuvanog žreba.'],
    ['qualification', 'en', 'Qualifiers / lucky loser places await selection.'],
    ['new_blocker', 'en', 'new_blocker'],
    ['toString', 'sr', 'toString'],
  ] as const)('blocker %s in %s', (code, language, shown) => {
    expect(blockerText(code, language)).toBe(shown);
  });

  it.each([
    [
      'bronze_match',
      'en',
      'Third and fourth places are decided by the bronze match. Other entries share ranges by elimination stage.',
    ],
    [
      'champion_semifinalist',
      'sr',
      'Treći je polufinalista koji je izgubio od kasnijeg pobednika turnira. Ostali dele raspon prema fazi ispadanja.',
    ],
    ['shared', 'en', 'Losing semifinalists share third place. Other entries share ranges by elimination stage.'],
  ] as const)('policy %s in %s', (rule, language, line) => {
    expect(policyLine(rule, language)).toBe(line);
  });
});
