// The frame's own setting kept in the web view's local storage (the language
// and the theme live in lib/display, which every screen reads). Storage may be
// missing or refuse access: reads fall back to the defaults and writes are
// skipped silently.
export const storageKeys = {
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

export function storedSidebarCollapsed(): boolean {
  return read(storageKeys.sidebarCollapsed) === 'true';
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
