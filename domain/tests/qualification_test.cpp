#include <gtest/gtest.h>

#include <bit>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "competition_fixtures.hpp"
#include "spinrok/domain/standings.hpp"

namespace spinrok {
namespace {

using namespace testing_support;
using Slot = QualificationSlot;
constexpr std::uint64_t two_pow_62 = std::uint64_t{1} << 62;

// Group g's entry at place p is entry 100 (g + 1) + p.
Uuid ranked(std::uint64_t g, std::uint64_t p) { return entry_id(100 * (g + 1) + p); }

CategoryDraw settings_draw(std::uint64_t groups, std::uint64_t qualifiers) {
  CategoryDraw draw;
  draw.format = CompetitionFormat::groups_knockout;
  draw.settings = {groups, qualifiers};
  return draw;
}

// Finished groups of the given sizes; the row at place p won size - p
// matches, so ratios fall with the place. Points favour lower group numbers
// slightly, so that equal places of equal groups still differ.
std::vector<GroupStanding> finished_groups(const std::vector<std::uint64_t>& sizes) {
  std::vector<GroupStanding> standings;
  for (std::uint64_t g = 0; g < sizes.size(); ++g) {
    GroupStanding s{g, {}, 0, 0, true, true, false};
    const auto n = sizes[g];
    for (std::uint64_t p = 1; p <= n; ++p) {
      s.rows.push_back({.entry_id = ranked(g, p),
                        .played = n - 1,
                        .wins = n - p,
                        .losses = p - 1,
                        .sets_for = 3 * (n - p),
                        .sets_against = 3 * (p - 1),
                        .points_for = 100 - g,
                        .points_against = 100});
    }
    s.completed = s.total = n * (n - 1) / 2;
    standings.push_back(s);
  }
  return standings;
}

Slot qualifier(std::uint64_t g, std::uint64_t p, bool with_entry = true) {
  Slot slot{std::nullopt, g, p, false, false};
  if (with_entry) slot.entry_id = ranked(g, p);
  return slot;
}
// A position without an entry, group or place.
Slot empty_slot(bool bye, bool lucky_loser) {
  return {std::nullopt, std::nullopt, std::nullopt, bye, lucky_loser};
}
const Slot bye_slot = empty_slot(true, false);
const Slot open_lucky_loser = empty_slot(false, true);

// --- layout -----------------------------------------------------------------------------

TEST(QualificationSlots, TwoGroupsOfTwoMeetCrosswise) {
  const auto slots = qualification_slots(settings_draw(2, 2), finished_groups({3, 3}));
  EXPECT_EQ(slots, (std::vector<Slot>{qualifier(0, 1), qualifier(1, 2), qualifier(1, 1),
                                      qualifier(0, 2)}));
}

TEST(QualificationSlots, ThreeGroupsOfTwoGiveTheTopSeedsTheByesAndSeparateGroupC) {
  // Laid out A1, bye, A2, B2, B1, bye, C1, C2; C2 swaps with A2.
  const auto slots = qualification_slots(settings_draw(3, 2), finished_groups({3, 3, 3}));
  EXPECT_EQ(slots,
            (std::vector<Slot>{qualifier(0, 1), bye_slot, qualifier(2, 2), qualifier(1, 2),
                               qualifier(1, 1), bye_slot, qualifier(2, 1), qualifier(0, 2)}));
  // The layout does not depend on results: unfinished groups leave the same
  // positions without entries.
  const auto open = qualification_slots(settings_draw(3, 2), {});
  EXPECT_EQ(open, (std::vector<Slot>{qualifier(0, 1, false), bye_slot, qualifier(2, 2, false),
                                     qualifier(1, 2, false), qualifier(1, 1, false), bye_slot,
                                     qualifier(2, 1, false), qualifier(0, 2, false)}));
}

TEST(QualificationSlots, ASingleGroupStaysAsLaidOut) {
  const auto slots = qualification_slots(settings_draw(1, 2), finished_groups({4}));
  EXPECT_EQ(slots, (std::vector<Slot>{qualifier(0, 1), qualifier(0, 2)}));
}

TEST(QualificationSlots, NoSeparatedPairIsSpoiltAndEveryQualifierStandsOnce) {
  for (std::uint64_t g = 2; g <= 12; ++g) {
    for (std::uint64_t q = 1; q <= 6 && g * q <= 4096; ++q) {
      const auto slots = qualification_slots(settings_draw(g, q), {});
      ASSERT_TRUE(std::has_single_bit(slots.size()));
      std::set<std::pair<std::uint64_t, std::uint64_t>> seen;
      std::size_t byes = 0;
      for (std::size_t j = 0; j < slots.size(); ++j) {
        if (slots[j].bye) {
          ++byes;
          EXPECT_TRUE(slots[j ^ 1].group) << g << "x" << q << ": a bye meets a bye at " << j;
          continue;
        }
        ASSERT_TRUE(slots[j].group && slots[j].place);
        EXPECT_TRUE(seen.insert({*slots[j].group, *slots[j].place}).second);
        if (j % 2 == 1 && slots[j - 1].group) {
          EXPECT_NE(*slots[j].group, *slots[j - 1].group) << g << "x" << q << " pair " << j / 2;
        }
      }
      EXPECT_EQ(byes, slots.size() - g * q);
      EXPECT_EQ(seen.size(), g * q);
    }
  }
}

struct OutOfRange {
  std::string name;
  std::uint64_t groups, qualifiers;
};

void PrintTo(const OutOfRange& c, std::ostream* os) { *os << c.name; }

class QualificationOutOfRange : public testing::TestWithParam<OutOfRange> {};

TEST_P(QualificationOutOfRange, GivesAnEmptyBracketAndFilling) {
  const auto draw = settings_draw(GetParam().groups, GetParam().qualifiers);
  EXPECT_TRUE(qualification_slots(draw, finished_groups({4, 4})).empty());
  EXPECT_TRUE(fill_qualification_slots(draw, finished_groups({4, 4}), KnockoutFilling::lucky_loser,
                                       {{0, FillerChoice::bye()}})
                  .empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, QualificationOutOfRange,
                         testing::Values(OutOfRange{"product_one", 1, 1},
                                         OutOfRange{"product_4097", 17, 241},
                                         OutOfRange{"no_groups", 0, 4},
                                         OutOfRange{"wraps_to_four", two_pow_62 + 1, 4},
                                         OutOfRange{"wraps_to_zero", two_pow_62, 4},
                                         OutOfRange{"largest", UINT64_MAX, UINT64_MAX}),
                         [](const auto& info) { return info.param.name; });

TEST(QualificationSlots, AnUnresolvedGroupGivesNoEntriesAndNoCandidates) {
  auto standings = finished_groups({3, 3});
  standings[1].resolved = false;
  const auto slots = qualification_slots(settings_draw(2, 1), standings);
  EXPECT_EQ(slots, (std::vector<Slot>{qualifier(0, 1), qualifier(1, 1, false)}));
  EXPECT_TRUE(lucky_loser_candidates(settings_draw(2, 1), standings).empty());
  EXPECT_TRUE(lucky_loser_candidates(settings_draw(3, 1), finished_groups({3, 3})).empty());
}

// --- candidates -------------------------------------------------------------------------

TEST(LuckyLoserCandidates, LowerPlaceFirstThenWinsPerMatchPlayed) {
  // Group 0 has five entries, group 1 three. Place 3 of group 1 (no wins in
  // two matches) ranks below place 3 of group 0 (two wins in four), and every
  // place 3 before any place 4.
  auto standings = finished_groups({5, 3});
  auto candidates = lucky_loser_candidates(settings_draw(2, 2), standings);
  ASSERT_EQ(candidates.size(), 4u);
  EXPECT_EQ(candidates[0].standing.entry_id, ranked(0, 3));
  EXPECT_EQ(candidates[1].standing.entry_id, ranked(1, 3));
  EXPECT_EQ(candidates[2].standing.entry_id, ranked(0, 4));
  EXPECT_EQ(candidates[2].group, 0u);
  EXPECT_EQ(candidates[2].place, 4u);
  EXPECT_EQ(candidates[3].standing.entry_id, ranked(0, 5));

  // Group 1's third has won one of its two: 1/2 equals 2/4, and 7/6 sets
  // beat 6/6.
  standings[1].rows[2].wins = 1;
  standings[1].rows[2].sets_for = 7;
  candidates = lucky_loser_candidates(settings_draw(2, 2), standings);
  EXPECT_EQ(candidates[0].standing.entry_id, ranked(1, 3));
}

// --- filling ------------------------------------------------------------------------------

// G = 3, Q = 2: the byes stand at positions 1 and 5.
const auto three_by_two = settings_draw(3, 2);

std::vector<Slot> fill(const std::vector<GroupStanding>& standings, KnockoutFilling filling,
                       const FillersMap& fillers = {}) {
  return fill_qualification_slots(three_by_two, standings, filling, fillers);
}

TEST(FillQualificationSlots, ByeFillingKeepsTheByes) {
  const auto slots = fill(finished_groups({4, 4, 4}), KnockoutFilling::bye);
  EXPECT_EQ(slots, qualification_slots(three_by_two, finished_groups({4, 4, 4})));
}

TEST(FillQualificationSlots, ManualLuckyLosersLeaveTheByePositionsOpen) {
  const auto slots = fill(finished_groups({4, 4, 4}), KnockoutFilling::lucky_loser_manual);
  EXPECT_EQ(slots[1], open_lucky_loser);
  EXPECT_EQ(slots[5], open_lucky_loser);
  EXPECT_EQ(slots[0], qualifier(0, 1));
}

TEST(FillQualificationSlots, LuckyLosersFillTheByePositionsBestFirst) {
  auto slots = fill(finished_groups({4, 3, 3}), KnockoutFilling::lucky_loser);
  // Candidates: A3 (1 win in 3), B3 and C3 (0 in 2, B3 on points), A4.
  EXPECT_EQ(slots[1], (Slot{ranked(0, 3), 0, 3, false, true}));
  EXPECT_EQ(slots[5], (Slot{ranked(1, 3), 1, 3, false, true}));

  // Not every group finished: the positions wait, open.
  auto unfinished = finished_groups({4, 3, 3});
  unfinished[2].complete = false;
  slots = fill(unfinished, KnockoutFilling::lucky_loser);
  EXPECT_EQ(slots[1], open_lucky_loser);
  EXPECT_EQ(slots[5], open_lucky_loser);
  EXPECT_EQ(slots[6], qualifier(2, 1, false));
}

TEST(FillQualificationSlots, NoCandidateIsPlacedWhileAnEqualOneIsLeftOut) {
  // Three candidates for two positions; B3 and C3 are equal on everything.
  auto standings = finished_groups({3, 3, 3});
  standings[2].rows[2].points_for = standings[1].rows[2].points_for;
  const auto slots = fill(standings, KnockoutFilling::lucky_loser);
  EXPECT_EQ(slots[1], (Slot{ranked(0, 3), 0, 3, false, true}));
  EXPECT_EQ(slots[5], open_lucky_loser);
}

TEST(FillQualificationSlots, TooFewCandidatesLeaveByes) {
  const auto slots = fill(finished_groups({3, 2, 2}), KnockoutFilling::lucky_loser);
  EXPECT_EQ(slots[1], (Slot{ranked(0, 3), 0, 3, false, true}));
  EXPECT_EQ(slots[5], empty_slot(true, true));
}

TEST(FillQualificationSlots, SavedByeChoices) {
  const FillersMap fillers{{1, FillerChoice::bye()}, {3, FillerChoice::bye()}};
  for (auto filling :
       {KnockoutFilling::bye, KnockoutFilling::lucky_loser, KnockoutFilling::lucky_loser_manual}) {
    const auto slots = fill(finished_groups({4, 4, 4}), filling, fillers);
    EXPECT_EQ(slots[1], empty_slot(true, true));
    EXPECT_EQ(slots[3], empty_slot(true, false));
  }
}

TEST(FillQualificationSlots, ASavedEntryThatAlsoQualifiesLeavesItsOwnPositionEmpty) {
  // B2 normally stands at position 3; the organiser puts it at position 5.
  const FillersMap fillers{{5, FillerChoice::entry(ranked(1, 2))}};
  const auto slots = fill(finished_groups({4, 4, 4}), KnockoutFilling::lucky_loser, fillers);
  EXPECT_EQ(slots[5], (Slot{ranked(1, 2), 1, 2, false, false}));
  EXPECT_EQ(slots[3], qualifier(1, 2, false));
  // The other bye position gets the best candidate that is not yet used.
  EXPECT_EQ(slots[1].entry_id, ranked(0, 3));
}

TEST(FillQualificationSlots, SavedEntriesWaitForEveryGroupAndNeedARankedEntry) {
  auto unfinished = finished_groups({4, 4, 4});
  unfinished[0].complete = false;
  const FillersMap fillers{{1, FillerChoice::entry(ranked(2, 3))}};
  EXPECT_EQ(fill(unfinished, KnockoutFilling::lucky_loser, fillers)[1], empty_slot(false, true));

  const FillersMap unknown{{1, FillerChoice::entry(entry_id(9999))}};
  EXPECT_EQ(fill(finished_groups({4, 4, 4}), KnockoutFilling::bye, unknown)[1],
            empty_slot(false, true));

  // A saved lucky loser is marked as one.
  EXPECT_EQ(fill(finished_groups({4, 4, 4}), KnockoutFilling::bye, fillers)[1],
            (Slot{ranked(2, 3), 2, 3, false, true}));
}

TEST(FillQualificationSlots, AChoiceBeyondTheBracketStillUsesItsEntry) {
  const FillersMap fillers{{99, FillerChoice::entry(ranked(0, 3))}};
  const auto slots = fill(finished_groups({4, 3, 3}), KnockoutFilling::lucky_loser, fillers);
  ASSERT_EQ(slots.size(), 8u);
  // A3 is taken by the stray choice, so B3 and C3 take the two positions.
  EXPECT_EQ(slots[1], (Slot{ranked(1, 3), 1, 3, false, true}));
  EXPECT_EQ(slots[5], (Slot{ranked(2, 3), 2, 3, false, true}));
}

}  // namespace
}  // namespace spinrok
