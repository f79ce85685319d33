/// <reference types="node" />
// Journeys of the draw, group and bracket screens and of the reports, in
// Chromium over the test bridge. The screens are mounted by a probe until the
// category page hosts them.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { CategoryDraw, CompetitionState } from '../../src/lib/records';
import type { Page } from 'playwright-core';
import { axeViolations } from './axe';
import { runModule, savedFiles, screenshotDir, startSession, type PageOptions, type Session } from './harness';
import { clickTaken } from './press';
import { category, choose, pageInvoke, playGroups, saveAutomaticDraw, show, type Category, type Invoke } from './setup';
import { count, disabled, hasText, holdCommand, placeIn, until, visible } from './wait';

let session: Session;
let invoke: Invoke;
beforeAll(async () => {
  session = await startSession();
  invoke = pageInvoke(await host());
});
afterAll(() => session?.close());

const shots = screenshotDir;

// A page of the program with the screens' probe in it.
async function host(options: PageOptions = {}): Promise<Page> {
  const page = await session.open('index.html?print', { language: 'en', ...options });
  await page.getByRole('alert').waitFor();
  await runModule(page, 'tests/browser/probes/competition-probe.ts');
  return page;
}

describe('draw', () => {
  it('seeds, arranges, swaps, saves, goes stale and is made again', async () => {
    const names = ['Ana', 'Bora', 'Cane', 'Dule', 'Ema', 'Fića', 'Goca'];
    const c = await category(invoke, 'groups_knockout', names, { group_count: 2, qualifiers_per_group: 2 });
    const page = await host();
    await show(page, c, 'draw-setup');

    await choose(page, 'Add seed', /Ana/);
    await clickTaken(page.getByRole('button', { name: 'Add seed', exact: true }), 'Add seed');
    await count(page.locator('.seed-list li'), 1);

    await clickTaken(page.getByRole('button', { name: 'Create arrangement' }), 'Create arrangement');
    await visible(page.getByText('Entry arrangement'));
    await clickTaken(page.getByRole('button', { name: 'Create arrangement' }), 'Create arrangement');
    await visible(page.getByText('The new arrangement replaces this draft.'));
    await visible(page.getByRole('button', { name: 'Replace current draft' }));
    await clickTaken(page.getByRole('button', { name: 'Cancel' }), 'Cancel');
    await visible(page.getByRole('button', { name: 'Create arrangement' }));

    // Swap the first places of the two groups.
    const firstB = (await page.getByRole('combobox', { name: 'Group B · Position 1', exact: true }).innerText()).trim();
    const firstA = (await page.getByRole('combobox', { name: 'Group A · Position 1', exact: true }).innerText()).trim();
    await choose(page, 'Group A · Position 1', firstB);
    await hasText(page.getByRole('combobox', { name: 'Group B · Position 1', exact: true }), firstA);
    // The notice of the save moves neither button.
    const workspace = page.locator('.draw-workspace');
    const buttons = () =>
      Promise.all(
        ['Save draft', 'Draw'].map((name) => placeIn(page.getByRole('button', { name, exact: true }), workspace)),
      );
    const before = await buttons();
    await clickTaken(page.getByRole('button', { name: 'Save draft' }), 'Save draft');
    await visible(page.getByText('Draft saved.'));
    expect(await buttons()).toEqual(before);
    const saved = await invoke<CategoryDraw>('get_category_draw', {
      tournamentId: c.tournamentId,
      categoryId: c.categoryId,
    });
    expect(saved.revision).toBe(1);
    expect(saved.mode).toBe('manual');

    // Withdrawing an entry makes the draw stale, in settings and in the draw view.
    await invoke('set_entry_status', { tournamentId: c.tournamentId, entryId: c.entries[6].id, status: 'withdrawn' });
    await show(page, c, 'draw-setup');
    await visible(page.getByText('Registrations or rules changed.'));
    await disabled(page.getByRole('button', { name: 'Save draft' }));
    const view = await host();
    await show(view, c, 'draw-view', { view: 'bracket' });
    await visible(view.getByText('The draw is outdated. Create a new one in Settings.'));
    await disabled(view.getByRole('button', { name: 'Edit' }));

    // The saved draw was changed by hand, so the method reads "Manual" now.
    await choose(page, 'Arrangement method', 'Automatic');
    await clickTaken(page.getByRole('button', { name: 'Create arrangement' }), 'Create arrangement');
    // While the arrangement is made, nothing is being saved.
    const release = await holdCommand(page, 'preview_category_draw');
    await clickTaken(page.getByRole('button', { name: 'Replace current draft' }), 'Replace current draft');
    await release.held();
    await disabled(page.locator('.layout-actions button.primary'));
    expect(await page.locator('.layout-actions button.primary').textContent()).toContain('Save draft');
    await release();
    await count(page.getByText('Registrations or rules changed.'), 0);
    await clickTaken(page.getByRole('button', { name: 'Save draft' }), 'Save draft');
    await visible(page.getByText('Draft saved.'));

    // The groups tab: cards, and the pairings of the group of three.
    await show(view, c, 'draw-view', { view: 'groups' });
    await count(view.locator('.group-card', { hasText: '3 / 3' }), 2);
    // Six entries are left: two groups of three.
    const three = view.locator('.group-card', { hasText: '3 / 3' }).first();
    await clickTaken(three.getByText('Round-robin pairings'), 'Round-robin pairings');
    await visible(three.getByText('Round 1 / 3'));
    await count(three.locator('.pair'), 1);
    await view.screenshot({ path: join(shots, 'groups-light.png'), fullPage: true });
  });
});

