// The records the commands take and answer, in the JSON form the native side
// reads and writes: snake_case keys, identifiers as UUID text, optional
// values as null, every key always written. They are generated from the
// native record schemas (generated/contract.ts); what is kept here are the
// front end's own names for texts the native side carries as plain strings.

import type { Uuid } from './generated/contract';

export * from './generated/contract';

// A slot of a draw's section names an entry or is empty.
export type DrawSlot = Uuid | null;

// The phase of a ready match and the status of a table assignment.
export type MatchPhase = 'groups' | 'knockout';
export type TableStatus = 'queued' | 'running';

// The texts of save_report and open_data_folder.
export type ReportFormat = 'html' | 'csv';
export type ReportKind = 'draw' | 'cash' | 'groups' | 'results' | 'schedule';
export type FolderKind = 'backups' | 'exports';
