// A refused form is seen wherever the press came from, in the real work-tab
// frame over the real core, at the organiser's laptop size, where an
// editor's save lies at the foot of its form, below the window, while its
// first fields are at the top. Enter in a field there: the refused field
// takes the focus with its message under it, or, for a refusal that is no
// field's, the save comes into view with the line beside it and takes the
// focus. A click on the save: the refusal is told beside it, and nothing
// moves under the pointer. Seen means whole inside the window and every box
// that clips it, under no header, and on top at its centre.
import type { Locator, Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { text, type Language, type TextKey } from '../../src/lib/texts';
import {
  clickTaken,
  frameIdle,
  openDashboard,
  openNewPlayer,
  openTournament,
  pressOn,
  shown,
  tournamentSection,
} from './keyboard-event';
import { category, pageInvoke } from './setup';
import { corners, drawn, focusSeen, frameInLook, moves, seenWhole, still, textSeen } from './steady';
import { until, visible } from './wait';

// A name of characters that show nothing: the editors refuse it themselves.
const invisibleName = '\u200b\ufeff\u200b';

const looks = [
  { language: 'sr' as Language, theme: 'light' as const, width: 1200, height: 800 },
  { language: 'en' as Language, theme: 'dark' as const, width: 1200, height: 800 },
];

// An editor refused: how it is opened and filled, the field a person sends
// it from with Enter, the refusal, and the control that then holds the
// focus: the refused field, or the save for a refusal that is no field's.
interface Refused {
  editor: string;
  open(page: Page): Promise<void>;
  fill(tab: Locator, page: Page): Promise<void>;
  field(tab: Locator): Locator;
  refusal: TextKey;
  focus(tab: Locator): Locator;
  // What finishes the editor's write afterwards, if it is left pending.
  after?(tab: Locator): Promise<void>;
}

describe.each(looks)('a refused form seen where the press came from in $language, $theme', (look) => {
  const frame = frameInLook(look, 'refusals');
  const tr = (key: TextKey) => text(look.language, key);
  const save = (tab: Locator) => tab.locator('form button[type="submit"]');
  let made = false;

  const cases: Refused[] = [
    {
      editor: 'the category editor, its fee refused',
      async open(page) {
        if (!made) await category(pageInvoke(page), 'knockout', ['Ana Jović'], {}, { tournament: 'Kup Bačke' });
        made = true;
        await openTournament(page, 'Kup Bačke');
        await tournamentSection(page, 'tournamentTab_categories');
        await clickTaken(shown(page).getByRole('button', { name: tr('addCategory') }), 'a new category');
      },
      async fill(tab) {
        await tab.getByLabel(tr('categoryName')).fill('Juniori');
        await tab.getByLabel(tr('categoryFee')).fill('12,345');
      },
      field: (tab) => tab.getByLabel(tr('categoryFee')),
      refusal: 'invalid_category_fee',
      focus: (tab) => tab.getByLabel(tr('categoryFee')),
    },
    {
      editor: 'the tournament editor, a name of nothing seen',
      async open(page) {
        await openDashboard(page);
        const home = page.locator('#work-panel-home');
        await clickTaken(home.getByRole('button', { name: tr('openTournaments') }), 'the tournament list');
        await clickTaken(home.getByRole('button', { name: tr('addTournament') }), 'a new tournament', {
          opensTab: true,
        });
      },
      async fill(tab) {
        await tab.getByLabel(tr('tournamentName')).fill(invisibleName);
      },
      field: (tab) => tab.getByLabel(tr('tournamentName')),
      refusal: 'name_required',
      focus: (tab) => tab.getByLabel(tr('tournamentName')),
    },
    {
      editor: 'the player editor, its save failed on the way',
      open: openNewPlayer,
      async fill(tab, page) {
        await tab.getByLabel(tr('playerName')).fill('Marko Odbijić');
        await tab.getByLabel(tr('birthYear')).fill('1990');
        await frame.session().fault({ command: 'save_player_checked', answer: 'storage' });
        await drawn(page);
      },
      field: (tab) => tab.getByLabel(tr('playerName')),
      refusal: 'storage',
      focus: save,
      async after(tab) {
        await clickTaken(save(tab), 'the save tried again', { locked: true });
        await visible(tab.getByRole('status').getByText(tr('playerSaved')));
      },
    },
  ];

  // Until the refusal is told and the editor is at rest: the frame idle, or,
  // for a write kept for its retry, which holds the frame, the save enabled.
  async function refused(page: Page, tab: Locator, c: Refused) {
    await visible(tab.getByRole('alert').filter({ hasText: tr(c.refusal) }));
    if (c.after) await until(() => save(tab).isEnabled(), true, `${c.editor}: the retry offered`);
    else await frameIdle(page, c.editor);
    await drawn(page);
  }

  // Every element that tells the refusal, as it is seen.
  const told = async (tab: Locator, c: Refused) =>
    Promise.all((await tab.getByText(tr(c.refusal), { exact: true }).all()).map(textSeen));

  // The editor of the case opened and filled, at rest.
  async function filled(c: Refused) {
    const page = frame.page();
    await c.open(page);
    const tab = shown(page);
    await visible(c.field(tab));
    await frameIdle(page, `${c.editor}: open`);
    await c.fill(tab, page);
    return { page, tab };
  }

  it.each(cases)('$editor, by Enter in a field at the top', async (c) => {
    const { page, tab } = await filled(c);
    // The save lies below the window, where the refusal is told beside it.
    expect(await seenWhole(save(tab))).not.toBe('seen');
    await pressOn(c.field(tab), 'Enter', `${c.editor}: Enter`);
    await refused(page, tab, c);
    const focus = c.focus(tab);
    expect({
      told: (await told(tab, c)).includes('seen'),
      focused: await focus.evaluate((control) => control === document.activeElement),
      seen: await focusSeen(page),
    }).toEqual({ told: true, focused: true, seen: 'seen' });
    // A refused field is described by its message.
    if (c.focus !== save) {
      const description = await focus.evaluate((control) =>
        (control.getAttribute('aria-describedby') ?? '')
          .split(' ')
          .map((id) => document.getElementById(id)?.textContent?.trim())
          .join(' '),
      );
      expect(description).toBe(tr(c.refusal));
    }
    await frame.shot(`${c.refusal}-enter`);
    await c.after?.(tab);
  });

  it.each(cases)('$editor, by a click on the save at its foot', async (c) => {
    const { page, tab } = await filled(c);
    await save(tab).scrollIntoViewIfNeeded();
    await drawn(page);
    const watched = [save(tab), tab.getByRole('button', { name: tr('cancelEdit') }), c.field(tab)];
    const before = await corners(watched);
    await clickTaken(save(tab), `${c.editor}: the save`);
    await refused(page, tab, c);
    expect({
      moved: moves(before, await corners(watched)),
      told: await textSeen(tab.getByRole('alert').getByText(tr(c.refusal), { exact: true })),
      focused: await save(tab).evaluate((control) => control === document.activeElement),
      seen: await focusSeen(page),
    }).toEqual({ moved: still(before), told: 'seen', focused: true, seen: 'seen' });
    await frame.shot(`${c.refusal}-click`);
    await c.after?.(tab);
  });
});