describe('ties, ranking, lucky losers and the bracket', () => {
  it('resolves an exact tie by hand, chooses lucky losers and shows them in the bracket', async () => {
    const names = Array.from({ length: 13 }, (_, i) => `Igrač ${String.fromCharCode(65 + i)}`);
    const c = await category(invoke, 'groups_knockout', names, {
      group_count: 6,
      qualifiers_per_group: 1,
      knockout_filling: 'lucky_loser_manual',
    });
    const draw = await saveAutomaticDraw(invoke, c, { group_count: 6, qualifiers_per_group: 1 });
    const big = draw.sections.findIndex((section) => section.length === 3);
    const [a, b, d] = draw.sections[big] as string[];
    // A beats B, B beats D, D beats A by the same scores: an exact tie.
    const beats = new Map([
      [`${a}|${b}`, a],
      [`${b}|${d}`, b],
      [`${d}|${a}`, d],
    ]);
    await playGroups(invoke, c, draw, (group, first, second) =>
      group === big ? (beats.get(`${first}|${second}`) ?? beats.get(`${second}|${first}`)!) : first,
    );

    for (const theme of ['light', 'dark'] as const) {
      const page = await host({ theme });
      await show(page, c, 'draw-view', { view: 'groups' });
      const card = page.locator('.group-card').nth(big);
      await count(card.locator('.tie'), 3);
      await visible(card.getByText('Exact tie — confirm manual ranking to resolve qualifiers.'));
      await card.screenshot({ path: join(shots, `group-tie-${theme}.png`) });
      await page.close();
    }

    const page = await host();
    await show(page, c, 'draw-view', { view: 'groups' });
    const card = page.locator('.group-card').nth(big);
    await clickTaken(card.getByRole('button', { name: 'Ranking' }), 'Ranking');
    // A moved row keeps the focus on its button, so that the keyboard goes
    // on from there and Escape reaches the dialog.
    const ranking = page.locator('dialog.ranking-dialog');
    const focused = () => page.evaluate(() => document.activeElement?.getAttribute('aria-label'));
    const down = (await ranking
      .locator('.ranking-order li')
      .first()
      .locator('button')
      .nth(1)
      .getAttribute('aria-label'))!;
    const up = down.replace('Move down', 'Move up');
    await clickTaken(ranking.getByRole('button', { name: down }), down);
    expect(await focused()).toBe(down);
    await page.keyboard.press('Enter');
    // The last row cannot move down: the focus goes to its other button.
    expect(await focused()).toBe(up);
    await count(ranking.locator('.ranking-order li').last().getByRole('button', { name: up }), 1);
    await page.keyboard.press('Escape');
    await visible(ranking.getByText('Discard the unsaved order?'));
    await clickTaken(ranking.getByRole('button', { name: 'Continue' }), 'Continue');
    // The question gives the focus back to what asked it: the row's button
    // that had it at the Escape, or Cancel.
    await until(focused, up, 'the focus back on the row');
    await clickTaken(ranking.getByRole('button', { name: 'Cancel' }), 'Cancel');
    await visible(ranking.getByText('Discard the unsaved order?'));
    await clickTaken(ranking.getByRole('button', { name: 'Continue' }), 'Continue');
    await until(
      () => page.evaluate(() => document.activeElement?.textContent?.trim()),
      'Cancel',
      'the focus on Cancel',
    );
    await clickTaken(page.getByRole('button', { name: 'Save manual order' }), 'Save manual order');
    await visible(card.getByText('Manual'));
    await count(card.locator('tr.qualifying'), 1);
    await count(card.locator('.tie'), 0);

    const lucky = await host();
    await show(lucky, c, 'lucky');
    await count(lucky.getByRole('combobox', { name: /Lucky loser place/ }), 2);
    const [first, second] = await lucky
      .getByRole('combobox', { name: /Lucky loser place/ })
      .evaluateAll((nodes) => nodes.map((node) => node.getAttribute('aria-label')!));
    await clickTaken(lucky.getByRole('combobox', { name: first }), first);
    const candidate = (
      await lucky.getByRole('listbox', { name: first }).getByRole('option', { name: /^LL / }).first().innerText()
    ).trim();
    await clickTaken(lucky.getByRole('listbox', { name: first }).getByRole('option', { name: candidate }), candidate);
    await clickTaken(lucky.getByRole('combobox', { name: second }), second);
    await count(lucky.getByRole('listbox', { name: second }).getByRole('option', { name: candidate }), 0);
    await clickTaken(lucky.getByRole('listbox', { name: second }).getByRole('option', { name: /^LL / }).first(), 'LL ');
    await clickTaken(lucky.getByRole('button', { name: 'Save places' }), 'Save places');
    await count(lucky.getByText(/^Saved: LL /), 2);
    const state = await invoke<CompetitionState>('get_competition_state', {
      tournamentId: c.tournamentId,
      categoryId: c.categoryId,
    });
    expect(Object.keys(state.fillers)).toHaveLength(2);

    await show(page, c, 'draw-view', { view: 'bracket' });
    await count(page.locator('.bracket-entry .qualification-code', { hasText: /^LL$/ }), 2);
    await count(page.locator('.bracket-entry .qualification-code', { hasText: /^[A-F]1$/ }), 6);
  });
});

