import { describe, expect, it } from 'vitest';
import { nameProblem } from './names';

describe('nameProblem', () => {
  it.each([
    ['Ana', 'a name'],
    ['  Ana Jović\u3000', 'white space at the ends'],
    ['\r\nAna\n', 'line breaks at the ends'],
    ['\u200bAna', 'a letter beside a zero-width space'],
    ['🏓', 'a character outside the basic plane'],
    ['Ana\u2028', 'a line separator at the end'],
  ])('accepts %j (%s)', (text) => {
    expect(nameProblem(text)).toBeNull();
    expect(nameProblem(text, false)).toBeNull();
  });

  it.each([
    ['', 'empty'],
    ['   ', 'spaces'],
    ['\u00a0\u3000\t', 'other white space'],
    ['\u200b\u200b', 'zero-width spaces'],
    ['\ufeff', 'a byte-order mark'],
    [' \u200b \u2060\u00ad ', 'format characters between spaces'],
    ['\u3164', 'a Hangul filler'],
  ])('counts %j as empty (%s), which a club may be', (text) => {
    expect(nameProblem(text)).toBe('name_required');
    expect(nameProblem(text, false)).toBeNull();
  });

  it.each([
    ['a\u0000b', 'a NUL'],
    ['Ana\u0007', 'a bell'],
    ['\u001b[31mAna', 'an escape sequence'],
    ['A\u007fna', 'a delete'],
    ['A\u0085na', 'a C1 control inside'],
    ['Ana\tJović', 'an inner tab'],
    ['Ana\nJović', 'an inner line feed'],
    ['Ana\ud800', 'half of a surrogate pair'],
  ])('refuses %j (%s) in a name and in a club', (text) => {
    expect(nameProblem(text)).toBe('name_required');
    expect(nameProblem(text, false)).toBe('name_required');
  });
});
