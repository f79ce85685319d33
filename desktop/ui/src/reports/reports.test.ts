// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { BracketSlot } from '../competition/bracket';
import * as commands from '../lib/commands';
import { errorKey } from '../lib/errors';
import { fixtures, plainNames, type Names } from './fixtures';
import {
  amountText,
  bracketSvg,
  buildCsv,
  buildReport,
  csvCell,
  escapeHtml,
  htmlTable,
  reportDocument,
  type ReportKind,
} from './index';

vi.mock('../lib/commands', () => ({
  getCategoryReport: vi.fn(),
  cashLedger: vi.fn(),
  listEntries: vi.fn(),
  getSchedule: vi.fn(),
}));

function serve(data: ReturnType<typeof fixtures>) {
  vi.mocked(commands.getCategoryReport).mockResolvedValue(data.report);
  vi.mocked(commands.cashLedger).mockResolvedValue(data.ledger);
  vi.mocked(commands.listEntries).mockResolvedValue(data.entries);
  vi.mocked(commands.getSchedule).mockResolvedValue(data.schedule);
}

beforeEach(() => vi.clearAllMocks());

describe('csvCell', () => {
  it.each<[string | number | null | undefined, string]>([
    ['Ana', '"Ana"'],
    [null, '""'],
    [undefined, '""'],
    ['say "hi"', '"say ""hi"""'],
    ['=SUM(A1)', `"'=SUM(A1)"`],
    ['+1', `"'+1"`],
    ['@cmd', `"'@cmd"`],
    ['-12.00', `"'-12.00"`],
    ['   -x', `"'   -x"`],
    ['\t=1', `"'\t=1"`],
    ['\r\n+1', `"'\r\n+1"`],
    ['a=b', '"a=b"'],
    [-5, '"-5"'],
    [12.5, '"12.5"'],
  ])('%j → %s', (value, cell) => expect(csvCell(value)).toBe(cell));
});

describe('buildCsv', () => {
  it('starts with the byte-order mark and ends every line, the empty one too, with CR LF', () => {
    expect(buildCsv([['a', 1], [], ['b']])).toBe('\uFEFF"a","1"\r\n\r\n"b"\r\n');
    expect(buildCsv([])).toBe('\uFEFF');
  });
});

describe('escapeHtml and htmlTable', () => {
  it('escapes the five characters and shows null as nothing', () => {
    expect(escapeHtml(`<a href="x">'&'</a>`)).toBe('&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;');
    expect(escapeHtml(null)).toBe('');
    expect(escapeHtml(undefined)).toBe('');
    expect(escapeHtml(0)).toBe('0');
  });

  it('builds one bare table', () => {
    expect(
      htmlTable(
        ['A', '<b>'],
        [
          [1, null],
          ['x"', 'y'],
        ],
      ),
    ).toBe(
      '<table><thead><tr><th>A</th><th>&lt;b&gt;</th></tr></thead>' +
        '<tbody><tr><td>1</td><td></td></tr><tr><td>x&quot;</td><td>y</td></tr></tbody></table>',
    );
  });

  // A long word may break where its column cannot hold it, a date or a
  // number never; every other word is left to the line breaking of its text.
  it.each<[string | number, string]>([
    ['Charge', 'Charge'],
    ['1500.00', '1500.00'],
    [-499.95, '<span class="whole">-499.95</span>'],
    ['2026-12-14 09:00', '<span class="whole">2026-12-14</span> 09:00'],
    ['Nikolić-Karađorđević (STK)', 'Nikolić-Karađorđević (STK)'],
    ['x'.repeat(24), 'x'.repeat(24)],
    [`${'Ž'.repeat(25)} & co`, `<span class="long">${'Ž'.repeat(25)}</span> &amp; co`],
    [`a <${'W'.repeat(30)}>`, `a <span class="long">&lt;${'W'.repeat(30)}&gt;</span>`],
  ])('writes the cell %j as %s', (cell, html) => {
    expect(htmlTable([], [[cell]])).toBe(
      `<table><thead><tr></tr></thead><tbody><tr><td>${html}</td></tr></tbody></table>`,
    );
  });

  it('wraps a report in a whole document', () => {
    expect(reportDocument({ title: 'T<1>', html: '<p>x</p>', csv: '' }, 'en')).toBe(
      '<!doctype html><html lang="en"><head><meta charset="utf-8"><title>T&lt;1&gt;</title></head><body><p>x</p></body></html>',
    );
  });
});

