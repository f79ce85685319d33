// Whether a stored or drafted draw still fits its category: the same
// registered entries and, for groups, the same group settings.
import type { CategoryDraw, CategoryRules, CompetitionFormat, Entry } from '../lib/records';

export function drawIsStale(
  draw: CategoryDraw,
  registered: Entry[],
  rules: CategoryRules,
  format: CompetitionFormat,
): boolean {
  if (
    format === 'groups_knockout' &&
    (draw.settings.group_count !== rules.group_count ||
      draw.settings.qualifiers_per_group !== rules.qualifiers_per_group)
  )
    return true;
  if (draw.participants.length !== registered.length) return true;
  const ids = new Set(registered.map((entry) => entry.id));
  return draw.participants.some((entry) => !ids.has(entry.id));
}
