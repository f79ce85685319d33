import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { BracketSlot } from '../../src/competition/bracket';
import { bracketSvg } from '../../src/reports/bracketSvg';
import { pageHeight } from '../../src/print/paper';
import { htmlTable, reportStyle } from '../../src/reports/html';
import { startSession, type PageOptions, type Session } from './harness';
import { clickTaken } from './press';
import { until } from './wait';

let session: Session;
let main: Page;
beforeAll(async () => {
  session = await startSession();
  main = await session.open('index.html');
});
afterAll(() => session?.close());

// Opens a report the way the report actions do, and returns the page of the
// print window that the program opened for it.
async function openReport(content: string, options: PageOptions = {}): Promise<{ page: Page; label: string }> {
  const before = new Set((await session.windows()).map((window) => window.label));
  await main.evaluate((html) => window.__SPINROK__!.invoke('open_print_report', { content: html }), content);
  const opened = (await session.windows()).filter((window) => !before.has(window.label));
  expect(opened).toHaveLength(1);
  expect(opened[0].label).toMatch(/^report-/);
  expect(opened[0].page).toBe(`index.html?print=${opened[0].label.slice('report-'.length)}`);
  return { page: await session.open(opened[0].page, options), label: opened[0].label };
}

const report = `<style>.report h1 { color: rgb(0, 90, 40); }</style>
<div class="report"><h1>Rezultati — Kup Srbije</h1>
<table><tr><th>Mesto</th><th>Igrač</th></tr><tr><td>1</td><td>Ana Jović (MLA)</td></tr>
<tr><td>2</td><td>Đorđe Šaranović (SPI)</td></tr></table></div>`;

