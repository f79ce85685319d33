// The Tab key through every stop of every screen, in the real work-tab frame
// over the real core, in a small window and a large one: each control that
// the key reaches lies whole where a person sees it, its focus ring with it
// (the box grown by the outline's offset and width): inside every box around
// it that cuts what overflows it, under no header that stays over the rows
// (a box whose position is sticky or fixed), and inside the window. The walk
// starts at the first stop of the page (or of an open dialog) and presses
// Tab until the focus comes back round or leaves the page; every screen is
// reached by the frame's own navigation in one page per window size.
// Each fault is told with the screen, the control's accessible name and the
// boxes' numbers.
import type { Page } from 'playwright-core';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { tournamentTabLabel } from '../../src/lib/routes';
import { text, type TextKey } from '../../src/lib/texts';
import { pageFailures } from './harness';
import {
  categoryTab,
  clickTaken,
  frameIdle,
  keyboardEvent,
  openCategory,
  openDashboard,
  openNewPlayer,
  openPlayers,
  openTournament,
  pressOn,
  shown,
  smallAndLarge,
  tournamentSection,
} from './keyboard-event';
import { drawn } from './steady';
import { until, visible } from './wait';

// What the walk found at one stop.
interface Stop {
  // The focus fell on the body or left the page, or came back to a stop
  // already walked: the walk is over.
  over: boolean;
  name: string;
  // Inside the screen's own content (its `main`) or the open dialog, rather
  // than the title bar, the sidebar or the header.
  own: boolean;
  faults: string[];
}

