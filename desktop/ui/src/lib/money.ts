// Amounts are kept as minor units (paras) and shown as Serbian dinars.

import type { Language } from './texts';

const moneyFormats: Record<Language, Intl.NumberFormat> = {
  sr: new Intl.NumberFormat('sr-Latn-RS', { style: 'currency', currency: 'RSD', minimumFractionDigits: 2 }),
  en: new Intl.NumberFormat('en-GB', { style: 'currency', currency: 'RSD', minimumFractionDigits: 2 }),
};

export function formatMoney(minor: number, lang: Language): string {
  return moneyFormats[lang].format(minor / 100);
}

// Fee text typed by the organiser, to and from minor units. The accepted
// form is deliberately narrow: digits, at most one separator ("." or ","),
// at most two decimals; no sign, blanks or thousands separators, so
// "1.500,00" can never be read as 1.5 or as 1500.

export const maxFeeMinor = 1_000_000_000;

const feePattern = /^(\d{1,8})(?:[.,](\d{1,2}))?$/;

// Minor units of a fee text, or null when the text is not a valid fee.
export function parseMoney(text: string): number | null {
  const match = feePattern.exec(text.trim());
  if (!match) return null;
  const fraction = (match[2] ?? '').padEnd(2, '0');
  const minor = Number(match[1]) * 100 + Number(fraction);
  return minor >= 0 && minor <= maxFeeMinor ? minor : null;
}

// The fee as it stands in the fee field: two decimals, a decimal comma in
// Serbian (750 reads "7,50"), a point in English.
export function feeText(minor: number, lang: Language): string {
  const text = (minor / 100).toFixed(2);
  return lang === 'sr' ? text.replace('.', ',') : text;
}
