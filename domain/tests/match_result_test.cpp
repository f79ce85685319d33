/*
 * Checks validate_match_result against tables of finished match results. One parameterized body
 * builds a MatchResult from each table row, runs the validator and compares the outcome with the
 * row's expectation: accepted, rejected for the result, or rejected for the rules copied into it.
 * Three tables feed that body, for set scores, match outcomes and sides. A separate plain test
 * covers rule fields that the rows cannot set.
 */
#include "spinrok/domain/match_result.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "result_printer.hpp"

namespace spinrok {
namespace {

const Uuid kFirst = *Uuid::parse("00000000-0000-4000-8000-000000000001");
const Uuid kSecond = *Uuid::parse("00000000-0000-4000-8000-000000000002");
// Used as a winner that matches neither side of the match.
const Uuid kStranger = *Uuid::parse("00000000-0000-4000-8000-000000000003");

enum class Expect { valid, invalid_result, invalid_rules };

// An aggregate filled by position, so a row that changes a late field must repeat the defaults
// before it: setting second means writing winner, best_of, points_to_win and win_by first. A row
// that stops early is a best-of-5 match to 11 with a lead of 2, won by kFirst.
struct ResultCase {
  // Becomes part of the test name, so it may hold only letters, digits and underscores and must be
  // unique within its table.
  std::string name;
  MatchOutcome outcome;
  std::vector<SetScore> sets;
  Expect expect;
  Uuid winner = kFirst;
  std::uint8_t best_of = 5;
  std::uint8_t points_to_win = 11;
  std::uint8_t win_by = 2;
  Uuid second = kSecond;
};

// GoogleTest finds this overload by argument-dependent lookup, so a failure shows the row's name
// instead of a dump of its bytes.
void PrintTo(const ResultCase& c, std::ostream* os) { *os << c.name; }

class ValidateMatchResult : public testing::TestWithParam<ResultCase> {};

TEST_P(ValidateMatchResult, ChecksSetsAgainstTheCopiedRules) {
  const ResultCase& c = GetParam();
  // Rule fields that are not assigned below keep their defaults, so the valid rows also depend on
  // default rules being acceptable.
  MatchResult result;
  result.first = kFirst;
  result.second = c.second;
  result.winner = c.winner;
  result.outcome = c.outcome;
  result.sets = c.sets;
  result.rules.best_of = c.best_of;
  result.rules.points_to_win = c.points_to_win;
  result.rules.win_by = c.win_by;

  const Check check = validate_match_result(result);
  switch (c.expect) {
    case Expect::valid:
      EXPECT_TRUE(check.has_value());
      break;
    case Expect::invalid_result:
      // ASSERT leaves the test here, because reading error() from a check that holds a value is
      // undefined.
      ASSERT_FALSE(check.has_value());
      EXPECT_EQ(check.error(), ValidationError::invalid_result);
      break;
    case Expect::invalid_rules:
      ASSERT_FALSE(check.has_value());
      EXPECT_EQ(check.error(), ValidationError::invalid_rules);
      break;
  }
}

// Short names for the rows. Here bad means a rejected result; rows that expect rejected rules
// spell out Expect::invalid_rules.
constexpr auto played = MatchOutcome::played;
constexpr auto retired = MatchOutcome::retired;
constexpr auto walkover = MatchOutcome::walkover;
constexpr auto ok = Expect::valid;
constexpr auto bad = Expect::invalid_result;

// A played 3:0 win for the first side whose last set is `last`.
std::vector<SetScore> three_nil(SetScore last) { return {{11, 5}, {11, 7}, last}; }

// A set to 11 is complete at 11 with a lead of at least 2, or above 11 with a lead of exactly 2.
// So 13:11 passes, while 14:11 cannot occur: the point before it was 13:11 or 14:10, and both had
// already ended the set. In set_14_11_first the other three sets form a proper 3:0, so merely
// skipping the impossible set would wrongly accept the result.
INSTANTIATE_TEST_SUITE_P(
    Sets, ValidateMatchResult,
    testing::Values(
        // Complete sets in every position.
        ResultCase{"set_11_9", played, three_nil({11, 9}), ok},
        ResultCase{"set_11_0", played, three_nil({11, 0}), ok},
        ResultCase{"set_12_10", played, three_nil({12, 10}), ok},
        ResultCase{"set_13_11", played, three_nil({13, 11}), ok},
        ResultCase{"set_24_22", played, three_nil({24, 22}), ok},
        ResultCase{"second_side_wins_sets", played, {{5, 11}, {9, 11}, {10, 12}}, ok, kSecond},
        // Unfinished sets cannot stand in a played result.
        ResultCase{"set_11_10", played, three_nil({11, 10}), bad},
        ResultCase{"set_10_8", played, three_nil({10, 8}), bad},
        ResultCase{"set_13_13", played, three_nil({13, 13}), bad},
        // Finished but not complete: impossible anywhere.
        ResultCase{"set_12_9_last", played, three_nil({12, 9}), bad},
        ResultCase{"set_14_11_first", played, {{14, 11}, {11, 5}, {11, 7}, {11, 9}}, bad},
        ResultCase{"set_14_11_retired_last", retired, three_nil({14, 11}), bad},
        ResultCase{"set_12_9_retired_first", retired, {{12, 9}, {4, 2}}, bad},
        // Scores above 999.
        ResultCase{"score_1000", retired, {{1000, 0}}, bad},
        ResultCase{"score_1000_second", retired, {{3, 1000}}, bad},
        ResultCase{"score_999_997", played, {{999, 997}}, ok, kFirst, 1, 99, 2}),
    [](const auto& info) { return info.param.name; });

// Best of 5 is decided at three set wins, best of 1 at one. A played result must stop exactly
// there and name the side that got there. A retired one must stop before it, may leave its last
// set unfinished, and may name either side as winner whatever the score: 11:5, 11:7, 4:2 is
// accepted for both. A walkover carries no sets.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, ValidateMatchResult,
    testing::Values(
        ResultCase{"played_3_0", played, three_nil({11, 9}), ok},
        ResultCase{"played_3_0_wrong_winner", played, three_nil({11, 9}), bad, kSecond},
        ResultCase{"played_3_2", played, {{11, 5}, {5, 11}, {11, 7}, {7, 11}, {11, 9}}, ok},
        ResultCase{"played_set_after_decider", played, {{11, 5}, {11, 7}, {11, 9}, {11, 3}}, bad},
        ResultCase{"played_two_sets_only", played, {{11, 5}, {11, 7}}, bad},
        ResultCase{"played_no_sets", played, {}, bad},
        ResultCase{"retired_first_wins", retired, {{11, 5}, {11, 7}, {4, 2}}, ok},
        ResultCase{"retired_second_wins", retired, {{11, 5}, {11, 7}, {4, 2}}, ok, kSecond},
        ResultCase{"retired_unfinished_not_last", retired, {{11, 5}, {4, 2}, {11, 7}}, bad},
        ResultCase{"retired_after_decided", retired, {{11, 5}, {11, 7}, {11, 9}}, bad},
        ResultCase{"retired_last_10_10", retired, {{11, 5}, {11, 7}, {10, 10}}, ok},
        ResultCase{"retired_all_complete", retired, {{11, 5}, {5, 11}}, ok, kSecond},
        ResultCase{"retired_no_sets", retired, {}, ok, kSecond},
        ResultCase{"walkover_no_sets", walkover, {}, ok},
        ResultCase{"walkover_one_set", walkover, {{11, 0}}, bad},
        ResultCase{"six_sets_best_of_5", retired, std::vector<SetScore>(6, {14, 11}), bad},
        ResultCase{"best_of_1", played, {{11, 3}}, ok, kFirst, 1},
        ResultCase{"best_of_1_two_sets", played, {{11, 3}, {11, 3}}, bad, kFirst, 1}),
    [](const auto& info) { return info.param.name; });

// The two sides must differ and the winner must be one of them, even in a walkover. The
// rules_before_sides row breaks both the rules and the sides, with 0 points to win and kFirst on
// each side, and expects the rules error to be the one reported.
INSTANTIATE_TEST_SUITE_P(
    Sides, ValidateMatchResult,
    testing::Values(
        ResultCase{"winner_not_a_side", played, three_nil({11, 9}), bad, kStranger},
        ResultCase{"same_entry_twice", played, three_nil({11, 9}), bad, kFirst, 5, 11, 2, kFirst},
        ResultCase{"same_entry_walkover", walkover, {}, bad, kFirst, 5, 11, 2, kFirst},
        // The copied rules are checked first, whatever the sets say.
        ResultCase{"rules_best_of_4", played, three_nil({11, 9}), Expect::invalid_rules, kFirst, 4},
        ResultCase{"rules_win_by_0", walkover, {}, Expect::invalid_rules, kFirst, 5, 11, 0},
        ResultCase{
            "rules_before_sides", walkover, {}, Expect::invalid_rules, kFirst, 5, 0, 2, kFirst}),
    [](const auto& info) { return info.param.name; });

TEST(ValidateMatchResult, IgnoresTheGroupSettingsOfTheCopiedRules) {
  MatchResult result{kFirst, kSecond, kFirst, walkover, {}, default_rules()};
  result.rules.group_count = 0;
  result.rules.qualifiers_per_group = 0;
  EXPECT_TRUE(validate_match_result(result).has_value());
  // The exemption does not reach the ranking: a shortened list is refused even for a walkover,
  // which has no sets to judge.
  result.rules.ranking.pop_back();
  EXPECT_EQ(validate_match_result(result), std::unexpected(ValidationError::invalid_rules));
}

}  // namespace
}  // namespace spinrok
