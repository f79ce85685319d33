// Stand-in until the shared text tables land on main: the keys the
// competition screens show.
export type Language = 'sr' | 'en';
export type TextKey = keyof typeof en;

const en = {
  loading: 'Loading…',
  saving: 'Saving…',
  retry: 'Try again',
  preview: 'Browser interface preview. Start the desktop application to save tournaments.',
  bracket: 'Bracket',
  draw: 'Draw',
  groups: 'Groups',
  settings: 'Settings',
  error: 'The action failed. Please try again.',
  competition_closed: 'The competition is closed. Reopen the tournament and category in Overview/Results first.',
  competition_incomplete: 'The competition is not ready to close. Complete the matches and resolve standings.',
  invalid_result: 'Check points, set order and winner. Sets must end as soon as their winning conditions are met; matches end once a player wins the required sets.',
  match_conflict: 'The match, draw or rules changed. Reload the latest data before entering a result.',
  result_impact: 'The correction affects later results and needs confirmation.',
  invalid_rules: 'Check the age range (0–130), groups, qualifiers, odd best-of sets and three distinct ranking criteria.',
  draw_conflict: 'Data changed in another workspace. Reload the current state.',
  not_found: 'Tournament not found. Refresh the overview.',
  storage: 'Data could not be saved or loaded. Please try again.',
};
const sr: Record<TextKey, string> = {
  loading: 'Učitavanje…',
  saving: 'Čuvanje…',
  retry: 'Pokušaj ponovo',
  preview: 'Pregled interfejsa u pregledaču. Za čuvanje turnira pokreni desktop aplikaciju.',
  bracket: 'Kostur',
  draw: 'Žreb',
  groups: 'Grupe',
  settings: 'Podešavanja',
  error: 'Radnja nije uspela. Pokušaj ponovo.',
  competition_closed: 'Takmičenje je završeno. Prvo ponovo otvori turnir i kategoriju u Rezultatima/Pregledu.',
  competition_incomplete: 'Takmičenje nije spremno za završetak. Završi mečeve i razreši plasman.',
  invalid_result: 'Proveri poene, redosled setova i pobednika. Set mora da se završi čim su ispunjeni uslovi, a meč nakon potrebnog broja osvojenih setova.',
  match_conflict: 'Meč, žreb ili pravila su promenjeni. Učitaj najnovije podatke pre novog unosa.',
  result_impact: 'Ispravka utiče na naredne rezultate i zahteva potvrdu.',
  invalid_rules: 'Proveri starosni raspon (0–130), grupe, prolaznike, neparan broj setova i tri različita kriterijuma rangiranja.',
  draw_conflict: 'Podaci su promenjeni u drugom radnom prostoru. Učitaj trenutno stanje.',
  not_found: 'Turnir nije pronađen. Osveži pregled.',
  storage: 'Podaci nisu sačuvani ili učitani. Pokušaj ponovo.',
};
export const texts: Record<Language, Record<TextKey, string>> = { sr, en };
export function text(lang: Language, key: string): string {
  return (texts[lang] as Record<string, string>)[key] ?? texts[lang].error;
}
