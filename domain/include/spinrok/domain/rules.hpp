#pragma once
// Category rules: how a category's matches are played and ranked, and the
// one-byte codes that every competition-rule check returns.

#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "spinrok/common/error_code.hpp"

namespace spinrok {

// The error of every competition-rule check. Success is not one of them.
enum class ValidationError : std::uint8_t {
  invalid_result,
  invalid_rules,
  invalid_draw,
  invalid_cash,
  invalid_profile,
  invalid_members,
  name_required,
  name_too_long,
  duplicate_category,
};

// Each check maps to the ErrorCode of the same name.
ErrorCode to_error_code(ValidationError error);

// The result of a check that produces nothing but success or a code.
using Check = std::expected<void, ValidationError>;

enum class ThirdPlaceRule : std::uint8_t { shared, bronze_match, champion_semifinalist };
enum class KnockoutFilling : std::uint8_t { bye, lucky_loser, lucky_loser_manual };
enum class CompetitionFormat : std::uint8_t { knockout, groups_knockout };
enum class RankingCriterion : std::uint8_t { head_to_head, set_ratio, point_ratio };

struct CategoryRules {
  ThirdPlaceRule third_place = ThirdPlaceRule::shared;
  bool age_enabled = false;
  KnockoutFilling knockout_filling = KnockoutFilling::bye;
  std::optional<std::uint8_t> age_min;
  std::optional<std::uint8_t> age_max;
  std::uint64_t group_count = 2;
  std::uint64_t qualifiers_per_group = 2;
  std::uint8_t best_of = 5;
  std::uint8_t points_to_win = 11;
  std::uint8_t win_by = 2;
  std::vector<RankingCriterion> ranking = {
      RankingCriterion::head_to_head, RankingCriterion::set_ratio, RankingCriterion::point_ratio};

  // Field by field; rankings compare in order, so a reordered ranking differs.
  friend bool operator==(const CategoryRules&, const CategoryRules&) = default;
};

CategoryRules default_rules();

// True when each of the three criteria occurs exactly once.
bool ranking_has_each_once(const std::vector<RankingCriterion>& ranking);

// The checks that apply whatever the format: age range, best_of,
// points_to_win, win_by and ranking. Match results repeat exactly these.
Check validate_rules_common(const CategoryRules& rules);

// All checks, including the group settings of a groups_knockout category.
Check validate_rules(const CategoryRules& rules, CompetitionFormat format);

}  // namespace spinrok
