// Routes of a work tab and the decisions the shell makes about them. Kept free
// of components so that every rule can be checked as a table.
import type { CategorySummary, TournamentSummary } from './records';
import { text, type Language, type TextKey } from './texts';

export type View =
  | 'dashboard'
  | 'tournaments'
  | 'tournament'
  | 'tournament-create'
  | 'category'
  | 'category-create'
  | 'category-edit'
  | 'players'
  | 'player-create'
  | 'player-edit'
  | 'backups';

export type TournamentTab = 'settings' | 'overview' | 'categories' | 'cash';
export type CategoryTab = 'settings' | 'registrations' | 'groups' | 'draw' | 'matches' | 'results';

export const tournamentTabs: readonly TournamentTab[] = ['settings', 'overview', 'categories', 'cash'];

export interface Route {
  view: View;
  id?: string;
  categoryId?: string;
  tournamentTab?: TournamentTab;
  categoryTab?: CategoryTab;
}

export interface TabStatus {
  title: string;
  context: string;
  busy: boolean;
  dirty: boolean;
  view: View;
}

// An absent field equals only an absent field.
export function sameRoute(a: Route, b: Route): boolean {
  return (
    a.view === b.view &&
    a.id === b.id &&
    a.categoryId === b.categoryId &&
    a.tournamentTab === b.tournamentTab &&
    a.categoryTab === b.categoryTab
  );
}

export function copyRoute(route: Route): Route {
  return { ...route };
}

export function isPlayerView(view: View): boolean {
  return view === 'players' || view === 'player-create' || view === 'player-edit';
}

export interface NavigationInput {
  route: Route;
  current: Route;
  pinned: boolean;
  forced: boolean;
  wantsNewTab: boolean;
  locked: boolean;
  dirty: boolean;
}

// What a navigation does, with its checks in a fixed order: the home tab's
// routing, the new-tab modifier, the lock, the same route, the dirty guard.
export type NavigationDecision = 'open-tab' | 'stop' | 'ask' | 'go';

export function navigationDecision(input: NavigationInput): NavigationDecision {
  const { route, pinned } = input;
  const homeOnly = route.view === 'dashboard' || route.view === 'tournaments';
  if ((route.view === 'dashboard' && !pinned) || (pinned && !homeOnly)) return 'open-tab';
  if (!input.forced && input.wantsNewTab) return 'open-tab';
  if (input.locked) return 'stop';
  if (sameRoute(route, input.current)) return 'stop';
  return input.dirty ? 'ask' : 'go';
}

export type TravelDecision = 'stop' | 'ask' | 'go';

export function travelDecision(input: {
  index: number;
  length: number;
  step: number;
  locked: boolean;
  dirty: boolean;
}): TravelDecision {
  const target = input.index + input.step;
  if (input.locked || target < 0 || target >= input.length) return 'stop';
  return input.dirty ? 'ask' : 'go';
}

export interface History {
  routes: Route[];
  index: number;
}

// A new navigation drops whatever lay ahead of the current position.
export function pushRoute(history: History, route: Route): History {
  return { routes: [...history.routes.slice(0, history.index + 1), copyRoute(route)], index: history.index + 1 };
}

const tournamentViews: ReadonlySet<View> = new Set(['tournament', 'category', 'category-create', 'category-edit']);

export function knownTournament(
  route: Route,
  tournaments: readonly TournamentSummary[],
): TournamentSummary | undefined {
  if (!tournamentViews.has(route.view) || !route.id) return undefined;
  return tournaments.find((tournament) => tournament.id === route.id);
}

export function activeCategories(tournament: TournamentSummary | undefined): CategorySummary[] {
  return tournament ? tournament.categories.filter((category) => !category.archived) : [];
}

export function knownCategory(route: Route, tournament: TournamentSummary | undefined): CategorySummary | undefined {
  if (!route.categoryId) return undefined;
  return activeCategories(tournament).find((category) => category.id === route.categoryId);
}

// The screen a route shows, tested in the order of the table of views. A
// tournament that the shared list doesn't hold (yet) falls back to the list;
// a category that is archived, deleted or unknown shows the unavailable banner.
export type Screen =
  | { kind: 'dashboard' }
  | { kind: 'backups' }
  | { kind: 'players' }
  | { kind: 'player-editor' }
  | { kind: 'tournament-editor' }
  | { kind: 'category-editor'; tournament: TournamentSummary; category?: CategorySummary }
  | { kind: 'category-unavailable'; tournament: TournamentSummary; backButton: boolean }
  | { kind: 'category'; tournament: TournamentSummary; category: CategorySummary }
  | { kind: 'tournament'; tournament: TournamentSummary }
  | { kind: 'tournament-list' };

export function screenFor(route: Route, tournaments: readonly TournamentSummary[]): Screen {
  switch (route.view) {
    case 'dashboard':
    case 'backups':
    case 'players':
      return { kind: route.view };
    case 'player-create':
    case 'player-edit':
      return { kind: 'player-editor' };
    case 'tournament-create':
      return { kind: 'tournament-editor' };
  }
  const tournament = knownTournament(route, tournaments);
  if (!tournament) return { kind: 'tournament-list' };
  const category = knownCategory(route, tournament);
  switch (route.view) {
    case 'category-create':
      return { kind: 'category-editor', tournament };
    case 'category-edit':
      return category
        ? { kind: 'category-editor', tournament, category }
        : { kind: 'category-unavailable', tournament, backButton: false };
    case 'category':
      return category
        ? { kind: 'category', tournament, category }
        : { kind: 'category-unavailable', tournament, backButton: true };
    case 'tournament':
      return { kind: 'tournament', tournament };
    default:
      return { kind: 'tournament-list' };
  }
}

