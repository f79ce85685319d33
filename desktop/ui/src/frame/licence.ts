// The licences of what the program ships besides its own code, shown by the
// About dialog with their full texts as the packages carry them.
import fontLicence from '../../node_modules/@fontsource-variable/libre-franklin/LICENSE?raw';
import iconLicence from '../../node_modules/@lucide/svelte/LICENSE?raw';

export const version = '0.1.0-beta.1';

export const licence = {
  shortName: 'OFL-1.1 · ISC',
  name: {
    sr: 'SIL Open Font License 1.1 (font), ISC (ikone)',
    en: 'SIL Open Font License 1.1 (font), ISC (icons)',
  },
  terms: {
    sr: 'Spinrok sadrži font Libre Franklin pod licencom SIL Open Font License 1.1 i ikone Lucide pod licencom ISC (ikone izvedene iz projekta Feather pod licencom MIT). Obe dozvoljavaju slobodnu upotrebu, umnožavanje i deljenje uz zadržavanje navedenih napomena o autorskim pravima i licenci.',
    en: 'Spinrok ships the Libre Franklin font under the SIL Open Font License 1.1 and the Lucide icons under the ISC License (icons derived from the Feather project under the MIT License). Both allow free use, copying and sharing, provided the copyright and licence notices below are kept.',
  },
  fullText: `Libre Franklin (font)\n\n${fontLicence.trim()}\n\n\nLucide (icons)\n\n${iconLicence.trim()}\n`,
} as const;
