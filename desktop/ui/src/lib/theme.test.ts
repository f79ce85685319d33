// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { applyTheme, storedTheme } from './theme';

function systemDark(dark: boolean) {
  vi.stubGlobal('matchMedia', (query: string) => ({ matches: dark && query.includes('dark'), media: query }));
}

describe('theme', () => {
  afterEach(() => {
    localStorage.clear();
    vi.unstubAllGlobals();
  });

  it.each([
    ['light', false, 'light'],
    ['dark', false, 'dark'],
    ['light', true, 'light'],
    ['system', true, 'dark'],
    ['system', false, 'light'],
    ['Dark', true, 'dark'],
    ['Dark', false, 'light'],
    [null, true, 'dark'],
  ])('stored %j with a dark system %s applies %s', (stored, dark, resolved) => {
    if (stored !== null) localStorage.setItem('spinrok.theme', stored);
    systemDark(dark);
    expect(applyTheme(storedTheme())).toBe(resolved);
    expect(document.documentElement.dataset.theme).toBe(resolved);
    expect(document.documentElement.style.colorScheme).toBe(resolved);
  });
});
