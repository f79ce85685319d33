#include "spinrok/domain/standings.hpp"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "competition_fixtures.hpp"
#include "ranking.hpp"

namespace spinrok {
namespace {

using namespace testing_support;
using enum RankingCriterion;

// A played result in which `winner` took `won` sets at 11-5 and lost `lost`
// sets at 5-11 against `loser`; the winner is the first side.
MatchResult beat(std::uint64_t winner, std::uint64_t loser, int won = 3, int lost = 0) {
  std::vector<SetScore> sets;
  for (int i = 0; i < lost; ++i) sets.push_back({5, 11});
  for (int i = 0; i < won; ++i) sets.push_back({11, 5});
  return result(winner, loser, true, sets);
}

// Results under distinct keys of one group.
StoredResults group_results(std::uint64_t group, const std::vector<MatchResult>& list) {
  StoredResults results;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const auto key = group_match_key(group, i, 0);
    results[key] = StoredResult{key, 1, list[i]};
  }
  return results;
}

CategoryDraw groups_draw(std::vector<DrawSection> sections) {
  CategoryDraw draw;
  draw.format = CompetitionFormat::groups_knockout;
  draw.sections = std::move(sections);
  return draw;
}

std::vector<Uuid> order_of(const GroupStanding& standing) {
  std::vector<Uuid> order;
  for (const auto& row : standing.rows) order.push_back(row.entry_id);
  return order;
}

std::vector<Uuid> ids(std::initializer_list<int> numbers) {
  std::vector<Uuid> list;
  for (int n : numbers) list.push_back(entry_id(static_cast<std::uint64_t>(n)));
  return list;
}

GroupStanding standing_of(const DrawSection& section, const std::vector<MatchResult>& list,
                          std::vector<RankingCriterion> ranking = default_rules().ranking,
                          const GroupOrders& orders = {}) {
  auto rules = default_rules();
  rules.ranking = std::move(ranking);
  const auto standings =
      compute_group_standings(groups_draw({section}), rules, group_results(0, list), orders);
  EXPECT_EQ(standings.size(), 1u);
  return standings.at(0);
}

// --- the three-way tie ----------------------------------------------------------------

constexpr int A = 1, B = 2, C = 3, D = 4;

TEST(GroupStandings, ThreeTiedEntriesAreSeparatedInTheirMiniTable) {
  // A beat B 3-1, B beat C 3-0, C beat A 3-2, and A, B and C each beat D 3-0.
  const auto standing = standing_of(
      slots_of({A, B, C, D}),
      {beat(A, B, 3, 1), beat(B, C), beat(C, A, 3, 2), beat(A, D), beat(B, D), beat(C, D)});
  EXPECT_EQ(order_of(standing), ids({B, A, C, D}));
  for (const auto& row : standing.rows) EXPECT_FALSE(row.tied);
  EXPECT_TRUE(standing.resolved);
  EXPECT_TRUE(standing.complete);
  EXPECT_FALSE(standing.manual);
  EXPECT_EQ(standing.completed, 6u);
  EXPECT_EQ(standing.total, 6u);
  // The rows that leave are the group table's, not the mini-table's.
  EXPECT_EQ(standing.rows[0].wins, 2u);
  EXPECT_EQ(standing.rows[0].sets_for, 7u);
  EXPECT_EQ(standing.rows[0].sets_against, 3u);
}

TEST(GroupStandings, ThreeEntriesEqualOnEverythingStayTiedInSlotOrder) {
  const auto standing = standing_of(slots_of({A, B, C, D}), {beat(A, B), beat(B, C), beat(C, A),
                                                             beat(A, D), beat(B, D), beat(C, D)});
  EXPECT_EQ(order_of(standing), ids({A, B, C, D}));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(standing.rows[i].tied) << i;
  EXPECT_FALSE(standing.rows[3].tied);
  EXPECT_FALSE(standing.resolved);
  EXPECT_TRUE(standing.complete);
}

TEST(GroupStandings, TheMiniTableIsNeverRebuiltForASmallerSet) {
  // W, X, Y, Z all have three wins. Among the four, W and X have two wins and
  // Y and Z one; W beat X and Y beat Z, yet the set ratios over all six
  // matches among the four put X above W and Z above Y.
  constexpr int W = 1, X = 2, Y = 3, Z = 4, E = 5, F = 6;
  const auto standing =
      standing_of(slots_of({W, X, Y, Z, E, F}),
                  {beat(W, X, 3, 2), beat(W, Y, 3, 2), beat(Z, W), beat(X, Y), beat(X, Z),
                   beat(Y, Z, 3, 2), beat(W, E), beat(X, E), beat(Y, E), beat(Z, E), beat(F, W),
                   beat(F, X), beat(Y, F), beat(Z, F), beat(E, F)});
  EXPECT_EQ(order_of(standing), ids({X, W, Z, Y, F, E}));
  EXPECT_TRUE(standing.resolved);
}

TEST(GroupStandings, CriteriaBeforeHeadToHeadUseTheWholeGroup) {
  // A and B both have two wins; A beat B, but B has the better sets overall.
  const std::vector<MatchResult> list{beat(A, B, 3, 2), beat(C, A), beat(A, D, 3, 2),
                                      beat(B, C),       beat(B, D), beat(D, C)};
  EXPECT_EQ(order_of(standing_of(slots_of({A, B, C, D}), list)), ids({A, B, D, C}));
  const auto set_first =
      standing_of(slots_of({A, B, C, D}), list, {set_ratio, head_to_head, point_ratio});
  EXPECT_EQ(set_first.rows[0].entry_id, entry_id(B));
  EXPECT_EQ(set_first.rows[1].entry_id, entry_id(A));
}

TEST(GroupStandings, AnEmptyRankingLeavesEqualWinsTied) {
  const auto standing = standing_of(slots_of({A, B, C}), {beat(A, B), beat(B, C), beat(C, A)}, {});
  EXPECT_EQ(order_of(standing), ids({A, B, C}));
  EXPECT_FALSE(standing.resolved);
}

// --- tie-break orders -------------------------------------------------------------------
//
// Groups of four, A B C D in slot order, with real results under the default
// scoring (best of 5, 11 points, win by 2), each set as the winner saw it. In
// each group the tied entries' figures differ between the group table and the
// mini-table, and between sets and points, so each of the six orders the
// rules allow gives the order that only its own criteria, judged in their own
// tables, lead to.

MatchResult won(int winner, int loser, std::vector<SetScore> sets) {
  return result(static_cast<std::uint64_t>(winner), static_cast<std::uint64_t>(loser), true,
                std::move(sets));
}

std::vector<SetScore> three(std::uint16_t winner, std::uint16_t loser) {
  return {{winner, loser}, {winner, loser}, {winner, loser}};
}

std::vector<Uuid> ids_of(std::string_view letters) {
  std::vector<Uuid> list;
  for (char c : letters) list.push_back(entry_id(static_cast<std::uint64_t>(c - 'A' + 1)));
  return list;
}

struct TieBreakCase {
  const char* name;
  std::vector<MatchResult> results;
  // The expected order under [H S P], [H P S], [S H P], [P H S], [S P H], [P S H]
  // (H head_to_head, S set_ratio, P point_ratio).
  std::array<std::string_view, 6> expected;
};

const std::vector<RankingCriterion> kOrders[] = {
    {head_to_head, set_ratio, point_ratio}, {head_to_head, point_ratio, set_ratio},
    {set_ratio, head_to_head, point_ratio}, {point_ratio, head_to_head, set_ratio},
    {set_ratio, point_ratio, head_to_head}, {point_ratio, set_ratio, head_to_head}};

std::string order_name(const std::vector<RankingCriterion>& ranking) {
  std::string name;
  for (auto c : ranking) name += c == head_to_head ? 'H' : c == set_ratio ? 'S' : 'P';
  return name;
}

TEST(GroupStandings, EachTieBreakOrderJudgesItsCriteriaInTheirOwnTables) {
  const TieBreakCase cases[] = {
      // A and B two wins each, A beat B 3-2 on fewer points. Group table: sets
      // A 8:7, B 8:3; points A 143:107, B 127:106. Their match: points A 40:49.
      // C and D, one win each, go C then D on every criterion.
      {"two tied, every criterion pulls its own way",
       {won(A, B, {{3, 11}, {4, 11}, {11, 9}, {11, 9}, {11, 9}}),
        won(A, C, {{9, 11}, {9, 11}, {11, 0}, {11, 0}, {11, 0}}),
        won(D, A, {{0, 11}, {0, 11}, {12, 10}, {12, 10}, {12, 10}}), won(B, C, three(13, 11)),
        won(B, D, three(13, 11)), won(C, D, three(11, 2))},
       {"ABCD", "ABCD", "BACD", "ABCD", "BACD", "ABCD"}},
      // B beat A; both 6:3 in sets over the group, A 93:48 and B 93:75 in
      // points: the criterion after a level set ratio decides.
      {"two tied, level on sets in the group",
       {won(B, A, three(11, 9)), won(A, C, three(11, 0)), won(A, D, three(11, 5)),
        won(B, C, three(11, 5)), won(D, B, three(11, 9)), won(C, D, three(11, 0))},
       {"BACD", "BACD", "BACD", "ABCD", "ABCD", "ABCD"}},
      // B beat A; both 6:3 and 93:75 over the group: head-to-head decides
      // wherever it stands, and B, after A in the slots, goes first.
      {"two tied, only head-to-head apart",
       {won(B, A, three(11, 9)), won(A, C, three(11, 9)), won(A, D, three(11, 5)),
        won(B, C, three(11, 5)), won(D, B, three(11, 9)), won(C, D, three(11, 7))},
       {"BACD", "BACD", "BACD", "BACD", "BACD", "BACD"}},
      // A beat B, B beat C, C beat A, and each beat D: one win each among the
      // three. Among them sets A 4:3, B 3:5, C 5:4 and points A 71:69,
      // B 78:55, C 64:89; over the group sets A 7:5, B 6:5, C 8:4 and points
      // A 122:91, B 117:88, C 97:89.
      {"three in a circle, every table and criterion apart",
       {won(A, B, three(11, 9)), won(B, C, {{9, 11}, {9, 11}, {11, 0}, {11, 0}, {11, 0}}),
        won(C, A, {{11, 9}, {11, 9}, {9, 11}, {11, 9}}),
        won(A, D, {{11, 0}, {11, 0}, {9, 11}, {9, 11}, {11, 0}}), won(B, D, three(13, 11)),
        won(C, D, three(11, 0))},
       {"ACBD", "BACD", "CABD", "ABCD", "CABD", "ABCD"}},
      // Every match among the three 3-1, each 3-0 over D: sets 4:4 among them
      // and 7:4 over the group, so only the points part them, A 62:74,
      // B 76:68, C 62:58 among them and A 95:74, B 115:101, C 95:73 over the
      // group.
      {"three in a circle, only the points apart",
       {won(A, B, {{11, 9}, {11, 9}, {9, 11}, {11, 9}}),
        won(B, C, {{11, 5}, {11, 5}, {5, 11}, {11, 5}}),
        won(C, A, {{11, 3}, {11, 3}, {3, 11}, {11, 3}}), won(A, D, three(11, 0)),
        won(B, D, three(13, 11)), won(C, D, three(11, 5))},
       {"BCAD", "BCAD", "BCAD", "CABD", "CABD", "CABD"}},
      // Every match of the three, D's included, as many points won as lost:
      // only the sets part them, C 5:4, A 4:4, B 4:5 among them and A 7:5,
      // C 8:6, B 7:6 over the group.
      {"three in a circle, only the sets apart",
       {won(A, B, {{11, 9}, {11, 9}, {5, 11}, {11, 9}}),
        won(B, C, {{11, 9}, {11, 9}, {8, 11}, {8, 11}, {11, 9}}),
        won(C, A, {{11, 8}, {11, 8}, {2, 11}, {11, 8}}),
        won(A, D, {{11, 9}, {11, 9}, {5, 11}, {11, 9}}),
        won(B, D, {{12, 10}, {12, 10}, {5, 11}, {12, 10}}),
        won(C, D, {{8, 11}, {11, 9}, {8, 11}, {11, 9}, {11, 9}})},
       {"CABD", "CABD", "ACBD", "CABD", "ACBD", "ACBD"}},
  };
  for (const auto& c : cases) {
    for (const auto& r : c.results) {
      ASSERT_TRUE(validate_match_result(r).has_value()) << c.name << ": a result that cannot be";
    }
    for (std::size_t k = 0; k < std::size(kOrders); ++k) {
      const auto standing = standing_of(slots_of({A, B, C, D}), c.results, kOrders[k]);
      EXPECT_EQ(order_of(standing), ids_of(c.expected[k]))
          << c.name << ", " << order_name(kOrders[k]) << ": expected " << c.expected[k];
      EXPECT_TRUE(standing.resolved) << c.name << ", " << order_name(kOrders[k]);
    }
  }
}

// --- counting -----------------------------------------------------------------------------

TEST(AddResultToTable, RetiredAndWalkoverCreditTheMissingSets) {
  StandingTable table{{entry_id(A), {.entry_id = entry_id(A)}},
                      {entry_id(B), {.entry_id = entry_id(B)}}};
  auto walkover = result(A, B, false, {});
  walkover.outcome = MatchOutcome::walkover;
  walkover.sets.clear();
  add_result_to_table(table, walkover);
  EXPECT_EQ(table[entry_id(B)], (StandingRow{entry_id(B), 1, 1, 0, 3, 0, 33, 0, false}));
  EXPECT_EQ(table[entry_id(A)], (StandingRow{entry_id(A), 1, 0, 1, 0, 3, 0, 33, false}));

  StandingTable retired_table{{entry_id(A), {.entry_id = entry_id(A)}}};
  auto retired = result(A, B, true, {{11, 5}, {5, 11}, {11, 9}, {3, 0}});
  retired.outcome = MatchOutcome::retired;
  add_result_to_table(retired_table, retired);  // B has no row and is skipped
  EXPECT_EQ(retired_table.size(), 1u);
  EXPECT_EQ(retired_table[entry_id(A)], (StandingRow{entry_id(A), 1, 1, 0, 3, 1, 41, 25, false}));
}

TEST(AddResultToTable, SetsCountOnlyWhenWonByTheMargin) {
  StandingTable table{{entry_id(A), {.entry_id = entry_id(A)}},
                      {entry_id(B), {.entry_id = entry_id(B)}}};
  // 11-10 is not won (margin 1); 12-10 is; 10-8 is short of 11 points.
  add_result_to_table(table, result(A, B, true, {{11, 10}, {12, 10}, {10, 8}}));
  EXPECT_EQ(table[entry_id(A)].sets_for, 1u);
  EXPECT_EQ(table[entry_id(A)].sets_against, 0u);
  EXPECT_EQ(table[entry_id(A)].points_for, 33u);
  EXPECT_EQ(table[entry_id(A)].points_against, 28u);
}

// --- group shapes -----------------------------------------------------------------------

TEST(GroupStandings, TwoEntriesWithTheirMatchDecidedAreComplete) {
  const auto standing = standing_of(slots_of({A, B}), {beat(B, A)});
  EXPECT_TRUE(standing.complete);
  EXPECT_EQ(standing.completed, 1u);
  EXPECT_EQ(standing.total, 1u);
  EXPECT_EQ(order_of(standing), ids({B, A}));
}

TEST(GroupStandings, AnEmptySlotNeverCompletesAGroup) {
  const auto standing = standing_of(slots_of({A, 0, B}), {beat(A, B)});
  EXPECT_EQ(standing.completed, standing.total);
  EXPECT_FALSE(standing.complete);
}

TEST(GroupStandings, SmallAndEmptyGroups) {
  const auto one = standing_of(slots_of({A}), {});
  EXPECT_EQ(one.rows.size(), 1u);
  EXPECT_EQ(one.total, 0u);
  EXPECT_FALSE(one.complete);
  EXPECT_TRUE(one.resolved);

  const auto none = standing_of(slots_of({0, 0}), {});
  EXPECT_TRUE(none.rows.empty());
  EXPECT_FALSE(none.complete);
  EXPECT_TRUE(none.resolved);
  EXPECT_FALSE(none.manual);

  const auto fresh = standing_of(slots_of({A, B, C}), {});
  EXPECT_EQ(order_of(fresh), ids({A, B, C}));
  for (const auto& row : fresh.rows) EXPECT_TRUE(row.tied);
  EXPECT_FALSE(fresh.resolved);
  EXPECT_FALSE(fresh.complete);
}

TEST(GroupStandings, ResultsWithAnOutsiderAreNotCounted) {
  const auto standing = standing_of(slots_of({A, B}), {beat(A, 9), beat(9, B)});
  EXPECT_EQ(standing.completed, 0u);
  for (const auto& row : standing.rows) EXPECT_EQ(row.played, 0u);
}

TEST(GroupStandings, OnlyWellFormedGroupKeysWithAResultCount) {
  const auto draw = groups_draw({slots_of({A, B}), slots_of({C, D, 5})});
  StoredResults results;
  auto put = [&](const std::string& key, std::optional<MatchResult> r) {
    results[key] = StoredResult{key, 1, std::move(r)};
  };
  put("group:+1:0:0", beat(C, D));
  put("group:01:5:7", beat(C, 5));
  for (const char* ignored :
       {"group:1:0", "Group:1:0:0", "group:x:0:0", "group:-1:0:0", "ko:0:0", "group:1:0:0:0",
        "group::0:0", "group:++1:0:0", "group:18446744073709551617:0:0"}) {
    put(ignored, beat(D, 5));
  }
  put("group:1:9:9", std::nullopt);
  put("group:7:0:0", beat(C, D));  // no such group
  const auto standings = compute_group_standings(draw, default_rules(), results, {});
  ASSERT_EQ(standings.size(), 2u);
  EXPECT_EQ(standings[0].group, 0u);
  EXPECT_EQ(standings[1].group, 1u);
  EXPECT_EQ(standings[0].completed, 0u);
  EXPECT_EQ(standings[1].completed, 2u);
  EXPECT_EQ(standings[1].rows[0].entry_id, entry_id(C));
}

// --- damaged stored draws --------------------------------------------------------------------

TEST(GroupStandings, DamagedSectionsGiveStandingsWithoutFailing) {
  EXPECT_TRUE(compute_group_standings(groups_draw({}), default_rules(), {}, {}).empty());

  // An entry standing twice in one group keeps one table row; its results
  // count once per match.
  const auto draw = groups_draw({slots_of({A, B, A}), {}});
  const auto standings = compute_group_standings(
      draw, default_rules(), group_results(0, {beat(A, B)}), {{0, ids({A, B, A})}});
  ASSERT_EQ(standings.size(), 2u);
  EXPECT_EQ(standings[0].rows.size(), 3u);
  EXPECT_EQ(standings[0].rows[0].wins, 1u);
  EXPECT_EQ(standings[0].completed, 1u);
  EXPECT_FALSE(standings[0].manual);
  EXPECT_TRUE(standings[1].rows.empty());
  EXPECT_FALSE(standings[1].complete);
}

// --- manual orders ----------------------------------------------------------------------------

TEST(GroupStandings, ASavedOrderTakesOverOnlyForACompleteGroupWithTheSameEntries) {
  const std::vector<MatchResult> tie{beat(A, B), beat(B, C), beat(C, A)};
  const auto section = slots_of({A, B, C});
  const GroupOrders saved{{0, ids({C, A, B})}};

  const auto manual = standing_of(section, tie, default_rules().ranking, saved);
  EXPECT_EQ(order_of(manual), ids({C, A, B}));
  EXPECT_TRUE(manual.manual);
  EXPECT_TRUE(manual.resolved);
  for (const auto& row : manual.rows) EXPECT_TRUE(row.tied);  // the computed marks stay

  const GroupOrders cases[] = {{{0, ids({C, A, 9})}},
                               {{0, ids({C, A})}},
                               {{0, ids({C, A, B, B})}},
                               {{0, ids({C, A, A})}},
                               {{1, ids({C, A, B})}}};
  for (const auto& orders : cases) {
    const auto computed = standing_of(section, tie, default_rules().ranking, orders);
    EXPECT_EQ(order_of(computed), ids({A, B, C}));
    EXPECT_FALSE(computed.manual);
    EXPECT_FALSE(computed.resolved);
  }

  const auto incomplete =
      standing_of(section, {beat(A, B), beat(B, C)}, default_rules().ranking, saved);
  EXPECT_FALSE(incomplete.manual);
}

// --- ratios and candidates ----------------------------------------------------------------------

struct RatioCase {
  std::uint64_t a_num, a_den, b_num, b_den;
  std::strong_ordering expected;
};

TEST(CompareRatios, ExactOverTheWholeRange) {
  constexpr auto M = std::numeric_limits<std::uint64_t>::max();
  const RatioCase cases[] = {
      {1, 0, 1000, 1, std::strong_ordering::greater},
      {1, 0, 5, 0, std::strong_ordering::equal},
      {1, 0, 0, 0, std::strong_ordering::greater},
      {0, 0, 0, 7, std::strong_ordering::equal},
      {0, 0, 1, 1000, std::strong_ordering::less},
      {2, 4, 1, 2, std::strong_ordering::equal},
      {M, M - 1, M - 1, M - 2, std::strong_ordering::less},
      {M - 1, M - 2, M, M - 1, std::strong_ordering::greater},
      {M, 1, M, 1, std::strong_ordering::equal},
      {M, M, 1, 1, std::strong_ordering::equal},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compare_ratios(c.a_num, c.a_den, c.b_num, c.b_den), c.expected)
        << c.a_num << "/" << c.a_den << " vs " << c.b_num << "/" << c.b_den;
  }
}

