/// <reference types="node" />
// Builds journey data through the core's own commands.
import { randomUUID } from 'node:crypto';
import type { Page } from 'playwright-core';
import type {
  CategoryDraw, CategoryRules, CompetitionFormat, CompetitionState, Entry, MatchPage,
} from '../../src/lib/records';
import { defaultCategoryRules } from '../../src/lib/rules';

export type Invoke = <T = unknown>(command: string, args?: Record<string, unknown>) => Promise<T>;

// Sends commands from a page of the program, through its own script interface.
export function pageInvoke(page: Page): Invoke {
  return <T>(command: string, args: Record<string, unknown> = {}) => page.evaluate(
    ([name, values]) => (window as unknown as { __SPINROK__: { invoke(n: string, a: unknown): Promise<unknown> } })
      .__SPINROK__.invoke(name, values),
    [command, args] as const,
  ) as Promise<T>;
}

const profile = { birth_year: 1990, city: '', country: '', email: '', phone: '', notes: '', photo: null };

export interface Category {
  tournamentId: string;
  categoryId: string;
  entries: Entry[];
}

export async function category(invoke: Invoke, format: CompetitionFormat, names: string[],
  rules: Partial<CategoryRules> = {}): Promise<Category> {
  const tournamentId = randomUUID();
  const categoryId = randomUUID();
  await invoke('create_tournament_with_cover', { id: tournamentId, name: 'Kup Vojvodine', cover: null });
  await invoke('create_category_with_rules', {
    tournamentId, categoryId, name: 'Seniori', discipline: 'singles', format, feeMinor: 0,
    rules: { ...defaultCategoryRules(), ...rules },
  });
  const players: string[] = [];
  for (const [index, name] of names.entries()) {
    const playerId = randomUUID();
    await invoke('save_player_checked', {
      requestId: randomUUID(), playerId, name, club: ['Mladost', 'Partizan', 'Vojvodina'][index % 3], profile, expected: null,
    });
    players.push(playerId);
  }
  const entries = await invoke<Entry[]>('register_entries', {
    tournamentId, categoryId, playerGroups: players.map((id) => [id]),
  });
  return { tournamentId, categoryId, entries };
}

export async function saveAutomaticDraw(invoke: Invoke, c: Category, settings: { group_count: number; qualifiers_per_group: number }) {
  const draft = await invoke<CategoryDraw>('preview_category_draw', {
    tournamentId: c.tournamentId, categoryId: c.categoryId, mode: 'automatic', settings, seeds: [],
  });
  return invoke<CategoryDraw>('save_category_draw', {
    tournamentId: c.tournamentId, draw: { ...draft, id: randomUUID(), revision: 0 }, expectedRevision: 0,
  });
}

// Plays every group match; `winner` picks the winning side of each.
export async function playGroups(invoke: Invoke, c: Category, draw: CategoryDraw,
  winner: (group: number, first: string, second: string) => string) {
  const ids = { tournamentId: c.tournamentId, categoryId: c.categoryId };
  for (let group = 0; group < draw.sections.length; group++) {
    const first = await invoke<MatchPage>('get_match_page', { ...ids, group, round: 0, page: 0, knockout: false });
    for (let round = 0; round < first.round_count; round++) {
      const page = await invoke<MatchPage>('get_match_page', { ...ids, group, round, page: 0, knockout: false });
      for (const match of page.matches) {
        const a = match.first!;
        const b = match.second!;
        const won = winner(group, a, b);
        const set = won === a ? { first: 11, second: 5 } : { first: 5, second: 11 };
        await invoke('save_match_result', {
          request: {
            request_id: randomUUID(), tournament_id: c.tournamentId, category_id: c.categoryId, draw_id: draw.id,
            rules_revision: page.rules_revision, key: match.key, expected_revision: match.revision,
            result: { first: a, second: b, winner: won, outcome: 'played', sets: [set, set, set], rules: page.rules },
            invalidate_downstream: false,
          },
        });
      }
    }
  }
  return invoke<CompetitionState>('get_competition_state', ids);
}

// Shows one competition screen in a page where the probe runs.
export async function show(page: Page, c: Category, screen: string, options: { view?: string; language?: string } = {}) {
  await page.evaluate(([shown]) => (window as unknown as { competitionProbe: { show(s: unknown): Promise<void> } })
    .competitionProbe.show(shown), [{ screen, tournamentId: c.tournamentId, categoryId: c.categoryId, ...options }] as const);
}

// Picks an option of a SelectControl by its accessible name and option text.
export async function choose(page: Page, label: string, option: string | RegExp) {
  await page.getByRole('combobox', { name: label, exact: true }).click();
  await page.getByRole('listbox', { name: label, exact: true }).getByRole('option', { name: option }).first().click();
}
