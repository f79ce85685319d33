// A registration from a long picker, in the real work-tab frame over the real
// core: the register button stays under the pointer, nothing scrolls, and the
// focus rests where the organiser was working, on the register button's
// place with the saved message in it, never on the box of a player nobody
// ticked. A ticked player deleted from the directory in another work tab
// leaves the ticks with the rest, and a focus that was on that player's box
// stays in the picker where it lay. Measured with bounding boxes,
// `elementFromPoint` and document.activeElement, in both languages and
// themes, at the size of an organiser's laptop and of a small window.
import type { Page } from 'playwright-core';
import { beforeAll, describe, expect, it } from 'vitest';
import { text, type TextKey } from '../../src/lib/texts';
import {
  checkTaken,
  clickTaken,
  frameIdle,
  openTournament,
  pressFrameKey,
  shown,
  tournamentSection,
} from './keyboard-event';
import { addPlayer, knockoutCategories, pageInvoke } from './setup';
import { drawn, focusSeen, frameInLook, looks, settled } from './steady';
import { until, visible } from './wait';

// What the focused element is, where the page stands, and what a person
// finds at the middle of the focused element.
interface Rest {
  focused: string;
  // The focused element is a box of the picker, and whether it is ticked.
  pickerBox: 'ticked' | 'unticked' | null;
  underPointer: boolean;
  scrolls: { page: number; picker: number };
}

function restOf(): Rest {
  const active = document.activeElement;
  const tab = document.querySelector('[role="tabpanel"]:not([hidden])')!;
  const picker = tab.querySelector('.registration-picker')!;
  const scrolls = { page: tab.querySelector('.workspace-scroll')!.scrollTop, picker: picker.scrollTop };
  if (!(active instanceof HTMLElement) || active === document.body) {
    return { focused: 'body', pickerBox: null, underPointer: false, scrolls };
  }
  const box = active.getBoundingClientRect();
  const found = document.elementFromPoint(box.x + box.width / 2, box.y + box.height / 2);
  const inPicker = active instanceof HTMLInputElement && picker.contains(active);
  return {
    focused: active.matches('.register-actions')
      ? 'the register button’s place'
      : active.matches('.registration-picker')
        ? 'the picker'
        : `${active.tagName.toLowerCase()}: ${active.getAttribute('aria-label') ?? active.textContent?.trim()}`,
    pickerBox: inPicker ? ((active as HTMLInputElement).checked ? 'ticked' : 'unticked') : null,
    underPointer: found !== null && active.contains(found),
    scrolls,
  };
}

