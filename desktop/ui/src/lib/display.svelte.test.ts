// @vitest-environment jsdom
import { flushSync } from 'svelte';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { Display, keepDisplay } from './display.svelte';

// The system's colour scheme, as the media query reports it, changeable by the test.
let systemDark = false;
const schemeListeners = new Set<(event: Event) => void>();
function setSystemDark(dark: boolean) {
  systemDark = dark;
  schemeListeners.forEach((listener) => listener(new Event('change')));
}

const stops: (() => void)[] = [];

// The settings as the page makes them when it loads, over the given stored
// values, kept by the frame from then on.
function loadDisplay(stored: Record<string, string>) {
  for (const [key, value] of Object.entries(stored)) localStorage.setItem(key, value);
  const display = new Display();
  stops.push($effect.root(() => keepDisplay(display)));
  flushSync();
  return display;
}

function shown() {
  const root = document.documentElement;
  return {
    lang: root.lang,
    theme: root.dataset.theme,
    scheme: root.style.colorScheme,
    stored: [localStorage.getItem('spinrok.language'), localStorage.getItem('spinrok.theme')],
  };
}

beforeEach(() => {
  localStorage.clear();
  document.documentElement.lang = 'sr';
  systemDark = false;
  schemeListeners.clear();
  vi.stubGlobal('matchMedia', (query: string) => ({
    media: query,
    get matches() {
      return systemDark && query.includes('dark');
    },
    addEventListener: (_type: string, listener: (event: Event) => void) => schemeListeners.add(listener),
    removeEventListener: (_type: string, listener: (event: Event) => void) => schemeListeners.delete(listener),
  }));
});
afterEach(() => {
  while (stops.length) stops.pop()!();
  vi.unstubAllGlobals();
});

describe('display settings', () => {
  it('start from the stored values and write them back, with the document, at once', async () => {
    const display = loadDisplay({ 'spinrok.language': 'en', 'spinrok.theme': 'dark' });
    expect([display.language, display.theme, display.resolvedTheme]).toEqual(['en', 'dark', 'dark']);
    expect(shown()).toEqual({ lang: 'en', theme: 'dark', scheme: 'dark', stored: ['en', 'dark'] });
  });

  it('store and apply every change, which every reader sees at once', async () => {
    const display = loadDisplay({ 'spinrok.language': 'xx', 'spinrok.theme': 'Dark' });
    // Unknown stored values read as the defaults and are written back as such.
    expect(shown()).toEqual({ lang: 'sr', theme: 'light', scheme: 'light', stored: ['sr', 'system'] });
    const seen: string[] = [];
    stops.push(
      $effect.root(() => {
        $effect(() => {
          seen.push(`${display.language}/${display.resolvedTheme}`);
        });
      }),
    );
    flushSync();
    display.language = 'en';
    flushSync();
    display.theme = 'dark';
    flushSync();
    expect(shown()).toEqual({ lang: 'en', theme: 'dark', scheme: 'dark', stored: ['en', 'dark'] });
    expect(seen).toEqual(['sr/light', 'en/light', 'en/dark']);
  });

  it('follow the system colour scheme while the theme is "system", and only then', async () => {
    const display = loadDisplay({});
    expect(shown().theme).toBe('light');
    setSystemDark(true);
    flushSync();
    expect([display.resolvedTheme, shown().theme, shown().scheme]).toEqual(['dark', 'dark', 'dark']);
    display.theme = 'light';
    flushSync();
    setSystemDark(false);
    setSystemDark(true);
    flushSync();
    expect([display.resolvedTheme, shown().theme]).toEqual(['light', 'light']);
    display.theme = 'system';
    flushSync();
    expect([display.resolvedTheme, shown().theme, shown().stored[1]]).toEqual(['dark', 'dark', 'system']);
  });
});
