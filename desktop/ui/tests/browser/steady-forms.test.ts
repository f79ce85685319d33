// Nothing moves under the pointer in the organiser's forms and lists, in the
// real work-tab frame over the real core: a refused or failed save is told
// beside the button that was pressed, a picture's remove button keeps its
// place whether or not there is a picture, and a failed delete or backup is
// told where it moves none of the rows. Measured with the boxes of the
// pressed control and its neighbours before and after, and with
// document.activeElement, at the window sizes of an organiser's laptop and of
// a small window, in both languages and themes.
import type { Locator, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { text, type Language, type TextKey } from '../../src/lib/texts';
import { pageFailures, startSession, type Session } from './harness';
import { pngImage } from './images';
import {
  clickTaken,
  frameIdle,
  openDashboard,
  openNewPlayer,
  openPlayers,
  openTournament,
  shown,
  tournamentSection,
} from './keyboard-event';
import { addPlayer, category, pageInvoke } from './setup';
import { corners, drawn, focusedName, moves, still, type Corner } from './steady';
import { holdCommand, until, visible } from './wait';

const words = {
  sr: {
    saveChanges: 'Sačuvaj izmene',
    choose: 'Izaberi sliku',
    removeCover: 'Ukloni sliku',
    apply: 'Primeni',
    backups: 'Rezervne kopije',
    createBackup: 'Napravi kopiju',
    check: 'Proveri automatsku kopiju',
    exportCopy: 'Izvezi kopiju',
    discard: 'Odbaci i nastavi',
  },
  en: {
    saveChanges: 'Save changes',
    choose: 'Choose an image',
    removeCover: 'Remove image',
    apply: 'Apply',
    backups: 'Backups',
    createBackup: 'Create backup',
    check: 'Check automatic backup',
    exportCopy: 'Export copy',
    discard: 'Discard and continue',
  },
};

// A name of characters that show nothing: the editors refuse it themselves.
const invisibleName = '\u200b\ufeff\u200b';

describe.each([
  { language: 'sr' as Language, theme: 'light' as const, width: 1200, height: 800 },
  { language: 'en' as Language, theme: 'dark' as const, width: 760, height: 560 },
  { language: 'en' as Language, theme: 'light' as const, width: 1200, height: 800 },
  { language: 'sr' as Language, theme: 'dark' as const, width: 760, height: 560 },
])('forms steady under the pointer in $language, $theme, $width×$height', ({ language, theme, width, height }) => {
  const tr = (key: TextKey) => text(language, key);
  const w = words[language];
  let session: Session;
  let page: Page;
  let failures: string[] = [];
  const shot = (step: string) => session.screenshot(page, `steady-forms-${language}-${theme}-${width}-${step}`);

  // Presses `control` and waits for `brought`; the controls around stay where
  // they were, and the focus stays on a control. A write kept for a retry
  // holds the frame: then the wait is for the pressed control alone.
  async function pressStill(control: Locator, around: Locator[], brought: Locator, step: string, kept = false) {
    await control.scrollIntoViewIfNeeded();
    await drawn(page);
    const watched = [control, ...around];
    const before = await corners(watched);
    await clickTaken(control, step);
    await visible(brought);
    if (kept) await until(() => control.isEnabled(), true, `${step}: the control enabled again`);
    else await frameIdle(page, step);
    await drawn(page);
    stayed(step, before, await corners(watched));
    expect(await focusedName(page)).not.toBe('body');
    await shot(step);
  }

  // The controls measured before are where they were.
  const stayed = (step: string, before: Corner[], after: Corner[]) =>
    expect.soft(moves(before, after), step).toEqual(still(before));

  const line = (role: 'alert' | 'status', words: string) => shown(page).getByRole(role).getByText(words);

  // Whether the focus is on the file field inside the picture's chooser.
  const chooserFocused = (file: Locator) => file.locator('input').evaluate((input) => input === document.activeElement);

  // A picture chosen and cropped, then removed: its remove button keeps its
  // room both ways, so the buttons below stay, and its going leaves the focus
  // on the chooser.
  async function pictureComesAndGoes(
    chooser: Locator,
    removeName: string,
    image: Buffer,
    below: Locator[],
    file: Locator,
    step: string,
  ) {
    const watched = [...below, file];
    const before = await corners(watched);
    await chooser.setInputFiles({ name: `${step}.png`, mimeType: 'image/png', buffer: image });
    await clickTaken(page.getByRole('button', { name: w.apply }), w.apply);
    const remove = shown(page).getByRole('button', { name: removeName });
    await visible(remove);
    await frameIdle(page, `${step}: chosen`);
    await drawn(page);
    stayed(`${step}-chosen`, before, await corners(watched));
    expect(await focusedName(page)).not.toBe('body');
    await shot(step);
    await clickTaken(remove, removeName);
    await frameIdle(page, `${step}: removed`);
    await drawn(page);
    expect(await remove.isVisible()).toBe(false);
    stayed(`${step}-removed`, before, await corners(watched));
    expect(await chooserFocused(file)).toBe(true);
  }

  // A save that fails on its way is told beside Save, which offers to try
  // again; the retry is pressed.
  async function failedSave(save: Locator, around: Locator[], command: string, step: string) {
    await session.fault({ command, answer: 'storage' });
    await pressStill(save, around, line('alert', tr('storage')), step, true);
    expect((await save.innerText()).trim()).toBe(tr('retry'));
    await clickTaken(save, `${step}: the retry`, { locked: true });
  }

  beforeAll(async () => {
    session = await startSession();
    page = await session.open('index.html', { language, theme, width, height });
    failures = pageFailures(page);
    await visible(page.getByRole('heading', { level: 1 }));
  });
  afterAll(async () => {
    await session?.close();
    expect(failures).toEqual([]);
  });

  it('keeps the tournament editor where it was through a refused save, a cover chosen and removed, and a failed save', async () => {
    await openDashboard(page);
    const home = page.locator('#work-panel-home');
    await clickTaken(home.getByRole('button', { name: tr('openTournaments') }), 'the tournament list');
    await clickTaken(home.getByRole('button', { name: tr('addTournament') }), 'a new tournament', { opensTab: true });
    const save = shown(page).locator('form button[type="submit"]');
    const cancel = shown(page).getByRole('button', { name: tr('cancelEdit') });
    const name = shown(page).getByLabel(tr('tournamentName'));
    const file = shown(page).locator('.file-button');
    await name.fill(invisibleName);
    await pressStill(save, [cancel, name, file], line('alert', tr('name_required')), 'tournament-refused');
    expect(await save.evaluate((button) => button === document.activeElement)).toBe(true);

    await pictureComesAndGoes(
      shown(page).getByLabel(w.choose),
      w.removeCover,
      pngImage(320, 180),
      [save, cancel],
      file,
      'tournament-cover',
    );

    await name.fill('Kup Srema');
    await failedSave(save, [cancel, name, file], 'create_tournament_with_cover', 'tournament-failed');
    await visible(shown(page).getByRole('heading', { name: 'Kup Srema', level: 1 }));
  });

  it('keeps the category editor where it was when a fee is refused and when a save meets a conflict', async () => {
    const made = await category(
      pageInvoke(page),
      'knockout',
      ['Ana Jović', 'Bojan Šarić'],
      {},
      { tournament: 'Kup Bačke' },
    );
    await openTournament(page, 'Kup Bačke');
    await tournamentSection(page, 'tournamentTab_categories');
    await clickTaken(shown(page).getByRole('button', { name: tr('addCategory') }), 'a new category');
    const save = shown(page).locator('form button[type="submit"]');
    const cancel = shown(page).getByRole('button', { name: tr('cancelEdit') });
    const fee = shown(page).getByLabel(tr('categoryFee'));
    await shown(page).getByLabel(tr('categoryName')).fill('Juniori');
    await fee.fill('12,345');
    await pressStill(save, [cancel, fee], line('alert', tr('invalid_category_fee')), 'category-fee-refused');

    await fee.fill('5');
    await failedSave(save, [cancel, fee], 'create_category_with_rules', 'category-failed');
    await visible(shown(page).getByRole('heading', { name: 'Juniori', level: 1 }));

    // A stored category changed meanwhile elsewhere: the retry that reloads
    // it is offered beside Save, and the reload keeps the form in place.
    await openTournament(page, 'Kup Bačke');
    await tournamentSection(page, 'tournamentTab_categories');
    await clickTaken(
      shown(page).getByRole('button', { name: `${tr('editCategory')}: Seniori` }),
      'the category editor',
    );
    await visible(fee);
    await frameIdle(page, 'the category read');
    await fee.fill('5');
    await session.fault({ command: 'update_category_with_rules', answer: 'draw_conflict' });
    await pressStill(save, [cancel, fee], line('alert', tr('draw_conflict')), 'category-conflict');
    const retry = shown(page)
      .getByRole('alert')
      .getByRole('button', { name: tr('retry') });
    // In sight before it is measured, as it is for a person who clicks it.
    await retry.scrollIntoViewIfNeeded();
    await drawn(page);
    const before = await corners([save, cancel, fee]);
    await clickTaken(retry, 'the retry that reloads the category');
    await clickTaken(page.locator('dialog[open]').getByRole('button', { name: w.discard }), w.discard);
    await visible(save);
    await frameIdle(page, 'the category read again');
    await drawn(page);
    stayed('category-reloaded', before, await corners([save, cancel, fee]));
    expect(await focusedName(page)).not.toBe('body');
    expect(made.entries).toHaveLength(2);
  });

  it('keeps the player editor where it was through a refused save and a photo chosen and removed', async () => {
    await openNewPlayer(page);
    const save = shown(page).locator('form button[type="submit"]');
    const cancel = shown(page).getByRole('button', { name: tr('cancelEdit') });
    const name = shown(page).getByLabel(tr('playerName'));
    const file = shown(page).locator('.file-button');
    await name.fill(invisibleName);
    await shown(page).getByLabel(tr('birthYear')).fill('1990');
    await pressStill(save, [cancel, name, file], line('alert', tr('name_required')), 'player-refused');

    await pictureComesAndGoes(
      shown(page).getByLabel(tr('photo')),
      tr('removePhoto'),
      pngImage(300, 200),
      [save, cancel],
      file,
      'player-photo',
    );

    await name.fill('Marko Fotić');
    await failedSave(save, [cancel, name, file], 'save_player_checked', 'player-failed');
    await visible(line('status', tr('playerSaved')));
  });

  it('keeps the player list where it was when a delete is refused and when a player is deleted', async () => {
    const invoke = pageInvoke(page);
    await category(invoke, 'knockout', ['Zoran Brisić', 'Vesna Brisić'], {}, { tournament: 'Kup brisanja' });
    // A player of no category, last by name.
    await addPlayer(invoke, 'Žarko Poslednji', '');
    await openDashboard(page);
    await openPlayers(page);
    const list = shown(page).locator('.player-profile');
    await visible(list.first());
    await frameIdle(page, 'the players read');
    const add = shown(page).getByRole('button', { name: tr('addPlayer') });
    const search = shown(page).getByLabel(tr('searchPlayers'));
    const first = list.first().getByRole('button').first();
    const refused = shown(page).getByRole('button', { name: new RegExp(`^${tr('deletePlayer')}: Zoran Brisić`) });
    const confirm = page.locator('dialog[open]').getByRole('button', { name: tr('deletePlayer') });
    await refused.scrollIntoViewIfNeeded();
    await drawn(page);
    const before = await corners([add, search, first, refused]);
    await clickTaken(refused, 'delete Zoran Brisić');
    await clickTaken(confirm, 'the delete of Zoran Brisić confirmed');
    await visible(line('alert', tr('player_in_use')));
    await frameIdle(page, 'the delete refused');
    await drawn(page);
    stayed('player-in-use', before, await corners([add, search, first, refused]));
    expect(await focusedName(page)).not.toBe('body');
    await shot('player-in-use');

    // A player goes: the tools above the list stay.
    await search.fill('Žarko');
    const last = shown(page).getByRole('button', { name: `${tr('deletePlayer')}: Žarko Poslednji` });
    await visible(last);
    await drawn(page);
    const kept = await corners([add, search, last]);
    await clickTaken(last, 'delete Žarko Poslednji');
    await clickTaken(confirm, 'the delete of Žarko Poslednji confirmed');
    await visible(line('status', tr('playerDeleted')));
    await frameIdle(page, 'the player deleted');
    await drawn(page);
    stayed('player-deleted', kept.slice(0, 2), await corners([add, search]));
    expect(await focusedName(page)).not.toBe('body');
    await shot('player-deleted');
  });

  it('keeps the backup cards where they were when a backup fails and while the list is read again', async () => {
    await clickTaken(shown(page).locator('.sidebar-nav').getByRole('button', { name: w.backups }), 'the backups');
    const create = shown(page).getByRole('button', { name: w.createBackup });
    const check = shown(page).getByRole('button', { name: w.check });
    await visible(create);
    await frameIdle(page, 'the backups read');
    // One backup at least, so that the list has a card.
    await clickTaken(create, 'the first backup');
    const card = shown(page).getByRole('button', { name: w.exportCopy }).first();
    await visible(card);
    await frameIdle(page, 'the first backup');
    await session.fault({ command: 'create_backup', answer: 'storage' });
    await pressStill(create, [check, card], line('alert', tr('storage')), 'backup-failed');

    // While the list is read again after a backup, the cards stay put. The
    // list is asked for once the backup is made, a while after the click.
    const before = await corners([create, check, card]);
    const release = await holdCommand(page, 'list_backups');
    await clickTaken(create, 'a backup while the list is held');
    await release.held();
    await visible(shown(page).getByRole('button', { name: w.exportCopy }).nth(1).or(card));
    await drawn(page);
    stayed('backup-reading', before, await corners([create, check, card]));
    await release();
    await frameIdle(page, 'the list read again');
    await drawn(page);
    stayed('backup-read', before.slice(0, 2), await corners([create, check]));
    expect(await focusedName(page)).not.toBe('body');

    // An export is told with its path, whose folder names may run longer
    // than the line without a place to break: it wraps inside its card's
    // line, and the cards stay.
    const folders = '/TurniriStonogTenisaKlubaSpinrokVojvodinaRezervneKopijeIzvezeneZaArhivuSezone2026/';
    await page.route(/\/__spinrok\/command\/export_backup(\?|$)/, async (route) => {
      const response = await route.fetch();
      await route.fulfill({ response, body: (await response.text()).replace('/exports/', folders) });
    });
    await pressStill(card, [create, check], line('status', folders), 'backup-exported');
    const notice = shown(page).locator('.card-line', { hasText: folders });
    expect(await notice.evaluate((box) => box.scrollWidth - box.clientWidth)).toBe(0);
  });
});
