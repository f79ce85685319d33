/// <reference types="node" />
// Builds journey data through the core's own commands.
import { randomUUID } from 'node:crypto';
import type { Locator, Page } from 'playwright-core';
import type {
  CategoryDraw,
  CategoryRules,
  CompetitionFormat,
  CompetitionState,
  Entry,
  MatchPage,
  ScheduledMatch,
} from '../../src/lib/records';
import { defaultCategoryRules } from '../../src/lib/rules';
import { clickTaken } from './press';

export type Invoke = <T = unknown>(command: string, args?: Record<string, unknown>) => Promise<T>;

// Sends commands from a page of the program, through its own script interface.
export function pageInvoke(page: Page): Invoke {
  return <T>(command: string, args: Record<string, unknown> = {}) =>
    page.evaluate(
      ([name, values]) =>
        (window as unknown as { __SPINROK__: { invoke(n: string, a: unknown): Promise<unknown> } }).__SPINROK__.invoke(
          name,
          values,
        ),
      [command, args] as const,
    ) as Promise<T>;
}

const profile = { birth_year: 1990, city: '', country: '', email: '', phone: '', notes: '', photo: null };

export interface Category {
  tournamentId: string;
  categoryId: string;
  entries: Entry[];
}

export async function category(
  invoke: Invoke,
  format: CompetitionFormat,
  names: string[],
  rules: Partial<CategoryRules> = {},
  titles: { tournament?: string; category?: string } = {},
): Promise<Category> {
  const tournamentId = randomUUID();
  const categoryId = randomUUID();
  await invoke('create_tournament_with_cover', {
    id: tournamentId,
    name: titles.tournament ?? 'Kup Vojvodine',
    cover: null,
  });
  await invoke('create_category_with_rules', {
    tournamentId,
    categoryId,
    name: titles.category ?? 'Seniori',
    discipline: 'singles',
    format,
    feeMinor: 0,
    rules: { ...defaultCategoryRules(), ...rules },
  });
  const players: string[] = [];
  for (const [index, name] of names.entries()) {
    const playerId = randomUUID();
    await invoke('save_player_checked', {
      requestId: randomUUID(),
      playerId,
      name,
      club: ['Mladost', 'Partizan', 'Vojvodina'][index % 3],
      profile,
      expected: null,
    });
    players.push(playerId);
  }
  const entries = await invoke<Entry[]>('register_entries', {
    tournamentId,
    categoryId,
    playerGroups: players.map((id) => [id]),
  });
  return { tournamentId, categoryId, entries };
}

export async function saveAutomaticDraw(
  invoke: Invoke,
  c: Category,
  settings: { group_count: number; qualifiers_per_group: number },
) {
  const draft = await invoke<CategoryDraw>('preview_category_draw', {
    tournamentId: c.tournamentId,
    categoryId: c.categoryId,
    mode: 'automatic',
    settings,
    seeds: [],
  });
  return invoke<CategoryDraw>('save_category_draw', {
    tournamentId: c.tournamentId,
    draw: { ...draft, id: randomUUID(), revision: 0 },
    expectedRevision: 0,
  });
}

// Knockout categories of a tournament, each [name, discipline, fee in minor
// units]; answers their ids in order.
export async function knockoutCategories(
  invoke: Invoke,
  tournamentId: string,
  categories: readonly (readonly [string, 'singles' | 'doubles', number])[],
): Promise<string[]> {
  const ids: string[] = [];
  for (const [name, discipline, feeMinor] of categories) {
    const categoryId = randomUUID();
    ids.push(categoryId);
    await invoke('create_category_with_rules', {
      tournamentId,
      categoryId,
      name,
      discipline,
      format: 'knockout',
      feeMinor,
      rules: defaultCategoryRules(),
    });
  }
  return ids;
}

// A player in the directory; answers the player's id.
export async function addPlayer(invoke: Invoke, name: string, club: string): Promise<string> {
  const playerId = randomUUID();
  await invoke('save_player_checked', { requestId: randomUUID(), playerId, name, club, profile, expected: null });
  return playerId;
}

// A tournament with a doubles category (fee 10,01) and a singles one (5,00):
// Ana and Bora play as a pair, Ana and "=Zoran" in the singles.
export async function cashTournament(invoke: Invoke) {
  const tournamentId = randomUUID();
  await invoke('create_tournament_with_cover', { id: tournamentId, name: 'Kup Novog Sada', cover: null });
  const [doubles, singles] = await knockoutCategories(invoke, tournamentId, [
    ['Parovi', 'doubles', 1001],
    ['Pojedinačno', 'singles', 500],
  ]);
  const ana = await addPlayer(invoke, 'Ana Kovač', 'Mladost');
  const bora = await addPlayer(invoke, 'Bora Ilić', '');
  const zoran = await addPlayer(invoke, '=Zoran', '');
  const [pair] = await invoke<Entry[]>('register_entries', {
    tournamentId,
    categoryId: doubles,
    playerGroups: [[ana, bora]],
  });
  const solo = await invoke<Entry[]>('register_entries', {
    tournamentId,
    categoryId: singles,
    playerGroups: [[ana], [zoran]],
  });
  return { tournamentId, doubles, singles, ana, bora, zoran, pair, anaSingles: solo[0] };
}