// Reads the stop that has the focus and marks it walked. Runs in the page.
// The `first` stop, given the focus by a script to start the walk from, is
// walked again when the key comes round to it (in a dialog): only then is its
// ring asked for.
function readStop(first: boolean): Stop {
  // Whether `over` is painted over `under`: the two branches below the
  // element that holds both are compared by the layer each is painted in
  // (in the flow, positioned, then by z-index), and in one layer the later
  // paints over the earlier.
  const paintedOver = (over: Element, under: Element) => {
    let common: Element | null = over.parentElement;
    while (common && !common.contains(under)) common = common.parentElement;
    const layer = (element: Element) => {
      let found = -1;
      let branch = element;
      for (let node: Element | null = element; node && node !== common; node = node.parentElement) {
        const style = getComputedStyle(node);
        branch = node;
        if (style.position === 'static') continue;
        const z = parseInt(style.zIndex, 10);
        found = Number.isNaN(z) ? Math.max(found, 0) : z;
      }
      return { found, branch };
    };
    const [a, b] = [layer(over), layer(under)];
    if (a.found !== b.found) return a.found > b.found;
    return (b.branch.compareDocumentPosition(a.branch) & Node.DOCUMENT_POSITION_FOLLOWING) !== 0;
  };
  const walked = ((window as unknown as { __walked?: WeakSet<Element> }).__walked ??= new WeakSet());
  const active = document.activeElement;
  if (!(active instanceof HTMLElement) || active === document.body || walked.has(active)) {
    return { over: true, name: '', own: false, faults: [] };
  }
  if (!first) walked.add(active);
  const labelled = active instanceof HTMLInputElement ? active.labels?.[0]?.textContent : null;
  const name = `${active.getAttribute('role') ?? active.localName}: ${(
    active.getAttribute('aria-label') ??
    labelled ??
    active.textContent ??
    ''
  )
    .trim()
    .replace(/\s+/g, ' ')
    .slice(0, 70)}`;
  // The ring is the control's own, or, for a control that the page draws as
  // part of a larger one (a file field's button), that one's.
  const drawsRing = (element: Element) => {
    const look = getComputedStyle(element);
    return look.outlineStyle !== 'none' && parseFloat(look.outlineWidth) > 0;
  };
  const owner =
    !drawsRing(active) && active.parentElement && drawsRing(active.parentElement) ? active.parentElement : active;
  const style = getComputedStyle(owner);
  const reach = drawsRing(owner) ? parseFloat(style.outlineOffset) + parseFloat(style.outlineWidth) : 0;
  const own = owner.getBoundingClientRect();
  const ring = { left: own.left - reach, top: own.top - reach, right: own.right + reach, bottom: own.bottom + reach };
  const at = (box: { left: number; top: number; right: number; bottom: number }) =>
    [box.left, box.top, box.right, box.bottom].map((n) => (Number.isFinite(n) ? n.toFixed(1) : '∞')).join(',');
  const label = (element: Element) =>
    `${element.localName}${[...element.classList]
      .filter((name) => !name.startsWith('svelte-'))
      .map((name) => `.${name}`)
      .join('')}`;
  const faults: string[] = first || drawsRing(owner) ? [] : ['no ring drawn'];
  // A hundredth of a pixel: the sums of layout's fractions, not a cut.
  const outside = (box: { left: number; top: number; right: number; bottom: number }) =>
    ring.left < box.left - 0.01 ||
    ring.top < box.top - 0.01 ||
    ring.right > box.right + 0.01 ||
    ring.bottom > box.bottom + 0.01;
  const dialog = active.closest('dialog');
  for (let box = owner.parentElement; box && box !== document.body; box = box.parentElement) {
    const { overflowX, overflowY } = getComputedStyle(box);
    if (overflowX !== 'visible' || overflowY !== 'visible') {
      const frame = box.getBoundingClientRect();
      const [left, top] = [frame.left + box.clientLeft, frame.top + box.clientTop];
      const clip = {
        left: overflowX !== 'visible' ? left : -Infinity,
        top: overflowY !== 'visible' ? top : -Infinity,
        right: overflowX !== 'visible' ? left + box.clientWidth : Infinity,
        bottom: overflowY !== 'visible' ? top + box.clientHeight : Infinity,
      };
      if (outside(clip)) faults.push(`cut by ${label(box)} (${at(clip)})`);
    }
    // A modal dialog lies over the page, out of reach of the boxes it
    // stands in and of what stays over the page.
    if (box.matches(':modal')) break;
  }
  if (!dialog) {
    // What stays over the rows as they scroll: a sticky or fixed box that
    // neither holds the control nor lies inside it, paints something (the
    // window's resize edges are bare strips), and is painted over it.
    for (const other of document.querySelectorAll('body *')) {
      if (other.contains(owner) || owner.contains(other)) continue;
      const look = getComputedStyle(other);
      if (look.position !== 'sticky' && look.position !== 'fixed') continue;
      const bare =
        other.childElementCount === 0 && look.backgroundColor === 'rgba(0, 0, 0, 0)' && look.backgroundImage === 'none';
      if (bare || !other.checkVisibility()) continue;
      const box = other.getBoundingClientRect();
      const over =
        ring.left < box.right - 0.01 &&
        ring.right > box.left + 0.01 &&
        ring.top < box.bottom - 0.01 &&
        ring.bottom > box.top + 0.01;
      if (over && paintedOver(other, owner)) faults.push(`under ${look.position} ${label(other)} (${at(box)})`);
    }
  }
  const view = { left: 0, top: 0, right: innerWidth, bottom: innerHeight };
  if (outside(view)) faults.push(`outside the window (${at(view)})`);
  // The cash desk's table is a stop of its own, which its rows and columns
  // scroll in: a region that may be taller than the room under the toolbar,
  // seen as long as it covers the view's middle, its header's copy lying
  // over its top. Its ring is the cash desk's own question, not this walk's.
  const unjudged = active.matches('.cash-desk .cash-scroll');
  return {
    over: false,
    name,
    own: (dialog ?? document.querySelector('[role="tabpanel"]:not([hidden]) main'))?.contains(active) ?? false,
    faults: unjudged ? [] : faults.map((fault) => `ring ${at(ring)} ${fault}`),
  };
}

