// @vitest-environment jsdom
// The ticks and prepared pairs of a category's registrations are the
// organiser's unsaved input: they belong to the category's id, so they stay
// through whatever the other work tabs do to the page's one tournament list,
// and go only with another category or a reload the organiser asked for. They
// hold only players of the directory as last read, so that a press sends
// what the register button counts.
import { fireEvent, render, screen } from '@testing-library/svelte';
import { tick } from 'svelte';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { display } from '../lib/display.svelte';
import type { CategorySummary, Entry, Player, TournamentSummary } from '../lib/records';
import { defaultCategoryRules } from '../lib/rules';
import { completionUpdated, sendWindowEvent } from '../lib/events';
import { installDialogs } from '../test/dialogs';
import { player } from '../test/players';
import WorkTabHost from '../test/WorkTabHost.svelte';
import RegistrationsTab from './RegistrationsTab.svelte';

const tournamentId = 't-1';
const singlesId = 'c-singles';
const doublesId = 'c-doubles';
const otherId = 'c-other';

const names = ['Ana Jović', 'Bojan Ilić', 'Cvijeta Perić', 'Dragan Savić', 'Eva Nikolić'];
const players = names.map((name, at) => player(`p-${at + 1}`, name, 2000));
const entryOf = (categoryId: string, ...members: Player[]): Entry => ({
  id: `e-${categoryId}-${members.map((m) => m.id).join('-')}`,
  category_id: categoryId,
  status: 'registered',
  members: members.map(({ id, name, club }) => ({ id, name, club, checked_in: false })),
});

// The native side as the tab reads it: the entries of each category, whether
// the other category is completed, and the commands that fail once at their
// next call.
let entries: Record<string, Entry[]> = {};
let otherCompleted = false;
const failOnce = new Set<string>();
// Players deleted from the directory; and one that another tab deletes just
// as the next registration reaches the native side.
const deleted = new Set<string>();
let deletedAtRegistration: string | null = null;
// The player groups of each registration that reached the native side.
const registrations: string[][][] = [];
// The names of the commands sent, and how many are not answered yet.
const sent: string[] = [];
let unanswered = 0;

// The tournament as one answer of `list_tournaments` gives it: every read
// makes new objects, with the same ids.
function readList(): TournamentSummary {
  const category = (id: string, name: string, discipline: 'singles' | 'doubles'): CategorySummary => ({
    id,
    name,
    discipline,
    format: 'knockout',
    fee_minor: 100_000,
    completed: id === otherId && otherCompleted,
    archived: false,
  });
  return {
    id: tournamentId,
    name: 'Kup Srema',
    cover: null,
    completed: false,
    registered_count: 1,
    categories: [
      category(singlesId, 'Seniori', 'singles'),
      category(doublesId, 'Parovi', 'doubles'),
      category(otherId, 'Juniori', 'singles'),
    ],
  };
}

const byId = (id: string) => players.find((p) => p.id === id)!;
const categoryIn = (tournament: TournamentSummary, id: string) => tournament.categories.find((c) => c.id === id)!;

function answer(name: string, args: Record<string, unknown>): unknown {
  if (failOnce.delete(name)) throw 'storage';
  switch (name) {
    case 'list_tournaments':
      return [readList()];
    case 'list_players':
      return structuredClone(players.filter((p) => !deleted.has(p.id)));
    case 'register_entries': {
      if (deletedAtRegistration) deleted.add(deletedAtRegistration);
      deletedAtRegistration = null;
      const groups = args.playerGroups as string[][];
      if (groups.flat().some((id) => deleted.has(id))) throw 'not_found';
      registrations.push(groups);
      const made = groups.map((group) => entryOf(args.categoryId as string, ...group.map(byId)));
      entries[args.categoryId as string].push(...made);
      return structuredClone(made);
    }
    case 'list_entries':
      return structuredClone(entries[args.categoryId as string] ?? []);
    case 'get_category_rules':
      return { rules: defaultCategoryRules(), revision: 1 };
    default:
      throw `unexpected command ${name}`;
  }
}

// The category page, with every tab of it, is loaded with the file, and each
// test's Shell is handed that module. Under Vitest every `import()`, even of a
// module loaded already, is a request to the main Vitest process, which on a
// busy machine answers it only after the modules it is building for the other
// test files: a page that waits for it takes seconds to appear.
vi.mock('../frame/screens', async (importOriginal) => {
  const screens = await importOriginal<typeof import('../frame/screens')>();
  const categoryPage = await screens.categoryView();
  return { ...screens, categoryView: async () => categoryPage };
});

vi.mock('../lib/bridge', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../lib/bridge')>()),
  inApp: () => true,
  invoke: vi.fn(async (name: string, args: Record<string, unknown>) => {
    sent.push(name);
    unanswered += 1;
    try {
      await Promise.resolve();
      return answer(name, args);
    } finally {
      unanswered -= 1;
    }
  }),
}));

// Every command answered and drawn.
async function settled() {
  await tick();
  await vi.waitFor(() => expect(unanswered).toBe(0));
  await tick();
}

