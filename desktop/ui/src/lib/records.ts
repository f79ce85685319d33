// Stand-in until the shared record types land: the fields the data screens use.
export type Discipline = 'singles' | 'doubles';
export type CompetitionFormat = 'knockout' | 'groups_knockout';
export type ThirdPlaceRule = 'shared' | 'bronze_match' | 'champion_semifinalist';
export type KnockoutFilling = 'bye' | 'lucky_loser' | 'lucky_loser_manual';
export type RankingCriterion = 'head_to_head' | 'set_ratio' | 'point_ratio';
export type EntryStatus = 'registered' | 'withdrawn';
export type PlacementStage = string;

export interface CategorySummary {
  completed: boolean;
  archived: boolean;
  fee_minor: number;
  id: string;
  name: string;
  discipline: Discipline;
  format: CompetitionFormat;
}
export interface TournamentSummary {
  completed: boolean;
  registered_count: number;
  cover: string | null;
  id: string;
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
  category_id: string;
  revision: number;
  rules: CategoryRules;
}
export interface CategoryEditorState {
  category: CategorySummary;
  configuration: CategoryConfiguration;
  used: boolean;
}
export interface PlayerProfile {
  birth_year: number | null;
  city: string;
  country: string;
  email: string;
  phone: string;
  notes: string;
  photo: string | null;
}
export interface Player {
  id: string;
  name: string;
  club: string;
  profile: PlayerProfile;
}
export interface EntryMember {
  id: string;
  name: string;
  club: string;
  checked_in: boolean;
}
export interface Entry {
  id: string;
  category_id: string;
  status: EntryStatus;
  members: EntryMember[];
}
export interface CompletionState {
  revision: number;
  completed_at: string | null;
}
export interface FinalPlacement {
  entry_id: string;
  place: number;
  place_end: number;
  stage: PlacementStage;
  round: number | null;
}
export interface CategoryDraw {
  id: string;
  participants: Entry[];
}
export interface CategoryResults {
  third_place: ThirdPlaceRule;
  category_id: string;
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
  tournament_id: string;
  completion: CompletionState;
  version: string;
  ready: boolean;
  categories: CategoryResults[];
}
export interface CompletionRequest {
  request_id: string;
  tournament_id: string;
  category_id: string | null;
  expected_revision: number;
  expected_version: string;
  complete: boolean;
}
