// The program's own licence, as the repository carries it, and the licences
// of what the program ships besides its own code; the About dialog shows
// them with their full texts. Each comes from the package as it is installed,
// so that the notice is that of the version the program is built with.
import ownLicence from '../../../../LICENSE?raw';
import fontLicence from '../../node_modules/@fontsource-variable/libre-franklin/LICENSE?raw';
import iconLicence from '../../node_modules/@lucide/svelte/LICENSE?raw';
import svelteLicence from '../../node_modules/svelte/LICENSE.md?raw';
// The JSON library is compiled into the program from the system's package,
// whose notice Debian keeps in its machine-readable copyright file.
import jsonCopyright from '/usr/share/doc/nlohmann-json3-dev/copyright?raw';
import { debianNotice } from './notices';

export const version = '0.1.0-beta.1';

// The licence file names itself on its first line.
const ownName = ownLicence.trim().split('\n', 1)[0].trim();

const notices: [string, string][] = [
  ['Libre Franklin (font)', fontLicence],
  ['Lucide (icons)', iconLicence],
  ['Svelte (the runtime in the page’s script)', svelteLicence],
  ['nlohmann/json (JSON for Modern C++, compiled into the program)', debianNotice(jsonCopyright)],
];

export const licence = {
  shortName: ownName.replace(/ License$/, ''),
  name: ownName,
  terms: {
    sr: 'Spinrok je objavljen pod licencom MIT: smeš da ga besplatno koristiš, umnožavaš, menjaš, spajaš s drugim delima, objavljuješ, deliš, podlicenciraš i prodaješ, uz uslov da uz svaki primerak ili njegov bitan deo ostanu napomena o autorskim pravima i tekst ove dozvole. Program se daje „takav kakav je”, bez ikakve garancije. Font Libre Franklin (SIL Open Font License 1.1), ikone Lucide (ISC, delom iz projekta Feather pod licencom MIT), Svelte (MIT), čiji je izvršni deo ugrađen u skriptu stranice, i biblioteka nlohmann/json (MIT), prevedena u sam program, imaju svoje licence, navedene ispod teksta licence programa.',
    en: 'Spinrok is released under the MIT License: you may use, copy, modify, merge, publish, distribute, sublicense and sell it free of charge, provided the copyright notice and this permission notice stay with every copy or substantial portion of it. The software is provided "as is", without warranty of any kind. The Libre Franklin font (SIL Open Font License 1.1), the Lucide icons (ISC, partly from the Feather project under the MIT License), the Svelte runtime (MIT), bundled into the page\'s script, and the nlohmann/json library (MIT), compiled into the program, keep their own licences, listed below the program\'s licence text.',
  },
  fullText: [ownLicence, ...notices.map(([name, text]) => `${name}\n\n${text.trim()}`)]
    .map((part) => part.trim())
    .join('\n\n\n')
    .concat('\n'),
} as const;
