// Display settings kept in the web view's local storage. Storage may be
// missing or refuse access: reads fall back to the defaults and writes are
// skipped silently.
export type ThemePreference = 'system' | 'light' | 'dark';
export type ResolvedTheme = 'light' | 'dark';

export const storageKeys = {
  language: 'spinrok.language',
  theme: 'spinrok.theme',
  sidebarCollapsed: 'spinrok.sidebarCollapsed',
} as const;

function read(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function store(key: string, value: string): void {
  try {
    localStorage.setItem(key, value);
  } catch {
    // The settings then last until the page reloads.
  }
}

export function storedTheme(): ThemePreference {
  const value = read(storageKeys.theme);
  return value === 'light' || value === 'dark' ? value : 'system';
}

export function storedSidebarCollapsed(): boolean {
  return read(storageKeys.sidebarCollapsed) === 'true';
}

export function systemPrefersDark(): boolean {
  return typeof matchMedia === 'function' && matchMedia('(prefers-color-scheme: dark)').matches;
}

export function resolveTheme(preference: ThemePreference, systemDark: boolean): ResolvedTheme {
  if (preference === 'system') return systemDark ? 'dark' : 'light';
  return preference;
}

export function applyTheme(resolved: ResolvedTheme): void {
  const root = document.documentElement;
  root.dataset.theme = resolved;
  root.style.colorScheme = resolved;
}

export type Platform = 'windows' | 'macos' | 'linux' | null;

export function platformOf(platformString: string): Platform {
  if (platformString.includes('Win')) return 'windows';
  if (platformString.includes('Mac')) return 'macos';
  if (platformString.includes('Linux')) return 'linux';
  return null;
}

export function currentPlatform(): Platform {
  return typeof navigator === 'undefined' ? null : platformOf(navigator.platform ?? '');
}

export const platformNames: Record<Exclude<Platform, null>, string> = {
  windows: 'Windows',
  macos: 'MacOS',
  linux: 'Linux',
};
