// The display theme: the stored preference, what it resolves to, and how it
// is applied to the page (the tokens follow the root's data-theme).

export type ThemePreference = 'system' | 'light' | 'dark';
export type ResolvedTheme = 'light' | 'dark';

const themeKey = 'spinrok.theme';

// "light" and "dark" as stored; anything else, or storage that cannot be
// read, follows the system.
export function storedTheme(): ThemePreference {
  try {
    const stored = localStorage.getItem(themeKey);
    return stored === 'light' || stored === 'dark' ? stored : 'system';
  } catch {
    return 'system';
  }
}

export function storeTheme(preference: ThemePreference): void {
  try {
    localStorage.setItem(themeKey, preference);
  } catch {
    // The choice still applies for this run.
  }
}

export const systemDarkQuery = '(prefers-color-scheme: dark)';

export function resolveTheme(preference: ThemePreference): ResolvedTheme {
  if (preference !== 'system') return preference;
  return typeof matchMedia === 'function' && matchMedia(systemDarkQuery).matches ? 'dark' : 'light';
}

export function applyTheme(preference: ThemePreference): ResolvedTheme {
  const resolved = resolveTheme(preference);
  const root = document.documentElement;
  root.dataset.theme = resolved;
  root.style.colorScheme = resolved;
  return resolved;
}
