import { describe, expect, it } from 'vitest';
import type { TournamentSummary } from './records';
import {
  breadcrumbs,
  navigationDecision,
  pushRoute,
  sameRoute,
  screenFor,
  tabTitles,
  travelDecision,
  type NavigationInput,
  type Route,
} from './routes';

const cup: TournamentSummary = {
  id: 't1',
  name: 'Spring Cup',
  cover: null,
  completed: false,
  registered_count: 3,
  categories: [
    {
      id: 'c1',
      name: 'Men',
      discipline: 'singles',
      format: 'knockout',
      fee_minor: 100000,
      completed: false,
      archived: false,
    },
    {
      id: 'c2',
      name: 'Old',
      discipline: 'doubles',
      format: 'knockout',
      fee_minor: 0,
      completed: false,
      archived: true,
    },
  ],
};

describe('navigationDecision', () => {
  const base: NavigationInput = {
    route: { view: 'tournaments' },
    current: { view: 'dashboard' },
    pinned: false,
    forced: false,
    wantsNewTab: false,
    locked: false,
    dirty: false,
  };
  const cases: [string, Partial<NavigationInput>, string][] = [
    ['a work tab navigates inside itself', {}, 'go'],
    ['the dashboard from a work tab goes to the home tab', { route: { view: 'dashboard' } }, 'open-tab'],
    ['the home tab shows the tournament list itself', { pinned: true }, 'go'],
    ['the home tab hands the players to a new tab', { pinned: true, route: { view: 'players' } }, 'open-tab'],
    [
      'the home tab hands a tournament on even when locked',
      { pinned: true, locked: true, route: { view: 'tournament', id: 't1' } },
      'open-tab',
    ],
    ['the new-tab modifier opens a tab', { wantsNewTab: true }, 'open-tab'],
    ['the modifier beats the lock', { wantsNewTab: true, locked: true }, 'open-tab'],
    [
      'a forced navigation ignores the modifier',
      { pinned: true, forced: true, wantsNewTab: true, route: { view: 'dashboard' }, current: { view: 'tournaments' } },
      'go',
    ],
    ['a locked tab stays', { locked: true }, 'stop'],
    ['the lock is checked before the guard', { locked: true, dirty: true }, 'stop'],
    ['the same route does nothing', { current: { view: 'tournaments' } }, 'stop'],
    ['the same route while dirty does not ask', { current: { view: 'tournaments' }, dirty: true }, 'stop'],
    ['a dirty tab asks first', { dirty: true }, 'ask'],
  ];
  it.each(cases)('%s', (_name, change, expected) => {
    expect(navigationDecision({ ...base, ...change })).toBe(expected);
  });
});

describe('sameRoute', () => {
  it.each<[Route, Route, boolean]>([
    [{ view: 'tournament', id: 't1' }, { view: 'tournament', id: 't1' }, true],
    [{ view: 'tournament', id: 't1' }, { view: 'tournament', id: 't1', tournamentTab: 'overview' }, false],
    [
      { view: 'category', id: 't1', categoryId: 'c1', categoryTab: 'draw' },
      { view: 'category', id: 't1', categoryId: 'c1', categoryTab: 'matches' },
      false,
    ],
    [{ view: 'players' }, { view: 'backups' }, false],
  ])('%j and %j: %s', (a, b, expected) => {
    expect(sameRoute(a, b)).toBe(expected);
  });
});

describe('history', () => {
  it('drops the forward part on a new navigation', () => {
    const history = {
      routes: [{ view: 'tournaments' }, { view: 'players' }, { view: 'backups' }] as Route[],
      index: 0,
    };
    expect(pushRoute(history, { view: 'tournament', id: 't1' })).toEqual({
      routes: [{ view: 'tournaments' }, { view: 'tournament', id: 't1' }],
      index: 1,
    });
  });
  it.each([
    [0, 1, -1, false, false, 'stop'],
    [1, 2, 1, false, false, 'stop'],
    [1, 2, -1, false, false, 'go'],
    [1, 2, -1, true, false, 'stop'],
    [1, 2, -1, false, true, 'ask'],
  ])('travel from %i of %i by %i (locked %s, dirty %s): %s', (index, length, step, locked, dirty, expected) => {
    expect(travelDecision({ index, length, step, locked, dirty })).toBe(expected);
  });
});

