// Keyboard and screen-reader journeys in the real frame over the real core:
// where the focus lands after the actions that lock the frame or redraw a
// screen, the names and roles that a screen reader hears, the announced
// notices and the narrow window's bar. The axe checks of the same event are
// in axe-screens.test.ts.
import type { Locator, Page } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { text, type TextKey } from '../../src/lib/texts';
import { pngImage } from './images';
import {
  categoryTab,
  checkTaken,
  clickTaken,
  focused,
  focusRests,
  frameIdle,
  groupsName,
  keyboardEvent,
  openCategory,
  openPlayers,
  openTournament,
  pressFrameKey,
  shown,
  tournamentSection,
} from './keyboard-event';
import { until, visible } from './wait';

const { openFrame, screenshot } = keyboardEvent();

// What Chromium itself tells a screen reader of an element: its role and name.
async function spoken(locator: Locator): Promise<string> {
  const page = locator.page();
  await locator.evaluate((element) => element.setAttribute('data-spoken', ''));
  const cdp = await page.context().newCDPSession(page);
  try {
    const { root } = await cdp.send('DOM.getDocument', { depth: 0 });
    const { nodeId } = await cdp.send('DOM.querySelector', { nodeId: root.nodeId, selector: '[data-spoken]' });
    const { nodes } = await cdp.send('Accessibility.getPartialAXTree', { nodeId, fetchRelatives: false });
    // Chromium pads text that is hidden from the eye with blanks; a reader
    // passes over them.
    const name = String(nodes[0]?.name?.value ?? '')
      .replace(/\s+/g, ' ')
      .replace(/ ([,:.])/g, '$1');
    return `${nodes[0]?.role?.value}: ${name}`;
  } finally {
    await cdp.detach();
    await locator.evaluate((element) => element.removeAttribute('data-spoken'));
  }
}

