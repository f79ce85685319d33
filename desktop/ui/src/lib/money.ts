// Amounts are kept as minor units (paras) and shown as Serbian dinars.

import type { Language } from './texts';

const moneyFormats: Record<Language, Intl.NumberFormat> = {
  sr: new Intl.NumberFormat('sr-Latn-RS', { style: 'currency', currency: 'RSD', minimumFractionDigits: 2 }),
  en: new Intl.NumberFormat('en-GB', { style: 'currency', currency: 'RSD', minimumFractionDigits: 2 }),
};

export function formatMoney(minor: number, lang: Language): string {
  return moneyFormats[lang].format(minor / 100);
}
