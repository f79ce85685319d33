// The whole focus ring of the controls that lie in boxes which scroll. A box
// that scrolls cuts whatever its content draws outside it, so a control
// touching its edge loses part of its ring (2 px, 3 px away): the section
// tabs of a tournament and of a category, the tick boxes of the registration
// picker, the cash desk's table, the bracket and its editor's slots, the work
// tabs of the title bar, the sidebar, a dialog's body. Each control is
// reached by the Tab key from its neighbour, as a person reaches it, so that
// the page has scrolled it into view as it does for the key; then the ring's
// box (the control's border box grown by the outline's offset and width)
// lies inside the visible part of every box around it that clips, and inside
// the window, and the ring's four sides are drawn in the primary colour.
import type { Locator, Page } from 'playwright-core';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { text, type Language, type TextKey } from '../../src/lib/texts';
import {
  clickTaken,
  keyboardEvent,
  openCategory,
  openTournament,
  pressOn,
  shown,
  tournamentSection,
} from './keyboard-event';
import { near, pixelsOf, rgb, tokens } from './pixels';
import { drawn, settled } from './steady';
import { until, visible } from './wait';

// A small window in Serbian, a large one in English; and the small window
// zoomed to 200 %, where the category's section tabs no longer fit their
// strip, which scrolls sideways.
const looks = [
  { language: 'sr' as Language, theme: 'light' as const, width: 760, height: 560, scale: 1 },
  { language: 'en' as Language, theme: 'dark' as const, width: 1200, height: 800, scale: 1 },
  { language: 'sr' as Language, theme: 'light' as const, width: 380, height: 280, scale: 2 },
];

// The ring of the focused element: its name, whether a ring is drawn at all,
// and every box that cuts it, with how far on each side (left, top, right,
// bottom). A box clips along each axis whose overflow is not visible, at its
// padding box less its scroll bar: what `clientWidth`/`clientHeight` cover.
interface Ring {
  focused: string;
  drawn: boolean;
  cut: string[];
}

function ringOfFocus(): Ring {
  const active = document.activeElement;
  if (!(active instanceof HTMLElement) || active === document.body) return { focused: 'body', drawn: false, cut: [] };
  const style = getComputedStyle(active);
  const reach = parseFloat(style.outlineOffset) + parseFloat(style.outlineWidth);
  const own = active.getBoundingClientRect();
  const ring = [own.left - reach, own.top - reach, own.right + reach, own.bottom + reach];
  const cut: string[] = [];
  const inside = (box: number[], name: string) => {
    const by = [box[0] - ring[0], box[1] - ring[1], ring[2] - box[2], ring[3] - box[3]];
    // A hundredth of a pixel: the sums of layout's fractions, not a cut.
    if (by.some((side) => side > 0.01)) cut.push(`${name} by ${by.map((side) => Math.max(0, side).toFixed(2))}`);
  };
  for (let box = active.parentElement; box && box !== document.body; box = box.parentElement) {
    const { overflowX, overflowY } = getComputedStyle(box);
    if (overflowX === 'visible' && overflowY === 'visible') continue;
    const frame = box.getBoundingClientRect();
    const [left, top] = [frame.left + box.clientLeft, frame.top + box.clientTop];
    const across = overflowX !== 'visible';
    const down = overflowY !== 'visible';
    inside(
      [
        across ? left : -Infinity,
        down ? top : -Infinity,
        across ? left + box.clientWidth : Infinity,
        down ? top + box.clientHeight : Infinity,
      ],
      `${box.tagName.toLowerCase()}.${[...box.classList].filter((name) => !name.startsWith('svelte-')).join('.')}`,
    );
    // A modal dialog lies over the page, out of reach of the boxes it
    // stands in.
    if (box.matches(':modal')) break;
  }
  inside([0, 0, innerWidth, innerHeight], 'the window');
  const name = (active.getAttribute('aria-label') ?? active.textContent ?? '').trim().replace(/\s+/g, ' ');
  return {
    focused: `${active.tagName.toLowerCase()}: ${name.slice(0, 60)}`,
    drawn: style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) > 0,
    cut,
  };
}