describe('focus stays in the page', () => {
  it("gives a tournament opened from its card with Enter the new tab's entry", async () => {
    const page = await openFrame();
    await openTournament(page, 'Kup Vojvodine');
    await focusRests(page, /^tab: Kup Vojvodine/, 'the opened tournament');
    expect(await page.getByRole('tab', { selected: true }).evaluate((tab) => tab === document.activeElement)).toBe(
      true,
    );
    await page.context().close();
  });

  it('gives Ctrl+T from a work tab the dashboard of the home tab', async () => {
    const page = await openFrame();
    await openTournament(page, 'Kup Vojvodine');
    await focusRests(page, /^tab: /, 'the opened tournament');
    await pressFrameKey(page, 'Control+t');
    await visible(page.locator('#work-panel-home').getByRole('heading', { name: 'Choose a competition mode' }));

    await focusRests(page, 'button: Home', 'Ctrl+T');
    await page.context().close();
  });

  it('keeps the focus on a select whose choice reloads the list', async () => {
    const page = await openFrame();
    await openCategory(page, 'Kup Vojvodine', groupsName, 'matches');
    const round = shown(page).getByRole('combobox', { name: 'Round', exact: true });
    await round.focus();
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    await until(async () => (await round.textContent())?.trim(), 'Round 2', 'round 2 chosen');
    await focusRests(page, 'combobox: Round', 'the round select');
    await page.context().close();
  });

  it('gives the focus back to the match after its result is saved', async () => {
    const page = await openFrame();
    await openCategory(page, 'Kup Vojvodine', 'Finale', 'matches');
    const enter = shown(page).getByRole('button', { name: 'Enter result' });
    await enter.focus();
    await page.keyboard.press('Enter');
    const dialog = page.getByRole('dialog', { name: 'Match result' });
    await visible(dialog);
    // The saved table is told to screen readers.
    await dialog.getByLabel('Table number').fill('7');
    await clickTaken(dialog.getByRole('button', { name: 'Save table' }), 'Save table');
    await visible(dialog.getByRole('status').getByText('Table saved.'));
    for (const row of (await dialog.locator('.set-row').all()).slice(0, 3)) {
      await row.locator('input').nth(0).fill('11');
      await row.locator('input').nth(1).fill('5');
    }
    await dialog.getByRole('button', { name: 'Save result' }).focus();
    await page.keyboard.press('Enter');
    await until(() => dialog.isVisible(), false, 'the result dialog closed');
    await focusRests(page, 'button: Edit result', 'after the final');
    await page.context().close();
  });

  it('keeps the focus at the place of the register button that a registration disables', async () => {
    const page = await openFrame();
    await openCategory(page, 'Kup Vojvodine', 'Kadeti', 'registrations');
    const picker = shown(page).locator('.registration-picker');
    for (const name of ['Igrač A Petrović', 'Igrač B Petrović', 'Igrač C Petrović', 'Igrač D Petrović']) {
      await checkTaken(picker.locator('.picker-row', { hasText: name }).getByRole('checkbox'), name);
    }
    await shown(page).getByRole('button', { name: 'Register selected (4)' }).focus();
    await page.keyboard.press('Enter');
    await visible(shown(page).getByRole('status').getByText(text('en', 'entrySaved')));
    // The button stays disabled with nobody ticked: the focus rests at its
    // place, which tells the saved message, in sight and ringed, never on
    // the box of a player nobody ticked.
    await focusRests(page, /^div: Register selected \(0\) Registration saved\.$/, 'after the registration');
    expect(
      await page.evaluate(() => {
        const place = document.activeElement!;
        const box = place.getBoundingClientRect();
        return {
          place: place.matches('.register-actions'),
          inSight: box.top >= 0 && box.bottom <= innerHeight,
          ring: getComputedStyle(place).outlineStyle,
        };
      }),
    ).toEqual({ place: true, inSight: true, ring: 'solid' });
    await screenshot(page, 'keyboard-registered-en-light-1200x800');
    await page.context().close();
  });

  it('gives the focus back to the photo field when the crop is dismissed with Escape', async () => {
    const page = await openFrame();
    await openPlayers(page);
    await clickTaken(shown(page).getByRole('button', { name: 'Add player' }), 'a new player');
    const file = shown(page).locator('input[type="file"]');
    await file.focus();
    await file.setInputFiles({ name: 'photo.png', mimeType: 'image/png', buffer: pngImage(400, 300) });
    const crop = page.getByRole('dialog', { name: /Crop image/ });
    await visible(crop);
    // The slider is named by its caption alone, not by the value beside it.
    expect(await spoken(crop.locator('input[type="range"]').first())).toBe('slider: Zoom');
    await screenshot(page, 'keyboard-crop-en-light-1200x800');
    await page.keyboard.press('Escape');
    await until(() => crop.isVisible(), false, 'the crop dialog closed');
    await until(() => file.evaluate((input) => input === document.activeElement), true, 'the focus on the photo field');
    await page.context().close();
  });
});

// The title bar and the sidebar, as the Tab key passes them on the way to a
// screen: the entry of the shown tab, its close button, "+", About, the window
// controls, the skip link and the sidebar.
const frameStops = (tab: string) => [
  'button: Home',
  `tab: ${tab}`,
  `button: Close tab: ${tab}`,
  'button: New tab',
  'button: About Spinrok',
  'button: Minimize window',
  'button: Maximize window',
  'button: Close window',
  'a: Skip to content',
  'button: Collapse sidebar',
  'button: Tournaments',
  'button: Players',
  'button: Backups',
];

// Where the focus stands once a key's move has settled: a windowed list that
// steps in does so a frame later.
async function afterKey(page: Page, key: string): Promise<string> {
  await page.keyboard.press(key);
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  return focused(page);
}

// From the home button, Tab over every stop of `path` in turn, and Shift+Tab
// back over them to the home button, with the focus checked at every step.
// The path holds controls that a command disables while it runs.
async function tabThrough(page: Page, path: string[]) {
  await frameIdle(page, 'before the Tab key');
  await page.locator('#work-tab-home').focus();
  expect(await focused(page)).toBe(path[0]);
  for (const [at, stop] of path.entries()) {
    if (at > 0) expect(await afterKey(page, 'Tab'), `Tab from ${path[at - 1]}`).toBe(stop);
  }
  for (let at = path.length - 2; at >= 0; at--) {
    expect(await afterKey(page, 'Shift+Tab'), `Shift+Tab from ${path[at + 1]}`).toBe(path[at]);
  }
}

