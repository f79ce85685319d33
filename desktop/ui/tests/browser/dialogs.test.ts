// The dialogs of the screens in the real frame over the real core: however a
// dialog closes (its own buttons, Escape, the browser on its own, a script),
// its screen follows, the frame is free again and the focus goes back to the
// control that opened it; while it is open, the focus never falls to the
// page's body. And the result dialog's error takes a place kept for it, beside
// the button just pressed, so that nothing moves. Every dialog keeps its top
// while its content changes, fits the window with its title and buttons in
// sight, and keeps the focused control seen whole, never under its buttons.
import type { Locator, Page } from 'playwright-core';
import { beforeAll, describe, expect, it } from 'vitest';
import { matchWords } from '../../src/competition/matches';
import { inLanguage, text, type Language } from '../../src/lib/texts';
import {
  checkTaken,
  clickTaken,
  focused,
  focusRests,
  frameIdle,
  keyboardEvent,
  openCategory,
  openPlayers,
  openTournament,
  pressOn,
  shown,
  spokenName,
  tournamentSection,
} from './keyboard-event';
import { dialogClosed, dialogOpen } from './day';
import { pngImage } from './images';
import { category, choose, pageInvoke, saveAutomaticDraw } from './setup';
import { corners, drawn, focusSeen, moves, seenWhole, still } from './steady';
import { count, disabled, until, visible } from './wait';

const { openFrame, screenshot } = keyboardEvent();

const closedByScript = (dialog: Locator) => dialog.evaluate((d) => (d as HTMLDialogElement).close());

// The frame's own buttons (Home, the tab's entry and close button, New tab,
// About), which a screen holding a dialog keeps disabled, are enabled again.
const frameFree = frameIdle;

// Presses a key and says where the focus came to rest, once the screen has drawn.
async function afterKey(page: Page, key: string): Promise<string> {
  await page.keyboard.press(key);
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  return focused(page);
}

// Where the focus stands in a dialog: at which of the controls the Tab key
// stops at (-1 for none: the page's body, the dialog box, the page left), out
// of how many, whether its ring is drawn, whether the page has the window's
// focus, and how far the shown tab has scrolled behind the dialog. Runs in
// the page.
function standIn(dialog: Element) {
  const stops = [
    ...dialog.querySelectorAll<HTMLElement>('button, input, select, textarea, a[href], [tabindex]'),
  ].filter((el) => el.tabIndex >= 0 && !el.matches(':disabled') && !el.closest('[inert]') && el.checkVisibility());
  const active = document.activeElement as HTMLElement | null;
  const look = active && active !== document.body ? getComputedStyle(active) : null;
  return {
    at: stops.indexOf(active!),
    count: stops.length,
    ring: !!look && look.outlineStyle !== 'none' && parseFloat(look.outlineWidth) >= 2,
    page: document.hasFocus(),
    behind: document.querySelector('[role="tabpanel"]:not([hidden]) .workspace-scroll')?.scrollTop ?? 0,
  };
}

// From the last control of the open dialog, Tab goes round to its first and
// Shift+Tab back to its last: the focus stays on the dialog's own controls,
// seen whole with their rings in the focused page, and the page behind holds
// still, where it was (`behind`) before.
async function goesRound(page: Page, dialog: Locator, behind: number, what: string) {
  const { at, count } = await dialog.evaluate(standIn);
  expect(at, `${what}: on the last control`).toBe(count - 1);
  for (const [key, next] of [
    ['Tab', 0],
    ['Shift+Tab', count - 1],
  ] as const) {
    await page.keyboard.press(key);
    await drawn(page);
    const stand = { ...(await dialog.evaluate(standIn)), seen: await focusSeen(page) };
    expect(stand, `${what}: ${key}`).toEqual({ at: next, count, ring: true, page: true, behind, seen: 'seen' });
  }
}

// A knockout of four with its draw saved: two semi-finals to enter.
async function knockoutOfFour(page: Page, best_of: number, titles: { tournament: string; category: string }) {
  const invoke = pageInvoke(page);
  const made = await category(invoke, 'knockout', ['Ana Zec', 'Bora Vuk', 'Cane Ris', 'Dule Jež'], { best_of }, titles);
  await saveAutomaticDraw(invoke, made, {
    group_count: 2,
    qualifiers_per_group: 2,
  });
}