// A work tab opened on the category's registrations, in the frame's place:
// what the other tabs and the frame do to it.
async function openTab(categoryId: string) {
  display.language = 'en';
  const { component: host } = render(WorkTabHost, {
    initialRoute: { view: 'category', id: tournamentId, categoryId, categoryTab: 'registrations' },
  });
  await settled();
  await screen.findByRole('button', { name: /^Register selected/ }, { timeout: 10_000 });
  await settled();
  const tab = {
    // Another tab's Shell read the list: it replaces the one list of every tab.
    async listRead() {
      host.replaceList([readList()]);
      await settled();
    },
    // The frame showed another tab, or this one again.
    async hidden() {
      host.setActive(false);
      await settled();
    },
    async shown() {
      host.setActive(true);
      await settled();
    },
    // A category of the tournament completed or reopened in another tab.
    async completion() {
      otherCompleted = !otherCompleted;
      sendWindowEvent(completionUpdated, tournamentId);
      await settled();
    },
    dirty: () => host.status().dirty,
  };
  return tab;
}

const box = (name: string) => screen.getByRole<HTMLInputElement>('checkbox', { name: new RegExp(`^${name}`) });

async function tickPlayers(...who: string[]) {
  for (const name of who) {
    const input = box(name);
    await fireEvent.click(input);
    expect(input, `${name} ticked`).toMatchObject({ isConnected: true, checked: true });
  }
}

// What the organiser made, as the tab shows it and tells the frame.
function made(tab: { dirty: () => boolean }) {
  const register = screen.getByRole('button', { name: /^Register selected/ });
  const pairs = screen.queryAllByRole('button', { name: /^Remove pair: / });
  return {
    ticked: screen
      .getAllByRole<HTMLInputElement>('checkbox')
      .filter((input) => input.checked && !input.disabled)
      .map((input) => input.closest('label')!.querySelector('.picker-text')!.firstElementChild!.textContent),
    pairs: pairs.map((button) => button.closest('.pair-row')!.textContent!.trim()),
    // The label seen; the button keeps its saving label's room unseen.
    register: register.querySelector('.kept-label > :not([aria-hidden])')!.textContent!.trim(),
    dirty: tab.dirty(),
  };
}

// The input each case starts from: ticks in a singles category; a prepared
// pair and one more tick in a doubles category.
const inputs = [
  {
    discipline: 'singles',
    categoryId: singlesId,
    make: () => tickPlayers('Ana Jović', 'Cvijeta Perić'),
  },
  {
    discipline: 'doubles',
    categoryId: doublesId,
    make: async () => {
      await tickPlayers('Ana Jović', 'Bojan Ilić');
      await fireEvent.click(screen.getByRole('button', { name: 'Add pair' }));
      await tickPlayers('Dragan Savić');
    },
  },
];

// What each of the frame's moves does to this tab, step by step, as
// WorkTabs and the Shell hand its props down, and what the tab reads again on
// it: its entries and the directory when it is shown again, nothing for a
// read elsewhere.
type Step = 'hidden' | 'shown' | 'listRead' | 'completion';
const shownAgain = ['list_entries', 'list_players'];
const moves: { move: string; steps: Step[]; reads: string[] }[] = [
  // Another tab read the list (its Shell made, a tournament saved there)
  // while this tab is in sight.
  { move: 'a read of the tournament list', steps: ['listRead'], reads: [] },
  // A tournament opened in a new tab: this tab is left, the new tab's Shell
  // reads the list as it is made, and the organiser comes back.
  { move: 'a new work tab', steps: ['hidden', 'listRead', 'shown'], reads: shownAgain },
  // Another category completed in another tab: the event makes every Shell,
  // this one too, read the list again, which brings that category completed.
  {
    move: 'a completion event',
    steps: ['hidden', 'completion', 'shown'],
    reads: [...shownAgain, 'list_tournaments'],
  },
  // Ctrl+Tab onto the home tab that shows the list, and back before its read
  // is answered.
  { move: 'an activated tab that shows the list', steps: ['hidden', 'shown', 'listRead'], reads: shownAgain },
  // The home tab's dashboard shown, which reads nothing, and this tab again.
  { move: 'another work tab shown and left again', steps: ['hidden', 'shown'], reads: shownAgain },
];

beforeEach(() => {
  installDialogs();
  entries = { [singlesId]: [entryOf(singlesId, players[4])], [doublesId]: [], [otherId]: [] };
  otherCompleted = false;
  failOnce.clear();
  sent.length = 0;
  deleted.clear();
  deletedAtRegistration = null;
  registrations.length = 0;
});

