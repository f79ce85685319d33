// Builds every report of the program from command answers: an HTML fragment
// for the print window and the saved file, and a CSV table.
import { entryLabel, firstRoundSlots, groupLetter, roundName } from '../competition/bracket';
import * as commands from '../lib/commands';
import type {
  CashKind,
  CategoryDraw,
  CategoryReport,
  CategorySummary,
  Entry,
  PlacementStage,
  ReportKind,
  ScheduledMatch,
  TournamentSummary,
} from '../lib/records';
import { inLanguage, type InLanguage, type Language } from '../lib/texts';
import { bracketSvg } from './bracketSvg';
import { buildCsv } from './csv';
import { escapeHtml, htmlTable, reportStyle, type BuiltReport, type Cell } from './html';

export type { ReportKind };

const words = {
  titles: {
    sr: { groups: 'Grupe', draw: 'Žreb', results: 'Konačni plasman', cash: 'Blagajna', schedule: 'Stolovi' },
    en: { groups: 'Groups', draw: 'Draw', results: 'Final standings', cash: 'Cash desk', schedule: 'Tables' },
  },
  awaiting: { sr: 'Čeka učesnika', en: 'Awaiting participant' },
  cashHeader: {
    sr: ['Datum', 'Kategorija', 'Igrač / par', 'Vrsta', 'Iznos (RSD)', 'Beleška'],
    en: ['Date', 'Category', 'Player / pair', 'Type', 'Amount (RSD)', 'Note'],
  },
  cashKinds: {
    sr: { charge: 'Zaduženje', discount: 'Popust', payment: 'Uplata', refund: 'Povraćaj' },
    en: { charge: 'Charge', discount: 'Discount', payment: 'Payment', refund: 'Refund' },
  },
  outstanding: { sr: 'Dugovanje', en: 'Outstanding' },
  scheduleHeader: {
    sr: ['Sto', 'Kategorija', 'Prvi učesnik', 'Drugi učesnik', 'Status'],
    en: ['Table', 'Category', 'First participant', 'Second participant', 'Status'],
  },
  running: { sr: 'U toku', en: 'Running' },
  assigned: { sr: 'Dodeljeno', en: 'Assigned' },
  group: { sr: 'Grupa', en: 'Group' },
  matches: { sr: 'mečeva', en: 'matches' },
  provisional: { sr: ' — plasman nije konačan', en: ' — provisional standings' },
  groupHeader: {
    sr: ['Plasman', 'Igrač / par', 'Mečevi', 'Pobede', 'Porazi', 'Setovi +', 'Setovi −', 'Poeni +', 'Poeni −'],
    en: [
      'Place',
      'Player / pair',
      'Played',
      'Wins',
      'Losses',
      'Sets for',
      'Sets against',
      'Points for',
      'Points against',
    ],
  },
  confirmed: { sr: 'Potvrđen konačni plasman', en: 'Confirmed final standings' },
  unconfirmed: { sr: 'Plasman čeka potvrdu završetka', en: 'Standings await completion confirmation' },
  resultsHeader: { sr: ['Plasman', 'Igrač / par', 'Faza'], en: ['Place', 'Player / pair', 'Stage'] },
  stages: {
    sr: { winner: 'Pobednik', finalist: 'Finalista', knockout: 'Nokaut', groups: 'Grupe' },
    en: { winner: 'Winner', finalist: 'Finalist', knockout: 'Knockout', groups: 'Groups' },
  },
  drawHeader: {
    sr: ['Faza', 'Meč', 'Prvi učesnik', 'Drugi učesnik', 'Setovi', 'Pobednik'],
    en: ['Round', 'Match', 'First participant', 'Second participant', 'Set scores', 'Winner'],
  },
  thirdPlace: { sr: 'Treće mesto', en: 'Third place' },
} as const;

type Words = InLanguage<typeof words>;

interface Content {
  html: string;
  rows: Cell[][];
}