describe.each(looks)('a registration in $language, $theme, $width×$height', (look) => {
  const frame = frameInLook(look, 'registrations');
  const tr = (key: TextKey) => text(look.language, key);
  let page: Page;
  let players: string[] = [];
  let registered = 10;

  const tab = () => shown(page);
  const form = () => tab().locator('.form-panel');
  const submit = () => form().locator('button[type="submit"]');
  const picker = () => form().locator('.registration-picker');
  const row = (name: string) => picker().locator('.picker-row', { hasText: name });
  const rest = () => page.evaluate(restOf);
  const name = (at: number) => `Igrač ${String(at + 1).padStart(2, '0')} Jovanović`;

  // Scrolls the picker until the row of `who` lies in its middle, as a
  // person scrolls down a long list to a name.
  async function scrollPickerTo(who: string) {
    await picker().evaluate((list, at) => {
      list.scrollTo({ top: (list.scrollHeight * at) / 40 - list.clientHeight / 2, behavior: 'instant' });
    }, players.indexOf(who));
    await settled(page, () => row(who).boundingBox(), `the row of ${who} drawn`);
  }

  beforeAll(async () => {
    page = frame.page();
    const invoke = pageInvoke(page);
    const tournamentId = crypto.randomUUID();
    await invoke('create_tournament_with_cover', { id: tournamentId, name: 'Kup Bačke', cover: null });
    const [juniors] = await knockoutCategories(invoke, tournamentId, [['Juniori', 'singles', 100_000]]);
    // Forty players, the first ten registered: a picker longer than its box.
    players = [];
    for (let at = 0; at < 40; at++) players.push(await addPlayer(invoke, name(at), ['Mladost', 'Partizan'][at % 2]));
    await invoke('register_entries', {
      tournamentId,
      categoryId: juniors,
      playerGroups: players.slice(0, registered).map((id) => [id]),
    });
    players = players.map((_, at) => name(at));
    await openTournament(page, 'Kup Bačke');
    await tournamentSection(page, 'tournamentTab_categories');
    await clickTaken(tab().locator('.row .open', { hasText: 'Juniori' }), "the juniors' registrations");
    await visible(tab().locator('.entry-card').first());
    await until(() => row(name(registered)).locator('input').isEnabled(), true, 'the picker ready');
    await frameIdle(page, 'the registrations read');
  });

  it('leaves the focus at the register button’s place, with nothing moved and no box of a player nobody ticked', async () => {
    // Two players from the middle of the list, as an organiser scrolls to them.
    const chosen = [name(24), name(26)];
    await scrollPickerTo(chosen[0]);
    for (const who of chosen) await checkTaken(row(who).locator('input'), who);
    await until(() => submit().isEnabled(), true, 'the register button enabled');
    await submit().scrollIntoViewIfNeeded();
    await drawn(page);
    const before = { button: await submit().boundingBox(), rest: await rest() };

    await clickTaken(submit(), 'the register button');
    await visible(form().getByRole('status').getByText(tr('entrySaved')));
    await frameIdle(page, 'the registration');
    registered += 2;
    await until(
      () => tab().locator('.registration-summary strong').first().textContent(),
      String(registered),
      'the entries with the two players',
    );
    await drawn(page);

    const after = await rest();
    expect(after.pickerBox, 'no box of the picker has the focus').toBeNull();
    // In the narrow window the entries lie over the form: the page scrolled
    // by as much as they grew, and the button stayed where it was.
    expect({ ...after, scrolls: after.scrolls.picker }).toEqual({
      focused: 'the register button’s place',
      pickerBox: null,
      underPointer: true,
      scrolls: before.rest.scrolls.picker,
    });
    // Give or take the part of a pixel that a scroll cannot take.
    const button = (await submit().boundingBox())!;
    expect(
      { dx: Math.abs(button.x - before.button!.x) < 1, dy: Math.abs(button.y - before.button!.y) < 1 },
      `the register button where it was pressed: ${JSON.stringify(before.button)} -> ${JSON.stringify(button)}`,
    ).toEqual({ dx: true, dy: true });
    expect(await focusSeen(page)).toBe('seen');
    for (const who of chosen) expect(await row(who).locator('input').isDisabled(), `${who} registered`).toBe(true);
    await frame.shot('registered');
  });

  it('forgets a ticked player deleted in another tab, and keeps the focus of that box in the picker', async () => {
    const [kept, deleted] = [name(30), name(32)];
    await scrollPickerTo(kept);
    await checkTaken(row(kept).locator('input'), kept);
    await checkTaken(row(deleted).locator('input'), deleted);
    await until(() => rest().then((now) => now.pickerBox), 'ticked', 'the focus on the box just ticked');
    const before = await rest();

    // Another work tab deletes the player while this one is away.
    await pressFrameKey(page, 'Control+Tab', 'the home tab');
    await visible(page.locator('#work-panel-home:not([hidden])'));
    const listed = await pageInvoke(page)<{ id: string; name: string }[]>('list_players');
    await pageInvoke(page)('delete_player', { id: listed.find((player) => player.name === deleted)!.id });
    await pressFrameKey(page, 'Control+Shift+Tab', 'back to the registrations');
    await until(() => row(deleted).count(), 0, 'the deleted player gone from the picker');
    await frameIdle(page, 'the registrations read again');
    await drawn(page);

    expect(await submit().textContent()).toContain(`${tr('registerSelected')} (1)`);
    // The picker is taller than the window's middle: what matters is that it
    // took the focus where it lay.
    const after = await rest();
    expect({ focused: after.focused, pickerBox: after.pickerBox, scrolls: after.scrolls }).toEqual({
      focused: 'the picker',
      pickerBox: null,
      scrolls: before.scrolls,
    });
    await frame.shot('deleted-meanwhile');

    await clickTaken(submit(), 'the register button');
    await visible(form().getByRole('status').getByText(tr('entrySaved')));
    await frameIdle(page, 'the registration of the other');
    expect(await row(kept).locator('input').isDisabled(), `${kept} registered`).toBe(true);
    expect(await form().getByRole('alert').textContent()).toBe('');
  });
});
