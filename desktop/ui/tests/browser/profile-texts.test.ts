/// <reference types="node" />
// A tab in a player's texts, in the real work-tab frame over the real core:
// two spreadsheet cells pasted into City are saved as they are; a tab in a
// name is told at the name's own field before anything is sent, and Save
// takes the person there; a club stored with a tab before the editors told
// it (brought back here from a backup) is shown as soon as the player is
// opened, so that the invisible character can be found and taken out. In
// both languages and themes, at the window sizes of a laptop and of a small
// window.
import type { Locator, Page } from 'playwright-core';
import { beforeAll, describe, expect, it } from 'vitest';
import type { Player } from '../../src/lib/records';
import { text, type TextKey } from '../../src/lib/texts';
import { pageRequests, type Session } from './harness';
import { clickTaken, frameIdle, openDashboard, openNewPlayer, openPlayers, shown } from './keyboard-event';
import { pageInvoke } from './setup';
import { corners, drawn, frameInLook, looks, moves, still } from './steady';
import { messageOf, refusal, restoreChanged } from './stored-texts';
import { visible } from './wait';

describe.each(looks)('a tab in a player profile in $language, $theme, $width×$height', (look) => {
  const tr = (key: TextKey) => text(look.language, key);
  const w = refusal[look.language];
  const frame = frameInLook(look, 'profile-texts');
  const shot = frame.shot;
  let session: Session;
  let page: Page;
  beforeAll(() => {
    session = frame.session();
    page = frame.page();
  });

  // Where a field's message lies against its field: its line directly under
  // it and as wide, its text whole, in sight, on top, and over nothing else
  // of the form.
  const placeOfMessage = (field: Locator) =>
    field.evaluate((input) => {
      const text = document.getElementById(input.getAttribute('aria-describedby')!)!;
      const line = text.parentElement!;
      const own = input.getBoundingClientRect();
      const box = line.getBoundingClientRect();
      const words = text.getBoundingClientRect();
      const hit = document.elementFromPoint(words.left + 4, words.top + words.height / 2);
      const overlaps = (other: DOMRect) =>
        other.width > 0 &&
        other.left < words.right &&
        words.left < other.right &&
        other.top < words.bottom &&
        words.top < other.bottom;
      const over = [...input.closest('form')!.querySelectorAll('label > span, legend, p, button, input, textarea')]
        .filter((other) => other !== input && !line.contains(other))
        .filter((other) => overlaps(other.getBoundingClientRect()))
        .map((other) => other.textContent?.trim() || other.tagName);
      return {
        under: Math.round(box.top - own.bottom) >= 0 && Math.round(box.top - own.bottom) <= 4,
        aligned: Math.round(box.left) === Math.round(own.left) && Math.round(box.width) === Math.round(own.width),
        whole: text.scrollWidth <= text.clientWidth,
        inSight: words.top >= 0 && words.bottom <= window.innerHeight,
        onTop: hit === text,
        over,
      };
    });
  const wellPlaced = { under: true, aligned: true, whole: true, inSight: true, onTop: true, over: [] };

  const newPlayerEditor = async () => {
    await openNewPlayer(page);
    await visible(shown(page).getByLabel(tr('playerName')));
  };

  const saved = async (step: string) => {
    await visible(shown(page).getByRole('status').getByText(tr('playerSaved')));
    await frameIdle(page, step);
  };

  const stored = async (name: string) =>
    (await pageInvoke(page)<Player[]>('list_players')).find((player) => player.name === name);

  it('saves two spreadsheet cells pasted into City, with the tab between them', async () => {
    await newPlayerEditor();
    const name = `Mila Tabela ${look.language}`;
    await shown(page).getByLabel(tr('playerName')).fill(name);
    await shown(page).getByLabel(tr('birthYear')).fill('1990');
    const city = shown(page).getByLabel(tr('city'));
    await city.focus();
    await page.keyboard.insertText('Novi\tSad');
    expect(await city.inputValue()).toBe('Novi\tSad');
    expect(await messageOf(city)).toBe('');
    expect(await city.getAttribute('aria-invalid')).toBeNull();
    await clickTaken(shown(page).locator('form button[type="submit"]'), 'save the player');
    await saved('the player with a tab in City saved');
    expect((await stored(name))?.city).toBe('Novi\tSad');
  });

  it('tells a tab in a name at the name and beside Save, and sends nothing until it is out', async () => {
    await newPlayerEditor();
    const name = shown(page).getByLabel(tr('playerName'));
    const save = shown(page).locator('form button[type="submit"]');
    const cancel = shown(page).getByRole('button', { name: tr('cancelEdit') });
    const club = shown(page).getByLabel(tr('club'));
    await shown(page).getByLabel(tr('birthYear')).fill('1991');
    await name.focus();
    await page.keyboard.insertText(`Ana\tTabić ${look.language}`);
    // At once, at the field, before anything is sent.
    expect(await messageOf(name)).toBe(w.tabAfter('Ana'));
    expect(await name.getAttribute('aria-invalid')).toBe('true');
    expect(await placeOfMessage(name)).toEqual(wellPlaced);
    expect(await messageOf(club)).toBe('');

    const since = Date.now();
    await save.scrollIntoViewIfNeeded();
    await drawn(page);
    const watched = [save, cancel, name, club];
    const before = await corners(watched);
    await clickTaken(save, 'save the player with a tab in the name');
    // Told beside Save, where the person is looking, by the field's caption;
    // and at the field, which may lie out of sight above. Nothing moved, and
    // the focus stayed on Save.
    await expect
      .poll(async () => (await shown(page).getByRole('alert').textContent())?.trim())
      .toBe(`${tr('playerName')}: ${w.tabAfter('Ana')}`);
    await drawn(page);
    expect(moves(before, await corners(watched))).toEqual(still(before));
    expect(await save.evaluate((button) => button === document.activeElement)).toBe(true);
    await shot('name-with-tab-save');
    expect(
      (await pageRequests(page, null, since)).filter((r) => r.path === '/__spinrok/command/save_player_checked'),
    ).toEqual([]);

    // The person goes to the field and replaces the tab: the field's message
    // and the line beside Save go at once.
    await name.scrollIntoViewIfNeeded();
    expect(await placeOfMessage(name)).toEqual(wellPlaced);
    await shot('name-with-tab');
    await name.focus();
    await name.evaluate((input: HTMLInputElement) => input.setSelectionRange(3, 4));
    await page.keyboard.press('Space');
    expect(await messageOf(name)).toBe('');
    expect(await name.getAttribute('aria-invalid')).toBeNull();
    expect((await shown(page).getByRole('alert').textContent())?.trim()).toBe('');
    await clickTaken(save, 'save the player mended');
    await saved('the player with the tab taken out saved');
    expect(await stored(`Ana Tabić ${look.language}`)).toBeDefined();
  });

  it('shows a club, a city and notes stored with characters they cannot take as soon as the player is opened', async () => {
    const invoke = pageInvoke(page);
    const name = `Stari Unos ${look.language}`;
    const profile = { birth_year: 1980, city: 'Novi Sad', country: 'Srbija', email: '', phone: '+381 21' };
    const player = await invoke<Player>('save_player_checked', {
      requestId: crypto.randomUUID(),
      playerId: crypto.randomUUID(),
      name,
      club: 'STK Vojvodina',
      profile: { ...profile, notes: 'levo ruka', photo: null },
      expected: null,
    });
    // Stored before the editors told such characters: the club with a tab,
    // the city with a bell and the notes with a vertical tab.
    await restoreChanged(invoke, session.dataDir, [
      [
        [name, 'STK Vojvodina'],
        [name, 'STK\tVojvodina'],
      ],
      [
        ['Novi Sad', 'Srbija'],
        ['Novi\u0007Sad', 'Srbija'],
      ],
      [
        ['+381 21', 'levo ruka'],
        ['+381 21', 'levo\vruka'],
      ],
    ]);
    expect(await stored(name)).toMatchObject({ club: 'STK\tVojvodina', city: 'Novi\u0007Sad', notes: 'levo\vruka' });

    await openDashboard(page);
    await openPlayers(page);
    await clickTaken(shown(page).getByRole('button', { name: `${tr('editPlayer')}: ${name}` }), `the player ${name}`);
    const club = shown(page).getByLabel(tr('club'));
    const city = shown(page).getByLabel(tr('city'));
    const notes = shown(page).getByLabel(tr('notes'));
    await visible(club);
    await expect.poll(() => club.inputValue()).toBe('STK\tVojvodina');
    // Marked on opening, each at its own field.
    expect(await messageOf(club)).toBe(w.tabAfter('STK'));
    expect(await messageOf(city)).toBe(w.invisibleAfter('Novi'));
    expect(await messageOf(notes)).toBe(w.invisibleAfter('levo'));
    await shot('stored-club-and-city');
    for (const field of [club, city, notes]) {
      // In sight with its message, as a person scrolls to it.
      await field.evaluate((input) =>
        document.getElementById(input.getAttribute('aria-describedby')!)!.scrollIntoView({ block: 'nearest' }),
      );
      await drawn(page);
      expect(await field.getAttribute('aria-invalid')).toBe('true');
      expect(await placeOfMessage(field)).toEqual(wellPlaced);
    }
    await shot('stored-notes');

    // Save names the first of them beside it, then the next once it is mended.
    const save = shown(page).locator('form button[type="submit"]');
    const alertText = async () => (await shown(page).getByRole('alert').textContent())?.trim();
    await clickTaken(save, 'save the stored player');
    await expect.poll(alertText).toBe(`${tr('club')}: ${w.tabAfter('STK')}`);
    await club.fill('STK Vojvodina');
    await expect.poll(alertText).toBe(`${tr('city')}: ${w.invisibleAfter('Novi')}`);
    await clickTaken(save, 'save the stored player, the club mended');
    await expect.poll(alertText).toBe(`${tr('city')}: ${w.invisibleAfter('Novi')}`);
    await city.fill('Novi Sad');
    await expect.poll(alertText).toBe(`${tr('notes')}: ${w.invisibleAfter('levo')}`);
    await notes.fill('levo\truka\nprvi red');
    await expect.poll(alertText).toBe('');
    await clickTaken(save, 'save the stored player mended');
    await saved('the stored player mended');
    expect(await stored(name)).toMatchObject({
      id: player.id,
      club: 'STK Vojvodina',
      city: 'Novi Sad',
      notes: 'levo\truka\nprvi red',
    });
  });
});
