/*
 * Checks validate_rules, the values of default_rules, equality of CategoryRules and the mapping
 * from ValidationError to ErrorCode and its name. Most of the validation work is table-driven:
 * each case starts from the defaults, applies one small change and states whether the result
 * should pass for a given competition format. Small factory functions build those changes, so a
 * row in the table shows just the values under test. Since the rows lean on the defaults for
 * everything they leave alone, a changed default can alter what a row proves.
 */
#include "spinrok/domain/rules.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace spinrok {
namespace {

using enum RankingCriterion;

// One row of the validation table. `change` edits a fresh copy of the defaults in place, and
// `name` becomes part of the generated test name, so it must be unique and hold just letters,
// digits and underscores.
struct RulesCase {
  std::string name;
  std::function<void(CategoryRules&)> change;
  CompetitionFormat format;
  bool valid;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in failures instead
// of a dump of the struct's bytes.
void PrintTo(const RulesCase& c, std::ostream* os) { *os << c.name; }

class ValidateRules : public testing::TestWithParam<RulesCase> {};

TEST_P(ValidateRules, AcceptsOrRefusesWithInvalidRules) {
  CategoryRules rules = default_rules();
  GetParam().change(rules);
  const auto result = validate_rules(rules, GetParam().format);
  if (GetParam().valid) {
    EXPECT_TRUE(result.has_value());
  } else {
    // ASSERT leaves the test here on failure, so error() is read only when the result holds no
    // value.
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), ValidationError::invalid_rules);
  }
}

constexpr auto KO = CompetitionFormat::knockout;
constexpr auto GK = CompetitionFormat::groups_knockout;

// The returned lambda runs long after this call has ended, so it captures by value; capturing the
// parameters by reference would leave them dangling.
auto age(bool enabled, std::optional<std::uint8_t> lo, std::optional<std::uint8_t> hi) {
  return [=](CategoryRules& r) {
    r.age_enabled = enabled;
    r.age_min = lo;
    r.age_max = hi;
  };
}
auto best_of(std::uint8_t v) {
  return [=](CategoryRules& r) { r.best_of = v; };
}
auto points(std::uint8_t p, std::uint8_t w) {
  return [=](CategoryRules& r) {
    r.points_to_win = p;
    r.win_by = w;
  };
}
// Takes a list of any length, which lets the table try empty, short, long and repeated rankings.
auto ranking(std::vector<RankingCriterion> v) {
  return [=](CategoryRules& r) { r.ranking = v; };
}
auto groups(std::uint64_t g, std::uint64_t q) {
  return [=](CategoryRules& r) {
    r.group_count = g;
    r.qualifiers_per_group = q;
  };
}

// Limits are tested from both sides: 2048 x 2 = 4096 qualifiers pass and 1 x 4097 fails. 2049 x 1
// fails although its product is well below 4096, so the group count has a bound of its own. In the
// wrapping case 2^62 x 4 = 2^64, which is 0 in 64 bits, so a plain multiplication would miss how
// large it is.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValidateRules,
    testing::Values(
        RulesCase{"defaults_knockout", [](CategoryRules&) {}, KO, true},
        RulesCase{"defaults_groups", [](CategoryRules&) {}, GK, true},
        RulesCase{"age_off_with_min", age(false, 10, std::nullopt), KO, false},
        RulesCase{"age_off_with_max", age(false, std::nullopt, 10), KO, false},
        RulesCase{"age_on_missing_max", age(true, 10, std::nullopt), KO, false},
        RulesCase{"age_on_missing_min", age(true, std::nullopt, 10), KO, false},
        RulesCase{"age_0_to_130", age(true, 0, 130), KO, true},
        RulesCase{"age_max_131", age(true, 0, 131), KO, false},
        RulesCase{"age_min_above_max", age(true, 12, 11), KO, false},
        RulesCase{"age_equal_bounds", age(true, 12, 12), KO, true},
        RulesCase{"best_of_0", best_of(0), KO, false},
        RulesCase{"best_of_2", best_of(2), KO, false},
        RulesCase{"best_of_10", best_of(10), KO, false},
        RulesCase{"best_of_11", best_of(11), KO, false},
        RulesCase{"best_of_1", best_of(1), KO, true}, RulesCase{"best_of_9", best_of(9), KO, true},
        RulesCase{"points_0", points(0, 2), KO, false},
        RulesCase{"points_100", points(100, 2), KO, false},
        RulesCase{"points_1", points(1, 1), KO, true},
        RulesCase{"points_99", points(99, 2), KO, true},
        RulesCase{"win_by_0", points(11, 0), KO, false},
        RulesCase{"win_by_11", points(11, 11), KO, false},
        RulesCase{"win_by_10_points_1", points(1, 10), KO, true},
        RulesCase{"ranking_reordered", ranking({point_ratio, head_to_head, set_ratio}), KO, true},
        RulesCase{"ranking_repeated", ranking({head_to_head, head_to_head, point_ratio}), KO,
                  false},
        RulesCase{"ranking_two", ranking({head_to_head, set_ratio}), KO, false},
        RulesCase{"ranking_four", ranking({head_to_head, set_ratio, point_ratio, set_ratio}), KO,
                  false},
        RulesCase{"ranking_empty", ranking({}), KO, false},
        RulesCase{"groups_1x1", groups(1, 1), GK, false},
        RulesCase{"groups_1x2", groups(1, 2), GK, true},
        RulesCase{"groups_2048x2", groups(2048, 2), GK, true},
        RulesCase{"groups_2048x3", groups(2048, 3), GK, false},
        RulesCase{"groups_1x4096", groups(1, 4096), GK, true},
        RulesCase{"groups_1x4097", groups(1, 4097), GK, false},
        RulesCase{"groups_0x2", groups(0, 2), GK, false},
        RulesCase{"groups_2049x1", groups(2049, 1), GK, false},
        RulesCase{"groups_wrapping_product", groups(std::uint64_t{1} << 62, 4), GK, false},
        RulesCase{"knockout_ignores_groups", groups(0, 0), KO, true}),
    [](const auto& info) { return info.param.name; });