const categoryKinds = new Set<ReportKind>(['groups', 'draw', 'results']);

// Minor units as a plain decimal text with two decimals, exact for any
// integer amount.
export function amountText(minor: number): string {
  const sign = minor < 0 ? '-' : '';
  const abs = Math.abs(minor);
  return `${sign}${Math.floor(abs / 100)}.${String(abs % 100).padStart(2, '0')}`;
}

export function placeText(place: number, placeEnd: number, stage: PlacementStage): string {
  if (place === 3 && stage === 'knockout') return '3.';
  return place === placeEnd ? `${place}.` : `${place}–${placeEnd}.`;
}

export async function buildReport(
  kind: ReportKind,
  tournament: TournamentSummary,
  category: CategorySummary | null | undefined,
  language: Language,
): Promise<BuiltReport> {
  const w = inLanguage(words, language);
  let scope = tournament.name;
  let content: Content;
  if (categoryKinds.has(kind)) {
    if (!category) throw 'not_found';
    scope = `${tournament.name} / ${category.name}`;
    const report = await commands.getCategoryReport({ tournamentId: tournament.id, categoryId: category.id });
    const draw = report.results.draw;
    if (!draw) throw 'invalid_draw';
    if (report.competition.stale && kind !== 'results') throw 'draw_conflict';
    content =
      kind === 'groups'
        ? groupsContent(report, draw, w)
        : kind === 'results'
          ? resultsContent(report, draw, w)
          : drawContent(report, draw, category, language, w);
  } else if (kind === 'cash') {
    content = await cashContent(tournament, w);
  } else {
    content = await scheduleContent(tournament, w);
  }
  const kindTitle = w.titles[kind];
  const built = new Date().toLocaleString(language === 'sr' ? 'sr-Latn-RS' : 'en-GB');
  const html =
    `<style>${reportStyle}</style><article class="report"><h1>${escapeHtml(kindTitle)}</h1>` +
    `<p>${escapeHtml(scope)}</p>${content.html}<p class="report-foot">Spinrok · ${escapeHtml(built)}</p></article>`;
  return { title: `${scope} — ${kindTitle}`, html, csv: buildCsv(content.rows) };
}

function labeller(draw: CategoryDraw, w: Words): (id: string | null | undefined) => string {
  const labels = new Map(draw.participants.map((entry) => [entry.id, entryLabel(entry)]));
  return (id) => (id === null || id === undefined ? w.awaiting : (labels.get(id) ?? id));
}

function groupsContent(report: CategoryReport, draw: CategoryDraw, w: Words): Content {
  const label = labeller(draw, w);
  const parts: string[] = [];
  const rows: Cell[][] = [[w.group, ...w.groupHeader]];
  for (const standing of report.competition.groups) {
    const letter = groupLetter(standing.group);
    const tableRows = standing.rows.map((row, index): Cell[] => [
      standing.resolved ? index + 1 : '—',
      label(row.entry_id),
      row.played,
      row.wins,
      row.losses,
      row.sets_for,
      row.sets_against,
      row.points_for,
      row.points_against,
    ]);
    const progress = `${standing.completed}/${standing.total} ${w.matches}${standing.resolved ? '' : w.provisional}`;
    parts.push(
      `<h2>${escapeHtml(`${w.group} ${letter}`)}</h2><p>${escapeHtml(progress)}</p>${htmlTable([...w.groupHeader], tableRows)}`,
    );
    for (const row of tableRows) rows.push([letter, ...row]);
  }
  return { html: parts.join(''), rows };
}

function resultsContent(report: CategoryReport, draw: CategoryDraw, w: Words): Content {
  if (!report.results.ready) throw 'competition_incomplete';
  const label = labeller(draw, w);
  const rows = report.results.placements.map((p): Cell[] => [
    placeText(p.place, p.place_end, p.stage),
    label(p.entry_id),
    w.stages[p.stage],
  ]);
  const note = report.results.completion.completed_at ? w.confirmed : w.unconfirmed;
  return {
    html: `<p>${escapeHtml(note)}</p>${htmlTable([...w.resultsHeader], rows)}`,
    rows: [[...w.resultsHeader], ...rows],
  };
}

