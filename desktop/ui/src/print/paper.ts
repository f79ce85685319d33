// The report laid out in pages for the program's print, which WebKitGTK
// makes: it keeps no table row whole and repeats no table header, whatever
// the report's style sheet asks. The report is measured at the width it is
// printed at and cut into pages, each a copy of the report's article with
// whole rows under a copy of their header.
import { paginate, type Page, type Part } from './pages';

// The native side prints on A4 within margins of 14 mm. WebKitGTK lays the
// page out with as many CSS pixels as the printable area has points, times
// its least shrink factor, 1.25 (so a CSS pixel prints as 0.8 pt): 644.9 by
// 953.1 pixels. Two pixels of the height are left for the rounding of the
// printed page's edges.
const pointsPerMm = 72 / 25.4;
const shrink = 1.25;
export const paperWidth = (210 - 2 * 14) * pointsPerMm * shrink;
export const pageHeight = (297 - 2 * 14) * pointsPerMm * shrink - 2;

const forcedBreaks = new Set(['page', 'always', 'left', 'right', 'recto', 'verso']);

function margins(element: Element): { marginTop: number; marginBottom: number } {
  const style = getComputedStyle(element);
  return { marginTop: parseFloat(style.marginTop) || 0, marginBottom: parseFloat(style.marginBottom) || 0 };
}

// A table of one header row and one body, which may be cut between rows.
function cuttable(element: Element): element is HTMLTableElement {
  return (
    element instanceof HTMLTableElement &&
    element.tHead !== null &&
    element.tHead.rows.length === 1 &&
    element.tBodies.length === 1 &&
    element.tFoot === null &&
    element.caption === null
  );
}

// Fixes the columns of a table at the widths its whole content gave them,
// so that every piece of it has the same columns and its rows the heights
// they were measured at.
function fixColumns(table: HTMLTableElement, widths: readonly number[]) {
  const columns = document.createElement('colgroup');
  for (const width of widths) {
    const column = document.createElement('col');
    column.style.width = `${width}%`;
    columns.append(column);
  }
  table.prepend(columns);
  table.style.tableLayout = 'fixed';
}

function measure(element: Element): Part {
  if (!cuttable(element)) {
    const style = getComputedStyle(element);
    return {
      kind: 'block',
      height: element.getBoundingClientRect().height,
      ...margins(element),
      keepWithNext: style.breakAfter === 'avoid' || style.breakAfter === 'avoid-page',
      breakAfter: forcedBreaks.has(style.breakAfter),
    };
  }
  const whole = element.getBoundingClientRect().width;
  const widths = [...element.tHead!.rows[0].cells].map((cell) => (cell.getBoundingClientRect().width / whole) * 100);
  fixColumns(element, widths);
  const rows = [...element.tBodies[0].rows].map((row) => row.getBoundingClientRect().height);
  const height = element.getBoundingClientRect().height;
  return { kind: 'table', header: height - rows.reduce((sum, row) => sum + row, 0), rows, ...margins(element) };
}

function piecesOf(page: Page, parts: readonly Element[], article: Element): HTMLElement {
  const leaf = article.cloneNode(false) as HTMLElement;
  leaf.classList.add('print-page');
  for (const piece of page) {
    const part = parts[piece.part];
    if (piece.to === undefined || !(part instanceof HTMLTableElement)) {
      leaf.append(part.cloneNode(true));
      continue;
    }
    const table = part.cloneNode(false) as HTMLTableElement;
    const body = part.tBodies[0].cloneNode(false);
    for (const row of [...part.tBodies[0].rows].slice(piece.from, piece.to)) body.appendChild(row.cloneNode(true));
    table.append(part.querySelector(':scope > colgroup')!.cloneNode(true), part.tHead!.cloneNode(true), body);
    leaf.append(table);
  }
  return leaf;
}

// Lays a copy of the report in `shown` out in pages in `paper`, which is
// `paperWidth` wide. A content that is not one report article, as the report
// builders make it, is left to be printed as it is shown: answers false, with
// `paper` empty, as it is after a failure.
export function layOutPages(shown: Element, paper: HTMLElement): boolean {
  paper.replaceChildren(...[...shown.childNodes].map((node) => node.cloneNode(true)));
  const articles = [...paper.children].filter((child) => !(child instanceof HTMLStyleElement));
  const article = articles[0];
  const loose = [...paper.childNodes, ...(article?.childNodes ?? [])].some(
    (node) => node.nodeType === Node.TEXT_NODE && node.textContent!.trim() !== '',
  );
  if (articles.length !== 1 || !article.matches('article.report') || loose) {
    paper.replaceChildren();
    return false;
  }
  try {
    const parts = [...article.children];
    const pages = paginate(parts.map(measure), pageHeight);
    article.replaceWith(...pages.map((page) => piecesOf(page, parts, article)));
    return true;
  } catch (failure) {
    paper.replaceChildren();
    throw failure;
  }
}