// Whether the ring is drawn in the primary colour at the middle of each of
// its sides, as the screen shows it: a ring that a box cuts, or that
// something lies over, misses a side.
async function ringSides(page: Page, control: Locator) {
  const { '--primary': primary } = await tokens(page, ['--primary']);
  const { box, reach, width, window } = await control.evaluate((element) => {
    const style = getComputedStyle(element);
    const own = element.getBoundingClientRect();
    return {
      box: { left: own.left, top: own.top, right: own.right, bottom: own.bottom },
      reach: parseFloat(style.outlineOffset) + parseFloat(style.outlineWidth),
      width: parseFloat(style.outlineWidth),
      window: { width: innerWidth, height: innerHeight },
    };
  });
  // The middle of the ring's band on each side.
  const [x, y] = [(box.left + box.right) / 2, (box.top + box.bottom) / 2];
  const points = {
    left: [box.left - reach + width / 2, y],
    top: [x, box.top - reach + width / 2],
    right: [box.right + reach - width / 2, y],
    bottom: [x, box.bottom + reach - width / 2],
  };
  const sides: Record<string, boolean> = {};
  for (const [side, [px, py]] of Object.entries(points)) {
    // Out of the window, a side is not seen.
    sides[side] = false;
    if (px < 0 || py < 0 || px >= window.width || py >= window.height) continue;
    const pixels = await pixelsOf(page, { x: Math.floor(px), y: Math.floor(py), width: 1, height: 1 });
    sides[side] = near(pixels.at(0, 0), rgb(primary));
  }
  return sides;
}

const whole = { left: true, top: true, right: true, bottom: true };

