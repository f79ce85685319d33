// Stand-in until the shared command client lands: the commands the frame sends.
import { invoke } from './bridge';
import type { BackupFile, TournamentSummary } from './records';

export const listTournaments = () => invoke('list_tournaments', {}) as Promise<TournamentSummary[]>;
export const deleteCategory = (args: { tournamentId: string; categoryId: string }) =>
  invoke('delete_category', args) as Promise<TournamentSummary>;
export const listBackups = () => invoke('list_backups', {}) as Promise<BackupFile[]>;
export const createBackup = () => invoke('create_backup', {}) as Promise<BackupFile>;
export const automaticBackup = () => invoke('automatic_backup', {}) as Promise<unknown>;
export const restoreBackup = (args: { name: string }) => invoke('restore_backup', args) as Promise<unknown>;
export const importBackup = (args: { encoded: string }) => invoke('import_backup', args) as Promise<unknown>;
export const exportBackup = (args: { name: string }) => invoke('export_backup', args) as Promise<string>;
export const openDataFolder = (args: { kind: 'backups' | 'exports' }) =>
  invoke('open_data_folder', args) as Promise<unknown>;
export const exitApplication = () => invoke('exit_application', {}) as Promise<unknown>;