describe('screenFor', () => {
  const list = [cup];
  it.each<[string, Route, readonly TournamentSummary[], string]>([
    ['the tournament page', { view: 'tournament', id: 't1' }, list, 'tournament'],
    ['an unknown tournament falls back to the list', { view: 'tournament', id: 'zz' }, list, 'tournament-list'],
    ['a tournament before the list arrives', { view: 'tournament', id: 't1' }, [], 'tournament-list'],
    ['a category of an unknown tournament', { view: 'category', id: 'zz', categoryId: 'c1' }, list, 'tournament-list'],
    ['a known category', { view: 'category', id: 't1', categoryId: 'c1' }, list, 'category'],
    ['an archived category', { view: 'category', id: 't1', categoryId: 'c2' }, list, 'category-unavailable'],
    ['a deleted category', { view: 'category', id: 't1', categoryId: 'gone' }, list, 'category-unavailable'],
    [
      'editing an archived category',
      { view: 'category-edit', id: 't1', categoryId: 'c2' },
      list,
      'category-unavailable',
    ],
    ['a new category of a known tournament', { view: 'category-create', id: 't1' }, list, 'category-editor'],
    ['a new category of an unknown tournament', { view: 'category-create', id: 'zz' }, list, 'tournament-list'],
    ['a new tournament', { view: 'tournament-create' }, [], 'tournament-editor'],
    ['the players', { view: 'player-edit', id: 'p1' }, [], 'player-editor'],
  ])('%s', (_name, route, tournaments, kind) => {
    expect(screenFor(route, tournaments).kind).toBe(kind);
  });

  it('offers the way back only on the category page', () => {
    expect(screenFor({ view: 'category', id: 't1', categoryId: 'c2' }, list)).toMatchObject({ backButton: true });
    expect(screenFor({ view: 'category-edit', id: 't1', categoryId: 'c2' }, list)).toMatchObject({ backButton: false });
  });
});

describe('tab titles', () => {
  it.each<[Route, readonly TournamentSummary[], string, string]>([
    [{ view: 'dashboard' }, [], 'Dashboard', 'Dashboard'],
    [{ view: 'tournament', id: 't1' }, [cup], 'Spring Cup | Overview', 'Spring Cup · Overview'],
    [
      { view: 'tournament', id: 't1', tournamentTab: 'settings' },
      [cup],
      'Spring Cup | Settings',
      'Spring Cup · Settings',
    ],
    [{ view: 'tournament', id: 't1' }, [], 'Tournaments | Overview', 'Tournaments'],
    [
      { view: 'category', id: 't1', categoryId: 'c1', categoryTab: 'draw' },
      [cup],
      'Men | Draw',
      'Spring Cup · Men · Draw',
    ],
    [{ view: 'category', id: 't1', categoryId: 'c2' }, [cup], 'Categories | Registrations', 'Spring Cup · Overview'],
    [
      { view: 'category-edit', id: 't1', categoryId: 'c1' },
      [cup],
      'Men | Edit category',
      'Spring Cup · Men · Edit category',
    ],
    [{ view: 'backups' }, [], 'Backups', 'Backups'],
  ])('%j', (route, tournaments, title, context) => {
    expect(tabTitles(route, tournaments, 'en')).toEqual({ title, context });
  });
});

describe('breadcrumbs', () => {
  const labels = (route: Route, tournaments: readonly TournamentSummary[] = [cup]) =>
    breadcrumbs(route, tournaments, 'en').map((crumb) => crumb.label);
  it.each<[Route, string[]]>([
    [{ view: 'backups' }, ['Backups']],
    [{ view: 'players' }, ['Players']],
    [{ view: 'player-edit', id: 'p1' }, ['Players', 'Edit profile']],
    [{ view: 'tournaments' }, ['Tournaments']],
    [{ view: 'tournament', id: 't1' }, ['Tournaments', 'Spring Cup']],
    [{ view: 'tournament', id: 't1', tournamentTab: 'cash' }, ['Tournaments', 'Spring Cup', 'Cash desk']],
    [
      { view: 'category', id: 't1', categoryId: 'c1', categoryTab: 'results' },
      ['Tournaments', 'Spring Cup', 'Categories', 'Men', 'Results'],
    ],
    [{ view: 'category-create', id: 't1' }, ['Tournaments', 'Spring Cup', 'Categories', 'Add category']],
    [{ view: 'tournament-create' }, ['Tournaments', 'Add tournament']],
  ])('%j', (route, expected) => {
    expect(labels(route)).toEqual(expected);
  });
});