describe('a large bracket', () => {
  // 128 entries: 127 matches over a canvas of 6,460 px, far more than a window shows.
  const size = 128;
  let c: Category;
  beforeAll(async () => {
    const names = Array.from({ length: size }, (_, i) => `Igrač ${String(i + 1).padStart(3, '0')}`);
    c = await category(invoke, 'knockout', names);
    await saveAutomaticDraw(invoke, c, { group_count: 1, qualifiers_per_group: 1 });
  });

  // Each look a case of its own: a case is timed on its own, and four looks
  // of a bracket this large are more than one case's time on a busy machine.
  it.each([
    { language: 'sr', theme: 'light', width: 1200, height: 800 },
    { language: 'en', theme: 'dark', width: 1200, height: 800 },
    { language: 'en', theme: 'light', width: 760, height: 560 },
    { language: 'sr', theme: 'dark', width: 760, height: 560 },
  ] as const)(
    'draws the boxes in view and reads every match in $language, $theme, $width×$height',
    async ({ language, theme, width, height }) => {
      const page = await host({ language, theme, width, height });
      await show(page, c, 'draw-view', { view: 'bracket', language });
      const region = page.locator('.bracket-scroll');
      await visible(region.locator('.bracket-match').first());
      const drawn = await region.locator('.bracket-match').count();
      expect(drawn).toBeGreaterThan(0);
      expect(drawn).toBeLessThan(size / 2);
      // Every match is in the page's reading, drawn or not, in the bracket's order.
      const read = await region.evaluate((element) =>
        [...element.querySelectorAll('.bracket-match .match-number, .match-text')].map((e) =>
          Number(/^#(\d+)/.exec(e.textContent!.trim())![1]),
        ),
      );
      expect(read).toEqual(Array.from({ length: size - 1 }, (_, i) => i + 1));
      // A screen reader's view of the region holds a match far below the view.
      expect(await region.ariaSnapshot()).toMatch(/#60, (Igrač|BYE)/);
      expect(await axeViolations(page)).toEqual([]);
      await session.screenshot(page, `bracket-${size}-${language}-${theme}-${width}x${height}-top`);

      // Scrolled to its end from the keyboard, the bracket draws its last boxes.
      await region.focus();
      await page.keyboard.press('End');
      await until(() => region.locator('.match-number', { hasText: /^#64$/ }).count(), 1, 'the last first-round box');
      await until(() => region.locator('.match-number', { hasText: /^#1$/ }).count(), 0, 'the first box undrawn');
      expect(await axeViolations(page)).toEqual([]);
      await session.screenshot(page, `bracket-${size}-${language}-${theme}-${width}x${height}-end`);
      await page.context().close();
    },
  );

  it('walks its slots with Tab in order in the editor, and back with Shift+Tab', async () => {
    const page = await host({ width: 1200, height: 800 });
    await show(page, c, 'draw-view', { view: 'bracket' });
    await clickTaken(page.getByRole('button', { name: 'Edit', exact: true }), 'Edit');
    const region = page.locator('.bracket-scroll');
    await visible(region.getByRole('button', { name: /^Change slot 1:/ }));
    await region.focus();
    const focusedName = () => page.evaluate(() => document.activeElement?.getAttribute('aria-label') ?? '');
    for (let n = 1; n <= size; n++) {
      await page.keyboard.press('Tab');
      expect(await focusedName()).toMatch(new RegExp(`^Change slot ${n}: `));
    }
    for (let n = size - 1; n >= size - 40; n--) {
      await page.keyboard.press('Shift+Tab');
      expect(await focusedName()).toMatch(new RegExp(`^Change slot ${n}: `));
    }
    expect(await region.locator('.bracket-match').count()).toBeLessThan(size / 2);
    expect(await axeViolations(page)).toEqual([]);
    await session.screenshot(page, `bracket-${size}-editor-focus-en-light-1200x800`);
    await page.context().close();
  });
});

describe('reports', () => {
  it('prints a draw and saves it as CSV and HTML with hostile names escaped', async () => {
    const hostile = '<img src=x onerror=alert(1)>';
    const c = await category(invoke, 'knockout', [hostile, '=1+1', 'Cane', 'Dule', 'Ema']);
    await saveAutomaticDraw(invoke, c, { group_count: 1, qualifiers_per_group: 1 });
    const page = await host();
    await show(page, c, 'draw-view', { view: 'bracket' });
    await count(page.locator('.bracket-match'), 7);

    // Print: a print window opens on the report fragment.
    const before = new Set((await session.windows()).map((window) => window.label));
    await clickTaken(page.getByRole('button', { name: 'Print / PDF' }), 'Print / PDF');
    await until(
      async () => (await session.windows()).filter((window) => !before.has(window.label)).length,
      1,
      'print windows',
    );
    const opened = (await session.windows()).find((window) => !before.has(window.label))!;
    const sheet = await session.open(opened.page, { width: 900, height: 1200, language: 'en' });
    // The shown report; its copy in pages, which goes on paper, carries the same sheet.
    await count(sheet.locator('.print-report article.report section.bracket-sheet svg'), 1);
    await count(sheet.locator('.print-paper section.bracket-sheet svg'), 1);
    expect(await sheet.locator('article.report img').count()).toBe(0);
    await visible(sheet.locator('article.report td', { hasText: '<img src=x onerror=alert(1)> (MLA)' }));
    await sheet.pdf({ path: join(shots, 'draw-sheet.pdf'), format: 'A4', printBackground: true });
    await clickTaken(sheet.locator('.print-button'), "the print window's print");
    await until(async () => (await session.prints()).length, 1, 'prints');

    await clickTaken(page.getByRole('button', { name: 'CSV' }), 'CSV');
    await visible(page.getByRole('button', { name: 'Open folder' }));
    await clickTaken(page.getByRole('button', { name: 'HTML' }), 'HTML');
    await until(() => savedFiles(session.exportDir).length, 2, 'saved reports');
    const files = savedFiles(session.exportDir).map((name) => readFileSync(join(session.exportDir, name)));
    const csv = files.find((bytes) => bytes[0] === 0xef)!;
    const html = files.find((bytes) => bytes[0] !== 0xef)!.toString('utf8');
    expect([...csv.subarray(0, 3)]).toEqual([0xef, 0xbb, 0xbf]);
    const text = csv.toString('utf8').slice(1);
    expect(text.endsWith('\r\n')).toBe(true);
    expect(text.split('\r\n').every((line, i, all) => i === all.length - 1 || !line.includes('\n'))).toBe(true);
    expect(text).toContain(`"'=1+1 (PAR)"`);
    expect(html.startsWith('<!doctype html><html lang="en">')).toBe(true);
    expect(html).toContain('&lt;img src=x onerror=alert(1)&gt;');
    expect(html).not.toContain('<img');
  });
});
