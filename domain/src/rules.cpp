/*
 * Checks the settings of a category before they are relied on. validate_rules_common holds the
 * limits that apply whatever the format, and validate_match_result calls it as well;
 * validate_rules runs it first and then adds the limits on groups. A failure gives the same
 * invalid_rules error whichever limit was broken.
 */
#include "spinrok/domain/rules.hpp"

#include <algorithm>
#include <array>

namespace spinrok {

ErrorCode to_error_code(ValidationError error) {
  // Indexed by the numeric value of the error, so the order must follow the enumerators of
  // ValidationError, and a new one needs its entry here.
  static constexpr std::array<ErrorCode, 9> kTable = {
      ErrorCode::invalid_result, ErrorCode::invalid_rules,   ErrorCode::invalid_draw,
      ErrorCode::invalid_cash,   ErrorCode::invalid_profile, ErrorCode::invalid_members,
      ErrorCode::name_required,  ErrorCode::name_too_long,   ErrorCode::duplicate_category,
  };
  return kTable[static_cast<std::size_t>(error)];
}

CategoryRules default_rules() { return CategoryRules{}; }

bool ranking_has_each_once(const std::vector<RankingCriterion>& ranking) {
  for (auto criterion : {RankingCriterion::head_to_head, RankingCriterion::set_ratio,
                         RankingCriterion::point_ratio}) {
    if (std::count(ranking.begin(), ranking.end(), criterion) != 1) return false;
  }
  return true;
}

Check validate_rules_common(const CategoryRules& rules) {
  const auto fail = std::unexpected(ValidationError::invalid_rules);
  if (rules.age_enabled) {
    // The age limits come as a pair: both set when enabled, neither when disabled.
    if (!rules.age_min || !rules.age_max) return fail;
    if (*rules.age_max > 130 || *rules.age_min > *rules.age_max) return fail;
  } else if (rules.age_min || rules.age_max) {
    return fail;
  }
  // An odd number always leaves a majority: best of 5 is won with 3 sets. Zero is refused as even.
  if (rules.best_of % 2 == 0 || rules.best_of >= 10) return fail;
  if (rules.points_to_win < 1 || rules.points_to_win > 99) return fail;
  if (rules.win_by < 1 || rules.win_by > 10) return fail;
  // Three criteria with each known one present once leaves no room for anything else.
  if (rules.ranking.size() != 3 || !ranking_has_each_once(rules.ranking)) return fail;
  return {};
}

Check validate_rules(const CategoryRules& rules, CompetitionFormat format) {
  if (auto common = validate_rules_common(rules); !common) return common;
  if (format == CompetitionFormat::groups_knockout) {
    const auto groups = rules.group_count;
    const auto qualifiers = rules.qualifiers_per_group;
    // Both factors are bounded first, so the product cannot overflow.
    if (groups < 1 || groups > 2048 || qualifiers < 1 || qualifiers > 4096) {
      return std::unexpected(ValidationError::invalid_rules);
    }
    const auto product = groups * qualifiers;
    // One group with one qualifier would leave nobody to play in the knockout; 4 groups with 2
    // qualifiers give 8.
    if (product < 2 || product > 4096) return std::unexpected(ValidationError::invalid_rules);
  }
  return {};
}

}  // namespace spinrok
