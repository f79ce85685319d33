import { describe, expect, it } from 'vitest';
import { formatMoney } from './money';
import { defaultCategoryRules } from './rules';

// The platform's currency format: the exact spacing differs by ICU version,
// so blanks are compared as plain spaces.
const plain = (text: string) => text.replace(/\s/g, ' ');

describe('formatMoney', () => {
  it.each([
    [150000, 'sr', '1.500,00 RSD'],
    [5, 'sr', '0,05 RSD'],
    [-2550, 'sr', '-25,50 RSD'],
    [150000, 'en', 'RSD 1,500.00'],
    [0, 'en', 'RSD 0.00'],
  ] as const)('%d minor units in %s read %j', (minor, lang, shown) => {
    expect(plain(formatMoney(minor, lang))).toBe(shown);
  });
});

describe('defaultCategoryRules', () => {
  it('is a fresh record every time', () => {
    const first = defaultCategoryRules();
    first.ranking.reverse();
    first.best_of = 7;
    const second = defaultCategoryRules();
    expect(second.ranking).toEqual(['head_to_head', 'set_ratio', 'point_ratio']);
    expect(second.best_of).toBe(5);
  });
});
