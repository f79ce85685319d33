// HTML pieces of the reports. Every text that reaches a report goes through
// escapeHtml: the print window that shows the report may send any command,
// so a player's name must never become markup.
import type { Language } from '../lib/texts';

export interface BuiltReport {
  title: string;
  html: string;
  csv: string;
}

export function escapeHtml(value: unknown): string {
  const text = value === null || value === undefined ? '' : String(value);
  return text.replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' })[c]!);
}

export type Cell = string | number | null | undefined;

// Auto-layout tables size each column by the longest piece of its text that
// cannot be broken. A word of 25 characters or more may break anywhere when
// its column cannot hold it (a span of class "long"); a shorter one never
// does, since letting every word break anywhere lets the browser squeeze the
// columns until short words break too. A line may still end after a hyphen
// between letters, but not inside a date or a number ("2026-12-14", class
// "whole").
const piece = /(\S{25,})|(\S*-\d\S*)/gu;

// A cell's text, escaped, with its long words and whole numbers marked.
function cellHtml(cell: Cell): string {
  const text = cell === null || cell === undefined ? '' : String(cell);
  let html = '';
  let at = 0;
  for (const match of text.matchAll(piece)) {
    const kind = match[1] === undefined ? 'whole' : 'long';
    html += `${escapeHtml(text.slice(at, match.index))}<span class="${kind}">${escapeHtml(match[0])}</span>`;
    at = match.index + match[0].length;
  }
  return html + escapeHtml(text.slice(at));
}

export function htmlTable(header: Cell[], rows: Cell[][]): string {
  const cells = (tag: string, row: Cell[]) => row.map((cell) => `<${tag}>${cellHtml(cell)}</${tag}>`).join('');
  const body = rows.map((row) => `<tr>${cells('td', row)}</tr>`).join('');
  return `<table><thead><tr>${cells('th', header)}</tr></thead><tbody>${body}</tbody></table>`;
}

export const reportStyle = [
  '.report{font-family:Arial,sans-serif;color:#171717;font-size:12px;line-height:1.5}',
  '.report h1{font-size:22px;margin:0 0 8px}',
  '.report h2{font-size:16px;margin:26px 0 12px;break-after:avoid;page-break-after:avoid}',
  '.report p{margin:0 0 14px;color:#555}',
  '.report table{width:100%;border-collapse:collapse;margin:12px 0 24px}',
  '.report th,.report td{padding:8px;text-align:left;border-bottom:1px solid #ddd;overflow-wrap:break-word}',
  '.report .long{overflow-wrap:anywhere}',
  '.report .whole{white-space:nowrap}',
  '.report th{background:#f5f5f5;font-weight:600}',
  '.report tr{break-inside:avoid;page-break-inside:avoid}',
  '.report thead{display:table-header-group}',
  '.report .bracket-sheet{break-after:page;page-break-after:always;margin:16px 0 28px}',
  '.report .bracket-sheet svg{width:100%;height:auto;display:block}',
  '.report .bracket-sheet h2{margin:0 0 12px}',
  '.report .report-foot{margin-top:24px;font-size:10px}',
  '@page{size:A4;margin:14mm}',
].join('');

// The whole saved HTML file of a report.
export function reportDocument(report: BuiltReport, language: Language): string {
  return `<!doctype html><html lang="${language}"><head><meta charset="utf-8"><title>${escapeHtml(report.title)}</title></head><body>${report.html}</body></html>`;
}
