// The native side's rule for the names the organiser types, checked by the
// editors before they send anything, so that a name the native side would
// refuse is told at once. A name is trimmed of white space at both ends, as
// the native side trims it; what is left must show something and may hold
// no control character. A club may be left empty, but holds no control
// character either.

// White space, default-ignorable code points and format characters: a name
// of these alone (U+200B ZERO WIDTH SPACE, U+FEFF) would stand in every list
// as a blank line.
const invisible = /^[\p{White_Space}\p{Default_Ignorable_Code_Point}\p{Cf}]*$/u;
// Control characters, and half of a UTF-16 pair, which no UTF-8 text holds.
const unwritable = /[\p{Cc}\p{Cs}]/u;
const whiteSpaceAtEnds = /^\p{White_Space}+|\p{White_Space}+$/gu;

export function nameProblem(text: string, required = true): 'name_required' | null {
  const trimmed = text.replace(whiteSpaceAtEnds, '');
  return unwritable.test(trimmed) || (required && invisible.test(trimmed)) ? 'name_required' : null;
}
