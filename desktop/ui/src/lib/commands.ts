// The command client: one function per command a screen sends. Top-level
// argument keys are camelCase, records inside them keep their snake_case
// keys. A call resolves with the command's answer and rejects with its
// failure value unchanged (an error code's text, a refusal of the bridge, or
// an exception); screens turn that into a text with errorKey.

import { invoke, invokeText } from './bridge';
import type {
  BackupFile,
  CashLedger,
  CategoryConfiguration,
  CategoryDraw,
  CategoryEditorState,
  CategoryReport,
  CategoryResults,
  CategoryRules,
  CompetitionFormat,
  CompetitionState,
  CompletionRequest,
  Discipline,
  DrawMode,
  DrawSettings,
  Entry,
  EntryStatus,
  ExpectedCashAmount,
  FolderKind,
  GroupOrderRequest,
  MatchPage,
  MatchTables,
  Player,
  PlayerProfile,
  ReportFormat,
  ReportKind,
  SaveFillersRequest,
  SaveMatchRequest,
  ScheduledMatch,
  ScheduleRequest,
  ScheduleState,
  TournamentProgress,
  TournamentSummary,
  Uuid,
} from './records';

function call<T>(name: string, args: object = {}): Promise<T> {
  return invoke(name, { ...args }) as Promise<T>;
}

// An absent invalidateDownstream is sent as false.
const withInvalidate = <T extends { invalidateDownstream?: boolean }>(a: T) => ({
  ...a,
  invalidateDownstream: a.invalidateDownstream ?? false,
});

// Tournaments and categories

export const listTournaments = () => call<TournamentSummary[]>('list_tournaments');

export const createTournamentWithCover = (a: { id: Uuid; name: string; cover: string | null }) =>
  call<TournamentSummary>('create_tournament_with_cover', a);

export const updateTournamentDetails = (a: {
  id: Uuid;
  name: string;
  cover: string | null;
  expectedName: string;
  expectedCover: string | null;
}) => call<TournamentSummary>('update_tournament_details', a);

export const deleteCategory = (a: { tournamentId: Uuid; categoryId: Uuid }) =>
  call<TournamentSummary>('delete_category', a);

export interface CategoryWrite {
  tournamentId: Uuid;
  categoryId: Uuid;
  name: string;
  discipline: Discipline;
  format: CompetitionFormat;
  feeMinor: number;
  rules: CategoryRules;
}

export const createCategoryWithRules = (a: CategoryWrite) => call<TournamentSummary>('create_category_with_rules', a);

export const updateCategoryWithRules = (
  a: CategoryWrite & { expectedRevision: number; invalidateDownstream?: boolean },
) => call<TournamentSummary>('update_category_with_rules', withInvalidate(a));

export const getCategoryEditorState = (a: { tournamentId: Uuid; categoryId: Uuid }) =>
  call<CategoryEditorState>('get_category_editor_state', a);

export const getCategoryRules = (a: { tournamentId: Uuid; categoryId: Uuid }) =>
  call<CategoryConfiguration>('get_category_rules', a);

export const saveCategoryRules = (a: {
  tournamentId: Uuid;
  categoryId: Uuid;
  rules: CategoryRules;
  expectedRevision: number;
  invalidateDownstream?: boolean;
}) => call<CategoryConfiguration>('save_category_rules', withInvalidate(a));

export const getTournamentProgress = (a: { tournamentId: Uuid }) =>
  call<TournamentProgress>('get_tournament_progress', a);

export const changeCompletion = (a: { request: CompletionRequest }) => call<TournamentProgress>('change_completion', a);

// Players, entries and attendance

export const listPlayers = () => call<Player[]>('list_players');

// `id` is sent as text: text that is no identifier answers "not_found".
export const getPlayer = (a: { id: string }) => call<Player>('get_player', a);

export const savePlayerChecked = (a: {
  requestId: Uuid;
  playerId: Uuid;
  name: string;
  club: string;
  profile: PlayerProfile;
  expected: Player | null;
}) => call<Player>('save_player_checked', a);

export const deletePlayer = (a: { id: string }) => call<null>('delete_player', a);

export const listEntries = (a: { categoryId: string }) => call<Entry[]>('list_entries', a);

