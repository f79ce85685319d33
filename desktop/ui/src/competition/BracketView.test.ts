// @vitest-environment jsdom
import { fireEvent, render, screen } from '@testing-library/svelte';
import { flushSync } from 'svelte';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import * as commands from '../lib/commands';
import { display } from '../lib/display.svelte';
import type { CategorySummary, TournamentSummary } from '../lib/records';
import { defaultCategoryRules } from '../lib/rules';
import type { BracketSlot } from './bracket';
import BracketEditor from './BracketEditor.svelte';
import BracketView from './BracketView.svelte';
import { knockoutDraw } from './testDraws';

vi.mock('../lib/commands', () => ({ saveCategoryDraw: vi.fn(), saveKnockoutFillers: vi.fn() }));

// jsdom has no modal dialogs and lays nothing out.
HTMLDialogElement.prototype.showModal ??= function showModal(this: HTMLDialogElement) {
  this.open = true;
};
HTMLDialogElement.prototype.close ??= function close(this: HTMLDialogElement) {
  this.open = false;
};
Element.prototype.scrollIntoView ??= () => {};

beforeEach(() => {
  display.language = 'en';
});

const entries = (n: number): BracketSlot[] =>
  Array.from({ length: n }, (_, i) => ({ kind: 'entry', id: `e${i}`, label: `P${i + 1}` }));

const px = (element: Element, property: 'left' | 'top' | 'width' | 'height') =>
  Number.parseFloat((element as HTMLElement).style[property]);

describe('BracketView geometry', () => {
  it('draws a bracket of 2 as one final and the champion box at 252 px', () => {
    const { container } = render(BracketView, { slots: entries(2) });
    expect([...container.querySelectorAll('.round-title')].map((t) => t.textContent)).toEqual(['Final']);
    const canvas = container.querySelector('.bracket-canvas')!;
    expect([px(canvas, 'width'), px(canvas, 'height')]).toEqual([452, 180]);
    const champion = container.querySelector('.champion')!;
    expect([px(champion, 'left'), px(champion, 'top')]).toEqual([252, 60]);
    expect(champion.textContent).toContain('Awaiting the final');
  });

  it('places the boxes of 8 slots by round and centre', () => {
    display.language = 'sr';
    const { container } = render(BracketView, { slots: entries(8) });
    const boxes = [...container.querySelectorAll('.bracket-match')];
    expect(boxes.map((box) => [px(box, 'left'), px(box, 'top')])).toEqual([
      [0, 60],
      [0, 160],
      [0, 260],
      [0, 360],
      [252, 110],
      [252, 310],
      [504, 210],
    ]);
    expect(px(container.querySelector('.bracket-canvas')!, 'height')).toBe(460);
    // Every connector in one path: two feeders for each of the three later
    // boxes, and the final's line to the champion.
    expect(container.querySelectorAll('.bracket-lines path').length).toBe(1);
    expect(container.querySelector('.bracket-lines path')!.getAttribute('d')!.match(/M/g)).toHaveLength(7);
    expect(container.querySelector('.bracket-scroll')!.getAttribute('aria-label')).toBe(
      'Nokaut kostur — horizontalni skrol',
    );
  });

  it('draws each connector from the feeder box to the next round, and the final to the champion', () => {
    const { container } = render(BracketView, { slots: entries(4) });
    // Feeders at centres 50 and 150 (44 px below the titles) meet the final at 100.
    expect(container.querySelector('.bracket-lines path')!.getAttribute('d')).toBe(
      'M220 94H236V144H252' + 'M220 194H236V144H252' + 'M472 144H504',
    );
  });

  it('sets the club codes of the entries apart, as in every player label', () => {
    const slots: BracketSlot[] = [
      { kind: 'entry', id: 'a', label: 'Ana Petrović (MLA)' },
      { kind: 'entry', id: 'b', label: 'Bora (PAR) / Ceca (VOJ)' },
    ];
    const { container } = render(BracketView, { slots });
    const names = [...container.querySelectorAll('.bracket-match .entry-name')];
    expect(names.map((name) => name.textContent!.trim())).toEqual(['Ana Petrović (MLA)', 'Bora (PAR) / Ceca (VOJ)']);
    expect([...container.querySelectorAll('.entry-name .club-code')].map((code) => code.textContent)).toEqual([
      '(MLA)',
      '(PAR)',
      '(VOJ)',
    ]);
  });

  it('offers a button per opening-round place only when editing, disabled on request', async () => {
    const onslot = vi.fn();
    const { rerender } = render(BracketView, { slots: entries(4), onslot });
    const buttons = screen.getAllByRole('button', { name: /^Change slot/ });
    expect(buttons.map((b) => b.getAttribute('aria-label'))).toEqual([
      'Change slot 1: P1',
      'Change slot 2: P2',
      'Change slot 3: P3',
      'Change slot 4: P4',
    ]);
    await fireEvent.click(buttons[2]);
    expect(onslot).toHaveBeenCalledWith(2);
    await rerender({ slots: entries(4), onslot, editingDisabled: true });
    expect(
      screen.getAllByRole('button', { name: /^Change slot/ }).every((b) => (b as HTMLButtonElement).disabled),
    ).toBe(true);
  });

  it('shows an empty state without rounds', () => {
    render(BracketView, { slots: [] });
    expect(screen.getByText('Prepare an arrangement in category settings.')).toBeTruthy();
  });
});

