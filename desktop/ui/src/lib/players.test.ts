import { describe, expect, it } from 'vitest';
import { clubCode, labelParts, membersLabel, playerLabel } from './players';

describe('clubCode', () => {
  it.each([
    ['Mladost 023', 'MLA'],
    ['  ab-c 1  ', 'ABC'],
    ['---', ''],
    ['', ''],
    ['ST', 'ST'],
    ['1. FC Köln', '1FC'],
    // Composed before filtering: a decomposed "č" stays one letter.
    ['c\u030Cukarički', 'ČUK'],
    ['Ćuprija', 'ĆUP'],
    ['Партизан', 'ПАР'],
    ['Ολυμπιακός', 'ΟΛΥ'],
    ['東京クラブ', '東京ク'],
    // Serbian upper case keeps a dotless i as I and gives no dotted capital.
    ['istok', 'IST'],
    // Characters beyond the basic plane are kept whole.
    ['𝔸𝔹ℂ𝔻', '𝔸𝔹ℂ'],
  ])('of %j is %j', (club, code) => {
    expect(clubCode(club)).toBe(code);
  });
});

describe('playerLabel', () => {
  it.each([
    [{ name: 'Ana Jović', club: 'Mladost 023' }, 'Ana Jović (MLA)'],
    [{ name: 'Ana Jović', club: '...' }, 'Ana Jović'],
    [{ name: 'Ana Jović', club: '' }, 'Ana Jović'],
    [null, ''],
    [undefined, ''],
  ])('of %j is %j', (player, label) => {
    expect(playerLabel(player)).toBe(label);
  });

  it('joins the members of a pair with " / "', () => {
    expect(
      membersLabel([
        { name: 'Ana', club: 'Spin' },
        { name: 'Maja', club: '' },
      ]),
    ).toBe('Ana (SPI) / Maja');
  });
});

describe('labelParts', () => {
  it.each([
    [
      'Ana (MLA)',
      [
        ['Ana ', false],
        ['(MLA)', true],
      ],
    ],
    [
      'Ana (MLA) / Maja (SPI)',
      [
        ['Ana ', false],
        ['(MLA)', true],
        [' / Maja ', false],
        ['(SPI)', true],
      ],
    ],
    ['Ana', [['Ana', false]]],
    // A name that holds such a part is styled the same way.
    [
      'Jovan (JR) (MLA)',
      [
        ['Jovan ', false],
        ['(JR)', true],
        [' ', false],
        ['(MLA)', true],
      ],
    ],
    ['Jovan (junior)', [['Jovan (junior)', false]]],
    ['Jovan ()', [['Jovan ()', false]]],
    ['(ČUK)', [['(ČUK)', true]]],
    [
      '<b>x</b> (A1)',
      [
        ['<b>x</b> ', false],
        ['(A1)', true],
      ],
    ],
    ['', []],
  ])('of %j', (label, parts) => {
    expect(labelParts(label).map((part) => [part.text, part.code])).toEqual(parts);
  });
});
