// Small draws for tests.
import type { CategoryDraw, Entry } from '../lib/records';

export function entry(id: string, name = id, club = ''): Entry {
  return { id, category_id: 'c', status: 'registered', members: [{ id: `p-${id}`, name, club, checked_in: false }] };
}

export function knockoutDraw(sections: (string | null)[], participants: string[], seeds: string[] = []): CategoryDraw {
  return {
    id: 'd',
    revision: 1,
    category_id: 'c',
    format: 'knockout',
    mode: 'manual',
    algorithm_version: 1,
    random_seed: 'seed',
    settings: { group_count: 1, qualifiers_per_group: 1 },
    participants: participants.map((id) => entry(id)),
    seeds,
    sections: [sections],
  };
}
