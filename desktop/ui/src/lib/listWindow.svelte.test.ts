// @vitest-environment jsdom
// The reactive side of a windowed list, before the page has measured
// anything (jsdom lays nothing out): what it draws first, how it follows its
// items, and that a row that stays drawn keeps its part.
import { flushSync } from 'svelte';
import { afterEach, describe, expect, it } from 'vitest';
import { ListWindow, type WindowPart } from './listWindow.svelte';

interface Item {
  id: string;
}

const made = (count: number, from = 0): Item[] => Array.from({ length: count }, (_, i) => ({ id: `p${from + i}` }));
const shape = (parts: WindowPart<Item>[]) =>
  parts.map((p) => (p.kind === 'gap' ? `gap ${p.height}` : `${p.key}@${p.index}`));

const stops: (() => void)[] = [];
afterEach(() => {
  while (stops.length) stops.pop()!();
});

function windowOver(initial: Item[]) {
  let items = $state.raw(initial);
  let view!: ListWindow<Item>;
  stops.push(
    $effect.root(() => {
      view = new ListWindow({ items: () => items, key: (item) => item.id, estimate: 100 });
    }),
  );
  return {
    view,
    set(next: Item[]) {
      items = next;
      flushSync();
    },
  };
}

describe('ListWindow before anything is measured', () => {
  it('draws the rows of the window’s height and a view’s worth below, then one gap for the rest', () => {
    const { view } = windowOver(made(1000));
    // jsdom's window is 768 px high: rows 0..15 by the estimate, 984 rows in the gap.
    expect(shape(view.parts)).toEqual([...made(16).map((item, i) => `${item.id}@${i}`), 'gap 98400']);
  });

  it('follows its items: fewer than a window draw whole, and the gap comes back with more', () => {
    const list = windowOver(made(1000));
    list.set(made(3, 500));
    expect(shape(list.view.parts)).toEqual(['p500@0', 'p501@1', 'p502@2']);
    list.set(made(40));
    expect(list.view.parts.at(-1)).toEqual({ kind: 'gap', key: expect.any(String), height: 2400 });
  });

  it('keeps the part of a row that stays drawn, and makes a new one when its item or place changes', () => {
    const items = made(5);
    const list = windowOver(items);
    const [first, second] = list.view.parts;
    list.set([...items, ...made(2, 5)]);
    expect(list.view.parts[0]).toBe(first);
    expect(list.view.parts[1]).toBe(second);
    list.set([{ id: 'p0' }, ...items.slice(1)]);
    expect(list.view.parts[0]).not.toBe(first);
    list.set(items.slice(1));
    expect(list.view.parts[0]).toMatchObject({ key: 'p1', index: 0 });
  });
});