describe('the result dialog', () => {
  it.each([
    {
      language: 'sr' as Language,
      theme: 'light' as const,
      width: 1200,
      height: 800,
      match: 0,
    },
    {
      language: 'en' as Language,
      theme: 'dark' as const,
      width: 760,
      height: 560,
      match: 1,
    },
  ])(
    'keeps a place for its error beside Save in $language at $width×$height: one set all is refused, nothing moves',
    async ({ language, theme, width, height, match }) => {
      const w = inLanguage(matchWords, language);
      const page = await openFrame({ language, theme, width, height });
      if (match === 0)
        await knockoutOfFour(page, 3, {
          tournament: 'Kup Zlatibora',
          category: 'Mlađi',
        });
      await openCategory(page, 'Kup Zlatibora', 'Mlađi', 'matches');
      const card = shown(page).locator('.match-card').nth(match);
      await clickTaken(card.getByRole('button', { name: w.enter }), 'the result dialog');
      const dialog = page.locator('dialog.result-dialog');
      await visible(dialog.getByText(w.dialogTitle));
      const rows = dialog.locator('.set-row');
      // Best of three opens with two sets.
      expect(await rows.count()).toBe(2);
      const save = dialog.getByRole('button', { name: w.saveResult });
      const places = () =>
        Promise.all(
          [dialog.getByRole('spinbutton').first(), rows.nth(0), rows.nth(1), dialog.locator('.add-set'), save].map(
            (control) => control.boundingBox(),
          ),
        );
      const inSight = async (control: Locator) => {
        const [box, around] = await Promise.all([control.boundingBox(), dialog.boundingBox()]);
        return (
          box!.y >= around!.y && box!.y + box!.height <= around!.y + around!.height && box!.y + box!.height <= height
        );
      };
      for (const [index, [first, second]] of [
        [11, 5],
        [5, 11],
      ].entries()) {
        await rows.nth(index).locator('input').nth(0).fill(String(first));
        await rows.nth(index).locator('input').nth(1).fill(String(second));
      }
      const before = await places();
      expect(await inSight(save)).toBe(true);
      // One set all is no finished match of best of three: the core refuses it.
      await clickTaken(save, w.saveResult);
      await visible(dialog.getByRole('alert').getByText(text(language, 'invalid_result')));
      expect(await places()).toEqual(before);
      expect(await inSight(save)).toBe(true);
      await screenshot(page, `dialogs-result-error-${language}-${theme}-${width}x${height}`);
      // The deciding set, then the save goes through.
      await clickTaken(dialog.getByRole('button', { name: w.addSet }), w.addSet);
      await rows.nth(2).locator('input').nth(0).fill('11');
      await rows.nth(2).locator('input').nth(1).fill('9');
      expect(await inSight(save)).toBe(true);
      await clickTaken(save, `${w.saveResult} with the deciding set`);
      await dialogClosed(dialog, 'the result saved');
      await visible(card.getByRole('button', { name: w.edit }));
      await page.context().close();
    },
  );

  describe('of best of seven fits the window', () => {
    beforeAll(async () => {
      const page = await openFrame();
      await knockoutOfFour(page, 7, {
        tournament: 'Kup Tare',
        category: 'Stariji',
      });
      await page.context().close();
    });

    it.each([
      {
        language: 'sr' as Language,
        theme: 'light' as const,
        width: 1200,
        height: 800,
      },
      {
        language: 'en' as Language,
        theme: 'dark' as const,
        width: 1200,
        height: 800,
      },
      {
        language: 'sr' as Language,
        theme: 'dark' as const,
        width: 760,
        height: 560,
      },
      {
        language: 'en' as Language,
        theme: 'light' as const,
        width: 760,
        height: 560,
      },
    ])(
      'in $language, $theme, at $width×$height: title, players and focused field in sight, every set reached by Tab above the bar, and an outcome changed moves nothing',
      async ({ language, theme, width, height }) => {
        const w = inLanguage(matchWords, language);
        const shot = (step: string) =>
          screenshot(page, `dialogs-result-best-of-7-${language}-${theme}-${width}x${height}-${step}`);
        const page = await openFrame({ language, theme, width, height });
        await openCategory(page, 'Kup Tare', 'Stariji', 'matches');
        const enter = shown(page).locator('.match-card').first().getByRole('button', { name: w.enter });
        await clickTaken(enter, 'the result dialog');
        const dialog = page.locator('dialog.result-dialog');
        const rows = dialog.locator('.set-row');
        await visible(rows);
        await drawn(page);

        // Opened: its title, both players, and the table's field, which has
        // the focus, with its label, are seen whole; on a laptop's window all
        // the sets too, with "Add set" and the total.
        const title = dialog.getByRole('heading', { name: w.dialogTitle });
        const players = dialog.locator('.result-opponents strong');
        const add = dialog.getByRole('button', { name: w.addSet });
        const total = dialog.locator('.result-total');
        const table = dialog.getByRole('spinbutton', { name: w.tableNumber });
        const tableLabel = dialog.locator('.table-assignment label');
        const opened = async (when: string) => {
          expect(await Promise.all([title, players.nth(0), players.nth(1), tableLabel].map(seenWhole)), when).toEqual([
            'seen',
            'seen',
            'seen',
            'seen',
          ]);
          expect(await focused(page), when).toBe(`number: ${w.tableNumber}`);
          expect(await focusSeen(page), when).toBe('seen');
          if (height === 800) expect(await Promise.all([add, total].map(seenWhole)), when).toEqual(['seen', 'seen']);
        };
        await opened('opened');
        const tableTop = (await table.boundingBox())!.y;
        await shot('opened');

        // Seven sets, typed from the keyboard: each field the Tab key comes
        // to, and each remove button between them, is seen whole, above the bar.
        for (let sets = 5; sets <= 7; sets++) {
          await clickTaken(add, w.addSet);
          await count(rows, sets);
        }
        await rows.first().locator('input').first().focus();
        for (let set = 0; set < 7; set++) {
          const fields = rows.nth(set).locator('input');
          for (const side of [0, 1]) {
            expect(await fields.nth(side).evaluate((field) => field === document.activeElement)).toBe(true);
            expect(await focusSeen(page), `set ${set + 1}, score ${side + 1}`).toBe('seen');
            await page.keyboard.type(side === 0 ? '11' : '7');
            await page.keyboard.press('Tab');
            await drawn(page);
          }
          expect(await focused(page)).toBe(`button: ${w.removeSet} ${set + 1}`);
          expect(await focusSeen(page), `remove set ${set + 1}`).toBe('seen');
          if (set < 6) await page.keyboard.press('Tab');
          await drawn(page);
        }
        await shot('seven-sets');

        // The outcome changed and changed again: the title, the outcome's
        // select and Save stay where they were, and the select keeps the focus.
        const outcome = dialog.getByRole('combobox', {
          name: w.outcome,
          exact: true,
        });
        await outcome.scrollIntoViewIfNeeded();
        const save = dialog.getByRole('button', { name: w.saveResult });
        const watched = [title, outcome, save];
        const resting = await corners(watched);
        for (const [step, choice] of [
          ['walkover', w.walkover],
          ['retired', w.retired],
          ['played', w.played],
        ]) {
          await choose(dialog, w.outcome, choice);
          await drawn(page);
          expect(moves(resting, await corners(watched)), choice).toEqual(still(resting));
          expect(await focused(page)).toBe(`combobox: ${w.outcome}`);
          expect(await focusSeen(page)).toBe('seen');
          if (step !== 'played') await shot(step);
        }

        // Closed where its sets had scrolled, and opened again: it starts
        // at the top of its body as it did the first time.
        await clickTaken(dialog.getByRole('button', { name: w.cancel }), w.cancel);
        await clickTaken(dialog.getByRole('button', { name: w.discard, exact: true }), w.discard);
        await dialogClosed(dialog, 'the dialog closed');
        await frameIdle(page, 'the dialog closed');
        await clickTaken(enter, 'the result dialog again');
        await visible(rows);
        await drawn(page);
        await opened('opened again');
        expect((await table.boundingBox())!.y, 'the table field opened again').toBe(tableTop);

        // Tab past Save goes round to the table's field, Shift+Tab back to
        // Save; Escape gives the focus back to the match's button.
        const behind = (await dialog.evaluate(standIn)).behind;
        for (;;) {
          const { at, count } = await dialog.evaluate(standIn);
          expect(at, 'the focus on one of the controls').toBeGreaterThanOrEqual(0);
          if (at === count - 1) break;
          await page.keyboard.press('Tab');
          await drawn(page);
        }
        await goesRound(page, dialog, behind, 'the result dialog');
        await page.keyboard.press('Escape');
        await dialogClosed(dialog, 'the dialog closed by Escape');
        await focusRests(page, `button: ${w.enter}`, 'after Escape');
        expect(await enter.evaluate((el) => el === document.activeElement)).toBe(true);
        expect(await focusSeen(page)).toBe('seen');
        expect((await dialog.evaluate(standIn)).behind).toBe(behind);
        await page.context().close();
      },
    );
  });

  it('gives the focus back to its opener in sight, by the least scroll, after the window shrank under it', async () => {
    const w = inLanguage(matchWords, 'en');
    const page = await openFrame({ width: 1200, height: 800 });
    await openCategory(page, 'Kup Vojvodine', 'Juniori', 'matches');
    await frameIdle(page, 'the matches read');
    // The second match's button: beside the first at this size, under it
    // in a small window.
    const opener = shown(page).locator('.match-card').nth(1).getByRole('button', { name: w.enter });
    await opener.focus();
    await page.keyboard.press('Enter');
    const dialog = page.locator('dialog.result-dialog');
    await visible(dialog.locator('.set-row').first());
    await page.setViewportSize({ width: 760, height: 560 });
    await drawn(page);
    // Below the bottom of the tab's view now.
    const below = () =>
      opener.evaluate((el) => {
        const area = el.closest('.workspace-scroll')!.getBoundingClientRect();
        return Math.round(area.bottom - el.getBoundingClientRect().bottom);
      });
    expect(await below()).toBeLessThan(0);
    await page.keyboard.press('Escape');
    await dialogClosed(dialog, 'the dialog closed by Escape');
    await focusRests(page, `button: ${w.enter}`, 'after Escape');
    expect(await opener.evaluate((el) => el === document.activeElement)).toBe(true);
    expect(await focusSeen(page)).toBe('seen');
    // Brought up just above the bottom, its ring whole, not to the middle.
    expect(await below()).toBeGreaterThanOrEqual(5);
    expect(await below()).toBeLessThanOrEqual(10);
    await page.context().close();
  });

  it('answers Escape with its question and keeps the focus on the question’s buttons, and follows a close it did not make', async () => {
    const language = 'sr';
    const w = inLanguage(matchWords, language);
    const page = await openFrame({ language });
    await openCategory(page, 'Kup Vojvodine', 'Finale', 'matches');
    const opener = shown(page).getByRole('button', { name: w.enter });
    const openerName = await spokenName(opener);
    await pressOn(opener, 'Enter', 'the result dialog');
    const dialog = page.locator('dialog.result-dialog');
    await visible(dialog.getByText(w.dialogTitle));
    const first = dialog.locator('.set-row').first().locator('input').first();
    await first.focus();
    const field = await focused(page);
    await page.keyboard.type('7');

    // Escape asks; the focus goes to the question's own buttons, and stays
    // there on every further Escape, with the dialog open and in step.
    const question = dialog.getByText(w.discardQuestion);
    expect(await afterKey(page, 'Escape')).toBe(`button: ${w.keep}`);
    await visible(question);
    for (let press = 0; press < 2; press++) {
      expect(await afterKey(page, 'Escape')).toMatch(new RegExp(`^button: (${w.keep}|${w.discard})$`));
      expect(await dialogOpen(dialog)).toBe(true);
      await visible(question);
    }
    await screenshot(page, 'dialogs-result-question-sr-light-1200x800');
    // Back to the form: the input is kept and its field has the focus again.
    expect(await afterKey(page, 'Enter')).toBe(field);
    expect(await first.inputValue()).toBe('7');
    // Discarding closes the dialog: the frame is free, the focus on the opener.
    await afterKey(page, 'Escape');
    await dialog.getByRole('button', { name: w.discard, exact: true }).focus();
    await page.keyboard.press('Enter');
    await dialogClosed(dialog, 'the dialog closed');
    await frameFree(page, 'after Discard');
    await focusRests(page, openerName, 'after Discard');

    // Closed while it asks, by anything but the screen (a browser closes a
    // dialog by itself on a repeated Escape that reaches it): the screen
    // follows, and nothing stays locked.
    await pressOn(opener, 'Enter', 'the result dialog again');
    await visible(dialog.getByText(w.dialogTitle));
    await first.fill('7');
    await page.keyboard.press('Escape');
    await visible(question);
    await closedByScript(dialog);
    await frameFree(page, 'after a close by script');
    await focusRests(page, openerName, 'after a close by script');
    // And the match opens again.
    await pressOn(opener, 'Enter', 'the result dialog once more');
    await visible(dialog.getByText(w.dialogTitle));
    expect(await dialog.locator('.set-row').first().locator('input').first().inputValue()).toBe('');
    await page.context().close();
  });
});

