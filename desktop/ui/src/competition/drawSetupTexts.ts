// The draw setup's own texts, each in both languages.

export const drawSetupTexts = {
  closed: {
    sr: 'Kategorija je završena. Ponovo je otvori u Rezultatima.',
    en: 'Category completed. Reopen it in Results.',
  },
  title: { sr: 'Nosioci i raspored', en: 'Seeds and arrangement' },
  intro: {
    sr: 'Poređaj nosioce, napravi raspored i po potrebi ručno odredi ko sa kim igra.',
    en: 'Order seeds, create a layout and adjust group membership or first-round opponents manually.',
  },
  automatic: { sr: 'Automatski', en: 'Automatic' },
  manual: { sr: 'Ručno', en: 'Manual' },
  groupCount: { sr: 'Broj grupa', en: 'Number of groups' },
  qualifiers: { sr: 'Prolaznika iz svake grupe', en: 'Qualifiers per group' },
  seeds: { sr: 'Nosioci, od najjačeg', en: 'Seeds, strongest first' },
  addSeed: { sr: 'Dodaj nosioca', en: 'Add seed' },
  choose: { sr: 'Izaberi prijavu', en: 'Choose an entry' },
  up: { sr: 'Pomeri gore', en: 'Move up' },
  down: { sr: 'Pomeri dole', en: 'Move down' },
  remove: { sr: 'Ukloni', en: 'Remove' },
  generate: { sr: 'Napravi raspored', en: 'Create arrangement' },
  replace: { sr: 'Zameni trenutni nacrt', en: 'Replace current draft' },
  replaceHint: {
    sr: 'Novi raspored će zameniti trenutni nacrt. Sačuvana prethodna verzija ostaje u istoriji.',
    en: 'The new arrangement replaces this draft. The previous saved revision stays in history.',
  },
  cancel: { sr: 'Odustani', en: 'Cancel' },
  save: { sr: 'Sačuvaj nacrt', en: 'Save draft' },
  saved: { sr: 'Nacrt sačuvan.', en: 'Draft saved.' },
  unsaved: { sr: 'Nesačuvane izmene', en: 'Unsaved changes' },
  revision: { sr: 'Verzija', en: 'Revision' },
  group: { sr: 'Grupa', en: 'Group' },
  pair: { sr: 'Par', en: 'Pair' },
  position: { sr: 'Pozicija', en: 'Position' },
  empty: { sr: 'Prazno', en: 'Empty' },
  bye: { sr: 'Slobodan prolaz (bye)', en: 'Bye' },
  missing: { sr: 'Neraspoređeno', en: 'Unassigned' },
  min: { sr: 'Za žreb su potrebne 2–4096 aktivne prijave.', en: 'A draw requires 2–4096 active entries.' },
  invalid: {
    sr: 'Proveri grupe, prolaznike i raspored. Svaka prijava može biti raspoređena samo jednom.',
    en: 'Check groups, qualifiers and positions. Each entry can be placed only once.',
  },
  stale: {
    sr: 'Prijave ili pravila su promenjeni. Napravi novi raspored pre čuvanja.',
    en: 'Registrations or rules changed. Create a new arrangement before saving.',
  },
  conflict: {
    sr: 'Druga verzija je već sačuvana. Učitaj trenutno stanje.',
    en: 'Another revision has already been saved. Reload the current state.',
  },
  retry: { sr: 'Ponovi čuvanje', en: 'Retry saving' },
  uncertain: {
    sr: 'Čuvanje nije potvrđeno. Ponovi isti upis pre nastavka.',
    en: 'Saving was not confirmed. Retry the same write before continuing.',
  },
  load: { sr: 'Učitaj trenutno stanje', en: 'Reload current state' },
  hint: {
    sr: 'Izbor već raspoređene prijave menja njeno mesto sa ovom pozicijom. Prazna pozicija je bye tek kada je ceo kostur popunjen.',
    en: 'Selecting an entry already placed swaps it with this position. An empty position is a bye only when the whole bracket is filled.',
  },
};

export type DrawSetupKey = keyof typeof drawSetupTexts;
