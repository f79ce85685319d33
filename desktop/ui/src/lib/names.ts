// The native side's rules for the texts the organiser types, checked by the
// editors before they send anything, so that a text the native side would
// refuse is told at once, at its field. A text is trimmed of white space at
// both ends, as the native side trims it. What is left of a name must show
// something. No text holds a control character, with two exceptions that
// come from what is typed or pasted: a line of a profile (city, country,
// email, phone) may hold a tab, which pasting two cells of a spreadsheet puts
// there, and the notes may also hold line breaks. A name or a club holds none.
import { inLanguage, type Language } from './texts';

// White space, default-ignorable code points and format characters: a name
// of these alone (U+200B ZERO WIDTH SPACE, U+FEFF) would stand in every list
// as a blank line.
const invisible = /^[\p{White_Space}\p{Default_Ignorable_Code_Point}\p{Cf}]*$/u;
const whiteSpaceAtEnds = /^\p{White_Space}+|\p{White_Space}+$/gu;

export function nameProblem(text: string): 'name_required' | null {
  return invisible.test(text.replace(whiteSpaceAtEnds, '')) ? 'name_required' : null;
}

// What a field holds: a name or a club, one line of a profile, or the notes.
export type TextKind = 'name' | 'line' | 'lines';

// The control characters each kind refuses, and half of a UTF-16 pair, which
// no UTF-8 text holds.
const refused: Record<TextKind, RegExp> = {
  name: /[\p{Cc}\p{Cs}]/u,
  line: /[^\P{Cc}\t]|\p{Cs}/u,
  lines: /[^\P{Cc}\t\n\r]|\p{Cs}/u,
};

export type Unwritable = 'tab' | 'line_break' | 'invisible';

// A character that a field cannot take: which it is, where it stands in the
// field's value (in UTF-16 units, as the field selects it), and the few
// characters shown before it, by which a person finds it; empty at the start.
export interface CharacterProblem {
  character: Unwritable;
  at: number;
  after: string;
}

const shownBefore = 12;

export function characterProblem(text: string, kind: TextKind): CharacterProblem | null {
  const start = /^\p{White_Space}*/u.exec(text)![0].length;
  const inner = text.slice(start).replace(/\p{White_Space}+$/u, '');
  const found = refused[kind].exec(inner);
  if (!found) return null;
  const at = start + found.index;
  const c = found[0];
  const character = c === '\t' ? 'tab' : c === '\n' || c === '\r' || c === '\u0085' ? 'line_break' : 'invisible';
  // Tabs and line breaks before it show as blanks.
  const before = [
    ...text
      .slice(0, at)
      .replace(/[\p{Cc}\p{Cs}]/gu, ' ')
      .trim(),
  ];
  const after = before.length > shownBefore ? `…${before.slice(-shownBefore).join('').trimStart()}` : before.join('');
  return { character, at, after };
}

const words = {
  tab: { sr: 'tabulator', en: 'tab' },
  line_break: { sr: 'prelom reda', en: 'line break' },
  invisible: { sr: 'nevidljivi znak', en: 'invisible character' },
  after: {
    sr: (what: string, after: string) => `Ukloni ${what} posle „${after}“.`,
    en: (what: string, after: string) => `Remove the ${what} after “${after}”.`,
  },
  atStart: {
    sr: (what: string) => `Ukloni ${what} na početku.`,
    en: (what: string) => `Remove the ${what} at the start.`,
  },
};

export function characterProblemText(problem: CharacterProblem, language: Language): string {
  const w = inLanguage(words, language);
  const what = w[problem.character];
  return problem.after ? w.after(what, problem.after) : w.atStart(what);
}