TEST(CategoryRules, DefaultsAreTheDocumentedValues) {
  const CategoryRules rules = default_rules();
  EXPECT_EQ(rules.third_place, ThirdPlaceRule::shared);
  EXPECT_FALSE(rules.age_enabled);
  EXPECT_EQ(rules.knockout_filling, KnockoutFilling::bye);
  EXPECT_FALSE(rules.age_min.has_value());
  EXPECT_FALSE(rules.age_max.has_value());
  EXPECT_EQ(rules.group_count, 2u);
  EXPECT_EQ(rules.qualifiers_per_group, 2u);
  EXPECT_EQ(rules.best_of, 5);
  EXPECT_EQ(rules.points_to_win, 11);
  EXPECT_EQ(rules.win_by, 2);
  EXPECT_EQ(rules.ranking, (std::vector{head_to_head, set_ratio, point_ratio}));
}

// Order matters within the ranking: the same three criteria in another sequence make different
// rules.
TEST(CategoryRules, EqualityComparesEveryFieldInOrder) {
  const CategoryRules base = default_rules();
  EXPECT_EQ(base, default_rules());

  CategoryRules reordered = base;
  reordered.ranking = {set_ratio, head_to_head, point_ratio};
  EXPECT_NE(base, reordered);

  // An absent maximum age is not the same as a maximum of 0, because an empty optional never
  // equals one that holds a value.
  CategoryRules absent_max = base;
  CategoryRules zero_max = base;
  zero_max.age_max = 0;
  EXPECT_NE(absent_max, zero_max);

  CategoryRules other_groups = base;
  other_groups.group_count = 3;
  EXPECT_NE(base, other_groups);
}

TEST(ValidationErrorTable, EachCodeMapsToTheErrorCodeOfTheSameName) {
  const std::pair<ValidationError, std::string_view> table[] = {
      {ValidationError::invalid_result, "invalid_result"},
      {ValidationError::invalid_rules, "invalid_rules"},
      {ValidationError::invalid_draw, "invalid_draw"},
      {ValidationError::invalid_cash, "invalid_cash"},
      {ValidationError::invalid_profile, "invalid_profile"},
      {ValidationError::invalid_members, "invalid_members"},
      {ValidationError::name_required, "name_required"},
      {ValidationError::name_too_long, "name_too_long"},
      {ValidationError::duplicate_category, "duplicate_category"},
  };
  // Runs parallel to `table`: entry i is the numeric ErrorCode expected for row i, so
  // invalid_rules in row 1 must give 13. Both arrays have to be edited together, and renumbering
  // these enumerators breaks the test.
  const int indexes[] = {8, 13, 14, 16, 18, 19, 21, 22, 23};
  for (std::size_t i = 0; i < std::size(table); ++i) {
    const ErrorCode code = to_error_code(table[i].first);
    EXPECT_EQ(static_cast<int>(code), indexes[i]);
    EXPECT_EQ(error_code_name(code), table[i].second);
  }
  // These two codes are checked by name alone, without going through to_error_code.
  EXPECT_EQ(error_code_name(ErrorCode::invalid_backup), "invalid_backup");
  EXPECT_EQ(error_code_name(ErrorCode::storage), "storage");
}

}  // namespace
}  // namespace spinrok