describe('the Tab key follows the page’s order past its windowed lists', () => {
  it('goes from the title bar through the sidebar, the add button and the search field to the players', async () => {
    const page = await openFrame();
    await openPlayers(page);
    await visible(shown(page).getByRole('button', { name: 'Edit profile: =Zoran' }));
    await focusRests(page, /^tab: Players/, 'the directory opened');
    await tabThrough(page, [
      ...frameStops('Players'),
      'button: Players',
      'combobox: Theme',
      'combobox: Language',
      'button: Add player',
      'search: Search name or club',
      'button: Edit profile: =Zoran',
      'button: Delete: =Zoran',
      'button: Edit profile: Ana Kovač (MLA)',
    ]);
    await page.context().close();
  });

  it('goes from the search field of the cash desk to its table, then to the first row’s boxes', async () => {
    const page = await openFrame();
    await openTournament(page, 'Kup Novog Sada');
    await tournamentSection(page, 'tournamentTab_cash');
    await visible(shown(page).locator('tr[data-player]'));
    const tab = 'Kup Novog Sada | Cash desk';
    await tabThrough(page, [
      ...frameStops(tab),
      'button: Back',
      'button: Tournaments',
      'button: Kup Novog Sada',
      'button: Cash desk',
      'combobox: Theme',
      'combobox: Language',
      'button: Settings',
      'button: Overview',
      'button: Categories',
      'button: Cash desk',
      'button: Print / PDF',
      'button: CSV',
      'button: HTML',
      'search: Search player, club or category',
      'region: Cash desk',
      'checkbox: Select category for payment or refund: =Zoran · Pojedinačno · Singles',
      'checkbox: Select category for payment or refund: Ana Kovač (MLA) · Parovi · Doubles',
      'checkbox: Select category for payment or refund: Ana Kovač (MLA) · Pojedinačno · Singles',
    ]);
    await page.context().close();
  });

  it('goes from the section buttons of the registrations to their filter, the entries, the search and the picker', async () => {
    const page = await openFrame();
    await openCategory(page, 'Kup Vojvodine', 'Juniori', 'registrations');
    await visible(shown(page).locator('.entry-card'));
    await tabThrough(page, [
      ...frameStops('Juniori | Registrations'),
      'button: Back',
      'button: Tournaments',
      'button: Kup Vojvodine',
      'button: Categories',
      'button: Juniori',
      'button: Registrations',
      'combobox: Theme',
      'combobox: Language',
      'button: Settings',
      'button: Registrations',
      'button: Draw',
      'button: Matches',
      'button: Results',
      'combobox: Show registrations',
      ...[
        'Igrač E Petrović (PAR)',
        'Igrač F Petrović (VOJ)',
        'Igrač G Petrović (MLA)',
        'Igrač H Petrović (PAR)',
      ].flatMap((player) => [`button: Check in: ${player}`, `button: Withdraw entry: ${player}`]),
      'search: Search name or club',
      'checkbox: =Zoran',
      'checkbox: Ana Kovač (MLA) Mladost',
    ]);
    await page.context().close();
  });
});

