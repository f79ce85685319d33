// The records the commands take and answer, in the JSON form the native side
// reads and writes: snake_case keys, identifiers as UUID text, optional
// values as null. Keys the native side may leave out when it reads are still
// always written by it, so answers carry every key listed here.

export type Uuid = string;

// Enumerations, by their wire texts.
export type ThirdPlaceRule = 'shared' | 'bronze_match' | 'champion_semifinalist';
export type KnockoutFilling = 'bye' | 'lucky_loser' | 'lucky_loser_manual';
export type RankingCriterion = 'head_to_head' | 'set_ratio' | 'point_ratio';
export type CompetitionFormat = 'knockout' | 'groups_knockout';
export type Discipline = 'singles' | 'doubles';
export type DrawMode = 'automatic' | 'manual';
export type MatchOutcome = 'played' | 'retired' | 'walkover';
export type EntryStatus = 'registered' | 'withdrawn';
export type CashKind = 'charge' | 'discount' | 'payment' | 'refund';
export type PlacementStage = 'winner' | 'finalist' | 'knockout' | 'groups';
export type FillerKind = 'bye' | 'entry';
export type MatchPhase = 'groups' | 'knockout';
export type TableStatus = 'queued' | 'running';
export type ReportFormat = 'html' | 'csv';
export type ReportKind = 'draw' | 'cash' | 'groups' | 'results' | 'schedule';
export type FolderKind = 'backups' | 'exports';

// The 26 error codes a command body answers with.
export const errorCodes = [
  'invalid_backup',
  'schedule_conflict',
  'player_busy',
  'table_busy',
  'competition_closed',
  'completion_conflict',
  'competition_incomplete',
  'birth_year_required',
  'invalid_result',
  'match_conflict',
  'result_impact',
  'player_conflict',
  'cash_conflict',
  'invalid_rules',
  'invalid_draw',
  'draw_conflict',
  'invalid_cash',
  'player_in_use',
  'invalid_profile',
  'invalid_members',
  'already_registered',
  'name_required',
  'name_too_long',
  'duplicate_category',
  'not_found',
  'storage',
] as const;
export type ErrorCode = (typeof errorCodes)[number];

// Tournaments and categories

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
  cover: string | null; // a JPEG data URL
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
  revision: number; // 0 while the default rules stand
  rules: CategoryRules;
}

export interface CategoryEditorState {
  category: CategorySummary;
  configuration: CategoryConfiguration;
  used: boolean; // the category has an entry, registered or withdrawn
}

// Players and entries

export interface PlayerProfile {
  birth_year: number | null;
  city: string;
  country: string;
  email: string;
  phone: string;
  notes: string;
  photo: string | null; // a JPEG data URL
}

// One flat object: the player's own keys, then the profile's.
export interface Player extends PlayerProfile {
  id: Uuid;
  name: string;
  club: string;
}

export interface EntryMember {
  id: Uuid;
  name: string;
  club: string;
  checked_in: boolean;
}

export interface Entry {
  id: Uuid;
  category_id: Uuid;
  status: EntryStatus;
  members: EntryMember[];
}

// Draws

export interface DrawSettings {
  group_count: number;
  qualifiers_per_group: number;
}

// A slot names an entry or is empty.
export type DrawSlot = Uuid | null;

export interface CategoryDraw {
  id: Uuid;
  revision: number; // 0 until stored
  category_id: Uuid;
  format: CompetitionFormat;
  mode: DrawMode;
  algorithm_version: number;
  random_seed: Uuid;
  settings: DrawSettings;
  participants: Entry[];
  seeds: Uuid[]; // seed 1 first
  sections: DrawSlot[][]; // one per group, or one for the bracket
}

// Matches and standings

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
  revision: number; // of the latest stored row; 0 when none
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
  rows: StandingRow[]; // place 1 first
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

// A bye carries no entry id.
export type FillerChoice = { kind: 'bye' } | { kind: 'entry'; entry_id: Uuid };

// Bracket slot index (as text, the JSON object key) -> choice.
export type FillersMap = Record<string, FillerChoice>;

export interface FinalPlacement {
  entry_id: Uuid;
  place: number;
  place_end: number;
  stage: PlacementStage;
  round: number | null;
}

// Competition and completion

export interface CompetitionState {
  match_version: number;
  filler_revision: number;
  rules_revision: number;
  fillers: FillersMap;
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

export interface CategoryResults {
  third_place: ThirdPlaceRule;
  category_id: Uuid;
  category_name: string;
  completion: CompletionState;
  tournament_completion: CompletionState;
  version: string;
  draw: CategoryDraw | null;
  ready: boolean;
  blockers: string[];
  group_completed: number;
  group_total: number;
  knockout_completed: number;
  knockout_total: number;
  placements: FinalPlacement[];
}

export interface TournamentProgress {
  tournament_id: Uuid;
  completion: CompletionState;
  version: string;
  ready: boolean;
  categories: CategoryResults[];
}

export interface MatchPage {
  draw: CategoryDraw | null;
  rules: CategoryRules;
  rules_revision: number;
  stale: boolean;
  round_count: number;
  total: number;
  matches: ScheduledMatch[];
}

export interface CategoryReport {
  results: CategoryResults;
  competition: CompetitionState;
  rules: CategoryRules;
}

// Write requests of the competition

export interface SaveMatchRequest {
  request_id: Uuid;
  tournament_id: Uuid;
  category_id: Uuid;
  draw_id: Uuid;
  rules_revision: number;
  key: string;
  expected_revision: number;
  result: MatchResult;
  invalidate_downstream: boolean;
}

export interface GroupOrderRequest {
  request_id: Uuid;
  tournament_id: Uuid;
  category_id: Uuid;
  draw_id: Uuid;
  group: number;
  expected_revision: number;
  expected_result_version: number;
  order: Uuid[] | null; // null returns the group to its computed order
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
  fillers: FillersMap;
  invalidate_downstream: boolean;
}

export interface CompletionRequest {
  request_id: Uuid;
  tournament_id: Uuid;
  category_id: Uuid | null; // null: the tournament itself
  expected_revision: number;
  expected_version: string;
  complete: boolean;
}

// Tables

export interface ReadyMatch {
  category_id: Uuid;
  category_name: string;
  draw_id: Uuid;
  key: string;
  phase: MatchPhase;
  round: number;
  first: Uuid;
  second: Uuid;
  first_name: string; // members' labels joined with " / "
  second_name: string;
  players: Uuid[];
}

export interface TableAssignment {
  table: number; // 1..128
  status: TableStatus;
  scheduled: ReadyMatch;
  started_at: string | null;
}

export interface ScheduleState {
  tournament_id: Uuid;
  table_count: number;
  version: string;
  assignments: TableAssignment[];
  waiting: ReadyMatch[];
  truncated: boolean;
}

// One change of the schedule; `kind` names it, the other keys are its own.
export type ScheduleAction =
  | { kind: 'configure'; table_count: number }
  | { kind: 'assign'; draw_id: Uuid; key: string; table: number }
  | { kind: 'start'; table: number }
  | { kind: 'clear'; table: number }
  | { kind: 'remove'; draw_id: Uuid; key: string };

export interface ScheduleRequest {
  request_id: Uuid;
  tournament_id: Uuid;
  expected_version: string;
  action: ScheduleAction;
}

// Match key -> table number, for every assigned match of a draw.
export type MatchTables = Record<string, number>;

// Cash

export interface ExpectedCashAmount {
  entry_id: Uuid;
  amount_minor: number;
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

// Backups

export interface BackupFile {
  name: string;
  size: number; // bytes
  modified: number; // Unix seconds; 0 when unknown
}
