// Pure helpers of the backups screen, and the encoding of a chosen file.
import type { ImportArguments } from '../lib/commands';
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

// A multiple of three, so that the base64 of consecutive slices joins into
// the base64 of the whole file without padding in between.
export const sliceBytes = 3 * 1024 * 1024;

// The browser's own encoder, through a data URL of the slice: several times
// faster than building a binary string in script and handing it to btoa.
function sliceToBase64(part: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => {
      const url = String(reader.result);
      resolve(url.slice(url.indexOf(',') + 1));
    };
    reader.onerror = () => reject(reader.error);
    reader.readAsDataURL(part);
  });
}

// Reads and encodes a file one slice at a time: a binary string of the whole
// file (up to 256 MiB, two bytes per character in the engine) would need
// several times the file's size at once and could take the web view down.
// The slices are the pieces of the import's arguments as JSON text (base64
// needs no escape in JSON), sent as they stand without ever being joined.
export async function encodeImportArguments(file: Blob, slice = sliceBytes): Promise<ImportArguments> {
  if (slice % 3 !== 0) throw new RangeError('slice size must be a multiple of 3');
  const parts: string[] = ['{"encoded":"'];
  for (let at = 0; at < file.size; at += slice) {
    parts.push(await sliceToBase64(file.slice(at, at + slice)));
  }
  parts.push('"}');
  return { pieces: parts };
}