describe('amountText', () => {
  it.each([
    [0, '0.00'],
    [5, '0.05'],
    [150000, '1500.00'],
    [-123456, '-1234.56'],
    [900719925474099, '9007199254740.99'],
  ])('%i → %s', (minor, text) => expect(amountText(minor)).toBe(text));
});

function entrants(n: number, label = (i: number) => `P${i + 1}`): BracketSlot[] {
  return Array.from({ length: n }, (_, i) => ({ kind: 'entry', id: `e${i}`, label: label(i) }));
}

// Read from the text: a DOM of 4,096 entrants is too slow for a unit test.
function sheets(html: string) {
  const count = (text: string, part: string) => text.split(part).length - 1;
  return html
    .split('<section class="bracket-sheet">')
    .slice(1)
    .map((section) => ({
      heading: /<h2>(.*?)<\/h2>/.exec(section)![1],
      viewBox: /viewBox="([^"]+)"/.exec(section)![1],
      columns: count(section, 'font-weight="bold"'),
      boxes: count(section, '<rect '),
    }));
}

describe('bracketSvg', () => {
  it('draws 8 entrants on one sheet of three columns, 690 × 336', () => {
    expect(sheets(bracketSvg(entrants(8), 'en'))).toEqual([
      { heading: 'Bracket', viewBox: '0 0 690 336', columns: 3, boxes: 7 },
    ]);
  });

  it('cuts 64 entrants into two sheets of five rounds and one with the final', () => {
    expect(sheets(bracketSvg(entrants(64), 'sr'))).toEqual([
      { heading: 'Kostur · 1–32', viewBox: '0 0 1150 1200', columns: 5, boxes: 31 },
      { heading: 'Kostur · 33–64', viewBox: '0 0 1150 1200', columns: 5, boxes: 31 },
      { heading: 'Kostur', viewBox: '0 0 230 120', columns: 1, boxes: 1 },
    ]);
  });

  it('cuts 4096 entrants into 128, 4 and 1 sheets', () => {
    const all = sheets(bracketSvg(entrants(4096), 'en'));
    expect(all.length).toBe(133);
    expect(all[127].heading).toBe('Bracket · 4065–4096');
    expect(all.slice(128, 132).map((s) => s.heading)).toEqual([
      'Bracket · 1–32',
      'Bracket · 33–64',
      'Bracket · 65–96',
      'Bracket · 97–128',
    ]);
    expect(all[132]).toEqual({ heading: 'Bracket', viewBox: '0 0 460 192', columns: 2, boxes: 3 });
    expect(all.reduce((sum, s) => sum + s.boxes, 0)).toBe(4095);
  });

  it.each([0, 1, 3, 12])('draws nothing for %i slots', (n) => expect(bracketSvg(entrants(n), 'en')).toBe(''));

  // The box leaves 191 units for a label in 10-unit type: a label is cut by
  // the width of its letters, not by their count.
  it.each([
    ['wide letters are cut well before 34', 'W'.repeat(40), 'W'.repeat(19)],
    [
      'narrow letters beyond 34 stay whole',
      'Ilija Lilić-Ćirilović (LIL), Ilijin 1',
      'Ilija Lilić-Ćirilović (LIL), Ilijin 1',
    ],
    [
      'a long name is cut where it stops fitting',
      'Aleksandra Konstantinović-Petrović (MLA)',
      'Aleksandra Konstantinović-Petrović (',
    ],
    ['letters of other scripts count as wide', 'Ж'.repeat(20), 'Ж'.repeat(17)],
    ['a short label is whole', 'Ana (MLA)', 'Ana (MLA)'],
  ])('fits a label to its box: %s', (_, label, shown) => {
    const doc = new DOMParser().parseFromString(
      bracketSvg(
        entrants(2, () => label),
        'en',
      ),
      'text/html',
    );
    const side = doc.querySelector('rect ~ text')!;
    expect(side.querySelector('title')!.textContent).toBe(label);
    expect(side.lastChild!.textContent).toBe(shown);
  });

  it('prefixes group places and lucky losers and colours the winner', () => {
    const slots: BracketSlot[] = [
      { kind: 'entry', id: 'a', label: 'Ana', group: 0, place: 1 },
      { kind: 'entry', id: 'b', label: 'Bora', group: 27, place: 3, lucky_loser: true },
    ];
    const matches = fixtures(plainNames).report.competition.matches.slice(0, 1);
    matches[0] = { ...matches[0], result: { ...matches[0].result!, first: 'a', second: 'b', winner: 'b' } };
    const doc = new DOMParser().parseFromString(bracketSvg(slots, 'en', matches), 'text/html');
    const sides = [...doc.querySelectorAll('rect ~ text')];
    expect(sides.map((t) => [t.querySelector('title')!.textContent, t.getAttribute('fill')])).toEqual([
      ['A1 Ana', '#222'],
      ['LL AB3 Bora', '#117a37'],
    ]);
  });
});

