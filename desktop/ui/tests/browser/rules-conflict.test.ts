// Journeys through the real work-tab frame over the real core: two work tabs
// edit the rules of one category. The tab whose save comes second is refused,
// and reads the rules again through the unsaved-changes question, so that
// its next save builds on the other tab's change instead of meeting the same
// refusal for as long as its edits stand.
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { CategoryConfiguration } from '../../src/lib/records';
import { text, type Language, type TextKey } from '../../src/lib/texts';
import { pageFailures, pageRequests, startSession, type Session } from './harness';
import { openCategory, shown } from './keyboard-event';
import { clickTaken } from './press';
import { category, pageInvoke, type Category, type Invoke } from './setup';
import { count, until, visible } from './wait';

const local = {
  sr: {
    reload: 'Učitaj pravila',
    save: 'Sačuvaj pravila',
    discard: 'Odbaci nesačuvane izmene?',
    stay: 'Ostani',
    go: 'Odbaci i nastavi',
  },
  en: {
    reload: 'Reload rules',
    save: 'Save rules',
    discard: 'Discard unsaved changes?',
    stay: 'Stay',
    go: 'Discard and continue',
  },
};

describe.each([
  { language: 'sr' as Language, theme: 'light' as const, width: 1200, height: 800 },
  { language: 'en' as Language, theme: 'dark' as const, width: 760, height: 560 },
])('rules of one category in two work tabs, $language, $theme', ({ language, theme, width, height }) => {
  const tr = (key: TextKey) => text(language, key);
  const t = local[language];
  let session: Session;
  let page: Page;
  let invoke: Invoke;
  let made: Category;
  let failures: string[] = [];

  const setup = () => shown(page).locator('.category-setup');
  const reload = () => setup().getByRole('button', { name: t.reload });
  const save = () => setup().getByRole('button', { name: t.save });
  const points = () => setup().getByLabel(tr('pointsToWin'));
  const groups = () => setup().getByLabel(tr('groupCount'));
  const refusal = async () => (await setup().locator('form').getByRole('alert').textContent())?.trim();
  // Groups and points to win a set, as one text that a wait can compare.
  const fields = async () => `${await groups().inputValue()}/${await points().inputValue()}`;
  const stored = async () => {
    const { rules } = await invoke<CategoryConfiguration>('get_category_rules', {
      tournamentId: made.tournamentId,
      categoryId: made.categoryId,
    });
    return `${rules.group_count}/${rules.points_to_win}`;
  };
  const toTab = (id: string, what: string) => clickTaken(page.locator(`#${id}`), what, { opensTab: true });
  const shot = (step: string) => session.screenshot(page, `rules-conflict-${language}-${theme}-${step}`);

  beforeAll(async () => {
    session = await startSession();
    page = await session.open('index.html', { language, theme, width, height });
    failures = pageFailures(page);
    invoke = pageInvoke(page);
    made = await category(invoke, 'groups_knockout', ['Ana Petrović', 'Bora Jovanović']);
  });
  afterAll(() => session?.close());

  it('reloads rules that another tab saved over unsaved edits, through the question, and saves on top of them', async () => {
    await openCategory(page, 'Kup Vojvodine', 'Seniori', 'settings');
    await until(fields, '2/11', 'the rules as created');
    const first = (await page.getByRole('tab', { selected: true }).getAttribute('id'))!;

    // The same settings in a second work tab, from the frame's menu.
    await clickTaken(
      shown(page)
        .locator('.category-tabs')
        .getByRole('button', { name: tr('settings'), exact: true }),
      'the menu of the settings',
      { opensTab: true, button: 'right' },
    );
    const menu = page.getByRole('menu', { name: tr('workTabs') });
    await visible(menu);
    await clickTaken(menu.getByRole('menuitem', { name: tr('openInNewTab') }), tr('openInNewTab'), {
      opensTab: true,
    });
    await count(page.getByRole('tab'), 2);
    const second = (await page.getByRole('tab', { selected: true }).getAttribute('id'))!;
    expect(second).not.toBe(first);
    await until(fields, '2/11', 'the rules in the second tab');

    // An edit in the first tab: with changes and no refusal, the reload
    // would only throw them away, so it is not offered.
    await toTab(first, 'the first tab');
    await points().fill('15');
    await until(() => reload().isDisabled(), true, 'reload held over unsaved rules');

    // The second tab saves a change of its own first.
    await toTab(second, 'the second tab');
    await groups().fill('3');
    await clickTaken(save(), 'the save in the second tab');
    await until(stored, '3/11', "the second tab's rules stored");

    // The first tab's save is refused, and its rules can be read again.
    await toTab(first, 'the first tab');
    expect(await fields()).toBe('2/15');
    await clickTaken(save(), 'the stale save');
    await until(refusal, tr('draw_conflict'), 'the refusal told');
    await until(() => reload().isEnabled(), true, 'reload offered after the refusal');
    await shot('refused');
    await reload().scrollIntoViewIfNeeded();
    await shot('reload-offered');

    // "Stay" keeps the edits and reads nothing.
    const since = Date.now();
    const question = page.getByRole('dialog', { name: t.discard });
    await clickTaken(reload(), 'reload over the edits');
    await visible(question);
    await shot('question');
    await clickTaken(question.getByRole('button', { name: t.stay }), t.stay);
    await until(() => question.isVisible(), false, 'the question closed');
    expect(await fields()).toBe('2/15');
    expect(await refusal()).toBe(tr('draw_conflict'));
    expect(await reload().isEnabled()).toBe(true);
    expect(await pageRequests(page, '/__spinrok/command/get_category_rules', since)).toEqual([]);

    // "Discard and continue" reads the rules the second tab saved.
    await clickTaken(reload(), 'reload over the edits');
    await visible(question);
    await clickTaken(question.getByRole('button', { name: t.go }), t.go);
    await until(fields, '3/11', 'the rules read again');
    expect(await refusal()).toBe('');
    expect(await reload().isEnabled()).toBe(true);

    // The edit made again is saved on top of the other tab's change; the
    // refusal is over, so unsaved rules hold the reload again.
    await points().fill('15');
    await until(() => reload().isDisabled(), true, 'reload held over the new edit');
    await clickTaken(save(), 'the save after the reload');
    await until(stored, '3/15', 'both changes stored');
    await until(() => save().isDisabled(), true, 'the saved rules taken');
    expect(await refusal()).toBe('');
    expect(await fields()).toBe('3/15');
  });

  it('raised no errors in the page', () => {
    expect(failures).toEqual([]);
  });
});
