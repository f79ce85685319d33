/*
 * Checks the final ranking computed from a finished knockout. A helper plays a small bracket to
 * its end with a fixed rule for who wins, then returns the matches and the set of entrants. The
 * tests compare the ranking of these with hand-written rows under the different third-place rules,
 * and then damage one input at a time. An unfinished or contradictory knockout must give an empty
 * list, not a partial ranking.
 */
#include "spinrok/domain/placements.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "competition_fixtures.hpp"

namespace spinrok {
namespace {

using namespace testing_support;
using enum PlacementStage;

// A place from place to place_end is shared by everyone with the same range, so 5 and 8 mean a
// four-way tie. The round is empty for entries that stayed in the groups.
struct Row {
  std::uint64_t entry, place, place_end;
  PlacementStage stage;
  std::optional<std::uint64_t> round;
};

// Keeps the order of the rows, and the comparisons depend on it.
std::vector<FinalPlacement> rows_of(const std::vector<Row>& rows) {
  std::vector<FinalPlacement> placements;
  for (const auto& r : rows) {
    placements.push_back({entry_id(r.entry), r.place, r.place_end, r.stage, r.round});
  }
  return placements;
}

// The lower entry number wins, except that the final goes to its second
// side when `upset_final` is set.
auto lower_wins(bool upset_final = false, std::uint64_t final_round = 99) {
  // Captures by value, because the returned function outlives this call. It reads both sides
  // without a check, so it may be called only for matches whose sides are known.
  return [=](const ScheduledMatch& m) {
    bool first_wins = entry_number(*m.first) < entry_number(*m.second);
    // A third-place match has the same round as the final, so the position test keeps the upset
    // away from it.
    if (upset_final && m.round == final_round && m.position == 0) first_wins = false;
    return played(*m.first, *m.second, first_wins);
  };
}

struct Bracket {
  std::vector<ScheduledMatch> matches;
  std::unordered_set<Uuid> entrants;
};

// A knockout draw of the given slots (0 = bye), played out to the end.
Bracket finished(std::initializer_list<int> slots, ThirdPlaceRule rule,
                 const std::function<MatchResult(const ScheduledMatch&)>& decide = lower_wins()) {
  CategoryDraw draw;
  draw.format = CompetitionFormat::knockout;
  draw.sections = {slots_of(slots)};
  auto rules = default_rules();
  rules.third_place = rule;
  // Builds the match list afresh from the results so far. Winners reach later rounds only through
  // such a new derivation, so play_out receives this function and not a fixed list.
  auto derive = [&](const StoredResults& results) {
    auto matches = knockout_matches_from_draw(draw, results);
    add_third_place_match(matches, rules, results);
    return matches;
  };
  StoredResults results;
  play_out(results, derive, decide);
  // Derived once more after play_out, so that the returned matches carry the stored results.
  Bracket bracket{derive(results), {}};
  for (const auto& slot : draw.sections[0]) {
    // Byes are left out, so the set holds real entries only.
    if (slot) bracket.entrants.insert(*slot);
  }
  return bracket;
}

TEST(FinalPlacements, EightEntrantsSharedThirdPlace) {
  const auto b = finished({1, 2, 3, 4, 5, 6, 7, 8}, ThirdPlaceRule::shared);
  // Lower numbers win, so 1, 3, 5 and 7 survive round 0 and 1 beats 5 in the final. The semifinal
  // losers 3 and 7 share 3 to 4, the first-round losers 5 to 8. The round in a row is the one
  // where the entry lost, or the final for the winner; ties are listed in bracket order.
  EXPECT_EQ(final_placements(entries(8), b.matches, b.entrants, ThirdPlaceRule::shared),
            rows_of({{1, 1, 1, winner, 2},
                     {5, 2, 2, finalist, 2},
                     {3, 3, 4, knockout, 1},
                     {7, 3, 4, knockout, 1},
                     {2, 5, 8, knockout, 0},
                     {4, 5, 8, knockout, 0},
                     {6, 5, 8, knockout, 0},
                     {8, 5, 8, knockout, 0}}));
}

TEST(FinalPlacements, BronzeMatchWinnerTakesThirdAndTheMatchIsRequired) {
  const auto rule = ThirdPlaceRule::bronze_match;
  auto b = finished({1, 2, 3, 4, 5, 6, 7, 8}, rule);
  ASSERT_EQ(b.matches.size(), 8u);
  const auto rows = final_placements(entries(8), b.matches, b.entrants, rule);
  ASSERT_EQ(rows.size(), 8u);
  // Entry 3 beats 7 for third place, yet both rows keep round 1, the semifinal they lost, not
  // round 2 where the third-place match is listed.
  EXPECT_EQ(rows[2], rows_of({{3, 3, 3, knockout, 1}})[0]);
  EXPECT_EQ(rows[3], rows_of({{7, 4, 4, knockout, 1}})[0]);

  // Seven decided matches: the third-place match is still open.
  b.matches.back().result.reset();
  EXPECT_TRUE(final_placements(entries(8), b.matches, b.entrants, rule).empty());
  // Without any third-place match the bronze rule cannot place the semifinal losers.
  b.matches.pop_back();
  EXPECT_TRUE(final_placements(entries(8), b.matches, b.entrants, rule).empty());
}

TEST(FinalPlacements, ChampionSemifinalistIsThePlayerWhoLostToTheChampion) {
  const auto rule = ThirdPlaceRule::champion_semifinalist;
  auto b = finished({1, 2, 3, 4, 5, 6, 7, 8}, rule);
  auto rows = final_placements(entries(8), b.matches, b.entrants, rule);
  ASSERT_EQ(rows.size(), 8u);
  // Champion 1 beat 3 in its semifinal, so 3 is third and 7, beaten by the losing finalist, is
  // fourth. No extra match is needed.
  EXPECT_EQ(rows[2], rows_of({{3, 3, 3, knockout, 1}})[0]);
  EXPECT_EQ(rows[3], rows_of({{7, 4, 4, knockout, 1}})[0]);

  // 5 wins the final after beating 7 in its semifinal: 7 is third now.
  b = finished({1, 2, 3, 4, 5, 6, 7, 8}, rule, lower_wins(true, 2));
  rows = final_placements(entries(8), b.matches, b.entrants, rule);
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows[0].entry_id, entry_id(5));
  EXPECT_EQ(rows[2], rows_of({{7, 3, 3, knockout, 1}})[0]);
  EXPECT_EQ(rows[3], rows_of({{3, 4, 4, knockout, 1}})[0]);
}

TEST(FinalPlacements, TwoEntrantsPlayOnlyTheFinal) {
  // The bronze rule asks for no third-place match here, since a bracket of two has no semifinals.
  // Entry 1 wins from the second slot, so rank does not follow slot order.
  const auto b = finished({2, 1}, ThirdPlaceRule::bronze_match);
  EXPECT_EQ(final_placements(entries(2), b.matches, b.entrants, ThirdPlaceRule::bronze_match),
            rows_of({{1, 1, 1, winner, 0}, {2, 2, 2, finalist, 0}}));
}

TEST(FinalPlacements, ALoneFirstRoundLoserTakesThirdUnderEveryRule) {
  for (auto rule : {ThirdPlaceRule::shared, ThirdPlaceRule::bronze_match,
                    ThirdPlaceRule::champion_semifinalist}) {
    // Entry 1 advances by a bye and 2 beats 3, which leaves 3 as the sole semifinal loser. With
    // nobody to share or contest the place, each rule gives the same range, 3 to 3.
    const auto b = finished({1, 0, 2, 3}, rule);
    EXPECT_EQ(final_placements(entries(3), b.matches, b.entrants, rule),
              rows_of({{1, 1, 1, winner, 1}, {2, 2, 2, finalist, 1}, {3, 3, 3, knockout, 0}}))
        << static_cast<int>(rule);
  }
}

TEST(FinalPlacements, EntriesThatNeverReachedTheKnockoutShareTheLastPlaces) {
  const auto b = finished({1, 2, 3, 4, 5, 6, 7, 8}, ThirdPlaceRule::shared);
  auto participants = entries(12);
  std::swap(participants[0], participants[11]);  // leavers come in participant order
  const auto rows = final_placements(participants, b.matches, b.entrants, ThirdPlaceRule::shared);
  ASSERT_EQ(rows.size(), 12u);
  // Eight entrants fill places 1 to 8, so the other four share 9 to 12. The swap puts 12 ahead of
  // 9, 10 and 11.
  EXPECT_EQ(std::vector<FinalPlacement>(rows.begin() + 8, rows.end()),
            rows_of({{12, 9, 12, groups, std::nullopt},
                     {9, 9, 12, groups, std::nullopt},
                     {10, 9, 12, groups, std::nullopt},
                     {11, 9, 12, groups, std::nullopt}}));
}

TEST(FinalPlacements, UnfinishedOrInconsistentKnockoutsGiveNothing) {
  const auto rule = ThirdPlaceRule::shared;
  const auto b = finished({1, 2, 3, 4}, rule);
  // Shows that the untouched bracket ranks all four, so each empty list below comes from the
  // change made to it.
  ASSERT_EQ(final_placements(entries(4), b.matches, b.entrants, rule).size(), 4u);

  auto undecided_final = b.matches;
  undecided_final.back().result.reset();
  EXPECT_TRUE(final_placements(entries(4), undecided_final, b.entrants, rule).empty());

  // An entrant who is not a participant.
  auto outsiders = entries(4);
  outsiders[3] = entry(44);
  EXPECT_TRUE(final_placements(outsiders, b.matches, b.entrants, rule).empty());

  // A first-round result that names the champion as its loser places 1 twice.
  auto placed_twice = b.matches;
  placed_twice[1].result = played(entry_id(1), entry_id(4), false);
  EXPECT_TRUE(final_placements(entries(4), placed_twice, b.entrants, rule).empty());

  // A participant who is missing from the rows.
  EXPECT_TRUE(final_placements(entries(3), b.matches, b.entrants, rule).empty());
  // Too few entrants, or a count of decided matches that does not fit.
  EXPECT_TRUE(final_placements(entries(4), b.matches, {entry_id(1)}, rule).empty());
  // Five entrants would need four decided matches, one loser each, but this bracket has three.
  auto extra = b.entrants;
  extra.insert(entry_id(5));
  EXPECT_TRUE(final_placements(entries(5), b.matches, extra, rule).empty());
  EXPECT_TRUE(final_placements(entries(4), {}, b.entrants, rule).empty());
}

TEST(FinalPlacements, TheLastOfSeveralFinalCandidatesIsTheFinal) {
  // Both matches sit at round 0, position 0, so list order alone decides which is the final. With
  // the decided one last, 3 beats 4 and 5 follows from the groups; with the open one last, the
  // final is undecided and nothing is ranked.
  ScheduledMatch open{"ko:0:0", 0, 0, entry_id(1), entry_id(2), false, std::nullopt, 0};
  ScheduledMatch decided{"x", 0, 0, entry_id(3), entry_id(4), false, result(3, 4, true), 1};
  const auto participants = std::vector<Entry>{entry(3), entry(4), entry(5)};
  EXPECT_EQ(
      final_placements(participants, {open, decided}, {entry_id(3), entry_id(4)},
                       ThirdPlaceRule::shared),
      rows_of({{3, 1, 1, winner, 0}, {4, 2, 2, finalist, 0}, {5, 3, 3, groups, std::nullopt}}));
  EXPECT_TRUE(final_placements(participants, {decided, open}, {entry_id(3), entry_id(4)},
                               ThirdPlaceRule::shared)
                  .empty());
}

}  // namespace
}  // namespace spinrok
