import type { CategoryRules } from './records';

// The rules a new category starts with, and that rule forms show until the
// stored rules arrive. A fresh record every call: forms edit it in place.
export function defaultCategoryRules(): CategoryRules {
  return {
    third_place: 'shared',
    age_enabled: false,
    knockout_filling: 'bye',
    age_min: null,
    age_max: null,
    group_count: 2,
    qualifiers_per_group: 2,
    best_of: 5,
    points_to_win: 11,
    win_by: 2,
    ranking: ['head_to_head', 'set_ratio', 'point_ratio'],
  };
}
