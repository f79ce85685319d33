import { describe, expect, it } from 'vitest';
import type {
  CategoryDraw,
  CategoryResults,
  Entry,
  FinalPlacement,
  PlacementStage,
  TournamentProgress,
} from '../lib/records';
import { completedCount, winnerLabel } from './progress';

const entry = (id: string, ...members: [string, string][]): Entry => ({
  id,
  category_id: 'c',
  status: 'registered',
  members: members.map(([name, club], i) => ({ id: `${id}-${i}`, name, club, checked_in: false })),
});
const placement = (entry_id: string, stage: PlacementStage): FinalPlacement => ({
  entry_id,
  place: 1,
  place_end: 1,
  stage,
  round: null,
});
const category = (over: Partial<CategoryResults>): CategoryResults => ({
  third_place: 'shared',
  category_id: 'c',
  category_name: 'C',
  completion: { revision: 0, completed_at: null },
  tournament_completion: { revision: 0, completed_at: null },
  version: 'v',
  draw: null,
  ready: false,
  blockers: [],
  group_completed: 0,
  group_total: 0,
  knockout_completed: 0,
  knockout_total: 0,
  placements: [],
  ...over,
});

describe('winnerLabel', () => {
  // Only the participants matter for the winner's label.
  const draw = {
    id: 'd',
    participants: [entry('a', ['Ana', 'Mladost 023']), entry('b', ['Bo', ''], ['Cy', 'Spin'])],
  } as unknown as CategoryDraw;
  it.each([
    ['single winner with club code', [placement('b', 'finalist'), placement('a', 'winner')], 'Ana (MLA)'],
    ['pair winner joined by " / "', [placement('b', 'winner')], 'Bo / Cy (SPI)'],
    ['no winner placement', [placement('a', 'finalist')], null],
    ['winner not among the participants', [placement('zz', 'winner')], null],
  ])('%s', (_name, placements, label) => {
    expect(winnerLabel(category({ draw, placements }))).toBe(label);
  });

  it('has no winner without a draw', () => {
    expect(winnerLabel(category({ placements: [placement('a', 'winner')] }))).toBeNull();
  });
});

it('counts categories whose completion time is set', () => {
  const progress: TournamentProgress = {
    tournament_id: 't',
    completion: { revision: 0, completed_at: null },
    version: 'v',
    ready: false,
    categories: [category({ completion: { revision: 1, completed_at: '2026-05-01T10:00:00Z' } }), category({})],
  };
  expect(completedCount(progress)).toBe(1);
});