function drawContent(
  report: CategoryReport,
  draw: CategoryDraw,
  category: CategorySummary,
  language: Language,
  w: Words,
): Content {
  const { competition } = report;
  const label = labeller(draw, w);
  const k = category.format === 'knockout' ? (draw.sections[0]?.length ?? 0) : competition.slots.length;
  const lastRound = Math.log2(k) - 1;
  const rules = { ...report.rules, ...draw.settings };
  const slots = firstRoundSlots(draw, rules, category.format, language, competition.slots);
  const side = (match: ScheduledMatch, id: string | null) => (id !== null ? label(id) : match.bye ? 'BYE' : w.awaiting);
  const rows = competition.matches.map((match): Cell[] => {
    const { result } = match;
    const present = match.first ?? match.second;
    return [
      match.round === lastRound && match.position === 1 ? w.thirdPlace : roundName(k / 2 ** match.round, language),
      match.position + 1,
      side(match, match.first),
      side(match, match.second),
      result ? result.sets.map((set) => `${set.first}:${set.second}`).join(' / ') : match.bye ? 'BYE' : '',
      result ? label(result.winner) : match.bye && present !== null ? label(present) : '',
    ];
  });
  return {
    html: bracketSvg(slots, language, competition.matches) + htmlTable([...w.drawHeader], rows),
    rows: [[...w.drawHeader], ...rows],
  };
}

async function cashContent(tournament: TournamentSummary, w: Words): Promise<Content> {
  const [ledger, ...entryLists] = await Promise.all([
    commands.cashLedger({ tournamentId: tournament.id }),
    ...tournament.categories.map((category) => commands.listEntries({ categoryId: category.id })),
  ]);
  const categoryNames = new Map(tournament.categories.map((category) => [category.id, category.name]));
  const entries = new Map<string, Entry>();
  for (const list of entryLists as Entry[][]) for (const entry of list) entries.set(entry.id, entry);
  const sums: Record<CashKind, number> = { charge: 0, discount: 0, payment: 0, refund: 0 };
  const records = (ledger as Awaited<ReturnType<typeof commands.cashLedger>>).records;
  const recordRows = records.map((record): Cell[] => {
    sums[record.kind] += record.amount_minor;
    const entry = entries.get(record.entry_id);
    return [
      record.created_at,
      entry ? (categoryNames.get(entry.category_id) ?? '') : '',
      entry ? entryLabel(entry) : record.entry_id,
      w.cashKinds[record.kind],
      amountText(record.amount_minor),
      record.note,
    ];
  });
  const totalsHeader = [
    w.cashKinds.charge,
    w.cashKinds.discount,
    w.cashKinds.payment,
    w.cashKinds.refund,
    w.outstanding,
  ];
  const outstanding = sums.charge - sums.discount - sums.payment + sums.refund;
  const totals = [sums.charge, sums.discount, sums.payment, sums.refund, outstanding].map(amountText);
  return {
    html: htmlTable(totalsHeader, [totals]) + htmlTable([...w.cashHeader], recordRows),
    rows: [[...w.cashHeader], ...recordRows, [], totalsHeader, totals],
  };
}

async function scheduleContent(tournament: TournamentSummary, w: Words): Promise<Content> {
  const schedule = await commands.getSchedule({ tournamentId: tournament.id });
  const rows = schedule.assignments.map((a): Cell[] => [
    a.table,
    a.scheduled.category_name,
    a.scheduled.first_name,
    a.scheduled.second_name,
    a.status === 'running' ? w.running : w.assigned,
  ]);
  return { html: htmlTable([...w.scheduleHeader], rows), rows: [[...w.scheduleHeader], ...rows] };
}