describe('buildReport', () => {
  const data = fixtures(plainNames);

  it('builds the groups report', async () => {
    serve(data);
    const report = await buildReport('groups', data.tournament, data.category, 'en');
    expect(commands.getCategoryReport).toHaveBeenCalledWith({ tournamentId: 't', categoryId: 'cat' });
    expect(report.title).toBe('Open / Men — Groups');
    expect(report.html).toContain('<h1>Groups</h1><p>Open / Men</p><h2>Group A</h2><p>1/1 matches</p>');
    expect(report.html).toContain('<h2>Group B</h2><p>1/1 matches — provisional standings</p>');
    expect(report.csv.split('\r\n')).toEqual([
      '\uFEFF"Group","Place","Player / pair","Played","Wins","Losses","Sets for","Sets against","Points for","Points against"',
      '"A","1","Ana (MLA)","1","1","0","3","0","33","20"',
      '"A","2","Bora (MLA)","1","0","1","0","3","33","20"',
      '"B","—","Cane (MLA)","1","1","0","3","0","33","20"',
      '"B","—","Dule (MLA)","1","0","1","0","3","33","20"',
      '',
    ]);
    expect(report.html).toMatch(/<p class="report-foot">Spinrok · [^<]+<\/p><\/article>$/);
    expect(report.html.startsWith('<style>')).toBe(true);
  });

  it('builds the results report, with a shared third place shown as "3."', async () => {
    serve(data);
    const report = await buildReport('results', data.tournament, data.category, 'sr');
    expect(report.title).toBe('Open / Men — Konačni plasman');
    expect(report.html).toContain('<p>Potvrđen konačni plasman</p>');
    expect(report.csv).toBe(
      '\uFEFF"Plasman","Igrač / par","Faza"\r\n"1.","Ana (MLA)","Pobednik"\r\n' +
        '"2.","Cane (MLA)","Finalista"\r\n"3.","Bora (MLA)","Nokaut"\r\n"3.","Dule (MLA)","Nokaut"\r\n',
    );
  });

  it('builds the draw report with the bracket sheets and one row per match', async () => {
    serve(data);
    const report = await buildReport('draw', data.tournament, data.category, 'en');
    expect(report.html).toContain('<section class="bracket-sheet"><h2>Bracket</h2>');
    expect(report.csv.split('\r\n')).toEqual([
      '\uFEFF"Round","Match","First participant","Second participant","Set scores","Winner"',
      '"Semifinals","1","Ana (MLA)","Dule (MLA)","11:3 / 11:4 / 11:5","Ana (MLA)"',
      '"Semifinals","2","Cane (MLA)","Bora (MLA)","",""',
      '"Final","1","Ana (MLA)","Awaiting participant","",""',
      '',
    ]);
  });

  it('names a third-place match and shows a bye', async () => {
    const withBye = fixtures(plainNames);
    withBye.report.competition.matches = [
      { key: 'ko:0:0', round: 0, position: 0, first: null, second: 'd', bye: true, result: null, revision: 0 },
      { key: 'ko:1:1', round: 1, position: 1, first: 'b', second: 'c', bye: false, result: null, revision: 0 },
    ];
    serve(withBye);
    const report = await buildReport('draw', withBye.tournament, withBye.category, 'sr');
    expect(report.csv.split('\r\n').slice(1, 3)).toEqual([
      '"Polufinale","1","BYE","Dule (MLA)","BYE","Dule (MLA)"',
      '"Treće mesto","2","Bora (MLA)","Cane (MLA)","",""',
    ]);
  });

  it('builds the cash report with totals and a negative outstanding amount', async () => {
    serve(data);
    const report = await buildReport('cash', data.tournament, null, 'en');
    expect(commands.listEntries).toHaveBeenCalledWith({ categoryId: 'cat' });
    expect(report.title).toBe('Open — Cash desk');
    expect(report.csv).toBe(
      '\uFEFF"Date","Category","Player / pair","Type","Amount (RSD)","Note"\r\n' +
        '"2026-12-14 09:00","Men","Ana (MLA)","Charge","1500.00","cash"\r\n' +
        '"2026-12-14 09:05","Men","Ana (MLA)","Payment","2000.00",""\r\n' +
        '"2026-12-14 09:10","","gone","Refund","0.05","cash"\r\n' +
        '\r\n' +
        '"Charge","Discount","Payment","Refund","Outstanding"\r\n' +
        `"1500.00","0.00","2000.00","0.05","'-499.95"\r\n`,
    );
    expect(report.html.indexOf('Outstanding')).toBeLessThan(report.html.indexOf('Player / pair'));
  });

  it('builds the schedule report', async () => {
    serve(data);
    const report = await buildReport('schedule', data.tournament, null, 'sr');
    expect(report.csv).toBe(
      '\uFEFF"Sto","Kategorija","Prvi učesnik","Drugi učesnik","Status"\r\n' +
        '"1","Men","Ana","Bora","U toku"\r\n"2","Men","Ana","Bora","Dodeljeno"\r\n',
    );
  });

  it.each<[string, ReportKind, (d: ReturnType<typeof fixtures>) => void, boolean, string, string]>([
    ['a category kind without a category', 'groups', () => {}, false, 'not_found', 'not_found'],
    [
      'a category without a draw',
      'draw',
      (d) => {
        d.report.results.draw = null;
      },
      true,
      'invalid_draw',
      'error',
    ],
    [
      'a stale draw, groups',
      'groups',
      (d) => {
        d.report.competition.stale = true;
      },
      true,
      'draw_conflict',
      'draw_conflict',
    ],
    [
      'a stale draw, draw',
      'draw',
      (d) => {
        d.report.competition.stale = true;
      },
      true,
      'draw_conflict',
      'draw_conflict',
    ],
    [
      'results not ready',
      'results',
      (d) => {
        d.report.results.ready = false;
      },
      true,
      'competition_incomplete',
      'competition_incomplete',
    ],
  ])('fails for %s', async (_, kind, spoil, withCategory, failure, key) => {
    const d = fixtures(plainNames);
    spoil(d);
    serve(d);
    const attempt = buildReport(kind, d.tournament, withCategory ? d.category : null, 'en');
    await expect(attempt).rejects.toBe(failure);
    await attempt.catch((value) => expect(errorKey(value)).toBe(key));
  });

  it('still builds the results report of a stale draw', async () => {
    const d = fixtures(plainNames);
    d.report.competition.stale = true;
    serve(d);
    await expect(buildReport('results', d.tournament, d.category, 'en')).resolves.toHaveProperty('title');
  });

  it('passes a failing command on unchanged', async () => {
    vi.mocked(commands.getSchedule).mockRejectedValue('storage');
    await expect(buildReport('schedule', data.tournament, null, 'en')).rejects.toBe('storage');
  });
});

