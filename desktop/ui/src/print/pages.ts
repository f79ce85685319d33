// A report cut into pages: its parts in the order of the page, each with the
// height it takes, laid onto pages of a given height so that every page
// holds whole rows under its table's header. Heights and margins are in CSS
// pixels.

// A part that goes onto one page whole: a heading, a paragraph, a bracket
// sheet. `keepWithNext` keeps it on the page of what it introduces: the
// blocks after it and the header and first row of the table they lead to (a
// heading, with the line under it and the start of its table). `breakAfter`
// ends the page after it (a bracket sheet).
export interface Block {
  kind: 'block';
  height: number;
  marginTop: number;
  marginBottom: number;
  keepWithNext?: boolean;
  breakAfter?: boolean;
}

// A table that may be cut between its rows; each piece of it repeats the
// header. `header` is all of the table's height that is not its rows.
export interface Table {
  kind: 'table';
  header: number;
  rows: number[];
  marginTop: number;
  marginBottom: number;
}

export type Part = Block | Table;

// Part `part` on a page, or for a table the rows `from` up to `to`.
export interface Piece {
  part: number;
  from?: number;
  to?: number;
}

export type Page = Piece[];

// Two adjoining vertical margins take the room of one.
function collapsed(a: number, b: number): number {
  return Math.max(a, b, 0) + Math.min(a, b, 0);
}

// The least of a part that may stand at the end of a page: a block whole, a
// table's header with its first row.
function start(part: Part): number {
  return part.kind === 'block' ? part.height : part.header + (part.rows[0] ?? 0);
}

export function paginate(parts: readonly Part[], pageHeight: number): Page[] {
  const pages: Page[] = [];
  let page: Page = [];
  let used = 0;
  let marginBelow = 0;
  const newPage = () => {
    if (page.length > 0) pages.push(page);
    page = [];
    used = 0;
    marginBelow = 0;
  };
  // The room above a part placed next: none at the top of a page, where the
  // print view drops the first part's margin.
  const gap = (part: Part) => (page.length === 0 ? 0 : collapsed(marginBelow, part.marginTop));
  const place = (piece: Piece, part: Part, height: number) => {
    used += gap(part) + height;
    marginBelow = part.marginBottom;
    page.push(piece);
  };

  for (let at = 0; at < parts.length; at++) {
    const part = parts[at];
    if (part.kind === 'block') {
      // What is kept together from here.
      let run = gap(part) + part.height;
      if (part.keepWithNext) {
        let below = part.marginBottom;
        for (let next = at + 1; next < parts.length; next++) {
          const following = parts[next];
          run += collapsed(below, following.marginTop) + start(following);
          if (following.kind === 'table' || following.breakAfter) break;
          below = following.marginBottom;
        }
      }
      if (page.length > 0 && used + run > pageHeight) newPage();
      place({ part: at }, part, part.height);
      if (part.breakAfter) newPage();
      continue;
    }
    if (part.rows.length === 0) {
      if (page.length > 0 && used + gap(part) + part.header > pageHeight) newPage();
      place({ part: at, from: 0, to: 0 }, part, part.header);
      continue;
    }
    let from = 0;
    while (from < part.rows.length) {
      let to = from;
      let height = part.header;
      const room = pageHeight - used - gap(part);
      while (to < part.rows.length && height + part.rows[to] <= room) height += part.rows[to++];
      if (to === from) {
        // Not even one row fits under the header here: on a new page. A row
        // taller than a whole page stands alone on one.
        if (page.length > 0) {
          newPage();
          continue;
        }
        height += part.rows[to++];
      }
      place({ part: at, from, to }, part, height);
      from = to;
      if (from < part.rows.length) newPage();
    }
  }
  newPage();
  return pages;
}
