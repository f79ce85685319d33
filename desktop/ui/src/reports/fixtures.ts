// Report fixtures for tests: a small groups-and-knockout category whose
// every user-typed text is chosen by the test.
import type {
  CashLedger,
  CategoryReport,
  CategorySummary,
  Entry,
  MatchResult,
  ScheduleState,
  TournamentSummary,
} from '../lib/records';
import { defaultCategoryRules } from '../lib/rules';

export interface Names {
  tournament: string;
  category: string;
  players: [string, string, string, string];
  club: string;
  note: string;
}

export const plainNames: Names = {
  tournament: 'Open',
  category: 'Men',
  players: ['Ana', 'Bora', 'Cane', 'Dule'],
  club: 'Mladost',
  note: 'cash',
};

export function fixtures(names: Names) {
  const category: CategorySummary = {
    completed: false,
    archived: false,
    fee_minor: 1000,
    id: 'cat',
    name: names.category,
    discipline: 'singles',
    format: 'groups_knockout',
  };
  const tournament: TournamentSummary = {
    completed: false,
    registered_count: 4,
    cover: null,
    id: 't',
    name: names.tournament,
    categories: [category],
  };
  const entries: Entry[] = ['a', 'b', 'c', 'd'].map((id, i) => ({
    id,
    category_id: 'cat',
    status: 'registered',
    members: [{ id: `p${id}`, name: names.players[i], club: names.club, checked_in: false }],
  }));
  const rules = defaultCategoryRules();
  const row = (entry_id: string, wins: number, tied = false) => ({
    entry_id,
    played: 1,
    wins,
    losses: 1 - wins,
    sets_for: 3 * wins,
    sets_against: 3 - 3 * wins,
    points_for: 33,
    points_against: 20,
    tied,
  });
  const result = (first: string, second: string): MatchResult => ({
    first,
    second,
    winner: first,
    outcome: 'played',
    rules,
    sets: [
      { first: 11, second: 3 },
      { first: 11, second: 4 },
      { first: 11, second: 5 },
    ],
  });
  const report: CategoryReport = {
    rules,
    results: {
      third_place: 'shared',
      category_id: 'cat',
      category_name: names.category,
      completion: { revision: 1, completed_at: '2026-12-14T10:00:00Z' },
      tournament_completion: { revision: 0, completed_at: null },
      version: 'v3',
      draw: {
        id: 'draw',
        revision: 1,
        category_id: 'cat',
        format: 'groups_knockout',
        mode: 'automatic',
        algorithm_version: 1,
        random_seed: '00000000-0000-4000-8000-000000000007',
        settings: { group_count: 2, qualifiers_per_group: 2 },
        participants: entries,
        seeds: ['a'],
        sections: [
          ['a', 'b'],
          ['c', 'd'],
        ],
      },
      ready: true,
      blockers: [],
      group_completed: 2,
      group_total: 2,
      knockout_completed: 1,
      knockout_total: 3,
      placements: [
        { entry_id: 'a', place: 1, place_end: 1, stage: 'winner', round: null },
        { entry_id: 'c', place: 2, place_end: 2, stage: 'finalist', round: null },
        { entry_id: 'b', place: 3, place_end: 4, stage: 'knockout', round: 0 },
        { entry_id: 'd', place: 3, place_end: 4, stage: 'knockout', round: 0 },
      ],
    },
    competition: {
      match_version: 1,
      filler_revision: 0,
      rules_revision: 1,
      fillers: {},
      candidates: [],
      draw_id: 'draw',
      stale: false,
      groups: [
        {
          group: 0,
          rows: [row('a', 1), row('b', 0)],
          completed: 1,
          total: 1,
          complete: true,
          resolved: true,
          manual: false,
        },
        {
          group: 1,
          rows: [row('c', 1, true), row('d', 0, true)],
          completed: 1,
          total: 1,
          complete: true,
          resolved: false,
          manual: false,
        },
      ],
      slots: [
        { entry_id: 'a', group: 0, place: 1, bye: false, lucky_loser: false },
        { entry_id: 'd', group: 1, place: 2, bye: false, lucky_loser: false },
        { entry_id: 'c', group: 1, place: 1, bye: false, lucky_loser: false },
        { entry_id: 'b', group: 0, place: 2, bye: false, lucky_loser: true },
      ],
      matches: [
        {
          key: 'ko:0:0',
          round: 0,
          position: 0,
          first: 'a',
          second: 'd',
          bye: false,
          result: result('a', 'd'),
          revision: 1,
        },
        { key: 'ko:0:1', round: 0, position: 1, first: 'c', second: 'b', bye: false, result: null, revision: 0 },
        { key: 'ko:1:0', round: 1, position: 0, first: 'a', second: null, bye: false, result: null, revision: 0 },
      ],
      order_revisions: [0, 0],
      result_versions: [1, 1],
    },
  };
  const ledger: CashLedger = {
    records: [
      {
        id: 'r1',
        entry_id: 'a',
        kind: 'charge',
        amount_minor: 150000,
        note: names.note,
        created_at: '2026-12-14 09:00',
      },
      { id: 'r2', entry_id: 'a', kind: 'payment', amount_minor: 200000, note: '', created_at: '2026-12-14 09:05' },
      { id: 'r3', entry_id: 'gone', kind: 'refund', amount_minor: 5, note: names.note, created_at: '2026-12-14 09:10' },
    ],
    allocations: [],
  };
  const schedule: ScheduleState = {
    tournament_id: 't',
    table_count: 2,
    version: 'v1',
    truncated: false,
    waiting: [],
    assignments: [1, 2].map((table) => ({
      table,
      status: table === 1 ? 'running' : 'queued',
      started_at: null,
      scheduled: {
        category_id: 'cat',
        category_name: names.category,
        draw_id: 'draw',
        key: `ko:0:${table - 1}`,
        phase: 'knockout',
        round: 0,
        first: 'a',
        second: 'b',
        first_name: names.players[0],
        second_name: names.players[1],
        players: ['pa', 'pb'],
      },
    })),
  };
  return { tournament, category, entries, report, ledger, schedule };
}
