// Nothing moves under the pointer on the competition screens: a failure that
// a press brings (a read, a save, a completion) is told in a line kept for it,
// the sets of the result dialog come and go and the seeds of a draw are added
// where nothing the pointer is on moves, and a focus the program gives after
// a key shows its ring. Measured with the boxes of the pressed control and of
// those around it, elementFromPoint, document.activeElement and the drawn
// pixels, in the real frame over the real core.
import type { Locator, Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { drawSetupTexts } from '../../src/competition/drawSetupTexts';
import { matchWords } from '../../src/competition/matches';
import type { CategoryDraw } from '../../src/lib/records';
import { inLanguage, text, type Language, type TextKey } from '../../src/lib/texts';
import { dialogClosed, playKnockoutRound } from './day';
import { pageFailures, startSession, type Session } from './harness';
import { clickTaken, frameIdle, openCategory, shown } from './keyboard-event';
import { category, pageInvoke, playGroups, saveAutomaticDraw } from './setup';
import { ringDrawn } from './pixels';
import { boxes, corners, drawn, focusedName, moves, still } from './steady';
import { count, until, visible } from './wait';

const words = {
  sr: {
    edit: 'Uredi',
    refresh: 'Osveži',
    saveBracket: 'Sačuvaj žreb',
    changeSlot: 'Promeni mesto',
    participant: 'Učesnik',
    apply: 'Primeni',
    back: 'Vrati se',
    confirmChange: 'Potvrdi promenu',
    savePlaces: 'Sačuvaj mesta',
    allAutomatic: 'Sve automatski',
    place: 'Lucky loser mesto',
    ranking: 'Plasman',
    saveOrder: 'Sačuvaj ručno',
    automatic: 'Automatski',
    up: 'Pomeri gore',
    down: 'Pomeri dole',
    cancel: 'Otkaži',
    cancelEdit: 'Odustani',
    unplaced: 'Rasporedi sve prijavljene učesnike pre čuvanja.',
    reopen: 'Ponovo otvori',
    completeCategory: 'Završi kategoriju',
    confirm: 'Potvrdi',
    reload: 'Učitaj ponovo',
    notConfirmed: 'Upis nije potvrđen. Ponovi isti zahtev pre nastavka.',
  },
  en: {
    edit: 'Edit',
    refresh: 'Refresh',
    saveBracket: 'Save bracket',
    changeSlot: 'Change slot',
    participant: 'Participant',
    apply: 'Apply',
    back: 'Back',
    confirmChange: 'Confirm change',
    savePlaces: 'Save places',
    allAutomatic: 'All automatic',
    place: 'Lucky loser place',
    ranking: 'Ranking',
    saveOrder: 'Save manual order',
    automatic: 'Automatic',
    up: 'Move up',
    down: 'Move down',
    cancel: 'Cancel',
    cancelEdit: 'Cancel',
    unplaced: 'Place every registered participant before saving.',
    reopen: 'Reopen',
    completeCategory: 'Complete category',
    confirm: 'Confirm',
    reload: 'Reload',
    notConfirmed: 'The write was not confirmed. Retry the same request before continuing.',
  },
};

// Where each button of a row lies and how wide it is. The pressed one may
// take the retry label: it keeps its width, so neither it nor a neighbour
// moves, and the press that follows lands on the button it was aimed at.
const row = async (buttons: Locator[]) =>
  (await boxes(buttons)).map(
    (box) => box && { x: Math.round(box.x), y: Math.round(box.y), width: Math.round(box.width) },
  );

// A button's label as it is seen: one that keeps the room of other labels
// keeps them unseen.
const label = (button: Locator) => button.innerText().then((seen) => seen.trim());

const players = (names: string) => names.split(', ');

export interface Look {
  language: Language;
  theme: 'light' | 'dark';
  width: number;
  height: number;
}

// The journeys below in each of `looks`. They run in two files, a window
// size each, so that the two halves run side by side.
export const competitionScreensHoldStill = (looks: Look[]) =>
  describe.each(looks)(
    'the competition screens hold still in $language, $theme, $width×$height',
    ({ language, theme, width, height }) => {
      const tr = (key: TextKey) => text(language, key);
      const w = words[language];
      const m = inLanguage(matchWords, language);
      const d = inLanguage(drawSetupTexts, language);
      let session: Session;
      let page: Page;
      let failures: string[] = [];
      const shot = (step: string) =>
        session.screenshot(page, `steady-competition-${language}-${theme}-${width}-${step}`);
      const fail = (command: string) => session.fault({ command, answer: 'storage' });
      const alert = (scope: Locator | Page) => scope.getByRole('alert').getByText(tr('storage'));

      // Refresh, and the read fails: its text comes under the buttons, and
      // neither Refresh nor what lies around it moves.
      async function failedRead(command: string, around: Locator[]) {
        const controls = [shown(page).getByRole('button', { name: w.refresh, exact: true }), ...around];
        const resting = await corners(controls);
        await fail(command);
        await clickTaken(controls[0], w.refresh);
        await visible(alert(shown(page)));
        await frameIdle(page, 'the read failed');
        await drawn(page);
        expect(moves(resting, await corners(controls))).toEqual(still(resting));
        expect(await focusedName(page)).not.toBe('body');
      }

      // The result dialog of the first match of the knockout not yet played.
      async function openResult() {
        await openCategory(page, 'Kup Šumadije', 'Kadeti', 'matches');
        await clickTaken(
          shown(page).locator('.match-card').first().getByRole('button', { name: m.enter }),
          'the result',
        );
        const dialog = page.locator('dialog.result-dialog');
        await visible(dialog.locator('.set-row'));
        return dialog;
      }

      // A press whose write fails with `answer`: the pressed button then reads
      // `reads` in the room it had, no button beside it moves or changes its
      // width, nothing `around` moves, and the failure is told in `scope`.
      async function failedSave(
        command: string,
        {
          pressed,
          beside,
          around = [],
          scope,
          press = () => clickTaken(pressed, `the press that ${command} fails`),
          answer = 'storage',
          reads = tr('retry'),
        }: {
          pressed: Locator;
          beside: Locator[];
          around?: Locator[];
          scope: Locator | Page;
          press?: () => Promise<void>;
          answer?: TextKey;
          reads?: string;
        },
      ) {
        const buttons = [pressed, ...beside];
        const resting = { row: await row(buttons), around: await corners(around) };
        await session.fault({ command, answer });
        await press();
        await visible(scope.getByRole('alert').getByText(tr(answer)));
        await drawn(page);
        expect(await label(pressed)).toBe(reads);
        expect(await row(buttons)).toEqual(resting.row);
        expect(moves(resting.around, await corners(around))).toEqual(still(resting.around));
        expect(await focusedName(page)).not.toBe('body');
      }

      // A page of its own for each case: one that fails leaves no dialog open
      // behind it for the next.
      beforeAll(async () => {
        session = await startSession();
        const setup = await session.open('index.html', { language, theme, width, height });
        const invoke = pageInvoke(setup);
        // Best of five, nothing played: the result dialog and the bracket editor.
        const cadets = await category(
          invoke,
          'knockout',
          players('Ana Zec, Bora Vuk, Cane Ris, Dule Jež'),
          { best_of: 5 },
          {
            tournament: 'Kup Šumadije',
            category: 'Kadeti',
          },
        );
        await saveAutomaticDraw(invoke, cadets, { group_count: 2, qualifiers_per_group: 2 });
        // Three groups, their winners and one lucky loser in a bracket of four;
        // the entry registered first wins, so no tie is left to resolve.
        const seniors = await category(
          invoke,
          'groups_knockout',
          players('Ana Jović, Bojan Šarić, Čedomir Ilić, Đorđe Petrović, Emilija Žarković, Filip Nikolić, Goran Đukić'),
          { group_count: 3, qualifiers_per_group: 1, knockout_filling: 'lucky_loser' },
          { tournament: 'Kup Banata', category: 'Seniori' },
        );
        const groups = await saveAutomaticDraw(invoke, seniors, { group_count: 3, qualifiers_per_group: 1 });
        const rank = (id: string) => seniors.entries.findIndex((entry) => entry.id === id);
        await playGroups(invoke, seniors, groups, (_group, a, b) => (rank(a) < rank(b) ? a : b));
        // A knockout played to its end: ready to complete.
        const juniors = await category(
          invoke,
          'knockout',
          players('Ivan Ban, Jovan Kos, Kosta Lukić, Lazar Mirić'),
          {},
          {
            tournament: 'Kup Podunavlja',
            category: 'Juniori',
          },
        );
        const draw: CategoryDraw = await saveAutomaticDraw(invoke, juniors, {
          group_count: 2,
          qualifiers_per_group: 2,
        });
        for (const round of [0, 1]) await playKnockoutRound(invoke, juniors, draw.id, round, true);
        // Six entries and no draw yet: seeds to add.
        await category(
          invoke,
          'knockout',
          players('Mina Kos, Nina Ris, Olja Vuk, Pera Zec, Raša Jež, Sava Lis'),
          {},
          { tournament: 'Kup Srema', category: 'Mlađi kadeti' },
        );
        await setup.context().close();
      });
      beforeEach(async () => {
        page = await session.open('index.html', { language, theme, width, height });
        page.setDefaultTimeout(20_000);
        failures = pageFailures(page);
        await visible(page.getByRole('heading', { level: 1 }));
      });
      afterEach(async () => {
        await page.context().close();
        expect(failures).toEqual([]);
      });
      afterAll(() => session?.close());

      it('adds and removes sets of best of five where nothing under the pointer moves', async () => {
        const dialog = await openResult();
        const rows = dialog.locator('.set-row');
        const add = dialog.getByRole('button', { name: m.addSet });
        const remove = (set: number) => dialog.getByRole('button', { name: `${m.removeSet} ${set}`, exact: true });
        const save = dialog.getByRole('button', { name: m.saveResult });
        // Best of five opens with three sets; two presses fill the room of five.
        await add.scrollIntoViewIfNeeded();
        const around = [add, remove(1), remove(3), save];
        const resting = await corners(around);
        for (const sets of [4, 5]) {
          await clickTaken(add, m.addSet);
          await until(() => rows.count(), sets, `${sets} sets`);
          await drawn(page);
          // Once five are there, "Add set" is disabled and gives the focus on.
          expect(moves(resting, await corners(around))).toEqual(still(resting));
          expect(await focusedName(page)).not.toBe('body');
        }
        await shot('sets-added');
        // The third set taken away twice from the same place: the set that takes
        // its place is the one the second press removes.
        const third = await corners([remove(3)]);
        for (const sets of [4, 3]) {
          await clickTaken(remove(3), `${m.removeSet} 3`, { at: { x: third[0]!.x + 4, y: third[0]!.y + 4 } });
          await until(() => rows.count(), sets, `${sets} sets`);
          await drawn(page);
          expect(moves(resting, await corners(around))).toEqual(still(resting));
          expect(await focusedName(page)).not.toBe('body');
        }
        await shot('sets-removed');
        await clickTaken(dialog.getByRole('button', { name: m.cancel }), m.cancel);
        await dialogClosed(dialog, 'the dialog closed');
      });

      // Seeds were listed above the controls that add them: the second seed moved
      // "Add seed" and "Create arrangement" down 40 px, and the entry list's
      // trigger came under a press meant for "Create arrangement".
      it('adds seeds where neither "Add seed" nor "Create arrangement" moves, and asks to replace under the same button', async () => {
        await openCategory(page, 'Kup Srema', 'Mlađi kadeti', 'settings');
        const setup = shown(page).locator('.draw-workspace');
        const choice = setup.getByRole('combobox', { name: d.addSeed, exact: true });
        const add = setup.getByRole('button', { name: d.addSeed, exact: true });
        // "Create arrangement", and the same button when it asks to replace.
        const create = setup.locator('.arrangement-options button.primary');
        await visible(add);
        await frameIdle(page, 'the draw setup read');
        await create.scrollIntoViewIfNeeded();
        const around = [choice, add, create];
        const resting = await corners(around);
        const { x, y, width, height } = (await create.boundingBox())!;
        const aim = { x: x + width / 2, y: y + height / 2 };
        const under = (element: Locator) =>
          element.evaluate((el, at) => document.elementFromPoint(at.x, at.y)?.closest('button') === el, aim);
        const isFocused = (element: Locator) => element.evaluate((el) => el === document.activeElement);
        for (const seeds of [1, 2, 3, 4]) {
          if (seeds < 4) {
            await clickTaken(choice, `the choice of ${d.addSeed}`);
            await clickTaken(
              page.getByRole('listbox', { name: d.addSeed, exact: true }).getByRole('option').nth(1),
              'the first entry offered',
            );
            await clickTaken(add, d.addSeed);
          } else {
            // The last from the keyboard: the choice takes the focus from the
            // button that the add disabled, with its ring.
            await choice.focus();
            await page.keyboard.press('ArrowDown');
            await page.keyboard.press('ArrowDown');
            await page.keyboard.press('Enter');
            await page.keyboard.press('Tab');
            await page.keyboard.press('Enter');
          }
          await count(setup.locator('.seed-list li'), seeds);
          await drawn(page);
          expect(moves(resting, await corners(around))).toEqual(still(resting));
          expect(await under(create)).toBe(true);
          expect(await isFocused(choice)).toBe(true);
        }
        expect(await ringDrawn(page, choice)).toBe(true);
        await shot('seeds-added');

        // The first arrangement, then the question to replace it: its banner
        // comes under the button, which stays where it was pressed.
        await clickTaken(create, d.generate, { at: aim });
        await visible(setup.locator('.layout-editor'));
        await frameIdle(page, 'the arrangement made');
        await clickTaken(create, `${d.generate}, where it was pressed`, { at: aim });
        await visible(setup.getByText(d.replaceHint));
        await drawn(page);
        expect(moves(resting, await corners(around))).toEqual(still(resting));
        expect(await under(create)).toBe(true);
        expect(await label(create)).toBe(d.replace);
        await shot('replace-asked');
        await clickTaken(setup.getByRole('button', { name: d.cancel, exact: true }), d.cancel);
        await until(() => label(create), d.generate, 'the question withdrawn');
      });

      // WebKit shows no ring for a focus given by a script after a click into a
      // field, whatever keys followed; the program shows it while the keyboard
      // is in use, as the browser does for the key's own moves.
      it('shows the ring of the focus that Escape gives in the result dialog, before any other key', async () => {
        const dialog = await openResult();
        const score = dialog.locator('.set-row input').first();
        await clickTaken(score, 'the first score');
        await page.keyboard.type('7');
        await page.keyboard.press('Escape');
        const keep = dialog.getByRole('button', { name: m.keep, exact: true });
        await visible(keep);
        await until(() => keep.evaluate((el) => el === document.activeElement), true, `the focus on ${m.keep}`);
        await drawn(page);
        const { x, y, width, height } = (await keep.boundingBox())!;
        expect(
          await keep.evaluate((el, at) => document.elementFromPoint(at.x, at.y)?.closest('button') === el, {
            x: x + width / 2,
            y: y + height / 2,
          }),
        ).toBe(true);
        expect(await ringDrawn(page, keep)).toBe(true);
        await shot('discard-question');

        // Discarded with the pointer; opened again, a click into a score and
        // Escape close it at once, and the focus goes back to the card's button
        // with its ring.
        await clickTaken(dialog.getByRole('button', { name: m.discard, exact: true }), m.discard);
        await dialogClosed(dialog, 'the dialog closed');
        const enter = shown(page).locator('.match-card').first().getByRole('button', { name: m.enter });
        await clickTaken(enter, m.enter);
        await visible(dialog.locator('.set-row'));
        await clickTaken(score, 'the first score');
        await page.keyboard.press('Escape');
        await dialogClosed(dialog, 'the dialog closed by Escape');
        await until(() => enter.evaluate((el) => el === document.activeElement), true, `the focus back on ${m.enter}`);
        await drawn(page);
        expect(await ringDrawn(page, enter)).toBe(true);
      });

      it('tells a failed read of the draw under its buttons, and the bracket stays', async () => {
        await openCategory(page, 'Kup Šumadije', 'Kadeti', 'draw');
        const bracket = shown(page).locator('.bracket-scroll');
        await visible(bracket);
        await frameIdle(page, 'the draw read');
        await failedRead('get_category_draw', [
          shown(page).getByRole('button', { name: w.edit, exact: true }),
          bracket,
        ]);
        await shot('draw-read-failed');
      });

      it('tells under the bracket editor’s buttons of a participant left without a slot, and the slots stay', async () => {
        await openCategory(page, 'Kup Šumadije', 'Kadeti', 'draw');
        await visible(shown(page).locator('.bracket-scroll'));
        await frameIdle(page, 'the draw read');
        await clickTaken(shown(page).getByRole('button', { name: w.edit, exact: true }), 'the bracket editor');
        const slot = (n: number) => shown(page).getByRole('button', { name: new RegExp(`^${w.changeSlot} ${n}:`) });
        const around = [slot(2), slot(3), shown(page).locator('.bracket-editor .editor-toolbar button.primary')];
        await slot(1).scrollIntoViewIfNeeded();
        const resting = await corners(around);
        // The first slot's participant taken out: a bye in its place.
        await clickTaken(slot(1), `${w.changeSlot} 1`);
        const slotDialog = page.locator('dialog[open]');
        await clickTaken(slotDialog.getByRole('combobox', { name: w.participant }), w.participant);
        await clickTaken(slotDialog.getByRole('option', { name: 'BYE', exact: true }), 'BYE');
        await clickTaken(slotDialog.getByRole('button', { name: w.apply }), w.apply);
        await visible(shown(page).getByText(w.unplaced));
        await drawn(page);
        expect(moves(resting, await corners(around))).toEqual(still(resting));
        expect(await focusedName(page)).not.toBe('body');
        await shot('bracket-unplaced');
      });

      it('reads "Try again" on the bracket editor’s save only after a failed save, told under its buttons', async () => {
        await openCategory(page, 'Kup Šumadije', 'Kadeti', 'draw');
        await visible(shown(page).locator('.bracket-scroll'));
        await frameIdle(page, 'the draw read');
        await clickTaken(shown(page).getByRole('button', { name: w.edit, exact: true }), 'the bracket editor');
        const save = shown(page).locator('.bracket-editor .editor-toolbar button.primary');
        await until(() => label(save), w.saveBracket, 'the editor open');
        // Two participants swap places; the draw was made at random, so the
        // first slot's own participant is left out of the choice.
        const first = shown(page).getByRole('button', { name: new RegExp(`^${w.changeSlot} 1:`) });
        const held = (await first.getAttribute('aria-label'))!.replace(/^[^:]*: /, '').replace(/ \(.*$/, '');
        await clickTaken(first, `${w.changeSlot} 1`);
        const slotDialog = page.locator('dialog[open]');
        await clickTaken(slotDialog.getByRole('combobox', { name: w.participant }), w.participant);
        await clickTaken(
          slotDialog.getByRole('option').filter({ hasNotText: 'BYE' }).filter({ hasNotText: held }).first(),
          'another participant',
        );
        await clickTaken(slotDialog.getByRole('button', { name: w.apply }), w.apply);
        await until(() => save.isDisabled(), false, 'a change to save');
        const question = page
          .locator('dialog[open]')
          .filter({ has: page.getByRole('button', { name: w.confirmChange }) });

        // The question asked before the first attempt: nothing was tried yet.
        await clickTaken(save, w.saveBracket);
        await visible(question);
        expect(await label(save)).toBe(w.saveBracket);
        await clickTaken(question.getByRole('button', { name: w.back }), w.back);
        await until(() => question.count(), 0, 'the question closed');
        expect(await label(save)).toBe(w.saveBracket);

        // A failed attempt: its text under the buttons, which stay where they were.
        await save.scrollIntoViewIfNeeded();
        const cancel = shown(page).getByRole('button', { name: w.cancelEdit, exact: true });
        const slot = shown(page).getByRole('button', { name: new RegExp(`^${w.changeSlot} 2:`) });
        await failedSave('save_category_draw', {
          pressed: save,
          beside: [cancel],
          around: [slot],
          scope: shown(page),
          press: async () => {
            await clickTaken(save, w.saveBracket);
            await clickTaken(question.getByRole('button', { name: w.confirmChange }), w.confirmChange);
          },
        });
        await shot('bracket-save-failed');
        // The retry goes through and closes the editor; the write left
        // unconfirmed holds the frame until then.
        await clickTaken(save, 'the retry of the bracket', { locked: true });
        await visible(shown(page).getByRole('button', { name: w.edit, exact: true }));
      });

      it('keeps the result dialog’s buttons where they were when a table or a result fails to save', async () => {
        const dialog = await openResult();

        // The table's button, whatever its label, and the hint after it.
        const table = dialog.locator('.table-assignment button');
        await dialog.getByLabel(m.tableNumber).fill('1');
        await failedSave('change_schedule', { pressed: table, beside: [dialog.getByText(m.tableHint)], scope: dialog });
        await shot('table-save-failed');
        await clickTaken(table, 'the retry of the table');
        await visible(dialog.getByText(m.tableSaved));

        for (const [index, set] of (await dialog.locator('.set-row').all()).entries()) {
          const inputs = set.locator('input');
          await inputs.nth(0).fill('11');
          await inputs.nth(1).fill(String(index + 3));
        }
        // Save is the last of the row, whatever its label.
        const save = dialog.locator('.result-footer button.primary');
        await failedSave('save_match_result', {
          pressed: save,
          beside: [dialog.getByRole('button', { name: m.cancel })],
          scope: dialog,
        });
        await shot('result-save-failed');
        await clickTaken(save, 'the retry of the result');
        await dialogClosed(dialog, 'the result saved');
      });

      describe('a groups category with a lucky loser place', () => {
        it('tells a failed save of the places beside its buttons, which stay where they were', async () => {
          await openCategory(page, 'Kup Banata', 'Seniori', 'settings');
          const panel = shown(page).locator('.fill-setup');
          const save = panel.getByRole('button', { name: w.savePlaces });
          await visible(save);
          await frameIdle(page, 'the places read');
          const place = panel.getByRole('combobox', { name: new RegExp(`^${w.place} `) }).first();
          await clickTaken(place, `the first ${w.place}`);
          const list = page.getByRole('listbox').last();
          // The automatic choice is the first option; any named candidate differs.
          await clickTaken(list.getByRole('option').nth(2), 'a named candidate');
          await until(() => save.isDisabled(), false, 'a choice to save');
          await save.scrollIntoViewIfNeeded();
          // Save is the last of the row, whatever its label.
          const held = panel.locator('.form-actions button.primary');
          await failedSave('save_knockout_fillers', {
            pressed: held,
            beside: [panel.getByRole('button', { name: w.allAutomatic })],
            around: [place, panel.locator('.candidates summary')],
            scope: panel,
          });
          await shot('places-save-failed');
          // The write left unconfirmed holds the frame until its retry.
          await clickTaken(held, 'the retry of the places', { locked: true });
          await visible(panel.getByRole('button', { name: w.savePlaces }));
        });

        it('tells a failed save of a group’s order after the dialog’s buttons, which stay where they were', async () => {
          await openCategory(page, 'Kup Banata', 'Seniori', 'groups');
          const open = shown(page).getByRole('button', { name: w.ranking, exact: true }).first();
          await visible(open);
          await frameIdle(page, 'the groups read');
          await clickTaken(open, w.ranking);
          const dialog = page.locator('dialog.ranking-dialog');
          await visible(dialog.locator('.ranking-order li'));
          await clickTaken(dialog.getByRole('button', { name: new RegExp(`^${w.up}: `) }).last(), `the last ${w.up}`);
          // Save is the last of the row, whatever its label.
          const save = dialog.locator('.dialog-actions button.primary');
          await failedSave('save_group_order', {
            pressed: save,
            beside: [dialog.getByRole('button', { name: w.cancel }), dialog.getByRole('button', { name: w.automatic })],
            around: [dialog.getByRole('button', { name: new RegExp(`^${w.down}: `) }).first()],
            scope: dialog,
          });
          await shot('ranking-save-failed');
          await clickTaken(save, 'the retry of the order');
          await dialogClosed(dialog, 'the order saved');
        });
      });

      describe('a knockout played to its end', () => {
        it('tells a failed read of the results under its buttons, and the standings stay', async () => {
          await openCategory(page, 'Kup Podunavlja', 'Juniori', 'results');
          const complete = shown(page).getByRole('button', { name: w.completeCategory });
          await visible(complete);
          await frameIdle(page, 'the results read');
          await failedRead('get_category_results', [shown(page).locator('.podium-place').first(), complete]);
          await shot('results-read-failed');
        });

        it('tells a failed completion beside the dialog’s buttons, which stay where they were', async () => {
          await openCategory(page, 'Kup Podunavlja', 'Juniori', 'results');
          const complete = shown(page).getByRole('button', { name: w.completeCategory });
          await visible(complete);
          await frameIdle(page, 'the results read');
          await clickTaken(complete, w.completeCategory);
          const dialog = page.locator('dialog.completion-dialog');
          const confirm = dialog.locator('.dialog-actions button.primary');
          const beside = [dialog.getByRole('button', { name: w.cancel })];
          await visible(dialog.getByRole('button', { name: w.confirm, exact: true }));
          // Nothing is kept empty under the buttons: the dialog ends with its
          // padding below them.
          const below = async () => {
            const [frame, button] = await boxes([dialog, confirm]);
            return frame!.y + frame!.height - (button!.y + button!.height);
          };
          const opened = await boxes([dialog]);
          expect(await below()).toBeLessThanOrEqual(25.5);

          // A conflict: Reload takes Confirm's place, in the same room, and
          // closes the dialog to read the category again.
          await failedSave('change_completion', {
            pressed: confirm,
            beside,
            scope: dialog,
            answer: 'competition_incomplete',
            reads: w.reload,
          });
          await shot('completion-conflict');
          await clickTaken(confirm, w.reload);
          await dialogClosed(dialog, 'the dialog closed to read again');
          // The read that follows disables the button while it runs.
          await clickTaken(complete, 'complete the category');
          await visible(dialog.getByRole('button', { name: w.confirm, exact: true }));

          // A write left unconfirmed: Confirm reads "Try again" in its own room.
          await failedSave('change_completion', { pressed: confirm, beside, scope: dialog });
          await visible(dialog.getByText(w.notConfirmed));
          // Both told beside the buttons, inside the dialog, which kept its size.
          const [cancel, told, pending] = await boxes([
            beside[0],
            dialog.getByRole('alert').getByText(tr('storage')),
            dialog.getByText(w.notConfirmed),
          ]);
          expect(told!.x + told!.width).toBeLessThanOrEqual(cancel!.x);
          expect(told!.y).toBeGreaterThanOrEqual(cancel!.y - 1);
          expect(pending!.y + pending!.height).toBeLessThanOrEqual(opened[0]!.y + opened[0]!.height);
          expect(await boxes([dialog])).toEqual(opened);
          await shot('completion-failed');
          await clickTaken(confirm, 'the retry of the completion');
          await dialogClosed(dialog, 'the category completed');
          await visible(shown(page).getByRole('button', { name: w.reopen }));
        });
      });
    },
  );