LuckyLoserCandidate candidate(std::uint64_t group, std::uint64_t place, std::uint64_t wins,
                              std::uint64_t played, std::uint64_t sets_for = 0,
                              std::uint64_t sets_against = 0) {
  StandingRow row{.entry_id = entry_id(100 * group + place),
                  .played = played,
                  .wins = wins,
                  .losses = played - wins,
                  .sets_for = sets_for,
                  .sets_against = sets_against};
  return {group, place, row};
}

TEST(CompareCandidates, PlaceFirstThenRatios) {
  EXPECT_EQ(compare_candidates(candidate(0, 3, 0, 3), candidate(1, 4, 3, 3)),
            std::strong_ordering::less);
  EXPECT_EQ(compare_candidates(candidate(0, 3, 1, 3, 4, 6), candidate(1, 3, 1, 3, 4, 6)),
            std::strong_ordering::equal);
  // Groups of different sizes: wins per match played decide, not wins.
  EXPECT_EQ(compare_candidates(candidate(0, 3, 2, 4), candidate(1, 3, 2, 2)),
            std::strong_ordering::greater);
  EXPECT_EQ(compare_candidates(candidate(0, 3, 1, 2, 5, 4), candidate(1, 3, 1, 2, 4, 4)),
            std::strong_ordering::less);
}

}  // namespace
}  // namespace spinrok