describe('what a screen reader hears', () => {
  it('hears a list of tabs without their close buttons, and each close button by its tab', async () => {
    const page = await openFrame();
    await openTournament(page, 'Kup Vojvodine');
    const strip = page.getByRole('tablist', { name: 'Workspace tabs' });
    expect(await strip.getByRole('tab').count()).toBe(1);
    expect(await strip.locator('button:not([role="tab"])').count()).toBe(0);
    const close = page.getByRole('button', { name: 'Close tab: Kup Vojvodine | Overview' });
    await visible(close);
    // Entry and close button still look like one: the button lies inside the tab's box.
    const [tab, cross] = await Promise.all([page.getByRole('tab').boundingBox(), close.boundingBox()]);
    expect(cross!.x).toBeGreaterThan(tab!.x);
    expect(cross!.x + cross!.width).toBeLessThanOrEqual(tab!.x + tab!.width);
    await page.context().close();
  });

  it('hears a tournament card whole, under a heading one level below the page title', async () => {
    const page = await openFrame();
    await clickTaken(page.getByRole('button', { name: 'Open tournaments' }), 'Open tournaments');
    const card = page.locator('#work-panel-home').getByRole('link', { name: /^Kup Vojvodine/ });
    expect(await spoken(card)).toBe(
      'link: Kup Vojvodine 12 registered players Categories: 5 Open tournament: Kup Vojvodine',
    );
    await visible(card.getByRole('heading', { level: 2, name: 'Kup Vojvodine' }));
    await page.context().close();
  });

  it("hears a category row with its pauses, the cash desk's dash and the groups' short heads", async () => {
    const page = await openFrame();
    await openTournament(page, 'Kup Vojvodine');
    await tournamentSection(page, 'tournamentTab_categories');
    expect(await spoken(shown(page).locator('.row .open', { hasText: 'Kadeti' }))).toBe(
      'button: Kadeti Discipline: Singles, Format: Direct knockout, Entry fee: RSD 0.00 per entry',
    );
    await clickTaken(shown(page).locator('.row .open', { hasText: groupsName }), groupsName);
    await categoryTab(page, 'groups');
    const card = shown(page).locator('.group-card').first();
    await visible(card.locator('table'));
    const heads: string[] = [];
    for (const head of await card.getByRole('columnheader').all()) heads.push(await spoken(head));
    expect(heads).toEqual(
      ['#', 'Player', 'Played', 'Wins', 'Losses', 'Sets', 'Points'].map((name) => `columnheader: ${name}`),
    );
    expect(await spoken(card.locator('td.place').first())).toBe('cell: 1 Tied');

    await openTournament(page, 'Kup Novog Sada');
    await tournamentSection(page, 'tournamentTab_cash');
    const row = shown(page).locator('tr', { hasText: 'Zoran' });
    await visible(row);
    expect(await spoken(row.locator('td').nth(1))).toBe('cell: Not registered in this category');
    await page.context().close();
  });

  it.each(['sr', 'en'] as const)(
    'hears one page title, headings that step down one level at a time, and names in %s',
    async (language) => {
      const page = await openFrame({ language });
      const tr = (key: TextKey) => text(language, key);
      // The headings of the shown tab in the page's order, and where one is
      // more than one level below the one before it.
      const outline = () =>
        shown(page).evaluate((panel) =>
          [...panel.querySelectorAll<HTMLElement>('h1, h2, h3, h4, h5, h6')]
            .filter((heading) => heading.checkVisibility())
            .map((heading) => ({ level: Number(heading.tagName[1]), text: heading.innerText.trim() })),
        );
      const headingsOf = async (what: string) => {
        const headings = await outline();
        expect(headings.filter((h) => h.level === 1).length, `${what}: page titles`).toBe(1);
        expect(headings[0].level, `${what}: the first heading`).toBe(1);
        const skips = headings.filter((h, at) => at > 0 && h.level > headings[at - 1].level + 1);
        expect(skips, `${what}: headings more than one level below the one before`).toEqual([]);
        return headings;
      };
      const breadcrumb = shown(page).getByRole('navigation', { name: language === 'sr' ? 'Putanja' : 'Breadcrumb' });

      await openTournament(page, 'Kup Vojvodine');
      await visible(breadcrumb);
      expect((await headingsOf('overview')).slice(0, 2)).toEqual([
        { level: 1, text: 'Kup Vojvodine' },
        { level: 2, text: tr('tournamentOverview') },
      ]);
      await tournamentSection(page, 'settings');
      await visible(shown(page).locator('.tournament-editor form'));
      await headingsOf('settings');
      await openCategory(page, 'Kup Vojvodine', groupsName, 'settings');
      await visible(shown(page).getByRole('heading', { name: tr('rankingOrder') }));
      const rules = await headingsOf('category settings');
      expect(rules.find((h) => h.text === tr('rankingOrder'))!.level).toBe(2);

      await openCategory(page, 'Kup Vojvodine', 'Juniori', 'registrations');
      const card = shown(page).locator('.entry-card').first();
      await visible(card);
      await headingsOf('registrations');
      // Each entry's withdraw button names its entry, as each check-in button names its player.
      const player = (await card.locator('h3').innerText()).trim();
      expect(await spoken(card.getByRole('button', { name: `${tr('withdrawEntry')}: ${player}`, exact: true }))).toBe(
        `button: ${tr('withdrawEntry')}: ${player}`,
      );
      await visible(card.getByRole('button', { name: `${tr('markArrived')}: ${player}`, exact: true }));

      await openTournament(page, 'Kup Novog Sada');
      await tournamentSection(page, 'tournamentTab_cash');
      await visible(shown(page).locator('tr[data-player]').first());
      expect((await headingsOf('cash desk')).slice(0, 2)).toEqual([
        { level: 1, text: 'Kup Novog Sada' },
        { level: 2, text: tr('cashDesk') },
      ]);
      await visible(breadcrumb);
      await page.context().close();
    },
  );

  it('is told of a saved draft, a collected fee and a completed category', async () => {
    const page = await openFrame();
    await openCategory(page, 'Kup Vojvodine', 'Juniori', 'settings');
    const generate = shown(page).getByRole('button', { name: 'Create arrangement' });
    await clickTaken(generate, 'an arrangement');
    await clickTaken(shown(page).getByRole('button', { name: 'Replace current draft' }), 'Replace current draft');
    // Each notice's region is there, empty, before its text comes: a region
    // that appears along with its text is not always read out.
    const draftStatus = shown(page).locator('.layout-actions').getByRole('status');
    expect(await draftStatus.count()).toBe(1);
    expect(await draftStatus.textContent()).toBe('');
    await clickTaken(shown(page).getByRole('button', { name: 'Save draft' }), 'Save draft');
    await visible(draftStatus.getByText('Draft saved.'));

    await openCategory(page, 'Kup Vojvodine', 'Veterani', 'results');
    await clickTaken(shown(page).getByRole('button', { name: 'Complete category' }), 'complete the category');
    await clickTaken(
      page.getByRole('dialog', { name: 'Complete category' }).getByRole('button', { name: 'Confirm' }),
      'Confirm',
    );
    await visible(shown(page).getByRole('status').getByText('Completed category'));

    await openTournament(page, 'Kup Novog Sada');
    await tournamentSection(page, 'tournamentTab_cash');
    const row = shown(page).locator('tr', { hasText: 'Zoran' });
    await checkTaken(row.getByRole('checkbox').first(), 'the row of Zoran');
    // The desk's line in its toolbar is in the page before anything is
    // told, so that a reader hears the notice when it comes.
    const cashStatus = shown(page).locator('.cash-desk .toolbar-line').getByRole('status');
    expect(await cashStatus.count()).toBe(1);
    expect(await cashStatus.textContent()).toBe('');
    // It stands between the search field and the count, which stays at its end.
    const toolbar = (await shown(page).locator('.list-toolbar').boundingBox())!;
    const count = (await shown(page).locator('.list-toolbar .count').boundingBox())!;
    expect(toolbar.x + toolbar.width - (count.x + count.width)).toBeLessThan(20);
    await clickTaken(row.getByRole('button', { name: /^Collect/ }), 'Collect');
    await visible(cashStatus.getByText('Record saved.'));
    await page.context().close();
  });
});

