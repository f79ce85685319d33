// Where the focus rests after a press that disables or takes away its own
// control, on every screen that has such a press: at the control itself when
// it takes the focus again (or the one drawn anew in its stead), else at its
// place (the row, line or form it stood in, where it lies), or on a control
// of the same record (the dialog's opener, the entry's other button). Never
// on the body, out of sight, or on a control of another record or another
// section, where a key meant for the pressed control would act: not even one
// that now reads as the pressed one did. The focus is given where it lies:
// nothing scrolls for it. The place takes no key: Space and Enter there send
// no command, open no dialog, change no section and scroll nothing; Tab and
// Shift+Tab go on from where the pressed control stood. Every press goes
// through the recording judge, in a small window in Serbian and a large one
// in English.
import { randomUUID } from 'node:crypto';
import type { Locator, Page } from 'playwright-core';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { membersLabel, playerLabel } from '../../src/lib/players';
import type { Entry, Player } from '../../src/lib/records';
import { text, type TextKey } from '../../src/lib/texts';
import { pageRequests } from './harness';
import { wheelScrolls } from './press';
import {
  checkTaken,
  clickTaken,
  focused,
  frameIdle,
  keyboardEvent,
  openCategory,
  openDashboard,
  openPlayers,
  openTournament,
  pressOn,
  shown,
  smallAndLarge,
  spokenName,
  tournamentSection,
} from './keyboard-event';
import {
  addPlayer,
  category as makeCategory,
  choose,
  knockoutCategories,
  pageInvoke,
  saveAutomaticDraw,
  type Invoke,
} from './setup';
import { drawn, focusSeen, settled } from './steady';
import { commandsSettled, until, visible } from './wait';

// Where the focus came to rest, as the page tells it.
interface Rest {
  // The focused element as a person hears it; "body" when the focus fell.
  focused: string;
  // A control (rather than a part of the page that holds the focus where
  // one was), and whether it is the pressed control itself, or one of the
  // same record.
  control: boolean;
  pressed: boolean;
  // The focused element contains what lies at the pressed control's place.
  atPlace: boolean;
  // Some of it lies in the window, on top where it is seen.
  inSight: boolean;
}

// What a key could change: the commands sent, the dialogs open, the section
// shown, and the scroll of every part of the page.
interface PageState {
  dialogs: number;
  section: string;
  scrolls: string[];
}

// How far a place may end from where its removed control was: a row's height.
const nextTo = 48;

function restAt([x, y, pressedName, nextTo]: [number, number, string, number]): Rest {
  const active = document.activeElement;
  if (!(active instanceof HTMLElement) || active === document.body) {
    return { focused: 'body', control: false, pressed: false, atPlace: false, inSight: false };
  }
  const name = (active.getAttribute('aria-label') ?? active.textContent ?? '').trim().replace(/\s+/g, ' ');
  // A control that was on the screen beside the pressed one is never it,
  // whatever it reads now: in a list whose labels count its rows, the next
  // row's button takes the removed row's label.
  const present = (window as unknown as { __pressWatch: PressWatch }).__pressWatch.others.has(active);
  const box = active.getBoundingClientRect();
  const left = Math.max(box.left, 0);
  const top = Math.max(box.top, 0);
  const right = Math.min(box.right, innerWidth);
  const bottom = Math.min(box.bottom, innerHeight);
  const centre = document.elementFromPoint((left + right) / 2, (top + bottom) / 2);
  const hit = document.elementFromPoint(x, y);
  return {
    focused: `${active.tagName.toLowerCase()}${active.className ? `.${[...active.classList].join('.')}` : ''}: ${name.slice(0, 80)}`,
    control: active.matches('button, input, select, textarea, a[href], summary, [role="combobox"]'),
    pressed: name === pressedName && !present,
    // What lies where the control was is the place's, or the place, shrunk
    // by the row that went, ends next to it.
    atPlace:
      (hit !== null && active.contains(hit)) ||
      (x >= box.left && x <= box.right && y >= box.top - nextTo && y <= box.bottom + nextTo),
    inSight: right > left && bottom > top && centre !== null && active.contains(centre),
  };
}

// What the page saw of a press, kept in the page from just before it: the
// elements that were there beside the pressed control, and every scroll
// that a focus given from the press on made.
interface PressWatch {
  others: WeakSet<Element>;
  pressed: boolean;
  scrolledByFocus: string[];
  stop(): void;
}

// Watches the press on `pressed` from its click on (the first moment the
// page meets it): each focus the page gives, and whether it scrolled the
// window or a box around the element focused. A part of the page focused
// otherwise than where it lies is scrolled into view before any focus
// event comes, so the focus call itself is watched. What the press itself
// moves (a list that shortens the page under its scroll, a dialog's opener
// brought in whole with its ring) is no focus's doing.
function watchPress(pressed: Element) {
  const around = (element: Element) => {
    const boxes: string[] = [`window ${scrollX},${scrollY}`];
    for (let box = element.parentElement; box; box = box.parentElement) {
      boxes.push(`${box.tagName.toLowerCase()}.${[...box.classList].join('.')} ${box.scrollTop},${box.scrollLeft}`);
    }
    return boxes;
  };
  const focus = HTMLElement.prototype.focus;
  HTMLElement.prototype.focus = function (this: HTMLElement, options?: FocusOptions) {
    if (!watch.pressed) return focus.call(this, options);
    const before = around(this);
    focus.call(this, options);
    const after = around(this);
    const moved = after.filter((box, at) => box !== before[at]);
    const name = `${this.tagName.toLowerCase()}.${[...this.classList].join('.')}`;
    if (moved.length > 0) watch.scrolledByFocus.push(`${name}: ${moved.join('; ')}`);
  };
  const click = (event: Event) => {
    if (event.target instanceof Node && pressed.contains(event.target)) watch.pressed = true;
  };
  const watch: PressWatch = {
    others: new WeakSet([...document.querySelectorAll('*')].filter((el) => el !== pressed)),
    pressed: false,
    scrolledByFocus: [],
    stop: () => {
      HTMLElement.prototype.focus = focus;
      window.removeEventListener('click', click, true);
    },
  };
  window.addEventListener('click', click, true);
  (window as unknown as { __pressWatch: PressWatch }).__pressWatch = watch;
}

