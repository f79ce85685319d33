// Journeys through the real work-tab frame: a tab that comes back into view
// reads its data again, unless it holds input the user has not saved.
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { CategoryConfiguration } from '../../src/lib/records';
import { text, type TextKey } from '../../src/lib/texts';
import { pageRequests, startSession, type Session } from './harness';
import { clickTaken, pressFrameKey } from './keyboard-event';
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
    await clickTaken(page.locator('#work-tab-home'), 'the home tab', { opensTab: true });
    await clickTaken(tab(label), `the tab ${label}`, { opensTab: true });
  }

  beforeAll(async () => {
    session = await startSession();
    page = await session.open('index.html', { language: 'en', theme: 'light', width: 1200, height: 800 });
    invoke = pageInvoke(page);
  });
  afterAll(() => session?.close());

  it('reads the player list and the tournament list again', async () => {
    await clickTaken(home().getByRole('button', { name: /Open tournaments/ }), 'Open tournaments');
    await visible(home().getByRole('heading', { name: tr('empty') }));
    await clickTaken(home().getByRole('button', { name: tr('playerTab') }), 'the player directory', { opensTab: true });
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
    await pressFrameKey(page, 'Control+Tab', 'to the home tab');
    await visible(home().getByRole('button', { name: 'Open tournament: Vojvodina Cup' }));
    await clickTaken(tab(tr('playerTab')), 'the players tab', { opensTab: true });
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

    await clickTaken(page.locator('#work-tab-home'), 'the home tab', { opensTab: true });
    await clickTaken(home().getByRole('button', { name: /Open tournaments/ }), 'Open tournaments');
    await clickTaken(home().getByRole('button', { name: 'Open tournament: Kup Vojvodine' }), 'Kup Vojvodine', {
      opensTab: true,
    });
    await overviewRead(shown());
    await clickTaken(
      shown()
        .getByRole('navigation', { name: tr('tournamentSections') })
        .getByRole('button', { name: tr('categories'), exact: true }),
      "the tournament's categories",
    );
    await clickTaken(shown().getByRole('button', { name: /^Seniori/ }), 'the category Seniori');
    await clickTaken(
      shown()
        .getByRole('navigation', { name: tr('categorySections') })
        .getByRole('button', { name: tr('settings'), exact: true }),
      "the category's settings",
    );
    const groups = shown().getByLabel(tr('groupCount'));
    await until(() => groups.inputValue(), '2', 'group count as created');

    // Clean: a change saved elsewhere shows once the tab is back.
    await saveRulesElsewhere(1);
    await leaveAndReturn('Seniori');
    await until(() => groups.inputValue(), '1', 'group count read again');

    // Unsaved input stays over a return: the tab does not even ask for the
    // rules saved meanwhile. A reload would be sent as the tab turns visible,
    // so it would be out before the command that follows the return.
    const since = Date.now();
    await groups.fill('3');
    await saveRulesElsewhere(4);
    await leaveAndReturn('Seniori');
    await invoke('list_tournaments');
    await session.screenshot(page, 'activation-unsaved-rules');
    expect(await groups.inputValue()).toBe('3');
    // The one of saveRulesElsewhere, by the page's own record of its requests.
    expect(await pageRequests(page, '/__spinrok/command/get_category_rules', since)).toHaveLength(1);
  });
});
