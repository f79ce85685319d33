// Pure helpers of the player directory: search, initials and ages.

export interface SearchablePlayer {
  name: string;
  club: string;
  birth_year: number | null;
  city: string;
  country: string;
}

export function matchesSearch(player: SearchablePlayer, search: string): boolean {
  const needle = search.trim().toLowerCase();
  if (!needle) return true;
  const { birth_year, city, country } = player;
  const haystack = [player.name, player.club, city, country, birth_year ?? ''].join(' ').toLowerCase();
  return haystack.includes(needle);
}

export function initials(name: string): string {
  return name
    .split(/\s+/)
    .filter(Boolean)
    .slice(0, 2)
    .map((part) => [...part][0])
    .join('')
    .toUpperCase();
}

export function ageInYear(birthYear: number, year: number): number {
  return year - birthYear;
}

// Serbian counts: 1, 21, 101 … "godina"; 2–4, 22–24 … "godine"; the rest,
// and the teens 11–14, "godina".
export function ageWord(age: number, lang: 'sr' | 'en'): string {
  if (lang === 'en') return age === 1 ? 'year' : 'years';
  const lastTwo = Math.abs(age) % 100;
  const last = Math.abs(age) % 10;
  if ((lastTwo >= 11 && lastTwo <= 14) || last === 1) return 'godina';
  if (last >= 2 && last <= 4) return 'godine';
  return 'godina';
}
