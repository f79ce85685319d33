// The command client: one function per command a screen sends. Names,
// argument keys and answers come from the generated contract, so a command
// is typed where the native side declares it. Top-level argument keys are
// camelCase, records inside them keep their snake_case keys. A call resolves
// with the command's answer and rejects with its failure value unchanged (an
// error code's text, a refusal of the bridge, or an exception); screens turn
// that into a text with errorKey.

import { invoke, invokeText } from './bridge';
import type { CommandAnswers, CommandArgs, CommandName, FolderKind, ReportFormat, ReportKind } from './records';

type Args<N extends CommandName> = CommandArgs[N];

function call<N extends CommandName>(name: N, args: Args<N>): Promise<CommandAnswers[N]> {
  return invoke(name, { ...args }) as Promise<CommandAnswers[N]>;
}

// An absent invalidateDownstream is sent as false.
const withInvalidate = <T extends { invalidateDownstream?: boolean | null }>(a: T) => ({
  ...a,
  invalidateDownstream: a.invalidateDownstream ?? false,
});

// Tournaments and categories

export const listTournaments = () => call('list_tournaments', {});

export const createTournamentWithCover = (a: Args<'create_tournament_with_cover'>) =>
  call('create_tournament_with_cover', a);

export const updateTournamentDetails = (a: Args<'update_tournament_details'>) => call('update_tournament_details', a);

export const deleteCategory = (a: Args<'delete_category'>) => call('delete_category', a);

export type CategoryWrite = Args<'create_category_with_rules'>;

export const createCategoryWithRules = (a: Args<'create_category_with_rules'>) => call('create_category_with_rules', a);

export const updateCategoryWithRules = (a: Args<'update_category_with_rules'>) =>
  call('update_category_with_rules', withInvalidate(a));

export const getCategoryEditorState = (a: Args<'get_category_editor_state'>) => call('get_category_editor_state', a);

export const getCategoryRules = (a: Args<'get_category_rules'>) => call('get_category_rules', a);

export const saveCategoryRules = (a: Args<'save_category_rules'>) => call('save_category_rules', withInvalidate(a));

export const getTournamentProgress = (a: Args<'get_tournament_progress'>) => call('get_tournament_progress', a);

export const changeCompletion = (a: Args<'change_completion'>) => call('change_completion', a);

// Players, entries and attendance

export const listPlayers = () => call('list_players', {});

// `id` is sent as text: text that is no identifier answers "not_found".
export const getPlayer = (a: Args<'get_player'>) => call('get_player', a);

export const savePlayerChecked = (a: Args<'save_player_checked'>) => call('save_player_checked', a);

export const deletePlayer = (a: Args<'delete_player'>) => call('delete_player', a);

export const listEntries = (a: Args<'list_entries'>) => call('list_entries', a);

export const registerEntries = (a: Args<'register_entries'>) => call('register_entries', a);

export const setEntryStatus = (a: Args<'set_entry_status'>) => call('set_entry_status', a);

export const setPlayerAttendance = (a: Args<'set_player_attendance'>) => call('set_player_attendance', a);

// Draws and competition

export const getCategoryDraw = (a: Args<'get_category_draw'>) => call('get_category_draw', a);

export const previewCategoryDraw = (a: Args<'preview_category_draw'>) => call('preview_category_draw', a);

export const saveCategoryDraw = (a: Args<'save_category_draw'>) => call('save_category_draw', a);

export const getCompetitionState = (a: Args<'get_competition_state'>) => call('get_competition_state', a);

export const saveGroupOrder = (a: Args<'save_group_order'>) => call('save_group_order', a);

export const saveKnockoutFillers = (a: Args<'save_knockout_fillers'>) => call('save_knockout_fillers', a);

export const getMatchPage = (a: Omit<Args<'get_match_page'>, 'knockout'> & { knockout?: boolean }) =>
  call('get_match_page', { ...a, knockout: a.knockout ?? false });

export const saveMatchResult = (a: Args<'save_match_result'>) => call('save_match_result', a);

export const getMatchTables = (a: Args<'get_match_tables'>) => call('get_match_tables', a);

export const getSchedule = (a: Args<'get_schedule'>) => call('get_schedule', a);

export const changeSchedule = (a: Args<'change_schedule'>) => call('change_schedule', a);

export const getCategoryResults = (a: Args<'get_category_results'>) => call('get_category_results', a);

export const getCategoryReport = (a: Args<'get_category_report'>) => call('get_category_report', a);

// Cash

export const cashLedger = (a: Args<'cash_ledger'>) => call('cash_ledger', a);

export const settlePlayerCash = (a: Args<'settle_player_cash'>) => call('settle_player_cash', a);

// Backups

export const listBackups = () => call('list_backups', {});

export const createBackup = () => call('create_backup', {});

export const automaticBackup = () => call('automatic_backup', {});

export const restoreBackup = (a: Args<'restore_backup'>) => call('restore_backup', a);

// The arguments of import_backup, {"encoded": the backup file's bytes as
// base64 text}, written as JSON text once, while the file is read, in the
// pieces it was read in: the text is a third larger than the file, and every
// further copy of it costs as much memory again.
export interface ImportArguments {
  readonly pieces: readonly string[];
}

export const importBackup = (a: ImportArguments) =>
  invokeText('import_backup', a.pieces) as Promise<CommandAnswers['import_backup']>;

// Answers the full path of the copy in the export folder.
export const exportBackup = (a: Args<'export_backup'>) => call('export_backup', a);

// Reports, printing, folders and exit

export const openDataFolder = (a: Args<'open_data_folder'> & { kind: FolderKind }) => call('open_data_folder', a);

// Answers the full path of the written file.
export const saveReport = (a: Args<'save_report'> & { kind: ReportKind; format: ReportFormat }) =>
  call('save_report', a);

export const openPrintReport = (a: Args<'open_print_report'>) => call('open_print_report', a);

export const getPrintReport = (a: Args<'get_print_report'>) => call('get_print_report', a);

export const printReport = () => call('print_report', {});

export const exitApplication = () => call('exit_application', {});