describe.each(smallAndLarge)('every stop whole in sight in $language, $theme, $width×$height', (look) => {
  const event = keyboardEvent();
  const tr = (key: TextKey) => text(look.language, key);
  const say = (words: { sr: string; en: string }) => words[look.language];
  let page: Page;
  let failures: string[] = [];

  beforeAll(async () => {
    page = await event.openFrame(look);
    failures = pageFailures(page);
  });

  // A walk that failed with a dialog open leaves the next one the page.
  afterEach(async () => {
    while ((await page.locator('dialog[open]').count()) > 0) await page.keyboard.press('Escape');
  });

  const tab = () => shown(page);
  const dialog = () => page.locator('dialog[open]');
  const shot = (step: string) =>
    event.screenshot(page, `every-stop-${look.language}-${look.theme}-${look.width}-${step.replace(/\W+/g, '-')}`);

  // Presses Tab from the first stop of the page (or of the open dialog) on
  // until the focus comes round or leaves the page, then Shift+Tab back
  // over them (a box scrolled up brings its controls in under what stays
  // over its rows), and answers the faults of every stop it reached, each
  // told with the screen's name and the way it was reached.
  async function walk(screen: string): Promise<string[]> {
    const inDialog = (await dialog().count()) > 0;
    if (!inDialog) await frameIdle(page, screen);
    await drawn(page);
    // A dialog has given the focus to its first control; the page starts at
    // the home button of the title bar.
    if (!inDialog) await page.locator('#work-tab-home').focus();
    const faults: string[] = [];
    let own = 0;
    for (const key of ['Tab', 'Shift+Tab']) {
      await page.evaluate(() => ((window as unknown as { __walked?: WeakSet<Element> }).__walked = new WeakSet()));
      // Back from where the walk onwards ended: the stop it came round to,
      // or past the page's last one.
      if (key === 'Shift+Tab') {
        await page.keyboard.press(key);
        await drawn(page);
      }
      for (let stops = 0; ; stops++) {
        const stop = await page.evaluate(readStop, key === 'Tab' && stops === 0);
        if (stop.over) break;
        if (stop.own) own++;
        faults.push(...stop.faults.map((fault) => `${screen}, ${key}: ${stop.name}: ${fault}`));
        expect(stops, `${screen}: ${key} comes round`).toBeLessThan(400);
        await page.keyboard.press(key);
        await drawn(page);
      }
    }
    // The walk went through the screen's own controls, not only the frame's.
    expect(own, `${screen}: stops of its own`).toBeGreaterThan(0);
    await shot(screen);
    return faults;
  }

  const sectionButton = (label: string) =>
    tab()
      .getByRole('navigation', { name: tr('tournamentSections') })
      .getByRole('button', { name: label, exact: true });
  const editor = () => tab().locator('.bracket-editor');
  const slots = () => editor().locator('.slot-edit');
  const categorySection =
    (name: string, key: TextKey, ready: string, first = false) =>
    async () => {
      if (first) await openCategory(page, 'Kup Vojvodine', name, key);
      else await categoryTab(page, key);
      await visible(tab().locator(ready));
    };

  // The screens in the order the frame's navigation reaches them, each from
  // the one before; `after` leaves a screen that would hold the next one.
  const screens: { screen: string; reach: () => Promise<unknown>; after?: () => Promise<unknown> }[] = [
    { screen: 'dashboard', reach: () => openDashboard(page) },
    {
      screen: 'tournament list',
      reach: async () => {
        const home = page.locator('#work-panel-home');
        await clickTaken(home.getByRole('button', { name: tr('openTournaments') }), 'the tournament list');
        await visible(home.getByRole('link', { name: /^Kup Vojvodine/ }));
      },
    },
    { screen: 'tournament overview', reach: () => openTournament(page, 'Kup Vojvodine') },
    {
      screen: 'tournament categories',
      reach: async () => {
        await tournamentSection(page, 'tournamentTab_categories');
        await visible(tab().locator('.row .open').first());
      },
    },
    {
      screen: 'tournament settings',
      reach: async () => {
        await clickTaken(sectionButton(tournamentTabLabel('settings', look.language)), 'the tournament’s settings');
        await visible(tab().locator('.tournament-editor input').first());
      },
    },
    {
      screen: 'cash desk',
      reach: async () => {
        await openTournament(page, 'Kup Novog Sada');
        await tournamentSection(page, 'tournamentTab_cash');
        await visible(tab().locator('tr[data-player]').first());
      },
    },
    { screen: 'groups category settings', reach: categorySection('Seniori', 'settings', '.category-setup form', true) },
    { screen: 'groups category registrations', reach: categorySection('Seniori', 'registrations', '.entry-card') },
    { screen: 'groups category groups', reach: categorySection('Seniori', 'groups', '.group-card') },
    { screen: 'groups category draw', reach: categorySection('Seniori', 'draw', '.bracket-scroll') },
    { screen: 'groups category matches', reach: categorySection('Seniori', 'matches', '.match-card') },
    {
      screen: 'groups category results',
      reach: categorySection('Seniori', 'results', '.podium, .blockers, .completion-actions'),
    },
    {
      screen: 'knockout category registrations',
      reach: categorySection('Juniori', 'registrations', '.registration-picker input[type="checkbox"]', true),
    },
    { screen: 'knockout category draw setup', reach: categorySection('Juniori', 'settings', '.draw-workspace') },
    {
      screen: 'bracket editor',
      reach: async () => {
        await categoryTab(page, 'draw');
        await clickTaken(tab().getByRole('button', { name: say({ sr: 'Uredi', en: 'Edit' }), exact: true }), 'edit');
        await visible(slots().first());
      },
    },
    {
      screen: 'slot dialog',
      reach: async () => {
        await clickTaken(slots().first(), 'the first slot');
        await visible(dialog().getByRole('combobox'));
      },
      after: async () => {
        await page.keyboard.press('Escape');
        await until(() => dialog().count(), 0, 'the slot dialog closed');
      },
    },
    {
      screen: 'impact question',
      reach: async () => {
        // The first slot takes another entry: the two swap places, and the
        // save asks first.
        await clickTaken(slots().first(), 'the first slot');
        const choice = dialog().getByRole('combobox');
        await pressOn(choice, 'ArrowDown', 'the participants');
        const options = dialog().getByRole('option');
        await visible(options.first());
        const current = await choice.innerText();
        const other = options.filter({ hasNotText: current }).filter({ hasNotText: 'BYE' }).first();
        await clickTaken(other, 'another participant');
        await clickTaken(dialog().getByRole('button', { name: say({ sr: 'Primeni', en: 'Apply' }) }), 'apply');
        await until(() => dialog().count(), 0, 'the slot dialog closed');
        await clickTaken(
          editor().getByRole('button', { name: say({ sr: 'Sačuvaj žreb', en: 'Save bracket' }) }),
          'save the bracket',
        );
        await visible(dialog().getByRole('button', { name: say({ sr: 'Potvrdi promenu', en: 'Confirm change' }) }));
      },
      // Back, and the editor left without its change.
      after: async () => {
        await clickTaken(dialog().getByRole('button', { name: say({ sr: 'Vrati se', en: 'Back' }) }), 'back');
        await until(() => dialog().count(), 0, 'the question closed');
        await clickTaken(editor().getByRole('button', { name: say({ sr: 'Odustani', en: 'Cancel' }) }), 'cancel');
        await clickTaken(
          dialog().getByRole('button', { name: say({ sr: 'Odbaci i nastavi', en: 'Discard and continue' }) }),
          'discard',
        );
        await until(() => editor().count(), 0, 'the editor closed');
      },
    },
    {
      screen: 'result dialog',
      reach: async () => {
        await openCategory(page, 'Kup Vojvodine', 'Finale', 'matches');
        await clickTaken(
          tab().getByRole('button', { name: say({ sr: 'Unesi rezultat', en: 'Enter result' }) }),
          'the final’s result',
        );
        await visible(dialog().locator('input').first());
      },
      after: async () => {
        await page.keyboard.press('Escape');
        await until(() => dialog().count(), 0, 'the result dialog closed');
      },
    },
    {
      screen: 'player directory',
      reach: async () => {
        await openDashboard(page);
        await openPlayers(page);
        await visible(tab().locator('.player-profile').first());
      },
    },
    {
      screen: 'player editor',
      reach: async () => {
        await openNewPlayer(page);
        await visible(tab().locator('.player-editor input').first());
      },
    },
    {
      screen: 'backups',
      reach: async () => {
        await clickTaken(
          tab()
            .locator('.sidebar-nav')
            .getByRole('button', { name: say({ sr: 'Rezervne kopije', en: 'Backups' }) }),
          'the backups',
          { opensTab: true },
        );
        await visible(tab().locator('.policy'));
      },
    },
  ];

  it.each(screens)('keeps every stop of the $screen whole in sight', async ({ screen, reach, after }) => {
    await reach();
    const faults = await walk(screen);
    await after?.();
    // One line each, all of them told.
    expect(`\n${faults.join('\n')}`).toBe('\n');
  });

  it('raised no errors in the page', () => {
    expect(failures).toEqual([]);
  });
});