// What the watch saw; it ends.
function pressWatched() {
  const watch = (window as unknown as { __pressWatch: PressWatch }).__pressWatch;
  watch.stop();
  return { pressed: watch.pressed, scrolledByFocus: watch.scrolledByFocus };
}

function stateOfPage(): PageState {
  const tab = document.querySelector('[role="tabpanel"]:not([hidden])');
  const current = [...(tab?.querySelectorAll('[aria-current="page"], [aria-pressed="true"]') ?? [])].map((el) =>
    (el.textContent ?? '').trim(),
  );
  const scrolls = [...document.querySelectorAll('*')]
    .filter((el) => el.scrollTop !== 0 || el.scrollLeft !== 0)
    .map((el) => `${el.tagName.toLowerCase()}.${[...el.classList].join('.')}: ${el.scrollTop},${el.scrollLeft}`);
  return {
    dialogs: document.querySelectorAll('dialog[open]').length,
    section: `${tab?.id} ${tab?.querySelector('h1')?.textContent?.trim()} ${current.join(' | ')}`,
    scrolls: [`window: ${scrollX},${scrollY}`, ...scrolls],
  };
}

describe.each(smallAndLarge)('the focus after a press in $language, $theme, $width×$height', (look) => {
  const event = keyboardEvent();
  const tr = (key: TextKey) => text(look.language, key);
  const say = (words: { sr: string; en: string }) => words[look.language];
  let page: Page;
  let invoke: Invoke;
  let freePlayer = '';

  beforeAll(async () => {
    page = await event.openFrame(look);
    invoke = pageInvoke(page);
    freePlayer = say({ sr: 'Slobodan Nikolić', en: 'Free Nikolić' });
    await addPlayer(invoke, freePlayer, 'Mladost');
  });

  const tab = () => shown(page);
  const commandCount = async () =>
    (await pageRequests(page, null)).filter((request) => request.path.startsWith('/__spinrok/command/')).length;

  // Until the page is idle after a press: no command under way, and the frame
  // idle unless a dialog holds it.
  async function idle(what: string) {
    await commandsSettled(page, what);
    if ((await page.locator('dialog[open]').count()) === 0) await frameIdle(page, what);
  }

  // Presses `control` once, waits for `done` (what the press does), and
  // checks where the focus rests: at `place` (the control's own, unless
  // told: a dialog's button acts on its opener's record) or on a control of
  // the `same` record, in sight, given without scrolling anything. Then
  // Space and Enter there do nothing.
  async function pressAndRest(
    control: Locator,
    what: string,
    done: () => Promise<void>,
    { place = control, same }: { place?: Locator; same?: Locator } = {},
  ) {
    await control.scrollIntoViewIfNeeded();
    await drawn(page);
    const box = (await place.boundingBox())!;
    const pressedName = await control.evaluate((el) =>
      (el.getAttribute('aria-label') ?? el.textContent ?? '').trim().replace(/\s+/g, ' '),
    );

    await control.evaluate(watchPress);
    await clickTaken(control, what);
    await done();
    await idle(what);
    await until(
      () => page.evaluate(() => document.activeElement !== document.body && document.activeElement !== null),
      true,
      `${what}: the focus back in the page`,
    );
    const args: [number, number, string, number] = [box.x + box.width / 2, box.y + box.height / 2, pressedName, nextTo];
    const rest = await settled(page, () => page.evaluate(restAt, args), `${what}: the focus at rest`);
    const watched = await page.evaluate(pressWatched);
    const sameRecord =
      same !== undefined &&
      (await same.first().evaluate((el) => el === document.activeElement || el.contains(document.activeElement)));
    const where = rest.pressed || sameRecord || (!rest.control && rest.atPlace);
    expect({ what, focused: rest.focused, where, inSight: rest.inSight }).toEqual({
      what,
      focused: rest.focused,
      where: true,
      inSight: true,
    });
    // A place is focused where it lies: scrolled into view, it would jump
    // from under the eye.
    expect({ what, ...watched }).toEqual({ what, pressed: true, scrolledByFocus: [] });
    // A control of the same record answers its keys as ever; a place takes none.
    if (!rest.control) await keysDoNothing(what);
    await event.screenshot(
      page,
      `focus-after-press-${look.language}-${look.theme}-${look.width}-${what.replace(/\W+/g, '-')}`,
    );
  }

  // Space, then Enter, on the focus: no command, no dialog, no other
  // section, nothing scrolled, and the focus where it was.
  async function keysDoNothing(what: string) {
    const focused = page.locator(':focus');
    const name = await focused.evaluate((el) => el.outerHTML.slice(0, 80));
    const before = { state: await page.evaluate(stateOfPage), commands: await commandCount() };
    for (const key of [' ', 'Enter']) {
      await pressOn(focused, key, `${what}: ${key} at the focus`);
      await drawn(page);
    }
    await idle(`${what}: the keys`);
    await drawn(page);
    const after = { state: await page.evaluate(stateOfPage), commands: await commandCount() };
    expect({ what, ...after }).toEqual({ what, ...before });
    expect(await page.evaluate(() => document.activeElement?.outerHTML.slice(0, 80))).toBe(name);
  }

  // Tab, or Shift+Tab, from a place that holds the focus: the focus goes on
  // to `next`, the control after (or before) where the pressed one stood,
  // in sight, and nothing scrolls for it: not to the top of the place, where
  // its own first control lies.
  async function tabFromPlace(key: 'Tab' | 'Shift+Tab', what: string, next: Locator) {
    const place = page.locator(':focus');
    const from = await place.evaluate((el) => el.outerHTML.slice(0, 80));
    const before = await page.evaluate(stateOfPage);
    await pressOn(place, key, what);
    await until(
      () => page.evaluate((from) => document.activeElement?.outerHTML.slice(0, 80) !== from, from),
      true,
      `${what}: the focus gone on`,
    );
    const rest = await settled(
      page,
      async () => ({
        focused: await focused(page),
        onNext: await next.evaluate((el) => el === document.activeElement),
        seen: await focusSeen(page),
        scrolls: (await page.evaluate(stateOfPage)).scrolls,
      }),
      `${what}: the focus at rest`,
    );
    expect({ what, ...rest }).toEqual({
      what,
      focused: await spokenName(next),
      onNext: true,
      seen: 'seen',
      scrolls: before.scrolls,
    });
    await event.screenshot(
      page,
      `focus-after-press-${look.language}-${look.theme}-${look.width}-${what.replace(/\W+/g, '-')}`,
    );
  }

  // The real window's engine has no scroll anchoring, which in Chromium
  // keeps what is in view in place while the content above it changes: a
  // journey that must see what the real window shows turns it off.
  const noAnchoring = 'journey-no-anchoring';
  const anchoringOff = () =>
    page.evaluate((id) => {
      const style = document.createElement('style');
      style.id = id;
      style.textContent = '.workspace-scroll { overflow-anchor: none; }';
      document.head.append(style);
    }, noAnchoring);

  // A journey that failed with a dialog open leaves the next one the page,
  // and as the browser draws it.
  afterEach(async () => {
    while ((await page.locator('dialog[open]').count()) > 0) await page.keyboard.press('Escape');
    await page.evaluate((id) => {
      document.getElementById(id)?.remove();
      (window as unknown as { __pressWatch?: PressWatch }).__pressWatch?.stop();
    }, noAnchoring);
  });

  // The dialog on top, once it is open.
  const dialog = () => page.locator('dialog[open]').last();
  const dialogClosed = () => until(() => page.locator('dialog[open]').count(), 0, 'the dialog closed');

  it('keeps the focus in the category list when a category is deleted, or its deletion cancelled', async () => {
    await openTournament(page, 'Kup Vojvodine');
    await tournamentSection(page, 'tournamentTab_categories');
    const remove = tab().getByRole('button', { name: `${tr('deleteCategory')}: Kadeti · ${tr('singles')}` });
    await clickTaken(remove, 'delete Kadeti');
    await pressAndRest(
      dialog().getByRole('button', { name: tr('cancelDelete') }),
      'cancel the deletion',
      dialogClosed,
      {
        place: remove,
        same: remove,
      },
    );
    await clickTaken(remove, 'delete Kadeti again');
    const row = tab().locator('.row', { hasText: 'Kadeti' });
    await pressAndRest(
      dialog().getByRole('button', { name: tr('deleteCategory') }),
      'confirm the deletion',
      async () => {
        await dialogClosed();
        await until(() => row.count(), 0, 'the row of Kadeti gone');
      },
      { place: remove },
    );
  });

  it('goes on with Tab and Shift+Tab from where a deleted category stood in a long list', async () => {
    const tournamentId = randomUUID();
    await invoke('create_tournament_with_cover', { id: tournamentId, name: 'Kup Zrenjanina', cover: null });
    const names = Array.from({ length: 20 }, (_, at) => `Kategorija ${String(at + 1).padStart(2, '0')}`);
    await knockoutCategories(
      invoke,
      tournamentId,
      names.map((name) => [name, 'singles', 0] as const),
    );
    await openTournament(page, 'Kup Zrenjanina');
    await tournamentSection(page, 'tournamentTab_categories');
    const open = (name: string) => tab().locator('.row .open', { hasText: name });
    const remove = (name: string) =>
      tab().getByRole('button', { name: `${tr('deleteCategory')}: ${name} · ${tr('singles')}` });
    // One deletion in the middle for each way, each from the place it
    // leaves: Tab goes to the next category's first control, Shift+Tab to
    // the last control of the one before. Then the first category, with the
    // top of the list in the window: the list, which then holds the focus,
    // runs on far below the window, and would be scrolled to its top were it
    // focused otherwise than where it lies.
    for (const [gone, key, next] of [
      ['Kategorija 12', 'Tab', open('Kategorija 13')],
      ['Kategorija 06', 'Shift+Tab', remove('Kategorija 05')],
      ['Kategorija 01', 'Tab', open('Kategorija 02')],
    ] as const) {
      await clickTaken(remove(gone), `delete ${gone}`);
      await pressAndRest(
        dialog().getByRole('button', { name: tr('deleteCategory') }),
        `confirm the deletion of ${gone}`,
        async () => {
          await dialogClosed();
          await until(() => tab().locator('.row', { hasText: gone }).count(), 0, `the row of ${gone} gone`);
        },
        { place: remove(gone) },
      );
      await tabFromPlace(key, `${key} from where ${gone} stood`, next);
    }
  });

  it('keeps the focus at the draft save of the draw setup, from where Tab and Shift+Tab go on', async () => {
    await openCategory(page, 'Kup Vojvodine', 'Juniori', 'settings');
    const setup = tab().locator('.draw-workspace');
    const save = setup.getByRole('button', { name: say({ sr: 'Sačuvaj nacrt', en: 'Save draft' }) });
    // The controls beside the save in the page: the view of the draw, which
    // the save enables, and the last place of the arrangement.
    const next = {
      Tab: setup.getByRole('button', { name: tr('draw'), exact: true }),
      'Shift+Tab': setup.locator('.draw-sections').getByRole('combobox').last(),
    };
    for (const key of ['Tab', 'Shift+Tab'] as const) {
      await clickTaken(
        setup.getByRole('button', { name: say({ sr: 'Napravi raspored', en: 'Create arrangement' }) }),
        'a new arrangement',
      );
      await clickTaken(
        setup.getByRole('button', { name: say({ sr: 'Zameni trenutni nacrt', en: 'Replace current draft' }) }),
        'replace the draft',
      );
      await until(() => save.isEnabled(), true, 'the draft ready to save');
      await pressAndRest(save, `save the draft, then ${key}`, () =>
        visible(setup.getByText(say({ sr: 'Nacrt sačuvan.', en: 'Draft saved.' }), { exact: true }).last()),
      );
      await tabFromPlace(key, `${key} after the draft saved`, next[key]);
    }
  });

  it('keeps the focus in the result dialog after a table number is saved or cleared, and on the match after a result', async () => {
    await openCategory(page, 'Kup Vojvodine', 'Finale', 'matches');
    const words = (sr: string, en: string) => say({ sr, en });
    const enter = tab().getByRole('button', { name: words('Unesi rezultat', 'Enter result') });
    await clickTaken(enter, 'the final’s result');
    const table = dialog().getByLabel(words('Broj stola', 'Table number'));
    const saveTable = dialog().getByRole('button', { name: words('Sačuvaj sto', 'Save table') });
    const saved = () => visible(dialog().getByText(words('Sto je sačuvan.', 'Table saved.')));
    await table.fill('4');
    await pressAndRest(saveTable, 'save table 4', saved);
    await table.fill('');
    await pressAndRest(saveTable, 'clear the table', saved);
    await pressAndRest(
      dialog().getByRole('button', { name: words('Otkaži', 'Cancel') }),
      'cancel the result',
      dialogClosed,
      {
        place: enter,
        same: enter,
      },
    );
  });

  it('keeps the focus on the group’s ranking after its order is saved or cancelled', async () => {
    await openCategory(page, 'Kup Vojvodine', 'Seniori', 'groups');
    // The last group, far down the page: the groups are read again after
    // the save, and a view that lost their height meanwhile would drop the
    // page's scroll, as the real window does, with no anchor to hold it.
    await anchoringOff();
    const ranking = tab()
      .getByRole('button', { name: say({ sr: 'Plasman', en: 'Ranking' }), exact: true })
      .last();
    await clickTaken(ranking, 'the last group’s ranking');
    await pressAndRest(
      dialog().getByRole('button', { name: say({ sr: 'Otkaži', en: 'Cancel' }) }),
      'cancel the order',
      dialogClosed,
      {
        place: ranking,
        same: ranking,
      },
    );
    await clickTaken(ranking, 'the last group’s ranking again');
    await pressAndRest(
      dialog().getByRole('button', { name: say({ sr: 'Sačuvaj ručno', en: 'Save manual order' }) }),
      'save the order',
      dialogClosed,
      { place: ranking, same: ranking },
    );
  });

  it('keeps the focus on the entry withdrawn or restored', async () => {
    await openCategory(page, 'Kup Vojvodine', 'Juniori', 'registrations');
    const card = tab().locator('.entry-card').first();
    const withdraw = card.getByRole('button', { name: new RegExp(`^${tr('withdrawEntry')}: `) });
    await pressAndRest(
      withdraw,
      'withdraw the first entry',
      () => visible(card.getByRole('button', { name: new RegExp(`^${tr('restoreEntry')}: `) })),
      {
        same: card,
      },
    );
    const restore = card.getByRole('button', { name: new RegExp(`^${tr('restoreEntry')}: `) });
    await pressAndRest(restore, 'restore the first entry', () => visible(withdraw), { same: card });
  });

  it('keeps the focus at the pairs when a pair is added or removed', async () => {
    await openCategory(page, 'Kup Novog Sada', 'Parovi', 'registrations');
    const form = tab().locator('.form-panel');
    const row = (name: string) => form.locator('.picker-row', { hasText: name });
    await until(() => row('Igrač A Petrović').locator('input').isEnabled(), true, 'the picker ready');
    await checkTaken(row('Igrač A Petrović').locator('input'), 'Igrač A');
    await checkTaken(row('Igrač B Petrović').locator('input'), 'Igrač B');
    const add = form.getByRole('button', { name: tr('addPair'), exact: true });
    await pressAndRest(add, 'add the pair', () => visible(form.locator('.pair-row')));
    const remove = form.getByRole('button', { name: `${tr('removePair')}: 1` });
    await pressAndRest(remove, 'remove the pair', () => until(() => form.locator('.pair-row').count(), 0, 'no pair'));
  });

  it('keeps the focus off the other pair when the first of two is removed', async () => {
    await openCategory(page, 'Kup Novog Sada', 'Parovi', 'registrations');
    const form = tab().locator('.form-panel');
    const row = (name: string) => form.locator('.picker-row', { hasText: name });
    const pairs = form.locator('.pair-row');
    const add = form.getByRole('button', { name: tr('addPair'), exact: true });
    await until(() => row('Igrač C Petrović').locator('input').isEnabled(), true, 'the picker ready');
    for (const [first, second] of [
      ['C', 'D'],
      ['E', 'F'],
    ]) {
      await checkTaken(row(`Igrač ${first} Petrović`).locator('input'), `Igrač ${first}`);
      await checkTaken(row(`Igrač ${second} Petrović`).locator('input'), `Igrač ${second}`);
      await clickTaken(add, `the pair ${first} and ${second}`);
    }
    await until(() => pairs.count(), 2, 'two pairs prepared');
    // The second pair's button stays, and reads as the first's did: Space
    // and Enter at the focus must not remove that pair too.
    await pressAndRest(
      form.getByRole('button', { name: `${tr('removePair')}: 1` }),
      'remove the first of two pairs',
      () => until(() => pairs.count(), 1, 'one pair left'),
    );
    const names = (labels: string[]) => labels.map((label) => label.replace(/ \(\w+\)/g, ''));
    expect({
      onPair: await page.evaluate(() => document.activeElement?.closest('.pair-row') !== null),
      pairs: names(await pairs.allInnerTexts()),
    }).toEqual({ onPair: false, pairs: ['Igrač E Petrović / Igrač F Petrović'] });
    // The form left as the other journeys find it.
    await clickTaken(form.getByRole('button', { name: `${tr('removePair')}: 1` }), 'the second pair');
    await until(() => pairs.count(), 0, 'no pair');
  });

  it('keeps the view and the focus when a refused registration is tried again', async () => {
    await openCategory(page, 'Kup Vojvodine', 'Juniori', 'registrations');
    const form = tab().locator('.form-panel');
    const submit = form.locator('button[type="submit"]');
    const row = (name: string) => form.locator('.picker-row', { hasText: name });
    await until(() => row('Igrač K Petrović').locator('input').isEnabled(), true, 'the picker ready');
    await checkTaken(row('Igrač K Petrović').locator('input'), 'Igrač K');
    await checkTaken(row('Igrač L Petrović').locator('input'), 'Igrač L');
    // Igrač L is registered meanwhile, as from another work tab.
    const players = await invoke<{ id: string; name: string }[]>('list_players');
    const tournaments =
      await invoke<{ id: string; name: string; categories: { id: string; name: string }[] }[]>('list_tournaments');
    const cup = tournaments.find((t) => t.name === 'Kup Vojvodine')!;
    await invoke('register_entries', {
      tournamentId: cup.id,
      categoryId: cup.categories.find((c) => c.name === 'Juniori')!.id,
      playerGroups: [[players.find((p) => p.name === 'Igrač L Petrović')!.id]],
    });
    await clickTaken(submit, 'register the two');
    const retry = form.getByRole('button', { name: tr('retry'), exact: true });
    await visible(retry);
    await idle('the refusal');
    // As a person left the view with the wheel: the work area at the form's
    // foot, the entries above it scrolled out, at least in part, and the
    // picker part of the way down its list. The entries are read again over the
    // retry: a panel that lost their height meanwhile would shorten the page
    // under the scroll, and everything in view would jump.
    await anchoringOff();
    const area = tab().locator('.workspace-scroll');
    const picker = form.locator('.registration-picker');
    const scrollTop = (box: Locator) => box.evaluate((el) => el.scrollTop);
    const footRoom = await area.evaluate((el) => el.scrollHeight - el.clientHeight - el.scrollTop);
    await wheelScrolls(area, submit, footRoom, 'the work area to the form’s foot');
    await wheelScrolls(picker, picker, -100, 'the picker up a little');
    const view = () =>
      Promise.all([
        submit.boundingBox(),
        picker.boundingBox(),
        form.getByRole('heading', { name: tr('register') }).boundingBox(),
      ]).then((boxes) => boxes.map((box) => ({ x: box!.x, y: box!.y })));
    const before = { view: await view(), picker: await scrollTop(picker) };
    expect({
      entriesOut: await tab()
        .locator('.players-section > .panel')
        .first()
        .evaluate((panel, top) => panel.getBoundingClientRect().top < top, (await area.boundingBox())!.y),
      pickerDown: before.picker > 0,
      areaAtFoot: await area.evaluate((el) => el.scrollHeight - el.clientHeight - el.scrollTop < 1),
    }).toEqual({ entriesOut: true, pickerDown: true, areaAtFoot: true });
    await pressAndRest(
      retry,
      'try again',
      () => visible(tab().locator('.entry-card', { hasText: 'Igrač L Petrović' })),
      {
        place: submit,
      },
    );
    // The register button, the picker and the form's heading where they
    // were, and the picker's list as far down, within a pixel.
    const after = { view: await view(), picker: await scrollTop(picker) };
    const near = (d: number) => (Math.abs(d) <= 1 ? 0 : Math.round(d));
    expect({
      moved: after.view.map((box, at) => ({
        dx: near(box.x - before.view[at].x),
        dy: near(box.y - before.view[at].y),
      })),
      picker: near(after.picker - before.picker),
    }).toEqual({ moved: before.view.map(() => ({ dx: 0, dy: 0 })), picker: 0 });
  });

  it('keeps the focus on the match after its result is saved', async () => {
    await openCategory(page, 'Kup Vojvodine', 'Finale', 'matches');
    const enter = tab().getByRole('button', { name: say({ sr: 'Unesi rezultat', en: 'Enter result' }) });
    await clickTaken(enter, 'the final’s result');
    const sets = dialog().locator('.set-row');
    for (let at = 0; at < 3; at++) {
      if ((await sets.count()) <= at) {
        await clickTaken(dialog().getByRole('button', { name: say({ sr: 'Dodaj set', en: 'Add set' }) }), 'a set more');
      }
      const inputs = sets.nth(at).locator('input');
      await inputs.nth(0).fill('11');
      await inputs.nth(1).fill('7');
    }
    // The final's card, whose button reads "Edit result" once it has one.
    const card = tab().locator('article', { hasText: 'Igrač A Petrović' });
    await pressAndRest(
      dialog().getByRole('button', { name: say({ sr: 'Sačuvaj rezultat', en: 'Save result' }) }),
      'save the result',
      dialogClosed,
      { place: enter, same: card },
    );
  });

  it('keeps the focus on the completion control when a category is completed and reopened', async () => {
    await openCategory(page, 'Kup Vojvodine', 'Veterani', 'results');
    const complete = tab().getByRole('button', { name: say({ sr: 'Završi kategoriju', en: 'Complete category' }) });
    const reopen = tab().getByRole('button', { name: say({ sr: 'Ponovo otvori', en: 'Reopen' }) });
    const confirm = () => dialog().getByRole('button', { name: say({ sr: 'Potvrdi', en: 'Confirm' }) });
    await clickTaken(complete, 'complete Veterani');
    await pressAndRest(
      dialog().getByRole('button', { name: say({ sr: 'Otkaži', en: 'Cancel' }) }),
      'cancel the completion',
      dialogClosed,
      {
        place: complete,
        same: complete,
      },
    );
    await clickTaken(complete, 'complete Veterani again');
    await pressAndRest(
      confirm(),
      'confirm the completion',
      async () => {
        await dialogClosed();
        await visible(reopen);
      },
      { place: complete, same: reopen },
    );
    await clickTaken(reopen, 'reopen Veterani');
    await pressAndRest(
      confirm(),
      'confirm the reopening',
      async () => {
        await dialogClosed();
        await visible(complete);
      },
      { place: reopen, same: complete },
    );
  });

  it('keeps the focus on the cash desk’s row after a collection and a refund', async () => {
    await openTournament(page, 'Kup Novog Sada');
    await tournamentSection(page, 'tournamentTab_cash');
    const desk = tab().locator('.cash-desk');
    const row = desk.locator('tr[data-player]').first();
    await visible(row);
    await frameIdle(page, 'the cash desk read');
    await checkTaken(row.getByRole('checkbox').first(), 'the first category of the first row');
    const collect = row.getByRole('button', { name: new RegExp(`^${tr('pay')}: `) });
    await pressAndRest(collect, 'collect', () => visible(desk.getByRole('status').getByText(tr('cashSaved'))), {
      same: row,
    });
    await checkTaken(row.getByRole('checkbox').first(), 'the category just paid');
    const refund = row.getByRole('button', { name: new RegExp(`^${tr('refund')}: `) });
    await clickTaken(refund, 'refund');
    await pressAndRest(dialog().getByRole('button', { name: tr('cancelDelete') }), 'cancel the refund', dialogClosed, {
      place: refund,
      same: row,
    });
    await clickTaken(refund, 'refund again');
    await pressAndRest(
      dialog().getByRole('button', { name: tr('refund'), exact: true }),
      'confirm the refund',
      dialogClosed,
      {
        place: refund,
        same: row,
      },
    );
  });

  it('keeps the focus in the player directory when a player is deleted', async () => {
    await openDashboard(page);
    await openPlayers(page);
    const directory = tab();
    await directory.getByLabel(tr('searchPlayers')).fill(freePlayer);
    const remove = directory.getByRole('button', { name: new RegExp(`^${tr('deletePlayer')}: ${freePlayer}`) });
    await visible(remove);
    await clickTaken(remove, `delete ${freePlayer}`);
    await pressAndRest(
      dialog().getByRole('button', { name: tr('cancelDelete') }),
      'cancel the player’s deletion',
      dialogClosed,
      {
        place: remove,
        same: remove,
      },
    );
    await clickTaken(remove, `delete ${freePlayer} again`);
    await pressAndRest(
      dialog().getByRole('button', { name: tr('deletePlayer'), exact: true }),
      'confirm the player’s deletion',
      async () => {
        await dialogClosed();
        await until(() => remove.count(), 0, 'the player gone');
      },
      { place: remove },
    );
  });

  it('keeps the focus on the player directory’s heading after a player is saved', async () => {
    await openDashboard(page);
    await openPlayers(page);
    await tab().getByLabel(tr('searchPlayers')).fill('Ana Kovač');
    await clickTaken(tab().getByRole('button', { name: new RegExp(`^${tr('editPlayer')}: Ana Kovač`) }), 'edit Ana');
    const city = tab().getByLabel(tr('city'));
    await visible(city);
    await frameIdle(page, 'the player read');
    await city.fill('Novi Sad');
    // The directory comes in the editor's stead: its heading introduces it.
    await pressAndRest(
      tab().getByRole('button', { name: tr('savePlayer') }),
      'save the player',
      () => visible(tab().getByText(tr('playerSaved'))),
      { same: tab().getByRole('heading', { level: 1 }) },
    );
    expect(
      await tab()
        .getByRole('heading', { level: 1 })
        .evaluate((h1) => h1 === document.activeElement),
    ).toBe(true);
  });

  it('keeps the focus at the register button’s place after a registration', async () => {
    await openCategory(page, 'Kup Vojvodine', 'Juniori', 'registrations');
    const form = tab().locator('.form-panel');
    const row = form.locator('.picker-row', { hasText: 'Igrač I Petrović' });
    await until(() => row.locator('input').isEnabled(), true, 'the picker ready');
    await checkTaken(row.locator('input'), 'Igrač I');
    await pressAndRest(form.locator('button[type="submit"]'), 'register Igrač I', () =>
      visible(form.getByRole('status').getByText(tr('entrySaved'))),
    );
  });

  it('keeps the focus at the backups’ create button after a backup', async () => {
    await openDashboard(page);
    const home = page.locator('#work-panel-home');
    await clickTaken(home.getByRole('button', { name: tr('openTournaments') }), 'the tournament list');
    await clickTaken(
      home.getByRole('button', { name: say({ sr: 'Rezervne kopije', en: 'Backups' }), exact: true }),
      'the backups',
      {
        opensTab: true,
      },
    );
    const create = tab().getByRole('button', { name: say({ sr: 'Napravi kopiju', en: 'Create backup' }), exact: true });
    await visible(create);
    await frameIdle(page, 'the backups read');
    await pressAndRest(create, 'create a backup', () =>
      visible(tab().getByText(say({ sr: 'Rezervna kopija je sačuvana.', en: 'Backup saved.' }))),
    );
  });

  // The work area's scroll, which a press that takes a row away moves by no
  // more than the row's height (the page ends that much sooner), and the Tab
  // key after it by no more than it takes to show the control it reaches.
  const areaScroll = () =>
    tab()
      .locator('.workspace-scroll')
      .evaluate((el) => el.scrollTop);
  async function movedWithin(what: string, from: number, removed: number) {
    const moved = Math.abs((await areaScroll()) - from);
    expect({ what, moved: moved <= removed + 1 ? 'within what went' : moved }).toEqual({
      what,
      moved: 'within what went',
    });
  }

  // Scrolls the work area to where the `at`th of the `count` rows of the
  // windowed `list` lies, by the list's full height, and waits until the
  // list has drawn `row` there.
  async function scrollToRow(list: Locator, at: number, count: number, row: Locator) {
    await list.evaluate(
      (el, [at, count]) => {
        const area = el.closest('.workspace-scroll')!;
        const top = el.getBoundingClientRect().top - area.getBoundingClientRect().top + area.scrollTop;
        area.scrollTo({
          top: top + (el.getBoundingClientRect().height * (at + 0.5)) / count - area.clientHeight / 2,
          behavior: 'instant',
        });
      },
      [at, count],
    );
    await visible(row);
  }

  it('goes on with Tab and Shift+Tab from where a player stood far down the directory', async () => {
    const first = say({ sr: 'Zorica Ristić', en: 'Zoe Rowe' });
    for (let at = 1; at <= 45; at++) await addPlayer(invoke, `${first} ${String(at).padStart(2, '0')}`, 'STK');
    await openDashboard(page);
    await openPlayers(page);
    await anchoringOff();
    const directory = tab();
    const remove = (label: string) => directory.getByRole('button', { name: `${tr('deletePlayer')}: ${label}` });
    const edit = (label: string) => directory.getByRole('button', { name: `${tr('editPlayer')}: ${label}` });
    const list = directory.locator('.player-rows');
    const area = directory.locator('.workspace-scroll');
    // A player far down the list, each way, from the place the deletion
    // leaves: Tab to the next player's first control, Shift+Tab to the last
    // control of the one before, drawn and brought into sight as the key
    // brings any control where the view had been scrolled away from the
    // row, with the wheel, after its delete button took the focus.
    for (const [number, key, away] of [
      [40, 'Tab', false],
      [35, 'Shift+Tab', false],
      [30, 'Tab', true],
      [8, 'Shift+Tab', true],
    ] as const) {
      const labels = (await invoke<Player[]>('list_players')).map(playerLabel);
      const gone = playerLabel({ name: `${first} ${String(number).padStart(2, '0')}`, club: 'STK' });
      const at = labels.indexOf(gone);
      // Well below the rows of the first view, in either window.
      expect({ gone, farDown: at >= 20 }).toEqual({ gone, farDown: true });
      const next = key === 'Tab' ? edit(labels[at + 1]) : remove(labels[at - 1]);
      const what = `${key} from where ${gone} stood${away ? ', the view scrolled away' : ''}`;
      const row = directory
        .locator('.player-profile')
        .filter({ has: page.getByRole('button', { name: `${tr('deletePlayer')}: ${gone}` }) });
      await scrollToRow(list, at, labels.length, row);
      const removed = (await row.boundingBox())!.height;
      if (away) {
        await remove(gone).scrollIntoViewIfNeeded();
        await drawn(page);
        await remove(gone).evaluate((el) => (el as HTMLElement).focus());
        // Away from the row the way the key then goes: to the top for Tab,
        // so that the next row comes in from below, to the end for Shift+Tab.
        const end = await area.evaluate((el) => el.scrollHeight - el.clientHeight);
        const by = key === 'Tab' ? -(await areaScroll()) : end - (await areaScroll());
        await wheelScrolls(area, list, by, `${what}: the view away`);
        expect({ what, neighbourDrawn: await next.count() }).toEqual({ what, neighbourDrawn: 0 });
        await pressOn(remove(gone), 'Enter', `delete ${gone}`);
      } else {
        await clickTaken(remove(gone), `delete ${gone}`);
      }
      const from = await areaScroll();
      await pressAndRest(
        dialog().getByRole('button', { name: tr('deletePlayer'), exact: true }),
        `confirm the deletion of ${gone}${away ? ' out of sight' : ''}`,
        async () => {
          await dialogClosed();
          await until(() => remove(gone).count(), 0, `${gone} gone`);
        },
        { place: away ? list : remove(gone) },
      );
      if (!away) {
        await tabFromPlace(key, what, next);
        await movedWithin(what, from, removed);
        continue;
      }
      // Not drawn at the press: the list draws it, and the least scroll
      // brings it in, at the foot of the view coming from below, at its head
      // under the bar over the rows coming from above, its ring whole.
      await pressOn(page.locator(':focus'), key, what);
      await until(() => next.count(), 1, `${what}: the neighbour drawn`);
      const rest = await settled(
        page,
        async () => ({
          onNext: await next.evaluate((el) => el === document.activeElement),
          seen: await focusSeen(page),
          edge: await next.evaluate((el, down) => {
            const own = el.getBoundingClientRect();
            const scroller = el.closest('.workspace-scroll')!.getBoundingClientRect();
            const bar = el.closest('.panel')!.querySelector('.list-toolbar')?.getBoundingClientRect();
            const gap = down ? Math.min(scroller.bottom, innerHeight) - own.bottom : own.top - (bar?.bottom ?? 0);
            return gap >= 0 && gap <= 16 ? 'at the edge' : gap;
          }, key === 'Tab'),
        }),
        `${what}: the focus at rest`,
      );
      expect({ what, ...rest }).toEqual({ what, onNext: true, seen: 'seen', edge: 'at the edge' });
      await event.screenshot(
        page,
        `focus-after-press-${look.language}-${look.theme}-${look.width}-${what.replace(/\W+/g, '-')}`,
      );
    }
  });

  // Under each filter of the registrations: the entry that a press takes out
  // of the list shown, or that stays in it with its button relabelled. Tab
  // goes to the first control of the entry after it, Shift+Tab to the last
  // control of the one before (or of the entry itself, where it stayed).
  it.each([
    { filter: 'registered', label: 'activeRegistrations', leaves: true },
    { filter: 'withdrawn', label: 'withdrawnRegistrations', leaves: true },
    { filter: 'all', label: 'allRegistrations', leaves: false },
  ] as const)(
    'goes on with Tab and Shift+Tab from where an entry stood, shown under $filter',
    async ({ filter, label, leaves }) => {
      const tournamentName = `${say({ sr: 'Kup Sombora', en: 'Sombor Cup' })} ${filter}`;
      const names = Array.from(
        { length: 24 },
        (_, at) => `${say({ sr: 'Zlata Pavlović', en: 'Zlata Paul' })} ${filter} ${String(at + 1).padStart(2, '0')}`,
      );
      const made = await makeCategory(invoke, 'knockout', names, {}, { tournament: tournamentName });
      // Every third entry withdrawn, so that each filter shows a list of its own.
      for (const entry of made.entries.filter((_, at) => at % 3 === 2)) {
        await invoke('set_entry_status', { tournamentId: made.tournamentId, entryId: entry.id, status: 'withdrawn' });
      }
      await openCategory(page, tournamentName, 'Seniori', 'registrations');
      await anchoringOff();
      const panel = tab().locator('.players-section > .panel').first();
      await visible(panel.locator('.entry-card'));
      await frameIdle(page, 'the entries read');
      await choose(panel, tr('entryFilter'), tr(label));
      const card = (entry: Entry) => panel.locator(`.entry-card[data-entry="${entry.id}"]`);
      for (const [nth, key] of [
        [3, 'Tab'],
        [5, 'Shift+Tab'],
      ] as const) {
        const entries = await invoke<Entry[]>('list_entries', { categoryId: made.categoryId });
        const shownEntries = filter === 'all' ? entries : entries.filter((entry) => entry.status === filter);
        const target = shownEntries[nth];
        const gone = membersLabel(target.members);
        const [press, then] =
          target.status === 'withdrawn'
            ? (['restoreEntry', 'withdrawEntry'] as const)
            : (['withdrawEntry', 'restoreEntry'] as const);
        const button = card(target).getByRole('button', { name: `${tr(press)}: ${gone}` });
        const next =
          key === 'Tab'
            ? card(shownEntries[nth + 1])
                .getByRole('button')
                .first()
            : leaves
              ? card(shownEntries[nth - 1])
                  .getByRole('button')
                  .last()
              : card(target).getByRole('button').first();
        const what = `${key} from where ${gone} stood`;
        await scrollToRow(panel.locator('.entry-card').first().locator('..'), nth, shownEntries.length, card(target));
        await button.scrollIntoViewIfNeeded();
        await drawn(page);
        const removed = leaves ? (await card(target).boundingBox())!.height : 0;
        const from = await areaScroll();
        await pressAndRest(
          button,
          `${tr(press)}: ${gone}`,
          () =>
            leaves
              ? until(() => card(target).count(), 0, `${gone} out of the list`)
              : visible(card(target).getByRole('button', { name: `${tr(then)}: ${gone}` })),
          leaves ? {} : { same: card(target) },
        );
        await tabFromPlace(key, what, next);
        await movedWithin(what, from, removed);
      }
    },
  );

  it('goes on with Tab and Shift+Tab from where the bracket editor stood after its save', async () => {
    const words = (sr: string, en: string) => say({ sr, en });
    const tournamentName = words('Kup Kikinde', 'Kikinda Cup');
    const names = ['A', 'B', 'C', 'D'].map((letter) => `Zvonko ${letter} ${tournamentName}`);
    const made = await makeCategory(invoke, 'knockout', names, {}, { tournament: tournamentName });
    await saveAutomaticDraw(invoke, made, { group_count: 2, qualifiers_per_group: 2 });
    await openCategory(page, tournamentName, 'Seniori', 'draw');
    await anchoringOff();
    const view = tab().locator('.draw-view');
    // The controls either side of the editor: the bracket that takes its
    // place, and the report's last button before it.
    const next = {
      Tab: view.getByRole('region', {
        name: words('Nokaut kostur — horizontalni skrol', 'Knockout bracket — horizontal scrolling'),
      }),
      'Shift+Tab': view.getByRole('button', { name: 'HTML', exact: true }),
    };
    for (const key of ['Tab', 'Shift+Tab'] as const) {
      await visible(next.Tab);
      await frameIdle(page, 'the draw read');
      await clickTaken(view.getByRole('button', { name: words('Uredi', 'Edit'), exact: true }), 'the bracket editor');
      const editor = view.locator('.bracket-editor');
      const save = editor.getByRole('button', { name: words('Sačuvaj žreb', 'Save bracket') });
      // Two participants swap places. The draw is made at random: the first
      // slot's own participant is left out of the choice.
      const first = editor.getByRole('button', { name: new RegExp(`^${words('Promeni mesto', 'Change slot')} 1:`) });
      const held = (await first.getAttribute('aria-label'))!.replace(/^[^:]*: /, '').replace(/ \(.*$/, '');
      await clickTaken(first, 'the first slot');
      await clickTaken(dialog().getByRole('combobox', { name: words('Učesnik', 'Participant') }), 'the participants');
      await clickTaken(
        dialog().getByRole('option').filter({ hasNotText: 'BYE' }).filter({ hasNotText: held }).first(),
        'another participant',
      );
      await clickTaken(dialog().getByRole('button', { name: words('Primeni', 'Apply') }), 'apply');
      await until(() => save.isEnabled(), true, 'a change to save');
      // What goes with the editor: all of it over the bracket.
      const removed = await editor.evaluate(
        (el) => el.querySelector('.bracket-scroll')!.getBoundingClientRect().top - el.getBoundingClientRect().top,
      );
      await clickTaken(save, 'save the bracket');
      const from = await areaScroll();
      await pressAndRest(
        dialog().getByRole('button', { name: words('Potvrdi promenu', 'Confirm change') }),
        `save the bracket, then ${key}`,
        async () => {
          await dialogClosed();
          await until(() => editor.count(), 0, 'the editor closed');
          await visible(next.Tab);
        },
        // The bracket's column, drawn anew with the bracket in the editor's
        // stead, is the part where the save stood, wherever the shorter view
        // brings it.
        { place: save, same: view.locator('.knockout-column') },
      );
      const what = `${key} from where the bracket editor stood`;
      await tabFromPlace(key, what, next[key]);
      await movedWithin(what, from, removed);
    }
  });
});
