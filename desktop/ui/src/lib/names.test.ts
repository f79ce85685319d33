import { describe, expect, it } from 'vitest';
import { characterProblem, characterProblemText, nameProblem, type TextKind } from './names';

describe('nameProblem', () => {
  it.each([
    ['Ana', 'a name'],
    ['  Ana Jović\u3000', 'white space at the ends'],
    ['\r\nAna\n', 'line breaks at the ends'],
    ['\u200bAna', 'a letter beside a zero-width space'],
    ['🏓', 'a character outside the basic plane'],
    ['Ana\u2028', 'a line separator at the end'],
    // Told at its field, as a character the name cannot take, not as no name.
    ['Ana\tJović', 'an inner tab'],
  ])('accepts %j (%s)', (text) => {
    expect(nameProblem(text)).toBeNull();
  });

  it.each([
    ['', 'empty'],
    ['   ', 'spaces'],
    ['\u00a0\u3000\t', 'other white space'],
    ['\u200b\u200b', 'zero-width spaces'],
    ['\ufeff', 'a byte-order mark'],
    [' \u200b \u2060\u00ad ', 'format characters between spaces'],
    ['\u3164', 'a Hangul filler'],
  ])('counts %j as empty (%s)', (text) => {
    expect(nameProblem(text)).toBe('name_required');
  });
});

describe('characterProblem', () => {
  const kinds: TextKind[] = ['name', 'line', 'lines'];
  const fine = null;
  // The text, then what each kind of field makes of it: a name or a club,
  // a line of a profile (city, country, email, phone), the notes.
  it.each([
    ['Ana Jović', fine, fine, fine],
    ['\tAna\t', fine, fine, fine],
    ['\r\nAna\n', fine, fine, fine],
    ['Ana\u2028Jović', fine, fine, fine],
    ['\u200bAna\ufeff', fine, fine, fine],
    ['Novi\tSad', ['tab', 4, 'Novi'], fine, fine],
    ['  Novi\t\tSad ', ['tab', 6, 'Novi'], fine, fine],
    ['Novi\nSad', ['line_break', 4, 'Novi'], ['line_break', 4, 'Novi'], fine],
    ['Novi\r\nSad', ['line_break', 4, 'Novi'], ['line_break', 4, 'Novi'], fine],
    ['Novi\u0085Sad', ['line_break', 4, 'Novi'], ['line_break', 4, 'Novi'], ['line_break', 4, 'Novi']],
    ['Novi\vSad', ['invisible', 4, 'Novi'], ['invisible', 4, 'Novi'], ['invisible', 4, 'Novi']],
    ['Novi\fSad', ['invisible', 4, 'Novi'], ['invisible', 4, 'Novi'], ['invisible', 4, 'Novi']],
    ['a\u0000b', ['invisible', 1, 'a'], ['invisible', 1, 'a'], ['invisible', 1, 'a']],
    ['\u0007Ana', ['invisible', 0, ''], ['invisible', 0, ''], ['invisible', 0, '']],
    [' \u001b[31mAna', ['invisible', 1, ''], ['invisible', 1, ''], ['invisible', 1, '']],
    ['Ana\u007f', ['invisible', 3, 'Ana'], ['invisible', 3, 'Ana'], ['invisible', 3, 'Ana']],
    ['A\u0090na', ['invisible', 1, 'A'], ['invisible', 1, 'A'], ['invisible', 1, 'A']],
    ['Ana\ud800', ['invisible', 3, 'Ana'], ['invisible', 3, 'Ana'], ['invisible', 3, 'Ana']],
    // The first refused character is the one told; what shows before it
    // shows its tabs and line breaks as blanks.
    ['Novi\tSad\u0007', ['tab', 4, 'Novi'], ['invisible', 8, 'Novi Sad'], ['invisible', 8, 'Novi Sad']],
    ['prvi\nred\u0000', ['line_break', 4, 'prvi'], ['line_break', 4, 'prvi'], ['invisible', 8, 'prvi red']],
    // Only the last twelve characters before it are shown.
    ['Bulevar oslobođenja 12\tstan 4', ['tab', 22, '…lobođenja 12'], fine, fine],
    ['🏓🏓🏓🏓🏓🏓🏓🏓🏓🏓🏓🏓🏓\t', fine, fine, fine],
    ['🏓🏓🏓🏓🏓🏓🏓🏓🏓🏓🏓🏓🏓\tx', ['tab', 26, '…🏓🏓🏓🏓🏓🏓🏓🏓🏓🏓🏓🏓'], fine, fine],
  ] as const)('finds in %j: %j in a name, %j in a line, %j in the notes', (text, ...expected) => {
    kinds.forEach((kind, i) => {
      const told = expected[i];
      expect(characterProblem(text, kind), kind).toEqual(
        told === null ? null : { character: told[0], at: told[1], after: told[2] },
      );
    });
  });

  it('gives the position a field selects: the character itself', () => {
    for (const text of ['Novi\tSad', '  Ana\u0007', '🏓\tx', 'a\u0085b']) {
      const found = characterProblem(text, 'name')!;
      expect(text.slice(found.at, found.at + 1)).toMatch(/^[\p{Cc}]$/u);
    }
  });
});

describe('characterProblemText', () => {
  it.each([
    ['Ana\tJović', 'sr', 'Ukloni tabulator posle „Ana“.'],
    ['Ana\tJović', 'en', 'Remove the tab after “Ana”.'],
    ['Ana\nJović', 'sr', 'Ukloni prelom reda posle „Ana“.'],
    ['Ana\nJović', 'en', 'Remove the line break after “Ana”.'],
    ['Ana\u0007', 'sr', 'Ukloni nevidljivi znak posle „Ana“.'],
    ['Ana\u0007', 'en', 'Remove the invisible character after “Ana”.'],
    ['\u0007Ana', 'sr', 'Ukloni nevidljivi znak na početku.'],
    ['\u0007Ana', 'en', 'Remove the invisible character at the start.'],
  ] as const)('tells %j in %s as %j', (text, language, told) => {
    expect(characterProblemText(characterProblem(text, 'name')!, language)).toBe(told);
  });
});
