import { describe, expect, it } from 'vitest';
import { ageBounds, playersOutsideAge } from './ageCheck';

const Y = 2026;
const born = (birth_year: number | null) => ({ birth_year });

describe('playersOutsideAge', () => {
  const range = (age_min: number | null, age_max: number | null) => ({ age_enabled: true, age_min, age_max });

  it.each([
    [
      'limits off: nobody, not even an unknown year',
      { age_enabled: false, age_min: 10, age_max: 12 },
      [Y - 9, null],
      [],
    ],
    ['10..12: 9 and 13 outside, 10 and 12 inside', range(10, 12), [Y - 9, Y - 10, Y - 12, Y - 13], [Y - 9, Y - 13]],
    ['unknown birth year is always outside', range(10, 12), [null, Y - 11], [null]],
    ['open lower bound counts from 0', range(null, 12), [Y, Y - 12, Y - 13], [Y - 13]],
    ['open upper bound counts up to 130', range(60, null), [Y - 130, Y - 131, Y - 59], [Y - 131, Y - 59]],
    ['born in the future is below any positive bound', range(1, 5), [Y + 1], [Y + 1]],
  ])('%s', (_name, rules, years, outside) => {
    const players = years.map(born);
    expect(playersOutsideAge(players, rules, Y).map((p) => p.birth_year)).toEqual(outside);
  });
});

describe('ageBounds', () => {
  it.each([
    [null, 12, { min: 0, max: 12 }],
    [10, null, { min: 10, max: 130 }],
    [0, 0, { min: 0, max: 0 }],
  ])('%j..%j shows %j', (age_min, age_max, bounds) => {
    expect(ageBounds({ age_enabled: true, age_min, age_max })).toEqual(bounds);
  });
});
