import { describe, expect, it } from 'vitest';
import { defaultCategoryRules } from '../lib/rules';
import { entry, knockoutDraw } from './testDraws';
import { drawIsStale } from './drawState';

describe('drawIsStale', () => {
  const rules = { ...defaultCategoryRules(), group_count: 1, qualifiers_per_group: 1 };
  const draw = knockoutDraw(['a', 'b', 'c', null], ['a', 'b', 'c']);
  it.each([
    ['the same entries', ['a', 'b', 'c'], rules, 'knockout', false],
    ['the same entries in another order', ['c', 'a', 'b'], rules, 'knockout', false],
    ['a withdrawn entry', ['a', 'b'], rules, 'knockout', true],
    ['a new entry', ['a', 'b', 'c', 'd'], rules, 'knockout', true],
    ['an exchanged entry', ['a', 'b', 'd'], rules, 'knockout', true],
    [
      'other group settings in a groups category',
      ['a', 'b', 'c'],
      { ...rules, group_count: 2 },
      'groups_knockout',
      true,
    ],
    ['other group settings in a knockout category', ['a', 'b', 'c'], { ...rules, group_count: 2 }, 'knockout', false],
  ] as const)('%s → %s', (_, ids, r, format, stale) => {
    expect(
      drawIsStale(
        draw,
        ids.map((id) => entry(id)),
        r,
        format,
      ),
    ).toBe(stale);
  });
});