// Each dialog opened from the keyboard on its control, closed by a script (as
// the browser may close it), and opened again: the screen follows the close,
// the frame is free and the focus is back on the control. Then Escape closes
// it as its own Cancel does; and a press on its control at once after such a
// close opens it again.
const dialogs: {
  name: string;
  dialog: (page: Page) => Locator;
  // Goes to the screen; answers the control that opens the dialog.
  reach: (page: Page) => Promise<Locator>;
  // Changes something in the open dialog, where it holds input.
  edit?: (page: Page) => Promise<void>;
}[] = [
  {
    name: 'the group ranking',
    dialog: (page) => page.locator('dialog.ranking-dialog'),
    reach: async (page) => {
      await openCategory(page, 'Kup Vojvodine', 'Seniori', 'groups');
      return shown(page).locator('.group-card').first().getByRole('button', { name: 'Ranking' });
    },
    edit: async (page) => {
      await clickTaken(
        page.locator('dialog.ranking-dialog .ranking-order li').first().getByRole('button').nth(1),
        'the first row moved down',
      );
    },
  },
  {
    name: 'the slot of the bracket editor',
    dialog: (page) => page.locator('dialog[aria-labelledby="slot-title"]'),
    reach: async (page) => {
      await openCategory(page, 'Kup Vojvodine', 'Juniori', 'draw');
      await clickTaken(shown(page).getByRole('button', { name: 'Edit', exact: true }), 'the bracket editor');
      return shown(page).getByRole('button', { name: /^Change slot 1:/ });
    },
  },
  {
    name: 'the refund',
    dialog: (page) => page.locator('dialog.refund-dialog'),
    reach: async (page) => {
      await openTournament(page, 'Kup Novog Sada');
      await tournamentSection(page, 'tournamentTab_cash');
      const row = shown(page).locator('tr', { hasText: 'Zoran' });
      await checkTaken(row.getByRole('checkbox').first(), 'the row of Zoran');
      await clickTaken(row.getByRole('button', { name: /^Collect/ }), 'Collect');
      await visible(shown(page).getByText('Record saved.'));
      await checkTaken(row.getByRole('checkbox').first(), 'the row of Zoran, for the refund');
      return row.getByRole('button', { name: /^Refund/ });
    },
  },
  {
    name: 'the deletion of a player',
    dialog: (page) => page.locator('dialog[aria-labelledby="delete-player-title"]'),
    reach: async (page) => {
      await openPlayers(page);
      return shown(page).getByRole('button', { name: 'Delete: =Zoran' });
    },
  },
  {
    name: 'the deletion of a category',
    dialog: (page) => page.locator('dialog[aria-labelledby="delete-category-title"]'),
    reach: async (page) => {
      await openTournament(page, 'Kup Vojvodine');
      await tournamentSection(page, 'tournamentTab_categories');
      return shown(page).getByRole('button', {
        name: /^Delete category: Kadeti/,
      });
    },
  },
  {
    name: 'the completion of a category',
    dialog: (page) => page.locator('dialog.completion-dialog'),
    reach: async (page) => {
      await openCategory(page, 'Kup Vojvodine', 'Veterani', 'results');
      return shown(page).getByRole('button', { name: 'Complete category' });
    },
  },
  {
    name: 'About',
    dialog: (page) => page.locator('dialog.about'),
    reach: async (page) => page.getByRole('button', { name: 'About Spinrok' }),
  },
];

