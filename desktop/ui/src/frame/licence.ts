// The program's own licence, as the repository carries it, and the licences
// of what the program ships besides its own code; the About dialog shows
// them with their full texts.
import ownLicence from '../../../../LICENSE?raw';
import fontLicence from '../../node_modules/@fontsource-variable/libre-franklin/LICENSE?raw';
import iconLicence from '../../node_modules/@lucide/svelte/LICENSE?raw';

export const version = '0.1.0-beta.1';

// The licence file names itself on its first line.
const ownName = ownLicence.trim().split('\n', 1)[0].trim();

export const licence = {
  shortName: ownName.replace(/ License$/, ''),
  name: ownName,
  terms: {
    sr: 'Spinrok je objavljen pod licencom MIT: smeš da ga besplatno koristiš, umnožavaš, menjaš, spajaš s drugim delima, objavljuješ, deliš, podlicenciraš i prodaješ, uz uslov da uz svaki primerak ili njegov bitan deo ostanu napomena o autorskim pravima i tekst ove dozvole. Program se daje „takav kakav je”, bez ikakve garancije. Font Libre Franklin (SIL Open Font License 1.1) i ikone Lucide (ISC, delom iz projekta Feather pod licencom MIT) imaju svoje licence, navedene ispod teksta licence programa.',
    en: 'Spinrok is released under the MIT License: you may use, copy, modify, merge, publish, distribute, sublicense and sell it free of charge, provided the copyright notice and this permission notice stay with every copy or substantial portion of it. The software is provided "as is", without warranty of any kind. The Libre Franklin font (SIL Open Font License 1.1) and the Lucide icons (ISC, partly from the Feather project under the MIT License) keep their own licences, listed below the program\'s licence text.',
  },
  fullText: `${ownLicence.trim()}\n\n\nLibre Franklin (font)\n\n${fontLicence.trim()}\n\n\nLucide (icons)\n\n${iconLicence.trim()}\n`,
} as const;
