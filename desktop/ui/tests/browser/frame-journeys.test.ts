// Journeys through the real work-tab frame over the real core: a tournament
// made in the home tab lands in a work tab and on its card, two tabs edit the
// same tournament, and a category is deleted from the tournament's list.
// Sitting in the frame (not a probe page) is the point: the shared list, the
// tab strip and the context menu are what these journeys exercise.
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { text, type Language, type TextKey } from '../../src/lib/texts';
import { pageFailures, startSession, type Session } from './harness';
import { pngImage } from './images';
import { clickTaken } from './keyboard-event';
import { count, overviewRead, until, visible } from './wait';

const local = {
  sr: {
    openTournaments: /Otvori turnire/,
    apply: 'Primeni',
    saveChanges: 'Sačuvaj izmene',
    settings: 'Podešavanja',
    open: 'Otvori turnir',
    listIntro: 'Pripremi turnir, odredi kategorije i vodi sve sa svog računara.',
  },
  en: {
    openTournaments: /Open tournaments/,
    apply: 'Apply',
    saveChanges: 'Save changes',
    settings: 'Settings',
    open: 'Open tournament',
    listIntro: 'Prepare a tournament, define its categories, and manage everything locally.',
  },
};

describe.each([
  { language: 'sr' as Language, theme: 'light' as const, width: 1200, height: 800 },
  { language: 'en' as Language, theme: 'dark' as const, width: 760, height: 560 },
])('the work-tab frame in $language, $theme, $width×$height', ({ language, theme, width, height }) => {
  const tr = (key: TextKey) => text(language, key);
  const t = local[language];
  const name = language === 'sr' ? 'Kup Vojvodine' : 'Vojvodina Cup';
  const renamed = `${name} 2027`;
  let session: Session;
  let page: Page;
  let failures: string[] = [];

  const shown = () => page.locator('[role="tabpanel"]:not([hidden])');
  const tabs = () => page.getByRole('tab');
  // The tournament's own tab strip; the breadcrumbs repeat some of its labels.
  const section = (label: string) =>
    shown()
      .getByRole('navigation', { name: tr('tournamentSections') })
      .getByRole('button', { name: label, exact: true });
  const submit = () => shown().locator('form button[type="submit"]');
  const shot = (step: string) => session.screenshot(page, `frame-${language}-${theme}-${width}-${step}`);

  beforeAll(async () => {
    session = await startSession();
    page = await session.open('index.html', { language, theme, width, height });
    failures = pageFailures(page);
  });
  afterAll(() => session?.close());

  it('creates a tournament with a cover in a work tab and shows the cover on its card', async () => {
    await clickTaken(page.getByRole('button', { name: t.openTournaments }), t.openTournaments.source);
    await visible(page.getByRole('heading', { name: tr('empty') }));
    await visible(page.locator('#work-panel-home').getByText(t.listIntro));
    // The home tab shows only the list; the editor opens a work tab.
    await clickTaken(
      page.locator('#work-panel-home').getByRole('button', { name: tr('addTournament') }),
      'a new tournament',
      {
        opensTab: true,
      },
    );
    await count(tabs(), 1);
    await shown().getByLabel(tr('tournamentName')).fill(name);
    await shown()
      .locator('input[type="file"]')
      .setInputFiles({ name: 'cover.png', mimeType: 'image/png', buffer: pngImage(320, 200) });
    await clickTaken(page.getByRole('button', { name: t.apply, exact: true }), t.apply);
    await visible(shown().locator('.cover-preview img'));
    await clickTaken(submit(), 'save the tournament');

    await visible(shown().getByRole('heading', { name, level: 1 }));
    await visible(shown().getByText(tr('created')));
    expect(await tabs().first().textContent()).toContain(name);
    await shot('tournament');

    // The home button brings the dashboard back to the home tab, in place of
    // the list it showed; the list is the shared one: the new card is there
    // at once, with the cropped cover.
    await clickTaken(page.locator('#work-tab-home'), 'the home tab', { opensTab: true });
    await visible(page.locator('#work-panel-home').getByRole('heading', { name: tr('chooseMode') }));
    await count(tabs(), 1);
    await clickTaken(
      page.locator('#work-panel-home').getByRole('button', { name: t.openTournaments }),
      t.openTournaments.source,
    );
    const card = page.locator('#work-panel-home').getByRole('link', { name });
    await visible(card);
    expect(await card.locator('img').getAttribute('src')).toMatch(/^data:image\/jpeg;base64,/);
    await shot('card');
    // Every tournament route of the home tab opens a work tab of its own.
    await clickTaken(card.getByRole('button', { name: `${t.open}: ${name}` }), name, { opensTab: true });
    await count(tabs(), 2);
    await visible(shown().getByRole('heading', { name, level: 1 }));
    await overviewRead(shown());
  });

  it('opens the tournament in a second tab through the context menu, and a stale save there meets draw_conflict', async () => {
    // Second tab: the settings of the same tournament, from the context menu.
    await clickTaken(section(t.settings), 'the menu of the settings', { opensTab: true, button: 'right' });
    const menu = page.getByRole('menu', { name: tr('workTabs') });
    await visible(menu);
    await clickTaken(menu.getByRole('menuitem', { name: tr('openInNewTab') }), tr('openInNewTab'), {
      opensTab: true,
    });
    await count(tabs(), 3);
    const stale = shown();
    await visible(stale.getByLabel(tr('tournamentName')));
    expect(await stale.getByLabel(tr('tournamentName')).inputValue()).toBe(name);
    const staleTab = await tabs().nth(2).getAttribute('id');

    // Rename in the first work tab.
    await clickTaken(tabs().nth(0), 'the first tab', { opensTab: true });
    await clickTaken(section(t.settings), 'the settings');
    await shown().getByLabel(tr('tournamentName')).fill(renamed);
    await clickTaken(shown().locator('form').getByRole('button', { name: t.saveChanges }), t.saveChanges);
    await visible(shown().getByRole('heading', { name: renamed, level: 1 }));
    await until(async () => (await tabs().nth(0).textContent())?.includes(renamed), true, 'renamed tab title');

    // The second tab still holds the name it was opened with; its save is refused.
    await clickTaken(page.locator(`#${staleTab}`), 'the second tab', { opensTab: true });
    const field = shown().getByLabel(tr('tournamentName'));
    expect(await field.inputValue()).toBe(name);
    await field.fill(`${name} B`);
    await clickTaken(shown().locator('form').getByRole('button', { name: t.saveChanges }), 'the stale save');
    // The line keeps its room before it is told: what it tells is awaited,
    // not the line.
    const alert = shown().getByRole('alert');
    await visible(alert);
    await until(async () => (await alert.textContent())?.trim(), tr('draw_conflict'), 'the refusal told');
    // The refusal is told above the form: it is brought into sight of the
    // save button that was pressed, below the title bar.
    await until(
      () =>
        alert.evaluate((line) => {
          const box = line.getBoundingClientRect();
          return box.top >= 48 && box.bottom <= window.innerHeight;
        }),
      true,
      'the refusal in view',
    );
    await shot('conflict');
    // Nothing was overwritten: the name from the first tab stands.
    const stored = (await page.evaluate(() => window.__SPINROK__!.invoke('list_tournaments', {}))) as {
      name: string;
    }[];
    expect(stored.map((tournament) => tournament.name)).toEqual([renamed]);
  });

  it('deletes an empty category from the category list, in every tab at once', async () => {
    const category = language === 'sr' ? 'Kadeti' : 'Cadets';
    await clickTaken(tabs().nth(0), 'the first tab', { opensTab: true });
    await clickTaken(section(tr('tournamentTab_categories')), "the tournament's categories");
    await clickTaken(shown().getByRole('button', { name: tr('addCategory') }), 'a new category');
    await shown().getByLabel(tr('categoryName')).fill(category);
    await clickTaken(submit(), 'save the category');
    await visible(shown().getByRole('heading', { name: category, level: 1 }));

    // Back to the list the way an organiser would at any window size: the
    // sidebar's tournaments, the card, the tournament's categories tab.
    await clickTaken(
      shown()
        .getByRole('navigation', { name: tr('navigation') })
        .getByRole('button', { name: tr('tournaments') }),
      'the tournament list',
    );
    await clickTaken(shown().getByRole('link', { name: renamed }), renamed);
    await clickTaken(section(tr('tournamentTab_categories')), "the tournament's categories");
    const row = shown().locator('.row', { hasText: category });
    await visible(row);
    await clickTaken(
      row.getByRole('button', { name: `${tr('deleteCategory')}: ${category} · ${tr('singles')}` }),
      `${tr('deleteCategory')}: ${category} · ${tr('singles')}`,
    );
    const dialog = page.getByRole('dialog', { name: tr('deleteCategory') });
    await visible(dialog);
    await shot('delete-dialog');
    await clickTaken(dialog.getByRole('button', { name: tr('deleteCategory') }), tr('deleteCategory'));

    await count(shown().locator('.row'), 0);
    await visible(shown().getByText(tr('categoryRemoved')));
    await visible(shown().getByText(tr('noCategories')));
    await shot('deleted');
    // The card in the home tab counts the categories of the shared list.
    await clickTaken(page.locator('#work-tab-home'), 'the home tab', { opensTab: true });
    await clickTaken(
      page.locator('#work-panel-home').getByRole('button', { name: t.openTournaments }),
      t.openTournaments.source,
    );
    const card = page.locator('#work-panel-home').getByRole('link', { name: renamed });
    await visible(card.getByText(`${tr('categories')}: 0`));
  });

  it('raised no errors in the page', () => {
    expect(failures).toEqual([]);
  });
});
