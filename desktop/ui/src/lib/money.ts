// Stand-in until the shared money helpers land.
import type { Language } from './texts';

export function formatMoney(minor: number, lang: Language): string {
  return new Intl.NumberFormat(lang === 'sr' ? 'sr-Latn-RS' : 'en-GB', {
    style: 'currency', currency: 'RSD', minimumFractionDigits: 2,
  }).format(minor / 100);
}
