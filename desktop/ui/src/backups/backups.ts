// Pure helpers of the backups screen, and the encoding of a chosen file.
import type { Language } from '../lib/texts';

export const maxBackupBytes = 256 * 1024 * 1024;

const kinds = {
  automatic: { sr: 'Automatska', en: 'Automatic' },
  beforeRestore: { sr: 'Pre vraćanja', en: 'Before restore' },
  manual: { sr: 'Ručna', en: 'Manual' },
} as const;

export function backupKind(name: string, lang: Language): string {
  if (name.includes('-auto-')) return kinds.automatic[lang];
  if (name.includes('-before-restore-')) return kinds.beforeRestore[lang];
  return kinds.manual[lang];
}

export function sizeInMiB(bytes: number): string {
  return `${(bytes / 1_048_576).toFixed(1)} MB`;
}

export function modifiedText(seconds: number, lang: Language): string {
  return new Date(seconds * 1000).toLocaleString(lang === 'en' ? 'en-GB' : 'sr-Latn-RS', {
    dateStyle: 'medium',
    timeStyle: 'short',
  });
}

const chunkBytes = 32_768;
// A multiple of three, so that the base64 of consecutive slices joins into
// the base64 of the whole file without padding in between.
export const sliceBytes = 3 * 1024 * 1024;

export function bytesToBase64(bytes: Uint8Array): string {
  let binary = '';
  for (let at = 0; at < bytes.length; at += chunkBytes) {
    binary += String.fromCharCode(...bytes.subarray(at, at + chunkBytes));
  }
  return btoa(binary);
}

// Reads and encodes a file one slice at a time: a binary string of the whole
// file (up to 256 MiB, two bytes per character in the engine) would need
// several times the file's size at once and could take the web view down.
export async function encodeFile(file: Blob, slice = sliceBytes): Promise<string> {
  if (slice % 3 !== 0) throw new RangeError('slice size must be a multiple of 3');
  const parts: string[] = [];
  for (let at = 0; at < file.size; at += slice) {
    const bytes = new Uint8Array(await file.slice(at, at + slice).arrayBuffer());
    parts.push(bytesToBase64(bytes));
  }
  return parts.join('');
}
