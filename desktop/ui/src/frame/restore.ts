import type { ImportArguments } from '../lib/commands';

// What the backups screen asks the frame to put in place of the database: a
// listed backup, or a chosen file already encoded as the import's arguments.
export type RestoreTarget = { name: string } | { encoded: ImportArguments };
