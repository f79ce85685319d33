// Stand-in until the shared default rules land.
import type { CategoryRules } from './records';

export function defaultCategoryRules(): CategoryRules {
  return {
    third_place: 'shared', knockout_filling: 'bye', age_enabled: false, age_min: null, age_max: null,
    group_count: 2, qualifiers_per_group: 2, best_of: 5, points_to_win: 11, win_by: 2,
    ranking: ['head_to_head', 'set_ratio', 'point_ratio'],
  };
}
