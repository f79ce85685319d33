/// <reference types="node" />
// Texts stored before the editors and the core refused what they hold (a tab
// in a club, a bell in a city), made for a journey the way such texts reach
// the program today: in a backup that is brought back. The core refuses to
// store them itself, so the backup of the journey's own data is changed on
// its way back, byte for byte.
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import type { Locator } from 'playwright-core';
import { expect } from 'vitest';
import type { BackupFile } from '../../src/lib/records';
import type { Language } from '../../src/lib/texts';
import type { Invoke } from './setup';

// Each change names two neighbouring columns of one row, as the row holds
// them, one straight after the other (a category's tournament id and its
// name, a player's name and club), and the same texts with one character
// changed for another of the same length. The pair occurs once in the file:
// the replay rows of a write hold the same texts apart, as JSON, and keep
// them as they were.
export type RowChange = [columns: string[], changed: string[]];

export async function restoreChanged(invoke: Invoke, dataDir: string, changes: RowChange[]): Promise<void> {
  const backup = await invoke<BackupFile>('create_backup');
  const file = await readFile(join(dataDir, 'backups', backup.name));
  for (const [columns, changed] of changes) {
    const from = Buffer.from(columns.join(''), 'utf8');
    const to = Buffer.from(changed.join(''), 'utf8');
    expect(to.length, changed.join('')).toBe(from.length);
    const at = file.indexOf(from);
    expect(at, columns.join('')).toBeGreaterThanOrEqual(0);
    expect(file.indexOf(from, at + 1), columns.join('')).toBe(-1);
    to.copy(file, at);
  }
  await invoke('import_backup', { encoded: file.toString('base64') });
}

// What a field says of a character it cannot take.
export const refusal = {
  sr: {
    tabAfter: (after: string) => `Ukloni tabulator posle „${after}“.`,
    invisibleAfter: (after: string) => `Ukloni nevidljivi znak posle „${after}“.`,
  },
  en: {
    tabAfter: (after: string) => `Remove the tab after “${after}”.`,
    invisibleAfter: (after: string) => `Remove the invisible character after “${after}”.`,
  },
} satisfies Record<Language, unknown>;

// The message that describes a field.
export const messageOf = (field: Locator) =>
  field.evaluate((input) => document.getElementById(input.getAttribute('aria-describedby')!)!.textContent);