describe('RegistrationsTab keeps what the organiser ticked', { timeout: 30_000 }, () => {
  describe.each(inputs)('in a $discipline category', ({ categoryId, make }) => {
    it.each(moves)('through $move', async ({ steps, reads }) => {
      const tab = await openTab(categoryId);
      await make();
      const before = made(tab);
      expect(before.dirty).toBe(true);
      expect(before.ticked.length).toBeGreaterThan(0);

      sent.length = 0;
      for (const step of steps) await tab[step]();
      expect({ made: made(tab), reads: [...sent].sort() }).toEqual({ made: before, reads });
    });

    // The category page makes a new tab for another category anyway; the tab
    // itself starts afresh as well.
    it('starts afresh on another category', async () => {
      display.language = 'en';
      const tournament = readList();
      const { component, rerender } = render(RegistrationsTab, {
        active: true,
        tournament,
        category: categoryIn(tournament, categoryId),
      });
      await settled();
      await make();
      const tab = { dirty: () => component.isDirty() };
      expect(made(tab).dirty).toBe(true);
      await rerender({ category: categoryIn(tournament, otherId) });
      await settled();
      expect(made(tab)).toEqual({ ticked: [], pairs: [], register: 'Register selected (0)', dirty: false });
    });

    it('starts afresh when Try again reads the entries anew', async () => {
      const tab = await openTab(categoryId);
      await make();
      failOnce.add('list_entries');
      await tab.hidden();
      await tab.shown();
      expect(made(tab).dirty).toBe(true);
      await fireEvent.click(screen.getByRole('button', { name: 'Try again' }));
      await settled();
      expect(made(tab)).toEqual({ ticked: [], pairs: [], register: 'Register selected (0)', dirty: false });
    });
  });

  it('drops only the ticks of players registered meanwhile when the tab is shown again', async () => {
    const tab = await openTab(singlesId);
    await tickPlayers('Ana Jović', 'Cvijeta Perić');
    await tab.hidden();
    entries[singlesId] = [...entries[singlesId], entryOf(singlesId, players[2])];
    await tab.listRead();
    await tab.shown();
    expect(made(tab)).toEqual({
      ticked: ['Ana Jović (MLA)'],
      pairs: [],
      register: 'Register selected (1)',
      dirty: true,
    });
  });
});

// A player ticked or paired, then deleted from the directory in another tab:
// the ticks and pairs forget the player (a pair whole, its other member free
// to tick), the button counts what a press sends, and one press registers
// the others. The deletion is seen when the tab is shown again, or only by
// the registration itself: by its read of the directory, or by the native
// side's answer when the deletion came between that read and the write.
describe('RegistrationsTab forgets a player deleted from the directory', { timeout: 30_000 }, () => {
  const cases = [
    {
      discipline: 'singles',
      categoryId: singlesId,
      make: () => tickPlayers('Ana Jović', 'Cvijeta Perić'),
      gone: 'p-3',
      left: { ticked: ['Ana Jović (MLA)'], pairs: [], register: 'Register selected (1)', dirty: true },
      sends: [['p-1']],
      free: null,
    },
    {
      discipline: 'doubles',
      categoryId: doublesId,
      make: async () => {
        await tickPlayers('Ana Jović', 'Bojan Ilić');
        await fireEvent.click(screen.getByRole('button', { name: 'Add pair' }));
        await tickPlayers('Cvijeta Perić', 'Dragan Savić');
        await fireEvent.click(screen.getByRole('button', { name: 'Add pair' }));
      },
      gone: 'p-2',
      left: {
        ticked: [],
        pairs: ['Cvijeta Perić (MLA) / Dragan Savić (MLA)'],
        register: 'Register selected (1)',
        dirty: true,
      },
      sends: [['p-3', 'p-4']],
      // The partner of the deleted player.
      free: 'Ana Jović',
    },
  ];
  const whens = [
    {
      when: 'the tab is shown again',
      delete: async (tab: Awaited<ReturnType<typeof openTab>>, id: string) => {
        await tab.hidden();
        deleted.add(id);
        await tab.shown();
      },
      refused: null,
    },
    {
      when: 'the registration reads the directory',
      delete: async (_tab: unknown, id: string) => {
        deleted.add(id);
      },
      refused: 'One of these players is no longer in the local player directory.',
    },
    {
      when: 'the registration is on its way',
      delete: async (_tab: unknown, id: string) => {
        deletedAtRegistration = id;
      },
      refused: 'One of these players is no longer in the local player directory.',
    },
  ];
  // What the line beside the register button tells.
  const told = () => document.querySelector('.register-actions .action-line')!.textContent!.trim();
  const register = async () => {
    await fireEvent.click(screen.getByRole('button', { name: /^Register selected/ }));
    await settled();
  };

  describe.each(cases)('in a $discipline category', ({ categoryId, make, gone, left, sends, free }) => {
    it.each(whens)('when $when', async ({ delete: remove, refused }) => {
      const tab = await openTab(categoryId);
      await make();
      await remove(tab, gone);
      if (refused) {
        await register();
        await vi.waitFor(() => expect(told()).toContain(refused));
      }
      expect(registrations).toEqual([]);
      expect(made(tab)).toEqual(left);
      if (free) expect(box(free)).toMatchObject({ checked: false, disabled: false });
      await register();
      await vi.waitFor(() => expect(told()).toBe('Registration saved.'));
      expect(registrations).toEqual([sends]);
      expect(made(tab)).toEqual({ ticked: [], pairs: [], register: 'Register selected (0)', dirty: false });
    });
  });
});
