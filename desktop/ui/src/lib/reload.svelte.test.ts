// @vitest-environment jsdom
import { flushSync } from 'svelte';
import { afterEach, describe, expect, it } from 'vitest';
import { completionUpdated, resultsUpdated, sendWindowEvent, tablesUpdated, type WindowEvent } from './events';
import { reloadOnActivation, reloadOnEvents } from './reload.svelte';

const stops: (() => void)[] = [];
afterEach(() => {
  while (stops.length) stops.pop()!();
});

// One tick of the clock: the tab's visibility and whether the screen is idle
// are set, then the pending effects run.
interface Tick {
  active: boolean;
  idle?: boolean;
}

interface ActivationCase {
  name: string;
  created: boolean; // `active` while the screen is created
  initiallyActive?: boolean;
  ticks: Tick[];
  reloads: number[]; // reloads counted after each tick
}

const on = { active: true };
const off = { active: false };
const busyOn = { active: true, idle: false };
const busyOff = { active: false, idle: false };

const activationCases: ActivationCase[] = [
  { name: 'created visible and kept visible', created: true, ticks: [on, on, on], reloads: [0, 0, 0] },
  { name: 'created visible, hidden, shown again', created: true, ticks: [on, off, on], reloads: [0, 0, 1] },
  { name: 'created hidden, then shown', created: false, ticks: [off, off, on], reloads: [0, 0, 1] },
  { name: 'every return counts once', created: true, ticks: [on, off, on, on, off, on], reloads: [0, 0, 1, 1, 1, 2] },
  { name: 'hidden twice in a row is one return', created: true, ticks: [on, off, off, on], reloads: [0, 0, 0, 1] },
  {
    name: 'a return while busy is skipped, not kept for later',
    created: true,
    ticks: [on, off, busyOn, on, on],
    reloads: [0, 0, 0, 0, 0],
  },
  { name: 'busy only while hidden does not matter', created: true, ticks: [on, busyOff, on], reloads: [0, 0, 1] },
  {
    name: 'becoming busy or idle while visible does nothing',
    created: true,
    ticks: [on, busyOn, on, busyOn],
    reloads: [0, 0, 0, 0],
  },
  {
    name: 'the next return after a skipped one reloads',
    created: true,
    ticks: [on, off, busyOn, off, on],
    reloads: [0, 0, 0, 0, 1],
  },
  // The tab turns visible after the screen is made but before its effects first run.
  { name: 'shown before the first check', created: false, ticks: [on, on], reloads: [1, 1] },
  {
    name: 'shown before the first check, creation counted as seen',
    created: false,
    initiallyActive: true,
    ticks: [on, on],
    reloads: [0, 0],
  },
  {
    name: 'creation counted as seen, later returns reload',
    created: false,
    initiallyActive: true,
    ticks: [off, on, off, on],
    reloads: [0, 1, 1, 2],
  },
  {
    name: 'created visible, creation counted as seen',
    created: true,
    initiallyActive: true,
    ticks: [on, off, on],
    reloads: [0, 0, 1],
  },
];

describe('reloadOnActivation', () => {
  it.each(activationCases)('$name', ({ created, initiallyActive, ticks, reloads }) => {
    const screen = $state({ active: created, idle: true });
    let count = 0;
    stops.push(
      $effect.root(() => {
        reloadOnActivation(
          () => screen.active,
          () => count++,
          { when: () => screen.idle, initiallyActive },
        );
      }),
    );
    const seen = ticks.map((tick) => {
      screen.active = tick.active;
      screen.idle = tick.idle ?? true;
      flushSync();
      return count;
    });
    expect(seen).toEqual(reloads);
  });

  it('stops with its component', () => {
    const screen = $state({ active: false });
    let count = 0;
    const stop = $effect.root(() =>
      reloadOnActivation(
        () => screen.active,
        () => count++,
      ),
    );
    flushSync();
    stop();
    screen.active = true;
    flushSync();
    expect(count).toBe(0);
  });
});

interface EventCase {
  name: string;
  sent: [WindowEvent, string][];
  idle?: boolean;
  reloads: number;
}

const category = 'c-1';
const tournament = 't-1';

const eventCases: EventCase[] = [
  { name: 'results for the own category', sent: [[resultsUpdated, category]], reloads: 1 },
  { name: 'completion for the own tournament', sent: [[completionUpdated, tournament]], reloads: 1 },
  {
    name: 'each event reloads',
    sent: [
      [resultsUpdated, category],
      [completionUpdated, tournament],
      [resultsUpdated, category],
    ],
    reloads: 3,
  },
  { name: 'results for another category', sent: [[resultsUpdated, 'c-2']], reloads: 0 },
  {
    name: 'an id is matched against its own event only',
    sent: [
      [resultsUpdated, tournament],
      [completionUpdated, category],
    ],
    reloads: 0,
  },
  { name: 'an event nobody asked for', sent: [[tablesUpdated, tournament]], reloads: 0 },
  {
    name: 'own events while busy are skipped',
    sent: [
      [resultsUpdated, category],
      [completionUpdated, tournament],
    ],
    idle: false,
    reloads: 0,
  },
];

describe('reloadOnEvents', () => {
  it.each(eventCases)('$name', ({ sent, idle = true, reloads }) => {
    let count = 0;
    stops.push(
      $effect.root(() => {
        reloadOnEvents({ [resultsUpdated]: () => category, [completionUpdated]: () => tournament }, () => count++, {
          when: () => idle,
        });
      }),
    );
    flushSync();
    for (const [name, id] of sent) sendWindowEvent(name, id);
    expect(count).toBe(reloads);
  });

  it('reads the subject and the condition when the event arrives', () => {
    const screen = $state({ category: 'c-1', busy: true });
    let count = 0;
    stops.push(
      $effect.root(() => {
        reloadOnEvents({ [resultsUpdated]: () => screen.category }, () => count++, { when: () => !screen.busy });
      }),
    );
    flushSync();
    sendWindowEvent(resultsUpdated, 'c-1');
    screen.busy = false;
    sendWindowEvent(resultsUpdated, 'c-1');
    screen.category = 'c-2';
    sendWindowEvent(resultsUpdated, 'c-1');
    sendWindowEvent(resultsUpdated, 'c-2');
    expect(count).toBe(2);
  });

  it('stops listening with its component', () => {
    let count = 0;
    const stop = $effect.root(() => reloadOnEvents({ [resultsUpdated]: () => category }, () => count++));
    flushSync();
    sendWindowEvent(resultsUpdated, category);
    stop();
    sendWindowEvent(resultsUpdated, category);
    expect(count).toBe(1);
  });
});
