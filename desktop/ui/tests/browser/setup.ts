/// <reference types="node" />
// Builds journey data through the core's own commands.
import { randomUUID } from 'node:crypto';
import type { Page } from 'playwright-core';
import type {
  CategoryDraw, CategoryRules, CompetitionFormat, CompetitionState, Entry, MatchPage, TournamentSummary,
} from '../../src/lib/records';
import { defaultCategoryRules } from '../../src/lib/rules';
import type { LocalBridge } from './localBridge';

const profile = { birth_year: null, city: '', country: '', email: '', phone: '', notes: '', photo: null };

export interface Category {
  tournamentId: string;
  categoryId: string;
  entries: Entry[];
}

export async function category(bridge: LocalBridge, format: CompetitionFormat, names: string[],
  rules: Partial<CategoryRules> = {}): Promise<Category> {
  const tournamentId = randomUUID();
  const categoryId = randomUUID();
  await bridge.invoke('create_tournament_with_cover', { id: tournamentId, name: 'Kup Vojvodine', cover: null });
  await bridge.invoke('create_category_with_rules', {
    tournamentId, categoryId, name: 'Seniori', discipline: 'singles', format, feeMinor: 0,
    rules: { ...defaultCategoryRules(), ...rules },
  });
  const players: string[] = [];
  for (const [index, name] of names.entries()) {
    const playerId = randomUUID();
    await bridge.invoke('save_player_checked', {
      requestId: randomUUID(), playerId, name, club: ['Mladost', 'Partizan', 'Vojvodina'][index % 3], profile, expected: null,
    });
    players.push(playerId);
  }
  const entries = await bridge.invoke<Entry[]>('register_entries', {
    tournamentId, categoryId, playerGroups: players.map((id) => [id]),
  });
  return { tournamentId, categoryId, entries };
}

export async function saveAutomaticDraw(bridge: LocalBridge, c: Category, settings: { group_count: number; qualifiers_per_group: number }) {
  const draft = await bridge.invoke<CategoryDraw>('preview_category_draw', {
    tournamentId: c.tournamentId, categoryId: c.categoryId, mode: 'automatic', settings, seeds: [],
  });
  return bridge.invoke<CategoryDraw>('save_category_draw', {
    tournamentId: c.tournamentId, draw: { ...draft, id: randomUUID(), revision: 0 }, expectedRevision: 0,
  });
}

// Plays every group match; `winner` picks the winning side of each.
export async function playGroups(bridge: LocalBridge, c: Category, draw: CategoryDraw,
  winner: (group: number, first: string, second: string) => string) {
  const ids = { tournamentId: c.tournamentId, categoryId: c.categoryId };
  for (let group = 0; group < draw.sections.length; group++) {
    const first = await bridge.invoke<MatchPage>('get_match_page', { ...ids, group, round: 0, page: 0, knockout: false });
    for (let round = 0; round < first.round_count; round++) {
      const page = await bridge.invoke<MatchPage>('get_match_page', { ...ids, group, round, page: 0, knockout: false });
      for (const match of page.matches) {
        const a = match.first!;
        const b = match.second!;
        const won = winner(group, a, b);
        const set = won === a ? { first: 11, second: 5 } : { first: 5, second: 11 };
        await bridge.invoke('save_match_result', {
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
  return bridge.invoke<CompetitionState>('get_competition_state', ids);
}

export async function tournamentOf(bridge: LocalBridge, c: Category) {
  const list = await bridge.invoke<TournamentSummary[]>('list_tournaments');
  return list.find((t) => t.id === c.tournamentId)!;
}

export function open(page: Page, bridge: LocalBridge, c: Category, screen: string, extra = '') {
  return page.goto(`${bridge.url}/tests/browser/competition.html?screen=${screen}&tournament=${c.tournamentId}`
    + `&category=${c.categoryId}&lang=en${extra}`);
}

// Picks an option of a SelectControl by its accessible name and option text.
export async function choose(page: Page, label: string, option: string | RegExp) {
  await page.getByRole('combobox', { name: label, exact: true }).click();
  await page.getByRole('listbox', { name: label, exact: true }).getByRole('option', { name: option }).first().click();
}
