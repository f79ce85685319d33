// The two display settings that every screen reads, the language and the
// theme, held once for the whole page instead of being handed down through
// every component. A change redraws every open tab at once; the frame stores
// and applies it (keepDisplay).
import { MediaQuery } from 'svelte/reactivity';
import { storedLanguage, type Language } from './texts';
import {
  applyTheme,
  storeTheme,
  storedTheme,
  systemDarkQuery,
  type ResolvedTheme,
  type ThemePreference,
} from './theme';

export class Display {
  language: Language = $state(storedLanguage());
  theme: ThemePreference = $state(storedTheme());
  // A page without the media query (a test's document) counts as light.
  #systemDark = typeof matchMedia === 'function' ? new MediaQuery(systemDarkQuery) : null;

  // Read again whenever the system's colour scheme changes.
  get resolvedTheme(): ResolvedTheme {
    if (this.theme !== 'system') return this.theme;
    return this.#systemDark?.current ? 'dark' : 'light';
  }
}

export const display = new Display();

const languageKey = 'spinrok.language';

function storeLanguage(language: Language): void {
  try {
    localStorage.setItem(languageKey, language);
  } catch {
    // The choice still applies for this run.
  }
}

// Called once by the frame while it is set up: from then on the document
// carries the language and the theme, and both are stored, at start and on
// every change (the system's scheme included, while the theme follows it).
export function keepDisplay(settings: Display = display): void {
  $effect(() => {
    void settings.resolvedTheme;
    applyTheme(settings.theme);
    storeTheme(settings.theme);
  });
  $effect(() => {
    document.documentElement.lang = settings.language;
    storeLanguage(settings.language);
  });
}
