// Every failure a screen meets becomes one key of the text tables.

import { errorCodes } from './records';
import { codesWithText, type TextKey } from './texts';

const known = new Set<unknown>(codesWithText);
const codes = new Set<unknown>(errorCodes);

// The organiser sees the general text; the detail of what went wrong goes to
// the console, which the desktop program passes on to its log, so that there
// is something to send and something to debug with.
export function reportFailure(failure: unknown): void {
  console.error('Spinrok: an unexpected failure:', failure);
}

export function errorKey(failure: unknown): TextKey {
  if (known.has(failure)) return failure as TextKey;
  // An error code without a text of its own is an answer, not an accident.
  if (!codes.has(failure)) reportFailure(failure);
  return 'error';
}
