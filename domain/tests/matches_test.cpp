/*
 * Checks how scheduled matches are derived from a draw and the stored results. Group draws yield
 * round-robin pairings one round at a time, while knockout draws yield the whole bracket, with
 * winners and byes carried forward and, under one rule, a third-place match appended. Stored
 * results are found by match key and attached only when their sides fit the derived match. The
 * tests therefore change the draw or the results, derive the list again and compare keys, sides,
 * revisions and results.
 */
#include "spinrok/domain/matches.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "competition_fixtures.hpp"

namespace spinrok {
namespace {

using namespace testing_support;

// Each section is one group, and its index is the group number used in the match keys.
CategoryDraw groups_draw(std::vector<DrawSection> sections) {
  CategoryDraw draw;
  draw.format = CompetitionFormat::groups_knockout;
  draw.sections = std::move(sections);
  return draw;
}

// The whole bracket sits in a single section, with neighbouring slots meeting in round 0.
CategoryDraw knockout_draw(DrawSection bracket) {
  CategoryDraw draw;
  draw.format = CompetitionFormat::knockout;
  draw.sections = {std::move(bracket)};
  return draw;
}

// Writes the key both as the map key and inside the record, and replaces an earlier entry. Passing
// nullopt leaves a record that has a revision but no result, which is how a cleared match looks.
void store(StoredResults& results, const std::string& key, std::uint32_t revision,
           std::optional<MatchResult> result) {
  results[key] = StoredResult{key, revision, std::move(result)};
}

std::vector<std::string> keys_of(const std::vector<ScheduledMatch>& matches) {
  std::vector<std::string> keys;
  for (const auto& m : matches) keys.push_back(m.key);
  return keys;
}

// Entry numbers of the sides, 0 for an empty side.
std::vector<std::pair<std::uint64_t, std::uint64_t>> sides_of(
    const std::vector<ScheduledMatch>& matches) {
  // Zero can stand for an empty side because the entries in these tests are numbered from 1.
  auto number = [](const std::optional<Uuid>& id) { return id ? entry_number(*id) : 0; };
  std::vector<std::pair<std::uint64_t, std::uint64_t>> sides;
  for (const auto& m : matches) sides.emplace_back(number(m.first), number(m.second));
  return sides;
}

// --- round robin -----------------------------------------------------------------

TEST(MatchKeys, DecimalWithoutPadding) {
  // The parts are group, round and position, or round and position for a knockout. Results are
  // looked up by this text, so a change of format would detach those already stored.
  EXPECT_EQ(group_match_key(0, 0, 0), "group:0:0:0");
  EXPECT_EQ(group_match_key(12, 3, 10), "group:12:3:10");
  EXPECT_EQ(knockout_match_key(2, 1), "ko:2:1");
}

TEST(GroupRoundMatches, TwoEntriesPlayOneMatchFirstSlotFirst) {
  // Empty slots are dropped before pairing, so 7 and 3 become entry indexes 0 and 1 and keep their
  // slot order.
  const auto draw = groups_draw({slots_of({0, 7, 0, 3})});
  const auto matches = group_round_matches(draw, 0, 0, {});
  ASSERT_EQ(matches.size(), 1u);
  EXPECT_EQ(matches[0].key, "group:0:0:0");
  EXPECT_EQ(matches[0].first, entry_id(7));
  EXPECT_EQ(matches[0].second, entry_id(3));
  EXPECT_FALSE(matches[0].bye);
  // Two entries need one round, so round 1 is past the end and gives an empty list.
  EXPECT_TRUE(group_round_matches(draw, 0, 1, {}).empty());
}

TEST(GroupRoundMatches, FourEntriesFollowTheCircleMethod) {
  const auto draw = groups_draw({slots_of({1, 2, 3, 4})});
  using P = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
  // Entry indexes 0..3 are entries 1..4: round 0: 0-3, 1-2; round 1: 2-0, 1-3; round 2: 0-1, 2-3.
  EXPECT_EQ(sides_of(group_round_matches(draw, 0, 0, {})), (P{{1, 4}, {2, 3}}));
  // The order within a pair counts: index 2 comes before index 0 here, giving 3 against 1. A
  // stored result is matched to its sides in this order.
  EXPECT_EQ(sides_of(group_round_matches(draw, 0, 1, {})), (P{{3, 1}, {2, 4}}));
  EXPECT_EQ(sides_of(group_round_matches(draw, 0, 2, {})), (P{{1, 2}, {3, 4}}));
  EXPECT_EQ(keys_of(group_round_matches(draw, 0, 1, {})),
            (std::vector<std::string>{"group:0:1:0", "group:0:1:1"}));
  EXPECT_TRUE(group_round_matches(draw, 0, 3, {}).empty());
  // The draw has one group, so group 1 is out of range and also yields an empty list.
  EXPECT_TRUE(group_round_matches(draw, 1, 0, {}).empty());
}

TEST(GroupRoundMatches, OddGroupRestsOneEntryPerRound) {
  const auto three = groups_draw({slots_of({1, 2, 3})});
  using P = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
  // Three entries are paired as if there were four, and whoever meets the missing fourth rests. In
  // round 0 the pair 0-3 falls away and 1-2 stays at position 1, so the key ends in 1. Positions
  // are not closed up after a rest.
  EXPECT_EQ(keys_of(group_round_matches(three, 0, 0, {})),
            (std::vector<std::string>{"group:0:0:1"}));
  EXPECT_EQ(sides_of(group_round_matches(three, 0, 0, {})), (P{{2, 3}}));
  EXPECT_EQ(sides_of(group_round_matches(three, 0, 1, {})), (P{{3, 1}}));
  EXPECT_EQ(sides_of(group_round_matches(three, 0, 2, {})), (P{{1, 2}}));

  const auto five = groups_draw({slots_of({1, 2, 3, 4, 5}), slots_of({6})});
  // Five entries need five rounds of two matches each, which makes the 10 pairs.
  for (std::uint64_t r = 0; r < 5; ++r) EXPECT_EQ(group_round_matches(five, 0, r, {}).size(), 2u);
  EXPECT_EQ(keys_of(group_round_matches(five, 0, 0, {})),
            (std::vector<std::string>{"group:0:0:1", "group:0:0:2"}));
  EXPECT_TRUE(group_round_matches(five, 0, 5, {}).empty());
  EXPECT_TRUE(group_round_matches(five, 1, 0, {}).empty());  // a group of one plays nobody
}

TEST(RoundRobin, EveryPairMeetsExactlyOnceAndNobodyTwiceInARound) {
  // The range covers even and odd sizes. An even n needs n - 1 rounds, an odd n needs n, because
  // one entry rests in each.
  for (std::uint64_t n = 2; n <= 17; ++n) {
    std::set<std::pair<std::uint64_t, std::uint64_t>> met;
    const auto rounds = n % 2 == 0 ? n - 1 : n;
    for (std::uint64_t r = 0; r < rounds; ++r) {
      std::set<std::uint64_t> busy;
      for (const auto& p : round_robin_round(n, r)) {
        ASSERT_LT(p.first, n);
        ASSERT_LT(p.second, n);
        // A failed insert means that an entry already plays in this round.
        EXPECT_TRUE(busy.insert(p.first).second && busy.insert(p.second).second) << n << ":" << r;
        // minmax puts the smaller index first, so 1-3 and 3-1 count as the same meeting.
        EXPECT_TRUE(met.insert(std::minmax(p.first, p.second)).second) << n << ":" << r;
      }
    }
    // Together with the duplicate check above, the count proves that no pair is missing: for n = 5
    // it must be 5 * 4 / 2 = 10.
    EXPECT_EQ(met.size(), n * (n - 1) / 2) << n;
    EXPECT_TRUE(round_robin_round(n, rounds).empty()) << n;
  }
  // Sizes 0 and 1 have no pairs. They stay outside the loop because its round formula would wrap
  // around for an unsigned 0.
  EXPECT_TRUE(round_robin_round(0, 0).empty());
  EXPECT_TRUE(round_robin_round(1, 0).empty());
}

TEST(GroupRoundMatches, CarryTheStoredResultOnlyForTheSameSidesInOrder) {
  const auto draw = groups_draw({slots_of({1, 2})});
  StoredResults results;
  store(results, "group:0:0:0", 3, result(1, 2, true));
  auto match = group_round_matches(draw, 0, 0, results).at(0);
  EXPECT_EQ(match.revision, 3u);
  EXPECT_EQ(match.result, result(1, 2, true));

  store(results, "group:0:0:0", 4, result(2, 1, true));  // sides swapped
  match = group_round_matches(draw, 0, 0, results).at(0);
  // The revision follows the key alone, so it is taken over even when the result is dropped
  // because its sides do not fit.
  EXPECT_EQ(match.revision, 4u);
  EXPECT_FALSE(match.result);

  store(results, "group:0:0:0", 5, std::nullopt);  // cleared
  match = group_round_matches(draw, 0, 0, results).at(0);
  EXPECT_EQ(match.revision, 5u);
  EXPECT_FALSE(match.result);
}

// --- knockout ---------------------------------------------------------------------

TEST(KnockoutFromDraw, EightSlotsGiveSevenMatchesRoundByRound) {
  // Eight slots give 4 + 2 + 1 matches. They are listed by round and then by position, so index 5
  // is the second match of round 1.
  const auto matches =
      knockout_matches_from_draw(knockout_draw(slots_of({1, 2, 3, 4, 5, 6, 7, 8})), {});
  EXPECT_EQ(keys_of(matches), (std::vector<std::string>{"ko:0:0", "ko:0:1", "ko:0:2", "ko:0:3",
                                                        "ko:1:0", "ko:1:1", "ko:2:0"}));
  EXPECT_EQ(matches[5].round, 1u);
  EXPECT_EQ(matches[5].position, 1u);
  EXPECT_EQ(matches_of_round(matches, 1).size(), 2u);
  EXPECT_EQ(matches_of_round(matches, 2).at(0).key, "ko:2:0");
}

TEST(KnockoutFromDraw, DamagedOrForeignDrawsGiveNoMatches) {
  // The slot count must be a power of two and at least 2. Six slots, one slot and an empty section
  // all fail that.
  EXPECT_TRUE(knockout_matches_from_draw(knockout_draw(slots_of({1, 2, 3, 4, 5, 0})), {}).empty());
  EXPECT_TRUE(knockout_matches_from_draw(knockout_draw(slots_of({1})), {}).empty());
  EXPECT_TRUE(knockout_matches_from_draw(knockout_draw({}), {}).empty());
  // Here the section itself is absent, which differs from the empty section above: there is no
  // first section to read.
  auto no_sections = knockout_draw({});
  no_sections.sections.clear();
  EXPECT_TRUE(knockout_matches_from_draw(no_sections, {}).empty());
  // These two slots would form a valid final, so it is the groups format that rules the draw out.
  EXPECT_TRUE(knockout_matches_from_draw(groups_draw({slots_of({1, 2})}), {}).empty());
  EXPECT_TRUE(knockout_matches_from_slots(std::vector<BracketSlot>(3), {}).empty());
  EXPECT_TRUE(knockout_matches_from_slots({}, {}).empty());
}

TEST(KnockoutFromSlots, ByesAdvanceDecidedAndUndecidedMatchesLeaveOpenSlots) {
  // Entry 1 has an empty slot beside it and advances without a result. Entries 2 and 3 have not
  // played, so the final knows its first side only.
  const auto matches = knockout_matches_from_draw(knockout_draw(slots_of({1, 0, 2, 3})), {});
  ASSERT_EQ(matches.size(), 3u);
  EXPECT_TRUE(matches[0].bye);
  EXPECT_FALSE(matches[1].bye);
  EXPECT_EQ(matches[2].key, "ko:1:0");
  EXPECT_EQ(matches[2].first, entry_id(1));
  EXPECT_FALSE(matches[2].second);
  EXPECT_FALSE(matches[2].bye);  // the second side is open, not known to be empty
}

TEST(KnockoutFromSlots, WinnersMoveOnAndTwoByesMakeAByeFurtherOn) {
  StoredResults results;
  store(results, "ko:0:1", 1, result(3, 4, false));
  // The first pair has no entries, so it passes on a slot that is settled as empty. Entry 4 beat 3
  // and meets that slot in the final, which makes the final a bye.
  const auto matches = knockout_matches_from_draw(knockout_draw(slots_of({0, 0, 3, 4})), results);
  ASSERT_EQ(matches.size(), 3u);
  EXPECT_FALSE(matches[0].bye);  // both empty: nobody to advance
  EXPECT_TRUE(matches[2].bye);   // empty decided slot against the winner 4
  EXPECT_FALSE(matches[2].first);
  EXPECT_EQ(matches[2].second, entry_id(4));
}

TEST(KnockoutFromSlots, AnOpenSlotIsNeverABye) {
  // The second member of a slot tells whether its occupant is settled. An empty id with true is a
  // known gap and gives a bye; with false somebody may still arrive.
  const std::vector<BracketSlot> slots{{entry_id(1), true}, {std::nullopt, false}};
  const auto matches = knockout_matches_from_slots(slots, {});
  ASSERT_EQ(matches.size(), 1u);
  EXPECT_FALSE(matches[0].bye);
}

TEST(KnockoutFromSlots, AResultSavedForOtherPlayersIsNotAttached) {
  StoredResults results;
  store(results, "ko:0:0", 1, result(1, 2, true));
  store(results, "ko:0:1", 1, result(3, 4, false));
  store(results, "ko:1:0", 7, result(1, 2, true));  // saved before the bracket changed
  // The first-round winners are 1 and 4, so the final stored for 1 against 2 no longer fits. Its
  // revision 7 stays with the match.
  const auto matches = knockout_matches_from_draw(knockout_draw(slots_of({1, 2, 3, 4})), results);
  EXPECT_EQ(matches[2].first, entry_id(1));
  EXPECT_EQ(matches[2].second, entry_id(4));
  EXPECT_FALSE(matches[2].result);
  EXPECT_EQ(matches[2].revision, 7u);
}

// --- third place -------------------------------------------------------------------

CategoryRules with_third_place(ThirdPlaceRule rule) {
  auto rules = default_rules();
  rules.third_place = rule;
  return rules;
}

TEST(ThirdPlace, AppendedUnderBronzeMatchWithTheSemifinalLosers) {
  const auto rules = with_third_place(ThirdPlaceRule::bronze_match);
  const auto draw = knockout_draw(slots_of({1, 2, 3, 4}));
  auto matches = knockout_matches_from_draw(draw, {});
  add_third_place_match(matches, rules, {});
  ASSERT_EQ(matches.size(), 4u);
  // The match shares the final's round and takes position 1, since the final is ko:1:0. It comes
  // last in the list.
  EXPECT_EQ(matches[3].key, "ko:1:1");
  EXPECT_EQ(matches[3].round, 1u);
  EXPECT_EQ(matches[3].position, 1u);
  // The sides stay open until the semifinals have losers.
  EXPECT_FALSE(matches[3].first);
  EXPECT_FALSE(matches[3].second);

  StoredResults results;
  // The flag says whether the first side won, so 1 loses to 2 and 4 loses to 3. The losers meet in
  // bracket order, 1 against 4, which is why the result stored under ko:1:1 attaches.
  store(results, "ko:0:0", 1, result(1, 2, false));
  store(results, "ko:0:1", 1, result(3, 4, true));
  store(results, "ko:1:1", 2, result(1, 4, true));
  matches = knockout_matches_from_draw(draw, results);
  add_third_place_match(matches, rules, results);
  ASSERT_EQ(matches.size(), 4u);
  EXPECT_EQ(matches[3].first, entry_id(1));
  EXPECT_EQ(matches[3].second, entry_id(4));
  EXPECT_EQ(matches[3].result, result(1, 4, true));
  EXPECT_EQ(matches[3].revision, 2u);
}

TEST(ThirdPlace, NotAppendedWithoutSemifinalsOrUnderOtherRules) {
  const auto bronze = with_third_place(ThirdPlaceRule::bronze_match);
  // With two slots the final is also the first round, so there are no semifinal losers to pair.
  auto final_only = knockout_matches_from_draw(knockout_draw(slots_of({1, 2})), {});
  add_third_place_match(final_only, bronze, {});
  EXPECT_EQ(final_only.size(), 1u);

  for (auto rule : {ThirdPlaceRule::shared, ThirdPlaceRule::champion_semifinalist}) {
    auto matches = knockout_matches_from_draw(knockout_draw(slots_of({1, 2, 3, 4})), {});
    add_third_place_match(matches, with_third_place(rule), {});
    EXPECT_EQ(matches.size(), 3u);
  }

  // One semifinal is a bye and can have only one possible loser in the other, so no match is
  // added.
  auto with_bye = knockout_matches_from_draw(knockout_draw(slots_of({1, 0, 3, 4})), {});
  add_third_place_match(with_bye, bronze, {});
  EXPECT_EQ(with_bye.size(), 3u);

  // Draws that give no matches lead to this empty list, which must pass through unchanged.
  std::vector<ScheduledMatch> none;
  add_third_place_match(none, bronze, {});
  EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace spinrok
