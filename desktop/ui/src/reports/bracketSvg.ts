// The bracket sheets of the draw report: at most 5 rounds and 32 entrants a
// sheet, so that every sheet stays readable on one printed page.
import {
  bracketRounds,
  groupLetter,
  roundName,
  winnerSide,
  type BracketSlot,
  type MatchBox,
} from '../competition/bracket';
import type { ScheduledMatch } from '../lib/records';
import { inLanguage, type Language } from '../lib/texts';
import { escapeHtml } from './html';

const roundsPerSheet = 5;
const entrantsPerSheet = 32;
const columnWidth = 230;
const boxWidth = 205;
const rowHeight = 72;
const fontSize = 10;
// The text starts 7 units into its box and keeps as much from the right edge.
const textRoom = boxWidth - 2 * 7;

// Advance widths in thousandths of the font size, for the printable ASCII
// characters from the blank on: of each character the wider of Arial, which
// the report asks for (Liberation Sans and Nimbus Sans stand in for it with
// the same widths), and DejaVu Sans, which a browser may take where none of
// those is installed. A label cut by these widths stays inside its box in
// either font.
const asciiWidths = [
  318, 401, 460, 838, 636, 950, 780, 275, 390, 390, 500, 838, 318, 361, 318, 337, 636, 636, 636, 636, 636, 636, 636,
  636, 636, 636, 337, 337, 838, 838, 838, 556, 1015, 684, 686, 722, 770, 667, 611, 778, 752, 295, 500, 667, 557, 863,
  748, 787, 667, 787, 722, 667, 611, 732, 684, 989, 685, 667, 685, 390, 337, 390, 838, 556, 500, 613, 635, 550, 635,
  615, 352, 635, 634, 278, 278, 579, 278, 974, 634, 612, 635, 635, 411, 521, 392, 634, 592, 818, 592, 592, 525, 636,
  337, 636, 838,
];
const otherWidths: Record<string, number> = { Đ: 775, đ: 635, '–': 556, '—': 1000, '·': 318, '’': 318 };
// Wider than the letters of the common scripts in either font, so that a
// character without a known width can never push the text out of its box.
const unknownWidth = 1100;

function charWidth(char: string): number {
  const code = char.codePointAt(0)!;
  if (code >= 32 && code < 127) return asciiWidths[code - 32];
  if (otherWidths[char] !== undefined) return otherWidths[char];
  // A Latin letter with diacritics is as wide as its base letter (Č as C).
  const [base, ...marks] = char.normalize('NFD');
  if (marks.length > 0 && marks.every((m) => /\p{M}/u.test(m))) return charWidth(base);
  if (/\p{M}/u.test(char)) return 0;
  return unknownWidth;
}

// The longest beginning of the text that fits in `room` units at the font
// size of the sheet's labels.
export function fitText(text: string, room = textRoom): string {
  let used = 0;
  let end = 0;
  const chars = Array.from(text);
  for (const char of chars) {
    used += (charWidth(char) * fontSize) / 1000;
    if (used > room) break;
    end += 1;
  }
  return chars.slice(0, end).join('');
}

const words = {
  bracket: { sr: 'Kostur', en: 'Bracket' },
  name: { sr: 'Nokaut kostur', en: 'Knockout bracket' },
} as const;

export interface SheetSize {
  width: number;
  height: number;
}

export function sheetSize(entrants: number, rounds: number): SheetSize {
  return { width: rounds * columnWidth, height: (entrants / 2) * rowHeight + 48 };
}

export function slotText(slot: BracketSlot): string {
  const prefix =
    slot.group !== undefined && slot.place !== undefined
      ? `${slot.lucky_loser ? 'LL ' : ''}${groupLetter(slot.group)}${slot.place} `
      : '';
  return prefix + slot.label;
}

function sideText(slot: BracketSlot, x: number, y: number, won: boolean): string {
  const full = slotText(slot);
  const shown = fitText(full);
  return `<text x="${x}" y="${y}" font-size="${fontSize}" fill="${won ? '#117a37' : '#222'}"><title>${escapeHtml(full)}</title>${escapeHtml(shown)}</text>`;
}

function boxSvg(box: MatchBox, m: number, row: number): string {
  const x = m * columnWidth;
  const centre = 40 + (row + 0.5) * rowHeight * 2 ** m;
  const top = centre - 24;
  const parts: string[] = [];
  if (m > 0) {
    for (const offset of [-1, 1]) {
      const y = centre + offset * 18 * 2 ** m;
      parts.push(
        `<polyline points="${x - 25},${y} ${x - 12},${y} ${x - 12},${centre} ${x},${centre}" fill="none" stroke="#bbb"/>`,
      );
    }
  }
  parts.push(`<rect x="${x}" y="${top}" width="${boxWidth}" height="48" rx="4" fill="#fff" stroke="#bbb"/>`);
  parts.push(`<line x1="${x}" y1="${centre}" x2="${x + boxWidth}" y2="${centre}" stroke="#ddd"/>`);
  const winner = winnerSide(box);
  parts.push(sideText(box.left, x + 7, top + 16, winner === 'left'));
  parts.push(sideText(box.right, x + 7, top + 40, winner === 'right'));
  return parts.join('');
}

export function bracketSvg(slots: BracketSlot[], language: Language, matches: ScheduledMatch[] = []): string {
  const rounds = bracketRounds(slots, language, matches);
  const w = inLanguage(words, language);
  const sheets: string[] = [];
  for (let s = 0; s < rounds.length; s += roundsPerSheet) {
    const v = Math.min(roundsPerSheet, rounds.length - s);
    const c = slots.length / 2 ** s;
    const g = Math.min(entrantsPerSheet, c);
    for (let p = 0; p < c; p += g) {
      const { width, height } = sheetSize(g, v);
      const body: string[] = [];
      for (let m = 0; m < v; m++) {
        body.push(
          `<text x="${m * columnWidth}" y="16" font-size="12" font-weight="bold">${escapeHtml(roundName(c / 2 ** m, language))}</text>`,
        );
        const step = 2 ** (m + 1);
        const first = p / step;
        const round = rounds[s + m];
        for (let index = first; index <= (p + g) / step - 1; index++) {
          const box = round[index];
          if (box) body.push(boxSvg(box, m, index - first));
        }
      }
      const range = c > entrantsPerSheet ? ` · ${p + 1}–${p + g}` : '';
      sheets.push(
        `<section class="bracket-sheet"><h2>${escapeHtml(w.bracket + range)}</h2>` +
          `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${width} ${height}" role="img" aria-label="${escapeHtml(w.name)}">` +
          `${body.join('')}</svg></section>`,
      );
    }
  }
  return sheets.join('');
}