describe('every dialog keeps its screen in step however it closes', () => {
  it.each(dialogs)('$name', async ({ dialog: find, reach, edit }) => {
    const page = await openFrame();
    const opener = await reach(page);
    await visible(opener);
    const openerName = await spokenName(opener);
    const dialog = find(page);
    const open = async () => {
      await pressOn(opener, 'Enter', 'the dialog');
      // A dialog that does not open says where the key went.
      await until(() => dialogOpen(dialog), true, 'the dialog open').catch(async (failure: Error) => {
        const where = `the focus on ${await focused(page)}, the opener ${(await opener.isDisabled()) ? 'disabled' : 'enabled'}`;
        throw new Error(`${failure.message}; ${where}`);
      });
      await until(async () => (await focused(page)) !== 'body', true, 'the focus in the dialog');
      expect(await dialog.evaluate((d) => d.contains(document.activeElement))).toBe(true);
    };
    await open();
    await edit?.(page);
    await closedByScript(dialog);
    await frameFree(page, 'after a close by script');
    await focusRests(page, openerName, 'after a close by script');

    await open();
    expect(await afterKey(page, 'Escape')).toBe(openerName);
    expect(await dialogOpen(dialog)).toBe(false);
    await frameFree(page, 'after Escape');

    // Opened again the moment after a close that the screen did not make,
    // before the browser's close event has come: a script click, since no
    // press of the pointer can be timed into the task after the close.
    await open();
    await dialog.evaluate(
      (d, control) => {
        (d as HTMLDialogElement).close();
        // eslint-disable-next-line no-restricted-syntax -- the opener pressed within the close's own turn of the event loop, which no pointer press reaches
        setTimeout(() => (control as HTMLElement).click());
      },
      await opener.elementHandle(),
    );
    await until(() => dialogOpen(dialog), true, 'the dialog open again at once');
    await page.keyboard.press('Escape');
    await dialogClosed(dialog, 'the dialog closed');
    await frameFree(page, 'at the end');
    await page.context().close();
  });
});