export const registerEntries = (a: { tournamentId: Uuid; categoryId: Uuid; playerGroups: Uuid[][] }) =>
  call<Entry[]>('register_entries', a);

export const setEntryStatus = (a: { tournamentId: string; entryId: string; status: EntryStatus }) =>
  call<null>('set_entry_status', a);

export const setPlayerAttendance = (a: { tournamentId: string; playerId: string; checkedIn: boolean }) =>
  call<null>('set_player_attendance', a);

// Draws and competition

export const getCategoryDraw = (a: { tournamentId: Uuid; categoryId: Uuid }) =>
  call<CategoryDraw | null>('get_category_draw', a);

export const previewCategoryDraw = (a: {
  tournamentId: Uuid;
  categoryId: Uuid;
  mode: DrawMode;
  settings: DrawSettings;
  seeds: Uuid[];
}) => call<CategoryDraw>('preview_category_draw', a);

export const saveCategoryDraw = (a: { tournamentId: Uuid; draw: CategoryDraw; expectedRevision: number }) =>
  call<CategoryDraw>('save_category_draw', a);

export const getCompetitionState = (a: { tournamentId: Uuid; categoryId: Uuid }) =>
  call<CompetitionState>('get_competition_state', a);

export const saveGroupOrder = (a: { request: GroupOrderRequest }) => call<CompetitionState>('save_group_order', a);

export const saveKnockoutFillers = (a: { request: SaveFillersRequest }) =>
  call<CompetitionState>('save_knockout_fillers', a);

export const getMatchPage = (a: {
  tournamentId: Uuid;
  categoryId: Uuid;
  group: number;
  round: number;
  page: number;
  knockout?: boolean;
}) => call<MatchPage>('get_match_page', { ...a, knockout: a.knockout ?? false });

export const saveMatchResult = (a: { request: SaveMatchRequest }) => call<ScheduledMatch>('save_match_result', a);

export const getMatchTables = (a: { tournamentId: Uuid; drawId: Uuid }) => call<MatchTables>('get_match_tables', a);

export const getSchedule = (a: { tournamentId: Uuid }) => call<ScheduleState>('get_schedule', a);

export const changeSchedule = (a: { request: ScheduleRequest }) => call<ScheduleState>('change_schedule', a);

export const getCategoryResults = (a: { tournamentId: Uuid; categoryId: Uuid }) =>
  call<CategoryResults>('get_category_results', a);

export const getCategoryReport = (a: { tournamentId: Uuid; categoryId: Uuid }) =>
  call<CategoryReport>('get_category_report', a);

// Cash

export const cashLedger = (a: { tournamentId: Uuid }) => call<CashLedger>('cash_ledger', a);

export const settlePlayerCash = (a: {
  requestId: Uuid;
  tournamentId: Uuid;
  playerId: Uuid;
  entryIds: Uuid[];
  paid: boolean;
  expected: ExpectedCashAmount[];
}) => call<null>('settle_player_cash', a);

// Backups

export const listBackups = () => call<BackupFile[]>('list_backups');

export const createBackup = () => call<BackupFile>('create_backup');

export const automaticBackup = () => call<null>('automatic_backup');

export const restoreBackup = (a: { name: string }) => call<null>('restore_backup', a);

// The arguments of import_backup, {"encoded": the backup file's bytes as
// base64 text}, written as JSON text once, while the file is read, in the
// pieces it was read in: the text is a third larger than the file, and every
// further copy of it costs as much memory again.
export interface ImportArguments {
  readonly pieces: readonly string[];
}

export const importBackup = (a: ImportArguments) => invokeText('import_backup', a.pieces) as Promise<null>;

// Answers the full path of the copy in the export folder.
export const exportBackup = (a: { name: string }) => call<string>('export_backup', a);

// Reports, printing, folders and exit

export const openDataFolder = (a: { kind: FolderKind }) => call<null>('open_data_folder', a);

// Answers the full path of the written file.
export const saveReport = (a: { kind: ReportKind; format: ReportFormat; content: string }) =>
  call<string>('save_report', a);

export const openPrintReport = (a: { content: string }) => call<null>('open_print_report', a);

export const getPrintReport = (a: { token: string }) => call<string>('get_print_report', a);

export const printReport = () => call<null>('print_report');

export const exitApplication = () => call<null>('exit_application');