describe('escaping contract', () => {
  const hostile = ['<img src=x onerror=alert(1)>', '"><svg onload=alert(1)>', "'&"];
  const names: Names = {
    tournament: hostile[0],
    category: hostile[1],
    players: [hostile[0], hostile[1], hostile[2], `${hostile[1]}${hostile[0]}`],
    club: hostile[0],
    note: hostile[1],
  };
  const allowed = new Set([
    'html',
    'head',
    'meta',
    'title',
    'body',
    'style',
    'article',
    'h1',
    'h2',
    'p',
    'table',
    'thead',
    'tbody',
    'tr',
    'th',
    'td',
    // The builders' own marks on a cell's long words, dates and numbers.
    'span',
    'section',
    'svg',
    'text',
    'rect',
    'line',
    'polyline',
  ]);

  it.each<ReportKind>(['groups', 'draw', 'results', 'cash', 'schedule'])(
    'keeps hostile names as text in the %s report',
    async (kind) => {
      const d = fixtures(names);
      serve(d);
      const report = await buildReport(kind, d.tournament, d.category, 'en');
      const doc = new DOMParser().parseFromString(reportDocument(report, 'en'), 'text/html');
      const elements = [...doc.getElementsByTagName('*')];
      expect(elements.filter((e) => !allowed.has(e.localName)).map((e) => e.localName)).toEqual([]);
      const handlers = elements
        .flatMap((e) => [...e.attributes].map((a) => a.name))
        .filter((n) => n.toLowerCase().startsWith('on'));
      expect(handlers).toEqual([]);
      const spans = elements.filter((e) => e.localName === 'span');
      expect(spans.filter((e) => e.attributes.length !== 1 || !['long', 'whole'].includes(e.className))).toEqual([]);
      expect(doc.title).toBe(report.title);
      expect(doc.body.textContent).toContain(hostile[0]);
      if (kind !== 'cash') expect(doc.body.textContent).toContain(hostile[1]);
    },
  );
});
