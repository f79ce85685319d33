// Stand-in until the shared record types land on main: only the records the
// competition screens read or send, in their JSON form.
export type Uuid = string;
export type CompetitionFormat = 'knockout' | 'groups_knockout';
export type Discipline = 'singles' | 'doubles';
export type DrawMode = 'automatic' | 'manual';
export type EntryStatus = 'registered' | 'withdrawn';
export type ThirdPlaceRule = 'shared' | 'bronze_match' | 'champion_semifinalist';
export type KnockoutFilling = 'bye' | 'lucky_loser' | 'lucky_loser_manual';
export type RankingCriterion = 'head_to_head' | 'set_ratio' | 'point_ratio';
export type MatchOutcome = 'played' | 'retired' | 'walkover';
export type PlacementStage = 'winner' | 'finalist' | 'knockout' | 'groups';
export type CashKind = 'charge' | 'discount' | 'payment' | 'refund';

export interface CategorySummary {
  completed: boolean;
  archived: boolean;
  fee_minor: number;
  id: Uuid;
  name: string;
  discipline: Discipline;
  format: CompetitionFormat;
}
export interface TournamentSummary {
  completed: boolean;
  registered_count: number;
  cover: string | null;
  id: Uuid;
  name: string;
  categories: CategorySummary[];
}
export interface CategoryRules {
  third_place: ThirdPlaceRule;
  age_enabled: boolean;
  knockout_filling: KnockoutFilling;
  age_min: number | null;
  age_max: number | null;
  group_count: number;
  qualifiers_per_group: number;
  best_of: number;
  points_to_win: number;
  win_by: number;
  ranking: RankingCriterion[];
}
export interface CategoryConfiguration {
  category_id: Uuid;
  revision: number;
  rules: CategoryRules;
}
export interface DrawSettings {
  group_count: number;
  qualifiers_per_group: number;
}
export interface EntryMember {
  id: Uuid;
  name: string;
  club: string;
  checked_in?: boolean;
}
export interface Entry {
  id: Uuid;
  category_id: Uuid;
  status: EntryStatus;
  members: EntryMember[];
}
export interface CategoryDraw {
  id: Uuid;
  revision: number;
  category_id: Uuid;
  format: CompetitionFormat;
  mode: DrawMode;
  algorithm_version: number;
  random_seed: number;
  settings: DrawSettings;
  participants: Entry[];
  seeds: Uuid[];
  sections: (Uuid | null)[][];
}
export interface SetScore {
  first: number;
  second: number;
}
export interface MatchResult {
  first: Uuid;
  second: Uuid;
  winner: Uuid;
  outcome: MatchOutcome;
  sets: SetScore[];
  rules: CategoryRules;
}
export interface ScheduledMatch {
  key: string;
  round: number;
  position: number;
  first: Uuid | null;
  second: Uuid | null;
  bye: boolean;
  result: MatchResult | null;
  revision: number;
}
export interface StandingRow {
  entry_id: Uuid;
  played: number;
  wins: number;
  losses: number;
  sets_for: number;
  sets_against: number;
  points_for: number;
  points_against: number;
  tied: boolean;
}
export interface GroupStanding {
  group: number;
  rows: StandingRow[];
  completed: number;
  total: number;
  complete: boolean;
  resolved: boolean;
  manual: boolean;
}
export interface QualificationSlot {
  entry_id: Uuid | null;
  group: number | null;
  place: number | null;
  bye: boolean;
  lucky_loser: boolean;
}
export interface LuckyLoserCandidate {
  group: number;
  place: number;
  standing: StandingRow;
}
export type FillerChoice = { kind: 'bye' } | { kind: 'entry'; entry_id: Uuid };
export interface CompetitionState {
  match_version: number;
  filler_revision: number;
  rules_revision: number;
  fillers: Record<string, FillerChoice>;
  candidates: LuckyLoserCandidate[];
  draw_id: Uuid | null;
  stale: boolean;
  groups: GroupStanding[];
  slots: QualificationSlot[];
  matches: ScheduledMatch[];
  order_revisions: number[];
  result_versions: number[];
}
export interface CompletionState {
  revision: number;
  completed_at: string | null;
}
export interface FinalPlacement {
  entry_id: Uuid;
  place: number;
  place_end: number;
  stage: PlacementStage;
  round: number | null;
}
export interface CategoryResults {
  third_place: ThirdPlaceRule;
  category_id: Uuid;
  category_name: string;
  completion: CompletionState;
  tournament_completion: CompletionState;
  version: number;
  draw: CategoryDraw | null;
  ready: boolean;
  blockers: string[];
  group_completed: number;
  group_total: number;
  knockout_completed: number;
  knockout_total: number;
  placements: FinalPlacement[];
}
export interface CategoryReport {
  results: CategoryResults;
  competition: CompetitionState;
  rules: CategoryRules;
}
export interface CashRecord {
  id: Uuid;
  entry_id: Uuid;
  kind: CashKind;
  amount_minor: number;
  note: string;
  created_at: string;
}
export interface CashAllocation {
  record_id: Uuid;
  player_id: Uuid;
  amount_minor: number;
}
export interface CashLedger {
  records: CashRecord[];
  allocations: CashAllocation[];
}
export interface ReadyMatch {
  category_id: Uuid;
  category_name: string;
  draw_id: Uuid;
  key: string;
  phase: string;
  round: number;
  first: Uuid;
  second: Uuid;
  first_name: string;
  second_name: string;
  players: Uuid[];
}
export interface TableAssignment {
  table: number;
  status: 'assigned' | 'running';
  scheduled: ReadyMatch;
  started_at: string | null;
}
export interface ScheduleState {
  tournament_id: Uuid;
  table_count: number;
  version: number;
  assignments: TableAssignment[];
  waiting: ReadyMatch[];
  truncated: boolean;
}
export interface GroupOrderRequest {
  request_id: Uuid;
  tournament_id: Uuid;
  category_id: Uuid;
  draw_id: Uuid;
  group: number;
  expected_revision: number;
  expected_result_version: number;
  order: Uuid[] | null;
  invalidate_downstream: boolean;
}
export interface SaveFillersRequest {
  request_id: Uuid;
  tournament_id: Uuid;
  category_id: Uuid;
  draw_id: Uuid;
  expected_revision: number;
  expected_match_version: number;
  rules_revision: number;
  order_revisions: number[];
  result_versions: number[];
  fillers: Record<string, FillerChoice>;
  invalidate_downstream: boolean;
}
