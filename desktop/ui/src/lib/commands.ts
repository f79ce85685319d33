// Stand-in until the shared command client lands: the commands the data screens send.
import { invoke } from './bridge';
import type {
  CategoryConfiguration,
  CategoryEditorState,
  CategoryRules,
  CompetitionFormat,
  CompletionRequest,
  Discipline,
  Entry,
  EntryStatus,
  Player,
  PlayerProfile,
  TournamentProgress,
  TournamentSummary,
} from './records';

const call = <T>(name: string, args: object = {}) => invoke(name, args as Record<string, unknown>) as Promise<T>;

export const listPlayers = () => call<Player[]>('list_players');
export const listEntries = (a: { categoryId: string }) => call<Entry[]>('list_entries', a);
export const getPlayer = (a: { id: string }) => call<Player>('get_player', a);
export const savePlayerChecked = (a: {
  requestId: string;
  playerId: string;
  name: string;
  club: string;
  profile: PlayerProfile;
  expected: Player | null;
}) => call<Player>('save_player_checked', a);
export const deletePlayer = (a: { id: string }) => call<null>('delete_player', a);
export const setEntryStatus = (a: { tournamentId: string; entryId: string; status: EntryStatus }) =>
  call<null>('set_entry_status', a);
export const setPlayerAttendance = (a: { tournamentId: string; playerId: string; checkedIn: boolean }) =>
  call<null>('set_player_attendance', a);
export const registerEntries = (a: { tournamentId: string; categoryId: string; playerGroups: string[][] }) =>
  call<Entry[]>('register_entries', a);
export const createTournamentWithCover = (a: { id: string; name: string; cover: string | null }) =>
  call<TournamentSummary>('create_tournament_with_cover', a);
export const updateTournamentDetails = (a: {
  id: string;
  name: string;
  cover: string | null;
  expectedName: string;
  expectedCover: string | null;
}) => call<TournamentSummary>('update_tournament_details', a);
export const getTournamentProgress = (a: { tournamentId: string }) =>
  call<TournamentProgress>('get_tournament_progress', a);
export const changeCompletion = (a: { request: CompletionRequest }) => call<TournamentProgress>('change_completion', a);
export const createCategoryWithRules = (a: {
  tournamentId: string;
  categoryId: string;
  name: string;
  discipline: Discipline;
  format: CompetitionFormat;
  feeMinor: number;
  rules: CategoryRules;
}) => call<TournamentSummary>('create_category_with_rules', a);
export const updateCategoryWithRules = (a: {
  tournamentId: string;
  categoryId: string;
  name: string;
  discipline: Discipline;
  format: CompetitionFormat;
  feeMinor: number;
  rules: CategoryRules;
  expectedRevision: number;
  invalidateDownstream?: boolean;
}) => call<TournamentSummary>('update_category_with_rules', a);
export const getCategoryEditorState = (a: { tournamentId: string; categoryId: string }) =>
  call<CategoryEditorState>('get_category_editor_state', a);
export const getCategoryRules = (a: { tournamentId: string; categoryId: string }) =>
  call<CategoryConfiguration>('get_category_rules', a);
export const saveCategoryRules = (a: {
  tournamentId: string;
  categoryId: string;
  rules: CategoryRules;
  expectedRevision: number;
  invalidateDownstream?: boolean;
}) => call<CategoryConfiguration>('save_category_rules', a);