// A tournament named `name` whose fees run to six digits: a singles category
// of 122,839.45 for Ana and Bora, a doubles one of 24,567.89 for the pairs
// Ana–Bora and Cane–Dara, and a singles one of 98,765.43 for Cane and Dara;
// Bora's singles is paid. Every amount of the cash desk then has six digits
// before the decimals: its totals 369,506.09 outstanding and 122,839.45
// received, Ana's 135,123.40 owed.
export async function largeFeeTournament(invoke: Invoke, name: string) {
  const tournamentId = randomUUID();
  await invoke('create_tournament_with_cover', { id: tournamentId, name, cover: null });
  const [seniors, pairs, juniors] = await knockoutCategories(invoke, tournamentId, [
    ['Seniori', 'singles', 12_283_945],
    ['Parovi', 'doubles', 2_456_789],
    ['Juniori', 'singles', 9_876_543],
  ]);
  const ana = await addPlayer(invoke, 'Ana Kovač', 'Mladost');
  const bora = await addPlayer(invoke, 'Bora Ilić', '');
  const cane = await addPlayer(invoke, 'Cane Perić', 'Partizan');
  const dara = await addPlayer(invoke, 'Dara Savić', '');
  const register = (categoryId: string, playerGroups: string[][]) =>
    invoke<Entry[]>('register_entries', { tournamentId, categoryId, playerGroups });
  const [, boraSeniors] = await register(seniors, [[ana], [bora]]);
  await register(pairs, [
    [ana, bora],
    [cane, dara],
  ]);
  await register(juniors, [[cane], [dara]]);
  await invoke('settle_player_cash', {
    requestId: randomUUID(),
    tournamentId,
    playerId: bora,
    entryIds: [boraSeniors.id],
    paid: true,
    expected: [{ entry_id: boraSeniors.id, amount_minor: 12_283_945 }],
  });
  return { tournamentId, ana, bora, cane, dara };
}

// A tournament named `name` with 26 players in three categories, as at a
// club's tournament: all in a singles one (15,00), the first 13 in a second
// (10,00), and the first ten as five pairs in a doubles one (20,00).
export async function clubTournament(invoke: Invoke, name: string) {
  const tournamentId = randomUUID();
  await invoke('create_tournament_with_cover', { id: tournamentId, name, cover: null });
  const categories = await knockoutCategories(invoke, tournamentId, [
    ['Seniori', 'singles', 150_000],
    ['Juniori', 'singles', 100_000],
    ['Parovi', 'doubles', 200_000],
  ]);
  const players: string[] = [];
  for (let i = 0; i < 26; i++) {
    players.push(
      await addPlayer(invoke, `Igrač ${String.fromCharCode(65 + i)} Petrović`, ['Mladost', 'Partizan', ''][i % 3]),
    );
  }
  const groups = [
    players.map((id) => [id]),
    players.slice(0, 13).map((id) => [id]),
    [0, 2, 4, 6, 8].map((i) => [players[i], players[i + 1]]),
  ];
  for (const [at, playerGroups] of groups.entries()) {
    await invoke('register_entries', { tournamentId, categoryId: categories[at], playerGroups });
  }
  return { tournamentId, categories, players };
}

// Saves a played result of three sets through the core, won by `winner`.
export async function saveResult(
  invoke: Invoke,
  c: Category,
  drawId: string,
  page: MatchPage,
  match: ScheduledMatch,
  winner: string,
) {
  const a = match.first!;
  const set = winner === a ? { first: 11, second: 5 } : { first: 5, second: 11 };
  return invoke<ScheduledMatch>('save_match_result', {
    request: {
      request_id: randomUUID(),
      tournament_id: c.tournamentId,
      category_id: c.categoryId,
      draw_id: drawId,
      rules_revision: page.rules_revision,
      key: match.key,
      expected_revision: match.revision,
      result: { first: a, second: match.second, winner, outcome: 'played', sets: [set, set, set], rules: page.rules },
      invalidate_downstream: false,
    },
  });
}

// Plays every group match that has no result yet; `winner` picks the winning
// side of each.
export async function playGroups(
  invoke: Invoke,
  c: Category,
  draw: CategoryDraw,
  winner: (group: number, first: string, second: string) => string,
) {
  const ids = { tournamentId: c.tournamentId, categoryId: c.categoryId };
  for (let group = 0; group < draw.sections.length; group++) {
    const first = await invoke<MatchPage>('get_match_page', { ...ids, group, round: 0, page: 0, knockout: false });
    for (let round = 0; round < first.round_count; round++) {
      const page = await invoke<MatchPage>('get_match_page', { ...ids, group, round, page: 0, knockout: false });
      for (const match of page.matches) {
        if (match.result) continue;
        await saveResult(invoke, c, draw.id, page, match, winner(group, match.first!, match.second!));
      }
    }
  }
  return invoke<CompetitionState>('get_competition_state', ids);
}

// Shows one competition screen in a page where the probe runs.
export async function show(
  page: Page,
  c: Category,
  screen: string,
  options: { view?: string; language?: string } = {},
) {
  await page.evaluate(
    ([shown]) =>
      (window as unknown as { competitionProbe: { show(s: unknown): Promise<void> } }).competitionProbe.show(shown),
    [{ screen, tournamentId: c.tournamentId, categoryId: c.categoryId, ...options }] as const,
  );
}

// Picks an option of a SelectControl by its accessible name and option text,
// in the page or in one screen of it.
export async function choose(scope: Page | Locator, label: string, option: string | RegExp) {
  await clickTaken(scope.getByRole('combobox', { name: label, exact: true }), label);
  await clickTaken(
    scope.getByRole('listbox', { name: label, exact: true }).getByRole('option', { name: option }).first(),
    `${label}: ${option}`,
  );
}
