// Figures of the tournament overview, read from a progress answer.
import { membersLabel } from '../lib/players';
import type { CategoryResults, TournamentProgress } from '../lib/records';

export function completedCount(progress: TournamentProgress): number {
  return progress.categories.filter((category) => Boolean(category.completion.completed_at)).length;
}

// The label of the category's winner: the entry of the first "winner"
// placement, found among the draw's participants.
export function winnerLabel(category: CategoryResults): string | null {
  const placement = category.placements.find((p) => p.stage === 'winner');
  if (!placement) return null;
  const entry = category.draw?.participants.find((p) => p.id === placement.entry_id);
  if (!entry) return null;
  return membersLabel(entry.members);
}
