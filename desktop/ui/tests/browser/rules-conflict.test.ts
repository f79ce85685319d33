// Journeys through the real work-tab frame over the real core: two work tabs
// edit the rules of one category. The tab whose save comes second is refused,
// and reads the rules again through the unsaved-changes question, so that
// its next save builds on the other tab's change instead of meeting the same
// refusal for as long as its edits stand. The reload is offered beside the
// refusal, at the form's foot where the save was pressed: in a small window
// the toolbar's own lies out of sight above.
import type { Locator, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { CategoryConfiguration } from '../../src/lib/records';
import { text, type Language, type TextKey } from '../../src/lib/texts';
import { pageFailures, pageRequests, startSession, type Session } from './harness';
import { openCategory, shown } from './keyboard-event';
import { clickTaken, pressOn } from './press';
import { category, pageInvoke, type Category, type Invoke } from './setup';
import { corners, drawn, focusSeen, moves, seenWhole, settled, still } from './steady';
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

// Where a control lies as a person sees it: its box inside the window and
// inside the visible part of every box that scrolls it, and itself (or a part
// of it) under the pointer at its centre.
function inSight(control: Element): boolean {
  const box = control.getBoundingClientRect();
  if (box.width === 0 || box.height === 0) return false;
  let [left, top, right, bottom] = [0, 0, innerWidth, innerHeight];
  for (let around = control.parentElement; around; around = around.parentElement) {
    const { overflowX, overflowY } = getComputedStyle(around);
    if (overflowX === 'visible' && overflowY === 'visible') continue;
    const frame = around.getBoundingClientRect();
    left = Math.max(left, frame.left + around.clientLeft);
    top = Math.max(top, frame.top + around.clientTop);
    right = Math.min(right, frame.left + around.clientLeft + around.clientWidth);
    bottom = Math.min(bottom, frame.top + around.clientTop + around.clientHeight);
  }
  if (box.left < left || box.top < top || box.right > right || box.bottom > bottom) return false;
  const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
  return hit !== null && control.contains(hit);
}

// The focused element, where it is not the body: its name, and whether it
// lies in sight.
function focusRest(): { focused: string; inSight: boolean } {
  const active = document.activeElement;
  if (!active || active === document.body) return { focused: 'body', inSight: false };
  const name = (active.getAttribute('aria-label') ?? active.textContent ?? '').trim().replace(/\s+/g, ' ');
  const box = active.getBoundingClientRect();
  const [left, top] = [Math.max(box.left, 0), Math.max(box.top, 0)];
  const [right, bottom] = [Math.min(box.right, innerWidth), Math.min(box.bottom, innerHeight)];
  const hit = right > left && bottom > top ? document.elementFromPoint((left + right) / 2, (top + bottom) / 2) : null;
  return {
    focused: `${active.tagName.toLowerCase()}: ${name.slice(0, 60)}`,
    inSight: hit !== null && active.contains(hit),
  };
}

describe.each([
  { language: 'sr' as Language, theme: 'light' as const, width: 1200, height: 800 },
  { language: 'en' as Language, theme: 'dark' as const, width: 760, height: 560 },
  { language: 'sr' as Language, theme: 'light' as const, width: 760, height: 560 },
])(
  'rules of one category in two work tabs, $language, $theme, $width×$height',
  ({ language, theme, width, height }) => {
    const tr = (key: TextKey) => text(language, key);
    const t = local[language];
    const small = width < 1000;
    let session: Session;
    let page: Page;
    let invoke: Invoke;
    let made: Category;
    let failures: string[] = [];

    const setup = () => shown(page).locator('.category-setup');
    // The toolbar's reload, at the top of the tab, and the one told with a
    // refusal, in the line beside the save at the form's foot.
    const reload = () => setup().locator('.setup-toolbar').getByRole('button', { name: t.reload });
    const alert = () => setup().locator('form').getByRole('alert');
    const besideRefusal = () => alert().getByRole('button', { name: t.reload });
    const save = () => setup().getByRole('button', { name: t.save });
    const points = () => setup().getByLabel(tr('pointsToWin'));
    const groups = () => setup().getByLabel(tr('groupCount'));
    const refusal = async () => (await alert().textContent())?.trim();
    // Groups and points to win a set, as one text that a wait can compare.
    const fields = async () => `${await groups().inputValue()}/${await points().inputValue()}`;
    const stored = async () => {
      const { rules } = await invoke<CategoryConfiguration>('get_category_rules', {
        tournamentId: made.tournamentId,
        categoryId: made.categoryId,
      });
      return `${rules.group_count}/${rules.points_to_win}`;
    };
    const seen = (control: Locator) => control.evaluate(inSight);
    const rest = () => page.evaluate(focusRest);
    const scrolled = () =>
      page.evaluate(() => document.querySelector('[role="tabpanel"]:not([hidden]) .workspace-scroll')!.scrollTop);
    const toTab = (id: string, what: string) => clickTaken(page.locator(`#${id}`), what, { opensTab: true });
    const shot = (step: string) => session.screenshot(page, `rules-conflict-${language}-${theme}-${width}-${step}`);
    // The same settings in a second work tab, from the frame's menu.
    const settingsInNewTab = async () => {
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
    };

    beforeAll(async () => {
      session = await startSession();
      page = await session.open('index.html', { language, theme, width, height });
      failures = pageFailures(page);
      invoke = pageInvoke(page);
      made = await category(invoke, 'groups_knockout', ['Ana Petrović', 'Bora Jovanović']);
    });
    afterAll(() => session?.close());

    it('reloads rules that another tab saved over unsaved edits, from beside the refusal, through the question, and saves on top of them', async () => {
      await openCategory(page, 'Kup Vojvodine', 'Seniori', 'settings');
      await until(fields, '2/11', 'the rules as created');
      const first = (await page.getByRole('tab', { selected: true }).getAttribute('id'))!;
      await settingsInNewTab();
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

      // The first tab's save is refused: the line beside it tells why, and
      // offers the reload after its text, where the person pressed the save.
      await toTab(first, 'the first tab');
      expect(await fields()).toBe('2/15');
      // The person has the form's foot before them, as they scrolled to it.
      await save().evaluate((button) => button.scrollIntoView({ block: 'center' }));
      await clickTaken(save(), 'the stale save');
      await until(async () => (await refusal())?.startsWith(tr('draw_conflict')), true, 'the refusal told');
      await until(refusal, `${tr('draw_conflict')}${t.reload}`, 'the reload told beside the refusal');
      await until(() => besideRefusal().isEnabled(), true, 'the reload beside the refusal offered');
      await until(() => reload().isEnabled(), true, "the toolbar's reload offered too");
      await drawn(page);
      expect(await seen(besideRefusal())).toBe(true);
      // In a small window the toolbar's reload lies far above, out of sight:
      // without the one beside the refusal, the way on is not seen.
      if (small) expect(await seen(reload())).toBe(false);
      await shot('refused');

      // What lies on the screen around the reload, which the reload must not
      // move: the fields, the save, the draw setup below.
      const around = () => [points(), groups(), save(), setup().locator('.draw-workspace').first()];
      const before = await corners(around());
      const scroll = await scrolled();
      const box = (await besideRefusal().boundingBox())!;
      const pressedAt = { x: box.x + box.width / 2, y: box.y + box.height / 2 };

      // "Stay" keeps the edits and reads nothing; the focus comes back to the
      // reload that asked.
      const since = Date.now();
      const question = page.getByRole('dialog', { name: t.discard });
      await clickTaken(besideRefusal(), 'the reload beside the refusal');
      await visible(question);
      await shot('question');
      await clickTaken(question.getByRole('button', { name: t.stay }), t.stay);
      await until(() => question.isVisible(), false, 'the question closed');
      expect(await fields()).toBe('2/15');
      expect(await refusal()).toBe(`${tr('draw_conflict')}${t.reload}`);
      expect(await besideRefusal().isEnabled()).toBe(true);
      expect(await pageRequests(page, '/__spinrok/command/get_category_rules', since)).toEqual([]);
      expect(await settled(page, rest, 'the focus after "stay"')).toEqual({
        focused: `button: ${t.reload}`,
        inSight: true,
      });
      expect(await besideRefusal().evaluate((button) => button === document.activeElement)).toBe(true);
      expect(moves(before, await corners(around()))).toEqual(still(before));

      // "Discard and continue" reads the rules the second tab saved. The
      // refusal and its button go; nothing else moves, and the focus stays
      // where the button was, in sight.
      await clickTaken(besideRefusal(), 'the reload beside the refusal again');
      await visible(question);
      await clickTaken(question.getByRole('button', { name: t.go }), t.go);
      await until(fields, '3/11', 'the rules read again');
      expect(await refusal()).toBe('');
      expect(await besideRefusal().count()).toBe(0);
      expect(await reload().isEnabled()).toBe(true);
      const after = await settled(page, rest, 'the focus after the reload');
      await shot('reloaded');
      // The focus at the button's place, in the line beside the save.
      const atPlace = await setup()
        .locator('form .form-actions')
        .evaluate(
          (foot, [x, y]) => {
            const active = document.activeElement!;
            const box = active.getBoundingClientRect();
            return foot.contains(active) && x >= box.left && x <= box.right && y >= box.top && y <= box.bottom;
          },
          [pressedAt.x, pressedAt.y],
        );
      expect({
        ...after,
        atPlace,
        scroll: await scrolled(),
        moved: moves(before, await corners(around())),
      }).toEqual({ focused: after.focused, inSight: true, atPlace: true, scroll, moved: still(before) });
      expect(after.focused).not.toBe('body');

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

    it('brings the refusal told beside the save into sight with the save, and the focus after the reload, by the keyboard', async () => {
      await openCategory(page, 'Kup Vojvodine', 'Seniori', 'settings');
      await until(() => save().isDisabled(), true, 'the rules read');
      const first = (await page.getByRole('tab', { selected: true }).getAttribute('id'))!;
      await settingsInNewTab();
      const second = (await page.getByRole('tab', { selected: true }).getAttribute('id'))!;
      expect(second).not.toBe(first);
      await until(() => save().isDisabled(), true, 'the rules read in the second tab');
      const before = await fields();

      // An edit in the first tab; the second tab saves one of its own first.
      await toTab(first, 'the first tab');
      await points().fill('17');
      await toTab(second, 'the second tab');
      await groups().fill(String(Number(before.split('/')[0]) + 1));
      await clickTaken(save(), 'the save in the second tab');
      await until(() => save().isDisabled(), true, "the second tab's rules saved");
      const stored = await fields();

      // Down the form with the Tab key to the save, from the field before it
      // at the window's foot; Enter there is refused.
      await toTab(first, 'the first tab');
      const last = setup().locator('form').getByRole('combobox').last();
      await last.evaluate((field) => field.scrollIntoView({ block: 'end' }));
      await drawn(page);
      await pressOn(last, 'Tab', 'the last field');
      await until(() => save().evaluate((button) => button === document.activeElement), true, 'the focus on the save');
      await pressOn(save(), 'Enter', 'the stale save');
      await until(() => besideRefusal().isEnabled(), true, 'the reload beside the refusal offered');
      await drawn(page);
      expect({ refusal: await seenWhole(alert()), reload: await seenWhole(besideRefusal()) }).toEqual({
        refusal: 'seen',
        reload: 'seen',
      });
      await shot('refused-by-keyboard');

      // On to the reload told beside it, and through the question: the
      // focus rests at the reload's place, whole in sight.
      await pressOn(save(), 'Tab', 'the save');
      await until(
        () => besideRefusal().evaluate((button) => button === document.activeElement),
        true,
        'the focus on the reload',
      );
      const question = page.getByRole('dialog', { name: t.discard });
      await pressOn(besideRefusal(), 'Enter', 'the reload beside the refusal');
      await visible(question);
      await pressOn(question.getByRole('button', { name: t.go }), 'Enter', t.go);
      await until(fields, stored, 'the rules read again');
      expect(await besideRefusal().count()).toBe(0);
      await until(() => page.evaluate(() => document.activeElement !== document.body), true, 'the focus kept');
      expect(await settled(page, () => focusSeen(page), 'the focus at rest')).toBe('seen');
      await shot('reloaded-by-keyboard');
    });

    it('raised no errors in the page', () => {
      expect(failures).toEqual([]);
    });
  },
);