describe('the layout a keyboard and a magnifier need', () => {
  it("leads from a new tab's entry to its first field through the skip link", async () => {
    const page = await openFrame();
    await clickTaken(page.getByRole('button', { name: 'Open tournaments' }), 'Open tournaments');
    await clickTaken(
      page.locator('#work-panel-home').getByRole('button', { name: 'Add tournament' }),
      'a new tournament',
      {
        opensTab: true,
      },
    );
    await visible(shown(page).getByLabel('Tournament name'));
    await page.getByRole('tab', { selected: true }).focus();
    // The tab's close button, "+", About and the three window controls come first.
    for (let press = 0; press < 7; press++) await page.keyboard.press('Tab');
    const skip = shown(page).getByRole('link', { name: 'Skip to content' });
    expect(await skip.evaluate((link) => link === document.activeElement)).toBe(true);
    expect((await skip.boundingBox())!.width).toBeGreaterThan(40);
    await screenshot(page, 'keyboard-skip-link-en-light-1200x800');
    await page.keyboard.press('Enter');
    expect(
      await shown(page)
        .getByRole('main')
        .evaluate((main) => main === document.activeElement),
    ).toBe(true);
    await page.keyboard.press('Tab');
    expect(
      await shown(page)
        .getByLabel('Tournament name')
        .evaluate((field) => field === document.activeElement),
    ).toBe(true);
    await page.context().close();
  });

  it('shows the whole sidebar as a bar across the top of a window at 200% zoom', async () => {
    for (const [language, theme] of [
      ['sr', 'light'],
      ['sr', 'dark'],
      ['en', 'light'],
      ['en', 'dark'],
    ] as const) {
      const page = await openFrame({ language, theme, width: 600, height: 400, scale: 2 });
      await clickTaken(
        page.getByRole('button', { name: text(language, 'openTournaments') }),
        text(language, 'openTournaments'),
      );
      const bar = page.locator('#work-panel-home .sidebar');
      await visible(bar);
      expect((await bar.boundingBox())!.width).toBe(600);
      for (const item of await bar.getByRole('navigation').getByRole('button').all()) {
        const box = (await item.boundingBox())!;
        expect(box.x).toBeGreaterThanOrEqual(0);
        expect(box.x + box.width).toBeLessThanOrEqual(600);
        // Nothing of the item's text is cut off.
        expect(await item.evaluate((button) => button.scrollWidth <= button.clientWidth)).toBe(true);
      }
      // The bar has no bottom part: its place goes to the navigation.
      expect(await bar.locator('.sidebar-bottom').isVisible()).toBe(false);
      await screenshot(page, `keyboard-bar-${language}-${theme}-1200x800-zoom200`);
      await page.context().close();
    }
  });

  it("fits each group's standings into its card, and lets the keyboard scroll a table that cannot fit", async () => {
    const page = await openFrame();
    await openCategory(page, 'Kup Vojvodine', groupsName, 'groups');
    const cards = shown(page).locator('.group-card');
    await visible(cards.first().locator('table'));
    expect(await cards.count()).toBe(3);
    // Three cards in a row at 1200 × 800, two at 760 × 560.
    for (const [width, height] of [
      [1200, 800],
      [760, 560],
    ]) {
      await page.setViewportSize({ width, height });
      for (const card of await cards.all()) {
        const scroller = card.locator('.standings-scroll');
        await until(() => scroller.evaluate((box) => box.scrollWidth <= box.clientWidth), true, `${width}: fits`);
        expect(await scroller.getAttribute('tabindex')).toBeNull();
        const points = (await card.getByRole('columnheader', { name: 'Points' }).boundingBox())!;
        const inside = (await scroller.boundingBox())!;
        expect(points.x + points.width).toBeLessThanOrEqual(inside.x + inside.width + 0.5);
      }
      await cards.first().scrollIntoViewIfNeeded();
      await screenshot(page, `keyboard-groups-en-light-${width}x${height}`);
    }

    // A card narrower than the figures: its table scrolls, from the keyboard too.
    const first = cards.first();
    await first.evaluate((card) => (card.style.width = '160px'));
    const region = first.getByRole('region', { name: 'Standings of group A' });
    await visible(region);
    await region.focus();
    await page.keyboard.press('ArrowRight');
    await until(() => region.evaluate((box) => box.scrollLeft > 0), true, 'the table scrolled');
    await page.context().close();
  });

  it("draws the focus ring of a bracket slot inside the bracket's scroller", async () => {
    const page = await openFrame();
    await openCategory(page, 'Kup Vojvodine', 'Juniori', 'draw');
    await clickTaken(shown(page).getByRole('button', { name: 'Edit', exact: true }), 'the bracket editor');
    const slot = shown(page).getByRole('button', { name: /^Change slot 1:/ });
    await visible(slot);
    await slot.focus();
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Tab');
    const ring = await slot.evaluate((button) => {
      const style = getComputedStyle(button);
      const reach = parseFloat(style.outlineWidth) + parseFloat(style.outlineOffset);
      const box = button.getBoundingClientRect();
      const scroller = button.closest('.bracket-scroll')!.getBoundingClientRect();
      return {
        shown: button.matches(':focus-visible') && style.outlineStyle !== 'none',
        inside:
          box.left - reach >= scroller.left &&
          box.top - reach >= scroller.top &&
          box.right + reach <= scroller.right &&
          box.bottom + reach <= scroller.bottom,
      };
    });
    expect(ring).toEqual({ shown: true, inside: true });
    await screenshot(page, 'keyboard-bracket-focus-en-light-1200x800');
    await page.context().close();
  });
});
