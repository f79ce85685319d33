// What the backups screen asks the frame to put in place of the database.
export type RestoreTarget = { name: string } | { encoded: string };
