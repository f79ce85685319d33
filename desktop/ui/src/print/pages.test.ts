import { describe, expect, it } from 'vitest';
import { paginate, type Block, type Page, type Part, type Table } from './pages';

const block = (height: number, more: Partial<Block> = {}): Block => ({
  kind: 'block',
  height,
  marginTop: 0,
  marginBottom: 0,
  ...more,
});
const table = (header: number, rows: number[], more: Partial<Table> = {}): Table => ({
  kind: 'table',
  header,
  rows,
  marginTop: 0,
  marginBottom: 0,
  ...more,
});
const rows = (count: number, height: number) => Array.from({ length: count }, () => height);

describe('paginate', () => {
  it.each<[string, Part[], number, Page[]]>([
    [
      'a short report stays on one page',
      [block(30), table(20, rows(3, 10))],
      100,
      [[{ part: 0 }, { part: 1, from: 0, to: 3 }]],
    ],
    [
      'a long table goes on under its header on the next pages',
      [block(30), table(20, rows(20, 10))],
      100,
      [[{ part: 0 }, { part: 1, from: 0, to: 5 }], [{ part: 1, from: 5, to: 13 }], [{ part: 1, from: 13, to: 20 }]],
    ],
    [
      'adjoining margins take the room of the larger one',
      [block(30, { marginBottom: 14 }), table(20, rows(4, 10), { marginTop: 12 })],
      100,
      [[{ part: 0 }, { part: 1, from: 0, to: 3 }], [{ part: 1, from: 3, to: 4 }]],
    ],
    [
      'no margin above the first part of a page',
      [block(90), table(20, rows(8, 10), { marginTop: 30 })],
      100,
      [[{ part: 0 }], [{ part: 1, from: 0, to: 8 }]],
    ],
    [
      'a header never stands without a row under it',
      [block(75), table(20, [10, 10])],
      100,
      [[{ part: 0 }], [{ part: 1, from: 0, to: 2 }]],
    ],
    [
      'a heading goes with the line under it and the start of its table',
      [block(50), block(20, { keepWithNext: true }), block(10), table(20, rows(2, 10))],
      100,
      [[{ part: 0 }], [{ part: 1 }, { part: 2 }, { part: 3, from: 0, to: 2 }]],
    ],
    [
      'a heading goes with the blocks after it',
      [block(60), block(20, { keepWithNext: true }), block(25), block(10)],
      100,
      [[{ part: 0 }], [{ part: 1 }, { part: 2 }, { part: 3 }]],
    ],
    [
      'a heading stays where the next part starts on its page',
      [block(40), block(20, { keepWithNext: true }), table(20, rows(6, 10))],
      100,
      [[{ part: 0 }, { part: 1 }, { part: 2, from: 0, to: 2 }], [{ part: 2, from: 2, to: 6 }]],
    ],
    [
      'a bracket sheet ends its page',
      [block(10), block(40, { breakAfter: true }), block(40, { breakAfter: true }), table(20, rows(2, 10))],
      100,
      [[{ part: 0 }, { part: 1 }], [{ part: 2 }], [{ part: 3, from: 0, to: 2 }]],
    ],
    [
      'a row taller than a page stands alone under its header',
      [block(10), table(20, [10, 150, 10])],
      100,
      [[{ part: 0 }, { part: 1, from: 0, to: 1 }], [{ part: 1, from: 1, to: 2 }], [{ part: 1, from: 2, to: 3 }]],
    ],
    [
      'a table without rows is its header',
      [block(10), table(20, [])],
      100,
      [[{ part: 0 }, { part: 1, from: 0, to: 0 }]],
    ],
    ['a block that does not fit starts a page', [block(60), block(50)], 100, [[{ part: 0 }], [{ part: 1 }]]],
    ['nothing is no page', [], 100, []],
  ])('%s', (_, parts, height, pages) => {
    expect(paginate(parts, height)).toEqual(pages);
  });

  // The height of a page as it is printed: the print view drops the margin
  // above the first part of each page.
  function pageHeight(parts: Part[], page: Page): number {
    let height = 0;
    let below: number | null = null;
    for (const piece of page) {
      const part = parts[piece.part];
      const own =
        part.kind === 'block'
          ? part.height
          : part.header + part.rows.slice(piece.from, piece.to).reduce((sum, row) => sum + row, 0);
      height += (below === null ? 0 : Math.max(below, part.marginTop)) + own;
      below = part.marginBottom;
    }
    return height;
  }

  it('lays every row once, in order, within the page, over many shapes of report', () => {
    let seed = 7;
    const random = (limit: number) => {
      seed = (seed * 1103515245 + 12345) % 2 ** 31;
      return seed % limit;
    };
    for (let round = 0; round < 300; round++) {
      const parts: Part[] = Array.from({ length: 1 + random(8) }, () =>
        random(3) === 0
          ? block(5 + random(60), {
              marginTop: random(20),
              marginBottom: random(20),
              keepWithNext: random(4) === 0,
              breakAfter: random(6) === 0,
            })
          : table(
              10 + random(20),
              Array.from({ length: random(40) }, () => 8 + random(50)),
              { marginTop: random(20), marginBottom: random(20) },
            ),
      );
      const pages = paginate(parts, 200);
      const laid = pages.flat().flatMap((piece) => {
        const part = parts[piece.part];
        return part.kind === 'block'
          ? [`${piece.part}`]
          : [
              `${piece.part}:head`,
              ...part.rows.slice(piece.from, piece.to).map((_, i) => `${piece.part}:${piece.from! + i}`),
            ];
      });
      const whole = parts.flatMap((part, at) =>
        part.kind === 'block' ? [`${at}`] : [`${at}:head`, ...part.rows.map((_, i) => `${at}:${i}`)],
      );
      // Every block and row once, in order; a table's header on each of its pages.
      expect(laid.filter((name) => !name.endsWith(':head'))).toEqual(whole.filter((name) => !name.endsWith(':head')));
      for (const page of pages) {
        expect(page.length).toBeGreaterThan(0);
        // A page may overflow only with one part that is taller than any page.
        if (page.length > 1 || page[0].to === undefined || page[0].to - page[0].from! > 1)
          expect(pageHeight(parts, page)).toBeLessThanOrEqual(200);
        for (const piece of page)
          if (
            piece.to !== undefined &&
            parts[piece.part].kind === 'table' &&
            (parts[piece.part] as Table).rows.length > 0
          )
            expect(piece.to).toBeGreaterThan(piece.from!);
      }
    }
  });
});
