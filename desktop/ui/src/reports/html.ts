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

export function htmlTable(header: Cell[], rows: Cell[][]): string {
  const cells = (tag: string, row: Cell[]) => row.map((cell) => `<${tag}>${escapeHtml(cell)}</${tag}>`).join('');
  const body = rows.map((row) => `<tr>${cells('td', row)}</tr>`).join('');
  return `<table><thead><tr>${cells('th', header)}</tr></thead><tbody>${body}</tbody></table>`;
}

export const reportStyle = [
  '.report{font-family:Arial,sans-serif;color:#171717;font-size:12px;line-height:1.5}',
  '.report h1{font-size:22px;margin:0 0 8px}',
  '.report h2{font-size:16px;margin:26px 0 12px;break-after:avoid;page-break-after:avoid}',
  '.report p{margin:0 0 14px;color:#555}',
  '.report table{width:100%;border-collapse:collapse;margin:12px 0 24px}',
  '.report th,.report td{padding:8px;text-align:left;border-bottom:1px solid #ddd;overflow-wrap:anywhere}',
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
