// CSV of the reports, for spreadsheets: UTF-8 with a byte-order mark, CR LF
// after every line, every cell quoted.
import type { Cell } from './html';

// A text that a spreadsheet would read as a formula (after any leading white
// space, tabs and carriage returns included) gets an apostrophe in front.
const formulaStart = /^\s*[=+@-]/;

export function csvCell(value: Cell): string {
  let text = value === null || value === undefined ? '' : String(value);
  if (typeof value === 'string' && formulaStart.test(text)) text = `'${text}`;
  return `"${text.replaceAll('"', '""')}"`;
}

export function buildCsv(rows: Cell[][]): string {
  return `\uFEFF${rows.map((row) => `${row.map(csvCell).join(',')}\r\n`).join('')}`;
}
