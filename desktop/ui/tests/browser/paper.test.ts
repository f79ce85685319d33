/// <reference types="node" />
// The reports on paper: every kind, in both languages, built by the program's
// own builders from names as long as a real event has, shown in a print
// window and printed by Chromium to an A4 PDF. Short words and amounts are
// never broken across lines, a word longer than its column can hold is, and
// every table stays on the page. Read back from the PDF with pdftotext.
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import * as commands from '../../src/lib/commands';
import type { Language } from '../../src/lib/texts';
import { fixtures, type Names } from '../../src/reports/fixtures';
import { buildReport, type ReportKind } from '../../src/reports/index';
import { screenshotDir, startSession, type Session } from './harness';

vi.mock('../../src/lib/commands', () => ({
  getCategoryReport: vi.fn(),
  cashLedger: vi.fn(),
  listEntries: vi.fn(),
  getSchedule: vi.fn(),
}));

// A word no column of an A4 page holds whole.
const endless = 'Ž'.repeat(40) + 'W'.repeat(40);
const names: Names = {
  tournament: 'Memorijalni turnir Vojvodine 2026',
  category: 'Seniori i veterani',
  players: ['Aleksandar Nikolić-Karađorđević Obrenović', 'Đorđe Šćekić-Ćirić', 'Konstantin Despotović', endless],
  club: 'STK Spartak Subotica',
  note: 'Uplata za kategoriju seniora, gotovina na licu mesta',
};

let session: Session;
// The one main window, which asks for every print window, as the program's does.
let main: Page;
beforeAll(async () => {
  session = await startSession();
  main = await session.open('index.html');
  const data = fixtures(names);
  vi.mocked(commands.getCategoryReport).mockResolvedValue(data.report);
  vi.mocked(commands.cashLedger).mockResolvedValue(data.ledger);
  vi.mocked(commands.listEntries).mockResolvedValue(data.entries);
  vi.mocked(commands.getSchedule).mockResolvedValue(data.schedule);
});
afterAll(() => session?.close());

// The words of the report's tables as a reader sees them, and the PDF's words
// with their boxes (pdftotext's -bbox form), in points.
interface Word {
  text: string;
  xMax: number;
}

function pdfWords(pdf: string): { words: Word[]; pageWidth: number } {
  const html = execFileSync('pdftotext', ['-bbox', pdf, '-'], { encoding: 'utf8' });
  const pageWidth = Number(/<page width="([\d.]+)"/.exec(html)![1]);
  const words = [
    ...html.matchAll(/<word xMin="[\d.]+" yMin="[\d.]+" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)<\/word>/g),
  ].map(([, xMax, text]) => ({
    text: text
      .replace(/&amp;/g, '&')
      .replace(/&quot;/g, '"')
      .replace(/&#39;/g, "'"),
    xMax: Number(xMax),
  }));
  return { words, pageWidth };
}

describe.each(['sr', 'en'] as Language[])('reports on A4 in %s', (language) => {
  it.each(['cash', 'results', 'groups', 'draw', 'schedule'] as ReportKind[])('%s', async (kind) => {
    const data = fixtures(names);
    const report = await buildReport(kind, data.tournament, data.category, language);
    const before = new Set((await session.windows()).map((window) => window.label));
    await main.evaluate((html) => window.__SPINROK__!.invoke('open_print_report', { content: html }), report.html);
    const opened = (await session.windows()).find((window) => !before.has(window.label))!;
    const page = await session.open(opened.page, { language });
    await page.locator('.print-report .report, .print-view [role="alert"]').first().waitFor();
    expect(await page.locator('.print-view [role="alert"]').allInnerTexts()).toEqual([]);
    await page.evaluate(() => document.fonts.ready);
    const cells = await page.locator('.report td, .report th').allInnerTexts();
    const pdf = join(screenshotDir, `paper-${kind}-${language}.pdf`);
    writeFileSync(pdf, await page.pdf({ format: 'A4', printBackground: true }));
    await page.context().close();

    const { words, pageWidth } = pdfWords(pdf);
    // A line may end after a hyphen, as in any text: the parts count as words.
    const parts = (text: string) => text.split(/\s+|(?<=\p{L}-)(?=\p{L})/u);
    const printed = new Set(words.flatMap((word) => parts(word.text)));
    // Every word of a cell that is not the endless one is printed whole.
    const short = [...new Set(cells.flatMap(parts))].filter(
      (word) => word !== '' && !word.includes(endless.slice(0, 20)),
    );
    expect(short.filter((word) => !printed.has(word))).toEqual([]);
    // The endless word did not fit its column and was broken, on the page.
    const margin = (14 / 25.4) * 72;
    expect(words.filter((word) => word.xMax > pageWidth - margin + 0.5).map((word) => word.text)).toEqual([]);
    if (cells.some((cell) => cell.includes(endless))) expect(printed.has(endless)).toBe(false);
  });
});