// The bracket editor of a knockout of four with two participants swapped, so
// that its save asks the impact question; answers the save button.
async function swappedBracket(page: Page): Promise<Locator> {
  await openCategory(page, 'Kup Vojvodine', 'Juniori', 'draw');
  await clickTaken(shown(page).getByRole('button', { name: 'Edit', exact: true }), 'the bracket editor');
  const save = shown(page).getByRole('button', { name: 'Save bracket' });
  await disabled(save);
  // Two participants swap places: the bracket changed. The draw is made at
  // random: the first slot's own participant is left out of the choice.
  const first = shown(page).getByRole('button', { name: /^Change slot 1:/ });
  const held = (await first.getAttribute('aria-label'))!.replace(/^Change slot 1: /, '').replace(/ \(.*$/, '');
  await clickTaken(first, 'Change slot 1:');
  const slot = page.locator('dialog[open]');
  await clickTaken(slot.getByRole('combobox', { name: 'Participant' }), 'Participant');
  await clickTaken(
    slot.getByRole('option').filter({ hasNotText: 'BYE' }).filter({ hasNotText: held }).first(),
    'another participant',
  );
  await clickTaken(slot.getByRole('button', { name: 'Apply' }), 'Apply');
  await until(() => save.isDisabled(), false, 'a change to save');
  return save;
}

describe('the impact question of the bracket editor', () => {
  it('is the shared one, and closing it by any means drops the save it asked about', async () => {
    const page = await openFrame();
    const save = await swappedBracket(page);
    const question = page.locator('dialog[open]').filter({ hasText: 'Change participants' });
    for (const close of ['script', 'Escape', 'Back'] as const) {
      await pressOn(save, 'Enter', 'the impact question');
      await visible(question.getByText('The new layout starts a new knockout revision without previous results.'));
      expect(await focused(page)).toBe('button: Back');
      if (close === 'script') await question.evaluate((d) => (d as HTMLDialogElement).close());
      else await page.keyboard.press(close === 'Escape' ? 'Escape' : 'Enter');
      await until(() => question.count(), 0, `the question closed by ${close}`);
      await frameFree(page, `after ${close}`);
      await focusRests(page, 'button: Save bracket', `after ${close}`);
    }
    await page.context().close();
  });
});

// The questions of the screens, each opened as a person opens it, at a
// laptop's size and at the smallest window: the title and the focused
// control are seen whole, and so is every control the Tab key comes to; the
// dialog keeps its top while what it shows grows taller than the window and
// shrinks again, its buttons staying in sight meanwhile.
const questions: {
  name: string;
  dialog: (page: Page) => Locator;
  open: (page: Page) => Promise<void>;
}[] = [
  ...[
    'the completion of a category',
    'the group ranking',
    'the deletion of a player',
    'the deletion of a category',
  ].map((name) => {
    const { dialog, reach } = dialogs.find((each) => each.name === name)!;
    return {
      name,
      dialog,
      open: async (page: Page) => {
        await clickTaken(await reach(page), name);
      },
    };
  }),
  {
    name: 'the crop of a photo',
    dialog: (page) => page.locator('dialog.crop-dialog'),
    open: async (page) => {
      await openPlayers(page);
      await clickTaken(shown(page).getByRole('button', { name: 'Add player' }), 'a new player');
      await shown(page)
        .locator('input[type="file"]')
        .setInputFiles({
          name: 'photo.png',
          mimeType: 'image/png',
          buffer: pngImage(400, 300),
        });
    },
  },
  {
    name: 'the impact question',
    dialog: (page) => page.locator('dialog[open]').filter({ hasText: 'Change participants' }),
    open: async (page) => clickTaken(await swappedBracket(page), 'Save bracket'),
  },
];

describe.each([
  { width: 1200, height: 800, theme: 'light' as const },
  { width: 760, height: 560, theme: 'dark' as const },
])('every question at $width×$height', ({ width, height, theme }) => {
  it.each(questions)('$name keeps its top and the focused control in sight', async ({ name, dialog: find, open }) => {
    const shot = (step: string) =>
      screenshot(page, `dialogs-${name.replace(/\W+/g, '-')}-${theme}-${width}x${height}-${step}`);
    const page = await openFrame({ width, height, theme });
    await open(page);
    const dialog = find(page);
    await until(() => dialogOpen(dialog), true, 'the dialog open');
    await until(async () => (await focused(page)) !== 'body', true, 'the focus in the dialog');
    await drawn(page);
    expect(await dialog.evaluate((d) => d.contains(document.activeElement))).toBe(true);
    const title = dialog.locator(`[id="${await dialog.getAttribute('aria-labelledby')}"]`);
    expect(await seenWhole(title)).toBe('seen');
    expect(await focusSeen(page)).toBe('seen');
    await shot('opened');

    // Every control after the focused one, as far as the last, and round
    // past it, while the page behind holds still.
    const behind = (await dialog.evaluate(standIn)).behind;
    const { at, count } = await dialog.evaluate(standIn);
    for (let stop = at + 1; stop < count; stop++) {
      await page.keyboard.press('Tab');
      await drawn(page);
      expect(await focusSeen(page), `${await focused(page)}`).toBe('seen');
      expect((await dialog.evaluate(standIn)).ring, `${await focused(page)}`).toBe(true);
    }
    await goesRound(page, dialog, behind, name);

    // Grown far past the window, then back: the top stays, the title and
    // the buttons stay in sight.
    const top = async () => (await dialog.boundingBox())!.y;
    const opened = await top();
    const last = dialog.getByRole('button').last();
    for (const more of [1600, 0]) {
      await dialog.evaluate((d, more) => {
        // The part that scrolls, where the dialog has one.
        const body = d.querySelector('.dialog-body') ?? d;
        body.querySelector('.grown')?.remove();
        if (more === 0) return;
        const grown = document.createElement('div');
        grown.className = 'grown';
        grown.style.height = `${more}px`;
        body.append(grown);
      }, more);
      await drawn(page);
      expect(await top(), `${more} px more`).toBe(opened);
      expect(await Promise.all([title, last].map(seenWhole)), `${more} px more`).toEqual(['seen', 'seen']);
      if (more > 0) await shot('grown');
    }
    await page.context().close();
  });
});

describe('a question opened in a large window', () => {
  it('is placed anew in sight when the window shrinks', async () => {
    const page = await openFrame({ width: 1600, height: 1200 });
    const { dialog: find, reach } = dialogs.find((each) => each.name === 'the deletion of a player')!;
    await clickTaken(await reach(page), 'the deletion of a player');
    const dialog = find(page);
    await until(() => dialogOpen(dialog), true, 'the dialog open');
    await page.setViewportSize({ width: 760, height: 560 });
    await drawn(page);
    const title = dialog.locator(`[id="${await dialog.getAttribute('aria-labelledby')}"]`);
    const buttons = dialog.getByRole('button');
    expect(await Promise.all([title, buttons.first(), buttons.last()].map(seenWhole))).toEqual([
      'seen',
      'seen',
      'seen',
    ]);
    await page.context().close();
  });
});