const backupsTitle = { sr: 'Rezervne kopije', en: 'Backups' } as const;
const tournamentSettingsLabel = { sr: 'Podešavanja', en: 'Settings' } as const;

export function tournamentTabLabel(tab: TournamentTab, lang: Language): string {
  if (tab === 'settings') return tournamentSettingsLabel[lang];
  return text(lang, `tournamentTab_${tab}` as TextKey);
}

export function categoryTabLabel(tab: CategoryTab, lang: Language): string {
  return text(lang, tab);
}

export function tournamentTabOf(route: Route): TournamentTab {
  return route.view === 'tournament' ? (route.tournamentTab ?? 'overview') : 'overview';
}

export function categoryTabOf(route: Route): CategoryTab {
  return route.categoryTab ?? 'registrations';
}

// The tab's label and tooltip for its current route.
export function tabTitles(
  route: Route,
  tournaments: readonly TournamentSummary[],
  lang: Language,
): { title: string; context: string } {
  const t = (key: TextKey) => text(lang, key);
  const tournament =
    tournamentViews.has(route.view) && route.id ? tournaments.find((item) => item.id === route.id) : undefined;
  const category = route.categoryId
    ? tournament?.categories.find((item) => item.id === route.categoryId && !item.archived)
    : undefined;
  const tournamentName = tournament?.name ?? t('tournaments');
  const categoryName = category?.name ?? t('categories');
  const both = (title: string[], context: string[] = title) => ({
    title: title.join(' | '),
    context: context.join(' · '),
  });
  switch (route.view) {
    case 'category-create':
      return both([tournamentName, t('addCategory')]);
    case 'category-edit':
      return both([categoryName, t('editCategory')], [tournamentName, categoryName, t('editCategory')]);
    case 'category': {
      const tab = categoryTabLabel(categoryTabOf(route), lang);
      const context = category
        ? [tournamentName, categoryName, tab]
        : tournament
          ? [tournamentName, tournamentTabLabel('overview', lang)]
          : [t('tournaments')];
      return both([categoryName, tab], context);
    }
    case 'tournament': {
      const tab = tournamentTabLabel(tournamentTabOf(route), lang);
      return both([tournamentName, tab], tournament ? [tournamentName, tab] : [t('tournaments')]);
    }
    case 'player-create':
      return both([t('addPlayer')]);
    case 'player-edit':
      return both([t('editPlayer')]);
    case 'backups':
      return both([backupsTitle[lang]]);
    case 'tournament-create':
      return both([t('addTournament')]);
    case 'dashboard':
      return both([t('dashboard')]);
    case 'players':
      return both([t('playerTab')]);
    default:
      return both([t('tournaments')]);
  }
}

export interface Crumb {
  label: string;
  route: Route;
  // A name the organiser typed (a tournament's, a category's): of any length,
  // so it is what gives way, cut with an ellipsis, when the header is short.
  name?: true;
}

export function breadcrumbs(route: Route, tournaments: readonly TournamentSummary[], lang: Language): Crumb[] {
  const t = (key: TextKey) => text(lang, key);
  if (route.view === 'backups') return [{ label: backupsTitle[lang], route }];
  if (isPlayerView(route.view)) {
    const crumbs: Crumb[] = [{ label: t('playerTab'), route: { view: 'players' } }];
    if (route.view === 'player-create') crumbs.push({ label: t('addPlayer'), route });
    if (route.view === 'player-edit') crumbs.push({ label: t('editPlayer'), route });
    return crumbs;
  }
  const crumbs: Crumb[] = [{ label: t('tournaments'), route: { view: 'tournaments' } }];
  const tournament = knownTournament(route, tournaments);
  if (tournament) {
    const id = tournament.id;
    crumbs.push({ label: tournament.name, route: { view: 'tournament', id, tournamentTab: 'overview' }, name: true });
    if (route.view === 'tournament') {
      const tab = tournamentTabOf(route);
      if (tab !== 'overview') crumbs.push({ label: tournamentTabLabel(tab, lang), route });
    } else {
      crumbs.push({ label: t('categories'), route: { view: 'tournament', id, tournamentTab: 'categories' } });
      const category = knownCategory(route, tournament);
      if (category) {
        crumbs.push({
          label: category.name,
          route: { view: 'category', id, categoryId: category.id, categoryTab: 'settings' },
          name: true,
        });
      }
      const last =
        route.view === 'category-create'
          ? t('addCategory')
          : route.view === 'category-edit'
            ? t('editCategory')
            : categoryTabLabel(categoryTabOf(route), lang);
      crumbs.push({ label: last, route });
    }
  }
  if (route.view === 'tournament-create') crumbs.push({ label: t('addTournament'), route });
  return crumbs;
}
