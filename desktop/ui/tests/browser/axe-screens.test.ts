// An axe check of the main screens of the keyboard journeys' event, in both
// themes and both languages, at the full size and in the narrow window.
import type { Locator } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { text, type Language, type TextKey } from '../../src/lib/texts';
import { axeViolations } from './axe';
import {
  categoryTab,
  clickTaken,
  frameIdle,
  groupsName,
  keyboardEvent,
  openTournament,
  shown,
  tournamentSection,
} from './keyboard-event';
import { visible } from './wait';

const { openFrame, screenshot } = keyboardEvent();

// The main screens, each checked by axe and pictured, in both themes and both
// languages.
describe.each([
  { language: 'sr' as Language, theme: 'light' as const },
  { language: 'sr' as Language, theme: 'dark' as const },
  { language: 'en' as Language, theme: 'light' as const },
  { language: 'en' as Language, theme: 'dark' as const },
])('axe over the main screens in $language, $theme', ({ language, theme }) => {
  const tr = (key: TextKey) => text(language, key);

  // The frame opened in this look; `check` runs axe over a screen once it is
  // ready and pictures it, and `done` ends with what axe found. Each case
  // holds a part of the screens: a case is timed on its own, and all of them
  // at both sizes are more than one case's time on a busy machine.
  async function screens() {
    const page = await openFrame({ language, theme });
    const found: Record<string, unknown> = {};
    const check = async (screen: string, ready: Locator) => {
      await visible(ready);
      await frameIdle(page, `${screen}: loaded`);
      // At the full size and in the narrow window, where the sidebar is a bar.
      for (const [width, height] of [
        [1200, 800],
        [760, 560],
      ]) {
        await page.setViewportSize({ width, height });
        const violations = await axeViolations(page);
        if (violations.length > 0) found[`${screen} ${width}x${height}`] = violations;
        await screenshot(page, `keyboard-${screen}-${language}-${theme}-${width}x${height}`);
      }
      await page.setViewportSize({ width: 1200, height: 800 });
    };
    const done = async () => {
      expect(found).toEqual({});
      await page.context().close();
    };
    return { page, check, done, main: () => shown(page).getByRole('main') };
  }

  it('finds no critical or serious violation on the dashboard and the tournament’s screens', async () => {
    const { page, check, done, main } = await screens();
    await check('dashboard', page.getByRole('heading', { name: tr('chooseMode') }));
    await clickTaken(page.getByRole('button', { name: tr('openTournaments') }), tr('openTournaments'));
    await check('tournaments', main().getByRole('link', { name: /^Kup Vojvodine/ }));
    await openTournament(page, 'Kup Vojvodine');
    await check('overview', main().locator('.category-cards'));
    await tournamentSection(page, 'tournamentTab_categories');
    await check('categories', main().locator('.row').first());
    await done();
  });

  it('finds no critical or serious violation on the category’s screens', async () => {
    const { page, check, done, main } = await screens();
    await openTournament(page, 'Kup Vojvodine');
    await tournamentSection(page, 'tournamentTab_categories');
    await clickTaken(shown(page).locator('.row .open', { hasText: groupsName }), groupsName);
    for (const tab of ['registrations', 'settings', 'groups', 'draw', 'matches', 'results'] as const) {
      await categoryTab(page, tab);
      // The registrations hold the picker's boxes until the category's entries
      // have come: the screen is ready when a player can be ticked.
      const ready =
        tab === 'registrations'
          ? main().locator('.registration-picker input[type="checkbox"]:not([disabled])').first()
          : main().locator('.category-tabs [aria-current="page"]');
      await check(tab, ready);
    }
    await done();
  });

  it('finds no critical or serious violation on the cash desk, the players, the backups and About', async () => {
    const { page, check, done, main } = await screens();
    await openTournament(page, 'Kup Novog Sada');
    await tournamentSection(page, 'tournamentTab_cash');
    await check('cash', main().locator('table'));
    const navigation = () => shown(page).getByRole('navigation', { name: tr('navigation') });
    await clickTaken(navigation().getByRole('button', { name: tr('playerTab') }), 'the player directory');
    await check('players', main().locator('.player-profile').first());
    await clickTaken(main().getByRole('button', { name: tr('addPlayer') }), 'a new player');
    await check('player-editor', main().locator('form'));
    await clickTaken(
      navigation().getByRole('button', { name: language === 'sr' ? 'Rezervne kopije' : 'Backups' }),
      'the backups',
    );
    await check('backups', main().getByRole('heading', { level: 1 }));
    await clickTaken(page.getByRole('button', { name: language === 'sr' ? 'O aplikaciji' : 'About Spinrok' }), 'About');
    await check('about', page.getByRole('dialog'));
    await done();
  });
});
