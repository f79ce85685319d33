// Stand-in until the shared money format lands.
import type { Language } from './texts';

export function formatMoney(minor: number, lang: Language): string {
  return new Intl.NumberFormat(lang === 'en' ? 'en-GB' : 'sr-Latn-RS', {
    style: 'currency',
    currency: 'RSD',
    minimumFractionDigits: 2,
  }).format(minor / 100);
}
