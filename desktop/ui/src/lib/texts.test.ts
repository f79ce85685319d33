// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { allTextKeys, inLanguage, storedLanguage, texts } from './texts';

describe('text tables', () => {
  it('hold the same 194 keys in both languages, none of them empty', () => {
    expect(new Set(allTextKeys).size).toBe(194);
    for (const table of [texts.sr, texts.en]) {
      expect(Object.keys(table).sort()).toEqual([...allTextKeys].sort());
      for (const key of allTextKeys) expect(table[key].trim(), key).not.toBe('');
    }
  });

  it('keep the Serbian diacritics', () => {
    expect(texts.sr.expandSidebar).toBe('Proširi levi meni');
    expect(texts.sr.draw).toBe('Žreb');
    expect(texts.sr.unsavedChanges).toBe('Nesačuvane izmene');
    expect(texts.sr.storage).toBe('Podaci nisu sačuvani ili učitani. Pokušaj ponovo.');
  });
});

describe('storedLanguage', () => {
  afterEach(() => {
    localStorage.clear();
    vi.restoreAllMocks();
  });

  it.each([
    ['en', 'en'],
    ['sr', 'sr'],
    ['EN', 'sr'],
    ['de', 'sr'],
    [' en', 'sr'],
    ['', 'sr'],
  ])('reads the stored value %j as %s', (stored, language) => {
    localStorage.setItem('spinrok.language', stored);
    expect(storedLanguage()).toBe(language);
  });

  it('is Serbian without a stored value and when storage cannot be read', () => {
    expect(storedLanguage()).toBe('sr');
    vi.spyOn(Storage.prototype, 'getItem').mockImplementation(() => {
      throw new DOMException('denied', 'SecurityError');
    });
    localStorage.setItem('spinrok.language', 'en');
    expect(storedLanguage()).toBe('sr');
  });
});

describe('inLanguage', () => {
  const pairs = {
    save: { sr: 'Sačuvaj', en: 'Save' },
    count: { sr: (n: number) => `${n} mečeva`, en: (n: number) => `${n} matches` },
  };

  it.each([
    ['sr', 'Sačuvaj', '3 mečeva'],
    ['en', 'Save', '3 matches'],
  ] as const)('gives the %s side of every pair, the same texts to every reader', (language, save, count) => {
    const chosen = inLanguage(pairs, language);
    expect([chosen.save, chosen.count(3)]).toEqual([save, count]);
    expect(inLanguage(pairs, language)).toBe(chosen);
  });
});
