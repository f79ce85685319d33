import { describe, expect, it } from 'vitest';
import { feeText, parseMoney } from './money';

describe('parseMoney', () => {
  it.each([
    ['7', 700],
    ['7,5', 750],
    ['7.05', 705],
    ['7,50', 750],
    ['  0  ', 0],
    ['0,01', 1],
    ['10000000', 1_000_000_000],
    ['10000000,00', 1_000_000_000],
    ['00000012', 1200],
  ])('reads %j as %d minor units', (text, minor) => {
    expect(parseMoney(text)).toBe(minor);
  });

  it.each([
    ['10000000,01', 'above the maximum'],
    ['123456789', 'nine integer digits'],
    ['1.500,00', 'thousands separator'],
    ['-5', 'sign'],
    ['+5', 'sign'],
    ['12.', 'separator without digits'],
    [',5', 'no integer digits'],
    ['12,345', 'three decimals'],
    ['1 000', 'inner blank'],
    ['', 'empty'],
    ['   ', 'blank'],
    ['1e3', 'exponent'],
    ['٣', 'non-ASCII digit'],
  ])('refuses %j (%s)', (text) => {
    expect(parseMoney(text)).toBeNull();
  });
});

describe('feeText', () => {
  it.each([
    [750, 'sr', '7,50'],
    [750, 'en', '7.50'],
    [0, 'sr', '0,00'],
    [5, 'en', '0.05'],
    [1_000_000_000, 'sr', '10000000,00'],
  ] as const)('shows %d in %s as %j', (minor, lang, text) => {
    expect(feeText(minor, lang)).toBe(text);
  });

  it('round-trips through parseMoney', () => {
    for (const minor of [0, 1, 99, 750, 12345, 1_000_000_000]) {
      for (const lang of ['sr', 'en'] as const) expect(parseMoney(feeText(minor, lang))).toBe(minor);
    }
  });
});
