// Stand-in until the shared command client lands on main: the commands the
// competition screens and the report builders send.
import { invoke } from './bridge';
import type {
  CashLedger, CategoryConfiguration, CategoryDraw, CategoryReport, CompetitionState, DrawMode,
  DrawSettings, Entry, GroupOrderRequest, SaveFillersRequest, ScheduleState, Uuid,
} from './records';

type Ids = { tournamentId: Uuid; categoryId: Uuid };

export const listEntries = (a: { categoryId: Uuid }) => invoke('list_entries', a) as Promise<Entry[]>;
export const getCategoryRules = (a: Ids) => invoke('get_category_rules', a) as Promise<CategoryConfiguration>;
export const getCategoryDraw = (a: Ids) => invoke('get_category_draw', a) as Promise<CategoryDraw | null>;
export const previewCategoryDraw = (a: Ids & { mode: DrawMode; settings: DrawSettings; seeds: Uuid[] }) =>
  invoke('preview_category_draw', a) as Promise<CategoryDraw>;
export const saveCategoryDraw = (a: { tournamentId: Uuid; draw: CategoryDraw; expectedRevision: number }) =>
  invoke('save_category_draw', a) as Promise<CategoryDraw>;
export const getCompetitionState = (a: Ids) => invoke('get_competition_state', a) as Promise<CompetitionState>;
export const saveGroupOrder = (a: { request: GroupOrderRequest }) => invoke('save_group_order', a);
export const saveKnockoutFillers = (a: { request: SaveFillersRequest }) =>
  invoke('save_knockout_fillers', a) as Promise<CompetitionState>;
export const getSchedule = (a: { tournamentId: Uuid }) => invoke('get_schedule', a) as Promise<ScheduleState>;
export const getCategoryReport = (a: Ids) => invoke('get_category_report', a) as Promise<CategoryReport>;
export const cashLedger = (a: { tournamentId: Uuid }) => invoke('cash_ledger', a) as Promise<CashLedger>;
export const openDataFolder = (a: { kind: string }) => invoke('open_data_folder', a) as Promise<void>;
export const saveReport = (a: { kind: string; format: string; content: string }) =>
  invoke('save_report', a) as Promise<string>;
export const openPrintReport = (a: { content: string }) => invoke('open_print_report', a) as Promise<unknown>;