describe.each(looks)('the whole focus ring in $language, $theme, $width×$height at $scale×', (look) => {
  const event = keyboardEvent();
  const tr = (key: TextKey) => text(look.language, key);
  const say = (words: { sr: string; en: string }) => words[look.language];
  const zoomed = look.scale > 1;
  let page: Page;

  beforeAll(async () => {
    page = await event.openFrame(look);
  });

  // A failed journey that left a dialog open leaves the next one the page.
  afterEach(async () => {
    while ((await page.locator('dialog[open]').count()) > 0) await page.keyboard.press('Escape');
  });

  const tab = () => shown(page);
  const shot = (step: string) =>
    event.screenshot(page, `rings-${look.language}-${look.theme}-${look.width}x${look.height}-${step}`);

  // `key` pressed on `from` moves the focus to `to`; then the ring of `to`
  // is whole and inside everything that clips it.
  async function ringAfterKey(from: Locator, key: string, to: Locator, what: string) {
    await pressOn(from, key, `${what}: ${key}`);
    await until(() => to.evaluate((el) => el === document.activeElement), true, `${what}: the focus on it`);
    const ring = await settled(page, () => page.evaluate(ringOfFocus), `${what}: at rest`);
    expect({ what, ...ring, sides: await ringSides(page, to) }).toEqual({
      what,
      focused: ring.focused,
      drawn: true,
      cut: [],
      sides: whole,
    });
  }

  const strips = [
    {
      strip: 'tournament',
      sections: 'tournamentSections' as TextKey,
      open: () => openTournament(page, 'Kup Vojvodine'),
      tooWide: false,
    },
    {
      strip: 'category',
      sections: 'categorySections' as TextKey,
      open: () => openCategory(page, 'Kup Vojvodine', 'Seniori', 'groups'),
      tooWide: zoomed,
    },
  ];

  it.each(strips)(
    'draws the whole ring of every section tab of the $strip strip',
    async ({ sections, open, tooWide }) => {
      await open();
      const strip = tab().getByRole('navigation', { name: tr(sections) });
      const tabs = strip.getByRole('button');
      const count = await tabs.count();
      expect(count).toBeGreaterThan(2);
      // Where the tabs do not fit, the strip scrolls: the last tab lies past
      // its end until the keys bring it in.
      const pastEnd = () =>
        strip.evaluate(
          (nav) => nav.lastElementChild!.getBoundingClientRect().right > nav.getBoundingClientRect().right,
        );
      expect(await pastEnd()).toBe(tooWide);
      // Onwards to the last tab, the strip scrolled to its end where it must,
      // and back to the first, the strip scrolled back to its start.
      for (let at = 1; at < count; at++) {
        await ringAfterKey(tabs.nth(at - 1), 'Tab', tabs.nth(at), `tab ${at + 1} of ${count}`);
        if (at === 1) await shot(`${sections}-focused`);
      }
      if (tooWide) {
        expect(await strip.evaluate((nav) => nav.scrollLeft > 0)).toBe(true);
        await shot(`${sections}-scrolled-to-end`);
      }
      for (let at = count - 2; at >= 0; at--) {
        await ringAfterKey(tabs.nth(at + 1), 'Shift+Tab', tabs.nth(at), `tab ${at + 1} of ${count}, back`);
      }
      expect(await strip.evaluate((nav) => nav.scrollLeft)).toBe(0);
    },
  );

  it.each(strips)(
    'keeps the section tabs of the $strip strip, and the line under them, where they were',
    async ({ sections, open }) => {
      await open();
      const strip = tab().getByRole('navigation', { name: tr(sections) });
      await visible(strip);
      // In sight, for its pixels.
      await strip.scrollIntoViewIfNeeded();
      await drawn(page);
      const { tabs, heading, next, line } = await strip.evaluate((nav) => {
        const box = (element: Element) => element.getBoundingClientRect().toJSON() as DOMRect;
        const buttons = [...nav.querySelectorAll('button')].map(box);
        return {
          tabs: buttons,
          heading: box(nav.closest('[role="tabpanel"]')!.querySelector('h1')!),
          next: box(nav.nextElementSibling!),
          // Where the line lies: the strip's content box, the tabs' row.
          line: {
            left: box(nav).left + parseFloat(getComputedStyle(nav).paddingLeft),
            right: box(nav).right - parseFloat(getComputedStyle(nav).paddingRight),
          },
        };
      });
      // The tabs start at the heading's edge, on one row; what follows the
      // strip starts 24 px under its 1 px line.
      expect(tabs[0].left).toBeCloseTo(heading.left, 1);
      expect(new Set(tabs.map((box) => box.top.toFixed(2))).size).toBe(1);
      const bottom = tabs[0].bottom;
      expect(next.top - bottom).toBeCloseTo(1 + 24, 1);
      expect(line.left).toBeCloseTo(heading.left, 1);
      // The line, a pixel high, right under the tabs from where they start
      // to the strip's end, and no further into the room kept for the
      // rings; under it, the page's background.
      const colours = await tokens(page, ['--border-subtle', '--background']);
      const [subtle, background] = [rgb(colours['--border-subtle']), rgb(colours['--background'])];
      const at = async (x: number, y: number) => (await pixelsOf(page, { x, y, width: 1, height: 1 })).at(0, 0);
      const under = Math.round(bottom);
      const [start, end] = [Math.ceil(line.left), Math.floor(line.right) - 1];
      expect({
        line: [near(await at(start, under), subtle), near(await at(end, under), subtle)],
        below: [near(await at(start, under + 1), background), near(await at(end, under + 1), background)],
        beyond: [near(await at(start - 3, under), subtle), near(await at(end + 3, under), subtle)],
      }).toEqual({ line: [true, true], below: [true, true], beyond: [false, false] });
    },
  );

  // One control in each other box that scrolls, and the key that reaches it
  // from its neighbour.
  const cashRow = () => tab().locator('.cash-scroll tr[data-player]').first();
  const editBracket = async () => {
    await openCategory(page, 'Kup Vojvodine', 'Juniori', 'draw');
    await clickTaken(tab().getByRole('button', { name: say({ sr: 'Uredi', en: 'Edit' }), exact: true }), 'edit');
    await visible(tab().locator('.slot-edit'));
  };
  const openCash = async () => {
    await openTournament(page, 'Kup Novog Sada');
    await tournamentSection(page, 'tournamentTab_cash');
    await visible(cashRow());
  };
  // The first row's last category ticked by the keyboard: its collect button
  // takes the focus then.
  const openCashTicked = async () => {
    await openCash();
    const box = cashRow().getByRole('checkbox').last();
    await pressOn(box, ' ', 'the last category of the first row');
    await until(() => box.isChecked(), true, 'the category ticked');
  };
  const collect = () => cashRow().getByRole('button', { name: new RegExp(`^${tr('pay')}: `) });
  const picker = () => tab().locator('.registration-picker');
  // In a box that scrolls, the first of its `controls` that lies under the
  // box's end, or the last one where they all fit, and the one before it:
  // Tab from the one brings the other in, or finds it at the end.
  async function underEnd(box: Locator, controls: string): Promise<[Locator, string, Locator]> {
    const at = await box.evaluate((element, selector) => {
      const end = element.getBoundingClientRect().top + element.clientTop + element.clientHeight;
      const all = [...element.querySelectorAll(selector)];
      const under = all.findIndex((control) => control.getBoundingClientRect().bottom > end);
      return under < 0 ? all.length - 1 : under;
    }, controls);
    expect(at).toBeGreaterThan(0);
    return [box.locator(controls).nth(at - 1), 'Tab', box.locator(controls).nth(at)];
  }
  const boxes: { box: string; open: () => Promise<unknown>; keys: () => Promise<[Locator, string, Locator]> }[] = [
    {
      box: 'the registration picker, its first tick box',
      open: () => openCategory(page, 'Kup Vojvodine', 'Juniori', 'registrations'),
      keys: async () => [
        tab().getByLabel(tr('searchPlayers')),
        'Tab',
        picker().locator('input[type="checkbox"]:enabled').first(),
      ],
    },
    {
      // The search field at the window's foot, the picker under it out of
      // sight: the key brings the picker in, its first row at its top.
      box: 'the picker, from a search at the foot',
      open: async () => {
        await openCategory(page, 'Kup Vojvodine', 'Juniori', 'registrations');
        await visible(picker().locator('input[type="checkbox"]:enabled').first());
        await tab()
          .getByLabel(tr('searchPlayers'))
          .evaluate((field) => field.scrollIntoView({ block: 'end' }));
        await drawn(page);
      },
      keys: async () => [
        tab().getByLabel(tr('searchPlayers')),
        'Tab',
        picker().locator('input[type="checkbox"]:enabled').first(),
      ],
    },
    {
      box: 'the registration picker, a tick box at or under its end',
      open: () => openCategory(page, 'Kup Vojvodine', 'Juniori', 'registrations'),
      keys: () => underEnd(picker(), 'input[type="checkbox"]:enabled'),
    },
    {
      box: 'the cash desk’s table, a tick box',
      open: openCash,
      keys: async () => [
        tab().getByRole('region', { name: tr('cashDesk') }),
        'Tab',
        cashRow().getByRole('checkbox').first(),
      ],
    },
    {
      box: 'the cash desk’s table, the collect button at its end',
      open: openCashTicked,
      keys: async () => [cashRow().getByRole('checkbox').last(), 'Tab', collect()],
    },
    {
      box: 'the cash desk’s table, a tick box back from the collect button',
      open: openCashTicked,
      keys: async () => [collect(), 'Shift+Tab', cashRow().getByRole('checkbox').last()],
    },
    {
      box: 'the bracket editor, the bracket itself',
      open: editBracket,
      keys: async () => [tab().locator('.slot-edit').first(), 'Shift+Tab', tab().locator('.bracket-scroll')],
    },
    {
      box: 'the bracket editor, its first slot',
      open: editBracket,
      keys: async () => [tab().locator('.bracket-scroll'), 'Tab', tab().locator('.slot-edit').first()],
    },
    {
      box: 'the work tabs of the title bar',
      open: () => openTournament(page, 'Kup Vojvodine'),
      keys: async () => {
        const selected = page.getByRole('tab', { selected: true });
        const id = (await selected.getAttribute('data-duplicate-tab'))!;
        return [selected, 'Tab', page.locator(`[data-close-tab="${id}"]`)];
      },
    },
    {
      box: 'the title bar, the window’s close button',
      open: () => openTournament(page, 'Kup Vojvodine'),
      keys: async () => {
        const controls = page.getByRole('group', { name: say({ sr: 'Kontrole prozora', en: 'Window controls' }) });
        return [
          controls.getByRole('button', { name: say({ sr: 'Maksimizuj prozor', en: 'Maximize window' }) }),
          'Tab',
          controls.getByRole('button', { name: say({ sr: 'Zatvori prozor', en: 'Close window' }) }),
        ];
      },
    },
    {
      box: 'the sidebar',
      open: () => openTournament(page, 'Kup Vojvodine'),
      keys: async () => {
        const items = tab()
          .getByRole('navigation', { name: tr('navigation') })
          .getByRole('button');
        return [items.first(), 'Tab', items.nth(1)];
      },
    },
    {
      box: 'a dialog’s body, a control at or under its end',
      open: async () => {
        await openCategory(page, 'Kup Vojvodine', 'Finale', 'matches');
        await clickTaken(
          tab().getByRole('button', { name: say({ sr: 'Unesi rezultat', en: 'Enter result' }) }),
          'the final’s result',
        );
        await visible(page.locator('dialog[open] .dialog-body input'));
      },
      keys: () =>
        underEnd(
          page.locator('dialog[open] .dialog-body'),
          ':is(input, button, select, textarea):enabled:not([tabindex="-1"])',
        ),
    },
  ];

  // The zoomed window is the strips' question alone.
  if (!zoomed) {
    it.each(boxes)('draws the whole ring of a control in $box', async ({ box, open, keys }) => {
      await open();
      const [from, key, to] = await keys();
      await ringAfterKey(from, key, to, box);
      await shot(box.replace(/\W+/g, '-'));
    });

    // The bracket editor saved by the keyboard goes, and the bracket comes
    // back in its place: the focus the page gives there is brought into
    // sight whole, as the key would bring it.
    it('draws the whole ring where the focus rests after the bracket editor’s save by the keyboard', async () => {
      await openCategory(page, 'Kup Vojvodine', 'Juniori', 'draw');
      const editor = tab().locator('.bracket-editor');
      await pressOn(
        tab().getByRole('button', { name: say({ sr: 'Uredi', en: 'Edit' }), exact: true }),
        'Enter',
        'edit',
      );
      // The first slot takes the next participant: the two swap places.
      await pressOn(editor.locator('.slot-edit').first(), 'Enter', 'the first slot');
      const dialog = page.locator('dialog[open]');
      const choice = dialog.getByRole('combobox');
      await pressOn(choice, 'ArrowDown', 'the participants');
      await visible(dialog.getByRole('listbox'));
      // The participant after the slot's own, or before it at the list's end.
      const options = await dialog.getByRole('option').allInnerTexts();
      const own = options.indexOf(await choice.innerText());
      const key = own === options.length - 1 ? 'ArrowUp' : 'ArrowDown';
      await pressOn(choice, key, 'another participant');
      await pressOn(choice, 'Enter', 'the participant chosen');
      await pressOn(dialog.getByRole('button', { name: say({ sr: 'Primeni', en: 'Apply' }) }), 'Enter', 'apply');
      await until(() => dialog.count(), 0, 'the slot dialog closed');
      await pressOn(
        editor.getByRole('button', { name: say({ sr: 'Sačuvaj žreb', en: 'Save bracket' }) }),
        'Enter',
        'save the bracket',
      );
      await pressOn(
        dialog.getByRole('button', { name: say({ sr: 'Potvrdi promenu', en: 'Confirm change' }) }),
        'Enter',
        'confirm the change',
      );
      await until(() => editor.count(), 0, 'the editor closed');
      await visible(tab().locator('.bracket-scroll'));
      const ring = await settled(page, () => page.evaluate(ringOfFocus), 'the focus at rest');
      expect(ring).toEqual({ focused: ring.focused, drawn: true, cut: [] });
      expect(ring.focused).not.toBe('body');
      await shot('after-the-bracket-editor');
    });
  }
});