describe('BracketView of a large bracket', () => {
  // jsdom lays nothing out: the scroll area is given the height a window shows.
  function scrollTo(region: HTMLElement, scrollTop: number) {
    Object.defineProperty(region, 'clientHeight', { configurable: true, value: 600 });
    Object.defineProperty(region, 'scrollTop', { configurable: true, value: scrollTop });
    fireEvent.scroll(region);
    flushSync();
  }
  const drawnNumbers = (container: Element) =>
    [...container.querySelectorAll('.bracket-match .match-number')].map((n) => Number(n.textContent!.slice(1)));

  it('draws the boxes near the view and gives every other match its text, in order', () => {
    const { container } = render(BracketView, { slots: entries(1024) });
    const region = container.querySelector<HTMLElement>('.bracket-scroll')!;
    scrollTo(region, 20000);
    const drawn = drawnNumbers(container);
    // About three views' height of the first round (100 px a box), fewer of each later one.
    expect(drawn.length).toBeGreaterThan(20);
    expect(drawn.length).toBeLessThan(80);
    expect(drawn).toContain(201); // the first-round box at 20,000–20,100 px
    expect(drawn).not.toContain(1);
    // Every match is there, once, drawn or as its text, in the bracket's order.
    const all = [...container.querySelectorAll('.bracket-match .match-number, .match-text')].map((element) =>
      Number(/^#(\d+)/.exec(element.textContent!.trim())![1]),
    );
    expect(all).toEqual(Array.from({ length: 1023 }, (_, i) => i + 1));
    // The canvas keeps the whole bracket's size.
    expect(px(container.querySelector('.bracket-canvas')!, 'height')).toBe(51260);

    scrollTo(region, 51260 - 600);
    // The last box of each of the first rounds; the final stands halfway down.
    expect(drawnNumbers(container)).toEqual(expect.arrayContaining([512, 768, 896]));
    expect(drawnNumbers(container)).not.toContain(1023);
    expect(drawnNumbers(container)).not.toContain(201);
  });

  it('reads a match that is not drawn as its box does', () => {
    const slots: BracketSlot[] = entries(1024);
    slots[1022] = { kind: 'entry', id: 'x', label: 'Ana Petrović (MLA)', group: 2, place: 1, lucky_loser: true };
    slots[1023] = { kind: 'bye', label: 'BYE' };
    slots[1020] = { kind: 'entry', id: 's', label: 'Bora', seed: 3 };
    const { container } = render(BracketView, { slots });
    const text = (number: number) =>
      [...container.querySelectorAll('.match-text')]
        .find((t) => t.textContent!.trim().startsWith(`#${number},`))!
        .textContent!.trim();
    expect(text(512)).toBe('#512, LL C1 Ana Petrović (MLA), BYE');
    expect(text(511)).toBe('#511, 3 Bora, P1022');
    expect(text(1023)).toBe('#1023, Winner of match 1021, Winner of match 1022');
  });

  it('keeps the first and last slots and those beside the focus drawn, so that Tab walks them in order', async () => {
    const onslot = vi.fn();
    const { container } = render(BracketView, { slots: entries(1024), onslot });
    const slot = (n: number) => screen.queryByRole('button', { name: new RegExp(`^Change slot ${n}:`) });
    // Tab into the bracket reaches slot 1, Shift+Tab into it the last one.
    expect(slot(1)).not.toBeNull();
    expect(slot(1024)).not.toBeNull();
    expect(slot(1022)).toBeNull();
    slot(1023)!.focus();
    flushSync();
    expect(slot(1022)).not.toBeNull();
    expect(slot(1021)).not.toBeNull();
    slot(1022)!.focus();
    flushSync();
    expect(slot(1020)).not.toBeNull();
    // The focused box stays drawn wherever the view goes.
    scrollTo(container.querySelector<HTMLElement>('.bracket-scroll')!, 0);
    expect(document.activeElement).toBe(slot(1022));
    slot(1022)!.blur();
    flushSync();
    expect(slot(1020)).toBeNull();
    expect(slot(1024)).not.toBeNull();
  });
});

describe('BracketEditor', () => {
  const category: CategorySummary = {
    completed: false,
    archived: false,
    fee_minor: 0,
    id: 'c',
    name: 'Seniori',
    discipline: 'singles',
    format: 'knockout',
  };
  const tournament: TournamentSummary = {
    completed: false,
    registered_count: 5,
    cover: null,
    id: 't',
    name: 'Kup',
    categories: [category],
  };

  beforeEach(() => vi.clearAllMocks());

  async function place(position: number, label: string) {
    await fireEvent.click(screen.getByRole('button', { name: new RegExp(`^Change slot ${position}:`) }));
    await fireEvent.click(screen.getByRole('combobox', { name: 'Participant' }));
    await fireEvent.click(screen.getByRole('option', { name: label }));
    await fireEvent.click(screen.getByRole('button', { name: 'Apply' }));
    flushSync();
  }

  it('refuses to save a first-round pair of two byes and sends nothing', async () => {
    const draw = knockoutDraw(['a', null, 'b', null, 'c', null, 'd', 'e'], ['a', 'b', 'c', 'd', 'e']);
    render(BracketEditor, {
      draw,
      rules: defaultCategoryRules(),
      competition: null,
      tournament,
      category,
      ondone: vi.fn(),
    });
    // d and e move up beside a and b: the last pair is left with two byes.
    await place(2, 'd');
    await place(4, 'e');
    await fireEvent.click(screen.getByRole('button', { name: 'Save bracket' }));
    expect(screen.getByRole('alert').textContent).toContain('pair 4');
    expect(screen.queryByText('Change participants')).toBeNull();
    expect(commands.saveCategoryDraw).not.toHaveBeenCalled();

    // Filling the pair again lets the save go ahead, after the impact question.
    vi.mocked(commands.saveCategoryDraw).mockResolvedValue(draw);
    await place(8, 'e');
    await fireEvent.click(screen.getByRole('button', { name: 'Save bracket' }));
    await fireEvent.click(screen.getByRole('button', { name: 'Confirm change' }));
    await vi.waitFor(() => expect(commands.saveCategoryDraw).toHaveBeenCalledTimes(1));
    const sent = vi.mocked(commands.saveCategoryDraw).mock.calls[0][0];
    expect(sent.draw.sections[0]).toEqual(['a', 'd', 'b', null, 'c', null, null, 'e']);
    expect(sent.draw.revision).toBe(0);
    expect(sent.draw.id).not.toBe(draw.id);
    expect(sent.expectedRevision).toBe(1);
  });
});
