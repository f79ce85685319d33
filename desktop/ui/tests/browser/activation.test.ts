// Journeys through the real work-tab frame: a tab that comes back into view
// reads its data again, unless it holds input the user has not saved.
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { CategoryConfiguration } from '../../src/lib/records';
import { text, type TextKey } from '../../src/lib/texts';
import { startSession, type Session } from './harness';
import { category, pageInvoke, type Invoke } from './setup';
import { count, overviewRead, until, visible } from './wait';

const tr = (key: TextKey) => text('en', key);

describe('a work tab that comes back into view', () => {
  let session: Session;
  let page: Page;
  let invoke: Invoke;
  const home = () => page.locator('#work-panel-home');
  const shown = () => page.locator('[role="tabpanel"]:not([hidden])');
  const tab = (label: string) => page.getByRole('tab').filter({ hasText: label });

  // Another tab in front and back again, as the organiser would click.
  async function leaveAndReturn(label: string) {
    await page.locator('#work-tab-home').click();
    await tab(label).click();
  }

  beforeAll(async () => {
    session = await startSession();
    page = await session.open('index.html', { language: 'en', theme: 'light', width: 1200, height: 800 });
    invoke = pageInvoke(page);
  });
  afterAll(() => session?.close());

  it('reads the player list and the tournament list again', async () => {
    await home()
      .getByRole('button', { name: /Open tournaments/ })
      .click();
    await visible(home().getByRole('heading', { name: tr('empty') }));
    await home()
      .getByRole('button', { name: tr('playerTab') })
      .click();
    await count(page.getByRole('tab'), 1);
    await visible(shown().getByRole('heading', { name: tr('playerTab') }));

    // Made elsewhere while the players tab is in front.
    await invoke('save_player_checked', {
      requestId: crypto.randomUUID(),
      playerId: crypto.randomUUID(),
      name: 'Ana Petrović',
      club: 'Mladost',
      profile: { birth_year: 1990, city: '', country: '', email: '', phone: '', notes: '', photo: null },
      expected: null,
    });
    await invoke('create_tournament_with_cover', { id: crypto.randomUUID(), name: 'Vojvodina Cup', cover: null });

    // The home tab shows the tournament list, which it reads on its return
    // (by the keyboard: the home button would bring the dashboard instead).
    await page.keyboard.press('Control+Tab');
    await visible(home().getByRole('button', { name: 'Open tournament: Vojvodina Cup' }));
    await tab(tr('playerTab')).click();
    await visible(shown().getByText('Ana Petrović'));
  });

  it('reads saved rules on return, but keeps rules the user has not saved', async () => {
    const c = await category(invoke, 'groups_knockout', ['Bora', 'Cane', 'Dule', 'Ema']);
    const ids = { tournamentId: c.tournamentId, categoryId: c.categoryId };
    const saveRulesElsewhere = async (groupCount: number) => {
      const stored = await invoke<CategoryConfiguration>('get_category_rules', ids);
      await invoke('save_category_rules', {
        ...ids,
        rules: { ...stored.rules, group_count: groupCount },
        expectedRevision: stored.revision,
      });
    };

    await page.locator('#work-tab-home').click();
    await home()
      .getByRole('button', { name: /Open tournaments/ })
      .click();
    await visible(home().getByRole('button', { name: 'Open tournament: Kup Vojvodine' }));
    await home().getByRole('button', { name: 'Open tournament: Kup Vojvodine' }).click();
    await overviewRead(shown());
    await shown()
      .getByRole('navigation', { name: tr('tournamentSections') })
      .getByRole('button', { name: tr('categories'), exact: true })
      .click();
    await shown()
      .getByRole('button', { name: /^Seniori/ })
      .click();
    await shown()
      .getByRole('navigation', { name: tr('categorySections') })
      .getByRole('button', { name: tr('settings'), exact: true })
      .click();
    const groups = shown().getByLabel(tr('groupCount'));
    await until(() => groups.inputValue(), '2', 'group count as created');

    // Clean: a change saved elsewhere shows once the tab is back.
    await saveRulesElsewhere(1);
    await leaveAndReturn('Seniori');
    await until(() => groups.inputValue(), '1', 'group count read again');

    // Unsaved input stays over a return: the tab does not even ask for the
    // rules saved meanwhile. A reload would be sent as the tab turns visible,
    // so it would be out before the command that follows the return.
    let reads = 0;
    page.on('request', (request) => {
      if (/\/__spinrok\/command\/get_category_rules\b/.test(request.url())) reads += 1;
    });
    await groups.fill('3');
    await saveRulesElsewhere(4);
    await leaveAndReturn('Seniori');
    await invoke('list_tournaments');
    await session.screenshot(page, 'activation-unsaved-rules');
    expect(await groups.inputValue()).toBe('3');
    expect(reads).toBe(1); // the one of saveRulesElsewhere
  });
});