describe('print view', () => {
  it('shows the report opened for its window and prints it through the program', async () => {
    const { page, label } = await openReport(report, { language: 'en' });
    await expect(page.locator('.print-report h1').textContent()).resolves.toBe('Rezultati — Kup Srbije');
    await expect(page.locator('.print-report h1').evaluate((h1) => getComputedStyle(h1).color)).resolves.toBe(
      'rgb(0, 90, 40)',
    );
    const button = page.getByRole('button', { name: 'Print / Save PDF' });
    await expect(button.isEnabled()).resolves.toBe(true);
    await expect(page.locator('.caption').textContent()).resolves.toBe('Print / PDF');

    expect(await session.prints()).toEqual([]);
    const printed = page.waitForResponse((response) => response.url().includes('/print_report'));
    await clickTaken(button, 'Print / Save PDF');
    await printed;
    expect(await session.prints()).toEqual([label]);
    await expect(page.getByRole('alert').count()).resolves.toBe(0);
  });

  it('keeps the report and its button after a failed print', async () => {
    const { page } = await openReport(report, { language: 'en' });
    await page.locator('.print-report h1').waitFor();
    await session.fault({ command: 'print_report', answer: 'storage' });
    await clickTaken(page.getByRole('button', { name: 'Print / Save PDF' }), 'Print / Save PDF');
    await expect(page.getByRole('alert').textContent()).resolves.toBe(
      'Data could not be saved or loaded. Please try again.',
    );
    await expect(page.locator('.print-report h1').textContent()).resolves.toBe('Rezultati — Kup Srbije');
    await expect(page.getByRole('button', { name: 'Print / Save PDF' }).isEnabled()).resolves.toBe(true);
  });

  // A print fails only after its command has answered and its dialog has
  // closed: the desktop then tells the window that asked, and no other.
  it.each([
    ['en', 'light', 1200, 800, 'Print / Save PDF', 'Data could not be saved or loaded. Please try again.'],
    ['sr', 'dark', 760, 560, 'Štampaj / Sačuvaj PDF', 'Podaci nisu sačuvani ili učitani. Pokušaj ponovo.'],
    ['en', 'dark', 760, 560, 'Print / Save PDF', 'Data could not be saved or loaded. Please try again.'],
    ['sr', 'light', 1200, 800, 'Štampaj / Sačuvaj PDF', 'Podaci nisu sačuvani ili učitani. Pokušaj ponovo.'],
  ] as const)(
    'tells a print that failed later in %s (%s, %dx%d) beside its button, over a scrolled report, moving nothing',
    async (language, theme, width, height, print, message) => {
      const rows = Array.from({ length: 80 }, (_, i) => [`${i + 1}`, `Igrač ${i + 1} (KLU)`]);
      const long = `<style>${reportStyle}</style><article class="report"><h1>Blagajna</h1>${htmlTable(['Mesto', 'Igrač'], rows)}</article>`;
      const { page, label } = await openReport(long, { language, theme, width, height });
      const { page: other, label: otherLabel } = await openReport(report, { language, theme, width, height });
      await page.locator('.print-report table').waitFor();
      await other.locator('.print-report h1').waitFor();
      // The other print window hears the events meant for it: one sent to every
      // window after the failure shows that a failure told to it would have come.
      await other.evaluate(() => {
        const seen: string[] = [];
        (window as unknown as { seen: string[] }).seen = seen;
        for (const name of ['spinrok-print-failed', 'spinrok-journey-mark']) {
          window.__SPINROK__!.listen(name, () => seen.push(name));
        }
      });

      // Scrolled to the report's end, as it is read before printing.
      const view = page.locator('.print-view');
      await view.evaluate((v) => v.scrollTo(0, v.scrollHeight));
      const button = page.getByRole('button', { name: print });
      const printed = page.waitForResponse((response) => response.url().includes('/print_report'));
      await clickTaken(button, print);
      await printed;
      await until(async () => (await session.prints()).at(-1), label, 'the print handed to the desktop');
      const measure = () =>
        page.evaluate(() => {
          const box = (element: Element) => element.getBoundingClientRect().toJSON() as DOMRect;
          const button = document.querySelector('.print-button')!;
          const middle = box(button);
          return {
            button: box(button),
            lastRow: box(document.querySelector('.print-report tr:last-child')!),
            scrolled: document.querySelector('.print-view')!.scrollTop,
            atButton: document.elementFromPoint(middle.x + middle.width / 2, middle.y + middle.height / 2) === button,
            focused: document.activeElement === button,
          };
        });
      const before = await measure();
      expect(before.scrolled).toBeGreaterThan(0);
      expect(before).toMatchObject({ atButton: true, focused: true });

      await expect(session.failPrint(label)).resolves.toBe(true);
      const alert = page.getByRole('alert');
      await alert.waitFor();
      await expect(alert.textContent()).resolves.toBe(message);
      // The report, its place on the screen, the button and the focus on it stay as they were.
      expect(await measure()).toEqual(before);
      await expect(button.isEnabled()).resolves.toBe(true);
      await expect(page.locator('.print-report h1').textContent()).resolves.toBe('Blagajna');
      // In sight and beside the button: within the window, on the button's row, to its left.
      const told = await alert.evaluate((element) => {
        const own = element.getBoundingClientRect();
        const style = getComputedStyle(element);
        return {
          top: own.top,
          bottom: own.bottom,
          right: own.right,
          inWindow: own.top >= 0 && own.bottom <= innerHeight && own.left >= 0 && own.right <= innerWidth,
          text: style.color,
          paper: getComputedStyle(document.querySelector('.print-view')!).backgroundColor,
        };
      });
      expect(told.inWindow).toBe(true);
      expect(told.top).toBeLessThan(before.button.bottom);
      expect(told.bottom).toBeGreaterThan(before.button.top);
      expect(told.right).toBeLessThanOrEqual(before.button.left);
      // Dark text on white paper whatever the theme.
      expect([told.text, told.paper]).toEqual(['rgb(23, 23, 23)', 'rgb(255, 255, 255)']);
      await session.screenshot(page, `print-failed-${theme}-${language}-${width}`);

      // Only the window that printed is told.
      await session.emit('spinrok-journey-mark', null);
      await until(
        () => other.evaluate(() => (window as unknown as { seen: string[] }).seen.join()),
        'spinrok-journey-mark',
        'the other window hears only the mark',
      );
      await expect(other.getByRole('alert').count()).resolves.toBe(0);

      // Printing again takes the failure away, moving nothing, and asks the desktop again.
      const again = page.waitForResponse((response) => response.url().includes('/print_report'));
      await clickTaken(button, `${print}, again`);
      await again;
      await until(
        async () => (await session.prints()).filter((printedLabel) => printedLabel === label).length,
        2,
        'printed again',
      );
      await alert.waitFor({ state: 'detached' });
      expect(await measure()).toEqual(before);
      await other.context().close();
      await page.context().close();
      for (const gone of [label, otherLabel]) {
        await until(async () => (await session.windows()).some((w) => w.label === gone), false, 'window closed');
      }
    },
  );

  it.each([
    ['index.html?print', 'sr', 'Turnir nije pronađen. Osveži pregled.', 'Štampaj / Sačuvaj PDF'],
    ['index.html?print=', 'en', 'Tournament not found. Refresh the overview.', 'Print / Save PDF'],
    ['index.html?print=not-a-token', 'en', 'Tournament not found. Refresh the overview.', 'Print / Save PDF'],
  ] as const)('%s in %s shows the not-found text', async (path, language, message, print) => {
    const page = await session.open(path, { language });
    await expect(page.getByRole('alert').textContent()).resolves.toBe(message);
    await expect(page.getByRole('button', { name: print }).isDisabled()).resolves.toBe(true);
    await page.context().close();
  });

  it('leaves the print button disabled for an empty report', async () => {
    const { page } = await openReport('');
    await page.locator('.print-loading').waitFor({ state: 'detached' });
    await expect(page.getByRole('button', { name: 'Štampaj / Sačuvaj PDF' }).isDisabled()).resolves.toBe(true);
    await expect(page.getByRole('alert').count()).resolves.toBe(0);
  });

  it('runs no script of a report while its inline style applies', async () => {
    const hostile = `<p id="styled" style="color: rgb(1, 2, 3)">Ana</p>
<img id="probe" src="x" onerror="window.imageHandlerRan = true">
<script>window.inlineScriptRan = true</script>
<svg><image href="x" onerror="window.svgHandlerRan = true"/></svg>
<a id="link" href="javascript:window.linkRan = true">link</a>`;
    const { page } = await openReport(hostile);
    await page.locator('#styled').waitFor();
    // The broken image has failed to load by the time it is complete.
    await page.waitForFunction(() => (document.getElementById('probe') as HTMLImageElement).complete);
    // The link's script is refused by the page's policy when the link is
    // followed: once the refusal is told, it would have run.
    await page.evaluate(() => {
      const refused: string[] = [];
      Object.defineProperty(window, '__refused', { value: refused });
      document.addEventListener('securitypolicyviolation', (event) =>
        refused.push(`${event.effectiveDirective} ${event.blockedURI}`),
      );
    });
    await clickTaken(page.locator('#link'), "the report's script link");
    await until(
      () => page.evaluate(() => (window as unknown as { __refused: string[] }).__refused.join(', ')),
      'script-src-elem inline',
      'the link refused',
    );
    const ran = await page.evaluate(() => {
      const w = window as unknown as Record<string, unknown>;
      return [w.imageHandlerRan, w.inlineScriptRan, w.svgHandlerRan, w.linkRan];
    });
    expect(ran).toEqual([undefined, undefined, undefined, undefined]);
    await expect(page.locator('#styled').evaluate((p) => getComputedStyle(p).color)).resolves.toBe('rgb(1, 2, 3)');
    // The page is still the print view: the report replaced nothing.
    await expect(page.locator('.print-toolbar').count()).resolves.toBe(1);
  });

  it('prints only the report: no toolbar, no padding, white in the dark theme', async () => {
    const { page } = await openReport(report, { theme: 'dark' });
    await page.locator('.print-report h1').waitFor();
    await page.emulateMedia({ media: 'print' });
    const paper = await page.evaluate(() => ({
      toolbar: getComputedStyle(document.querySelector('.print-toolbar')!).display,
      padding: getComputedStyle(document.querySelector('.print-report')!).padding,
      background: getComputedStyle(document.querySelector('.print-view')!).backgroundColor,
      body: getComputedStyle(document.body).backgroundColor,
      height: getComputedStyle(document.querySelector('.print-view')!).overflowY,
    }));
    expect(paper).toEqual({
      toolbar: 'none',
      padding: '0px',
      background: 'rgb(255, 255, 255)',
      body: 'rgb(255, 255, 255)',
      height: 'visible',
    });
  });

  it('lays a long report out for paper in pages of whole rows, each under its table header', async () => {
    const rows = Array.from({ length: 90 }, (_, i) => [
      `2026-05-${String((i % 28) + 1).padStart(2, '0')}`,
      i % 3 === 0 ? `Aleksandra Konstantinović-Petrović ${i} (MLA)` : `Ana ${i}`,
      '1500.00',
      i % 4 === 0 ? 'Category fee / Kotizacija kategorije, paid in cash at the desk' : '',
    ]);
    const header = ['Date', 'Player / pair', 'Amount (RSD)', 'Note'];
    const fragment =
      `<style>${reportStyle}</style><article class="report"><h1>Cash desk</h1><p>Open</p>` +
      htmlTable(['Charge', 'Outstanding'], [['135000.00', '0.00']]) +
      htmlTable(header, rows) +
      '<h2>Group A</h2>' +
      htmlTable(header, rows.slice(0, 20)) +
      '<p class="report-foot">Spinrok</p></article>';
    const { page, label } = await openReport(fragment, { language: 'en' });
    await page.locator('.print-paper .print-page').first().waitFor({ state: 'attached' });
    // On screen: the report as answered, its pages out of sight.
    const screen = await page.evaluate(() => ({
      shown: document.querySelector('.print-report')!.innerHTML,
      paper: getComputedStyle(document.querySelector('.print-paper')!).visibility,
      // Laid out at the printed page's width, where each page's height is its height on paper.
      heights: [...document.querySelectorAll('.print-page')].map((p) => p.getBoundingClientRect().height),
    }));
    expect(screen.shown).toBe(fragment);
    expect(screen.paper).toBe('hidden');
    expect(screen.heights.length).toBeGreaterThan(3);
    for (const height of screen.heights) expect(height).toBeLessThanOrEqual(pageHeight);

    await page.emulateMedia({ media: 'print' });
    const paper = await page.evaluate(() => {
      const text = (element: Element) => element.textContent!;
      return {
        shown: getComputedStyle(document.querySelector('.print-report')!).display,
        pages: [...document.querySelectorAll('.print-paper .print-page')].map((page, at) => ({
          breaks: getComputedStyle(page).breakBefore,
          first: page.firstElementChild!.tagName,
          tables: [...page.querySelectorAll('table')].map((table) => ({
            head: [...table.tHead!.rows].map(text),
            rows: [...table.tBodies[0].rows].map(text),
          })),
          at,
        })),
      };
    });
    expect(paper.shown).toBe('none');
    // Each page after the first begins on a page of its own.
    expect(paper.pages.map((p) => p.breaks)).toEqual(paper.pages.map((p) => (p.at === 0 ? 'auto' : 'page')));
    // Every piece of a table has its header, and has rows; the rows come once each, in order.
    const pieces = paper.pages.flatMap((p) => p.tables);
    for (const piece of pieces) expect(piece.rows.length).toBeGreaterThan(0);
    const recordPieces = pieces.slice(1);
    for (const piece of recordPieces) expect(piece.head).toEqual([header.join('')]);
    expect(recordPieces.flatMap((piece) => piece.rows)).toEqual(
      [...rows, ...rows.slice(0, 20)].map((row) => row.join('')),
    );
    // The records go on from page to page, each page beginning with their header.
    expect(paper.pages.slice(1).every((p) => p.first === 'TABLE' || p.first === 'H2')).toBe(true);
    // Its window goes with the page: the pending print reports are few.
    await page.context().close();
    await until(async () => (await session.windows()).some((w) => w.label === label), false, 'window closed');
  });

  it('keeps a long name inside the page and every bracket label inside its box', async () => {
    const long = 'Ž'.repeat(60) + 'W'.repeat(60);
    const labels = ['W'.repeat(40), 'Aleksandra Konstantinović-Petrović (MLA)', 'Đorđe Šćekić-Ćirić (ŽŽŽ)', long];
    const slots: BracketSlot[] = labels.map((label, i) => ({ kind: 'entry', id: `e${i}`, label }));
    const fragment =
      `<style>${reportStyle}</style><article class="report"><h1>Cash desk</h1>` +
      htmlTable(['Date', 'Player / pair', 'Amount (RSD)'], [['2026-05-01', long, '1500.00']]) +
      bracketSvg(slots, 'en') +
      '</article>';
    const { page } = await openReport(fragment, { width: 760, height: 560 });
    await page.locator('.print-report svg').waitFor();
    await page.evaluate(() => document.fonts.ready);
    // On screen the report as answered; on paper its copy laid out in pages.
    for (const [media, shown] of [
      ['screen', '.print-report'],
      ['print', '.print-paper'],
    ] as const) {
      await page.emulateMedia({ media });
      const fit = await page.evaluate((shown) => {
        // The report, or on paper each of its pages.
        const article = document.querySelector(`${shown} .report`)!.getBoundingClientRect();
        const table = document.querySelector(`${shown} .report table`)!.getBoundingClientRect();
        const outside = [...document.querySelectorAll(`${shown} .report svg text[font-size="10"]`)].flatMap((text) => {
          // Each label sits in one of the sheet's boxes, whole.
          const rects = [...text.closest('svg')!.querySelectorAll('rect')];
          const own = text.getBoundingClientRect();
          const inside = rects.some((r) => {
            const edge = r.getBoundingClientRect();
            return (
              own.left >= edge.left && own.right <= edge.right + 0.5 && own.top >= edge.top && own.bottom <= edge.bottom
            );
          });
          return inside ? [] : [text.textContent];
        });
        const labels = document.querySelectorAll(`${shown} .report svg text[font-size="10"]`).length;
        return { drawn: article.width > 0 && labels > 0, tableFits: table.width <= article.width + 0.5, outside };
      }, shown);
      expect(fit).toEqual({ drawn: true, tableFits: true, outside: [] });
    }
    await session.screenshot(page, 'print-report-long-names');
    // Its window goes with the page, which frees its place among the
    // pending print reports.
    const label = (await session.windows()).at(-1)!.label;
    await page.context().close();
    await until(async () => (await session.windows()).some((w) => w.label === label), false, 'window closed');
  });

  it.each([
    ['light', 'sr', 1200, 800],
    ['dark', 'en', 1200, 800],
    ['dark', 'sr', 760, 560],
  ] as const)('looks right in the %s theme in %s at %dx%d', async (theme, language, width, height) => {
    const { page } = await openReport(report, { theme, language, width, height });
    await page.locator('.print-report h1').waitFor();
    await session.screenshot(page, `print-report-${theme}-${language}-${width}`);
    const missing = await session.open('index.html?print', { theme, language, width, height });
    await missing.getByRole('alert').waitFor();
    await session.screenshot(missing, `print-missing-${theme}-${language}-${width}`);
  });
});
