import { describe, expect, it } from 'vitest';
import { ageWord, initials, matchesSearch } from './directory';

describe('ageWord', () => {
  it.each([
    [1, 'godina', 'year'],
    [2, 'godine', 'years'],
    [5, 'godina', 'years'],
    [11, 'godina', 'years'],
    [12, 'godina', 'years'],
    [14, 'godina', 'years'],
    [21, 'godina', 'years'],
    [22, 'godine', 'years'],
    [24, 'godine', 'years'],
    [0, 'godina', 'years'],
    [112, 'godina', 'years'],
    [102, 'godine', 'years'],
  ])('%d: %s / %s', (age, sr, en) => {
    expect(ageWord(age, 'sr')).toBe(sr);
    expect(ageWord(age, 'en')).toBe(en);
  });
});

describe('initials', () => {
  it.each([
    ['Ana Marković', 'AM'],
    ['  ana   maria  lopez ', 'AM'],
    ['Đorđe', 'Đ'],
    ['šime čović', 'ŠČ'],
    ['', ''],
  ])('%j → %j', (name, expected) => {
    expect(initials(name)).toBe(expected);
  });
});

describe('matchesSearch', () => {
  const player = (name: string, club: string, birth_year: number | null, city = '', country = '') => ({
    name,
    club,
    birth_year,
    city,
    country,
  });
  const players = [
    player('Ana Marković', 'Mladost 023', 1990, 'Zrenjanin', 'Srbija'),
    player('Boris 19', 'Spin', 2005),
    player('Cvijeta', 'Klub 1919', null),
    player('Dejan', 'Vojvodina', 2001, 'Novi Sad'),
  ];
  it.each([
    ['19', ['Ana Marković', 'Boris 19', 'Cvijeta']],
    ['  NOVI sad ', ['Dejan']],
    ['srbija', ['Ana Marković']],
    ['mladost 023', ['Ana Marković']],
    ['', ['Ana Marković', 'Boris 19', 'Cvijeta', 'Dejan']],
    ['zzz', []],
  ])('%j keeps the answer order and finds %j', (search, names) => {
    expect(players.filter((p) => matchesSearch(p, search)).map((p) => p.name)).toEqual(names);
  });
});
