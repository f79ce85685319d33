// Whole competitions on random valid draws: random sizes, seeds, group
// settings, rules and results, each from a fixed case number so that every
// failure can be replayed. The checks are the promises the rest of the
// program builds on, not the details of any one algorithm.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "competition_fixtures.hpp"
#include "spinrok/domain/draw.hpp"
#include "spinrok/domain/matches.hpp"
#include "spinrok/domain/placements.hpp"
#include "spinrok/domain/standings.hpp"

namespace spinrok {
namespace {

using namespace testing_support;

// The settings of one random competition. In a knockout, groups and qualifiers stay 0. seed_count
// is at most participants, which the test relies on when it cuts the shuffled list down to the
// seeds.
struct Scenario {
  std::uint64_t case_number;
  CompetitionFormat format;
  std::uint64_t participants;  // registered entries
  std::uint64_t withdrawn;     // entries given as well, but not registered
  std::uint64_t groups, qualifiers;
  std::size_t seed_count;
  Uuid random_seed;
  CategoryRules rules;
};

// Everything random in a case comes from its number.
Scenario scenario(std::uint64_t case_number, SplitMix64& rng) {
  // The braces zero every number, which is what leaves groups and qualifiers at 0 for a knockout.
  Scenario s{};
  s.case_number = case_number;
  s.format = rng.below(2) == 0 ? CompetitionFormat::knockout : CompetitionFormat::groups_knockout;
  // Every 25th case has 2 to 512 participants, the others 2 to 64, so a few large brackets are
  // covered without slowing down the whole range.
  s.participants = 2 + (case_number % 25 == 0 ? rng.below(511) : rng.below(63));
  s.withdrawn = rng.below(3);
  const auto n = s.participants;
  if (s.format == CompetitionFormat::groups_knockout) {
    // Some settings within these ranges are still refused, such as one group with one qualifier,
    // which leaves nobody to play in the knockout. The loop draws both numbers again until the
    // structure is accepted.
    do {
      // A group needs at least two entries, so n / 2 is the highest count. With 2 or 3
      // participants the bound is raised to 2, and the next line brings a result of 2 back to 1.
      s.groups = 1 + rng.below(n / 2 > 1 ? n / 2 : 2);
      if (s.groups > n / 2) s.groups = n / 2;
      // n / groups is the size of the smallest group, so no group has to supply more qualifiers
      // than it has members: 7 entries in 3 groups allow at most 2.
      s.qualifiers = 1 + rng.below(std::max<std::uint64_t>(n / s.groups, 2));
      if (s.qualifiers > n / s.groups) s.qualifiers = n / s.groups;
    } while (!draw_structure(s.format, n, s.groups, s.qualifiers));
  }
  // Gives 0 to 9 seeds, or 0 to n when there are fewer than 9 participants.
  s.seed_count = static_cast<std::size_t>(rng.below(std::min<std::uint64_t>(n, 9) + 1));
  Uuid::Bytes bytes{};
  for (auto& b : bytes) b = static_cast<std::uint8_t>(rng.below(256));
  s.random_seed = Uuid(bytes);
  s.rules = default_rules();
  // Only the order of the default ranking changes, not what it contains.
  shuffle_entries(rng, s.rules.ranking);
  // The casts here and below rely on both enums having the values 0, 1 and 2.
  s.rules.third_place = static_cast<ThirdPlaceRule>(rng.below(3));
  s.rules.knockout_filling = static_cast<KnockoutFilling>(rng.below(3));
  return s;
}

// Registered entries 1..n with withdrawn ones in between.
std::vector<Entry> category_entries(const Scenario& s) {
  std::vector<Entry> list = entries(s.participants);
  for (std::uint64_t w = 0; w < s.withdrawn; ++w) {
    // The remainder keeps the position between 0 and the list size, so the insertion stays in
    // range even for two participants. The first withdrawn entry lands at the front, ahead of
    // every registered one.
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(w * 2 % (list.size() + 1)),
                entry(10'000 + w, EntryStatus::withdrawn));
  }
  return list;
}

// A result with a random winner: usually played over three to five sets,
// sometimes a walkover or a retirement.
MatchResult random_result(const ScheduledMatch& m, SplitMix64& rng) {
  const bool first_wins = rng.below(2) == 0;
  std::vector<SetScore> sets;
  auto outcome = MatchOutcome::played;
  // One value in ten gives a walkover, one a retirement, and the other eight a fully played match.
  switch (rng.below(10)) {
    case 0:
      outcome = MatchOutcome::walkover;
      break;
    case 1:
      outcome = MatchOutcome::retired;
      sets.push_back(
          {static_cast<std::uint16_t>(rng.below(11)), static_cast<std::uint16_t>(rng.below(11))});
      break;
    default: {
      // The loser's sets come first and the winner's three last, so the match ends on the winner's
      // third set. With lost = 1 there are four sets, and the loser takes the first.
      const auto lost = rng.below(3);
      for (std::uint64_t i = 0; i < 3 + lost; ++i) {
        const bool winner_takes = i >= lost;
        const auto other = static_cast<std::uint16_t>(rng.below(10));
        const SetScore won{11, other};
        // The first side took this set when the winner took it and is the first side, or when the
        // loser took it and is the first side. Otherwise the score is turned round.
        const SetScore set = winner_takes == first_wins ? won : SetScore{won.second, won.first};
        sets.push_back(set);
      }
    }
  }
  // Both sides are dereferenced, so the match must already have two entries.
  auto r = played(*m.first, *m.second, first_wins, sets);
  r.outcome = outcome;
  // played() fills an empty list with three sets of 11-5, so a walkover has to drop them again
  // afterwards.
  if (outcome == MatchOutcome::walkover) r.sets.clear();
  return r;
}

// Checks the final table against the entries that took part; entrants holds those that reached the
// bracket. It reads the first two rows directly, which works because a scenario has at least two
// participants and the size check returns early on a mismatch.
void expect_complete_placements(const std::vector<FinalPlacement>& rows,
                                const std::vector<Entry>& participants,
                                const std::unordered_set<Uuid>& entrants) {
  ASSERT_EQ(rows.size(), participants.size()) << "the finished knockout must place everybody";
  std::unordered_set<Uuid> placed;
  for (const auto& row : rows) {
    EXPECT_TRUE(placed.insert(row.entry_id).second) << "placed twice";
    // An entry is placed at the groups stage exactly when it did not reach the bracket, and such a
    // row has no round.
    EXPECT_EQ(row.stage == PlacementStage::groups, !entrants.contains(row.entry_id));
    EXPECT_EQ(row.round.has_value(), row.stage != PlacementStage::groups);
  }
  for (const auto& entry : participants) EXPECT_TRUE(placed.contains(entry.id));
  EXPECT_EQ(rows[0].stage, PlacementStage::winner);
  EXPECT_EQ(rows[0].place, 1u);
  EXPECT_EQ(rows[1].stage, PlacementStage::finalist);

  // The ranges tile 1..n without gaps, each held by as many rows as it is wide.
  std::map<std::pair<std::uint64_t, std::uint64_t>, std::uint64_t> ranges;
  // The map sorts the ranges by place. For four participants with ranges 1-1, 2-2 and 3-4, the
  // last held by two rows, next goes 1, 2, 3, 5 and ends one past the participants.
  for (const auto& row : rows) ++ranges[{row.place, row.place_end}];
  std::uint64_t next = 1;
  for (const auto& [range, count] : ranges) {
    EXPECT_EQ(range.first, next);
    EXPECT_EQ(range.second - range.first + 1, count);
    next = range.second + 1;
  }
  EXPECT_EQ(next, participants.size() + 1);
}

// Five participants make a bracket of 8 with three byes, and the seed order is 1, 8, 4, 5, 2, 7,
// 3, 6.
void check_knockout_draw(const Scenario& s, const CategoryDraw& draw) {
  const auto& slots = draw.sections.at(0);
  const auto bracket = slots.size();
  ASSERT_EQ(bracket, std::bit_ceil(s.participants));
  const auto byes = bracket - s.participants;
  const auto order = seed_position_order(bracket);
  for (std::size_t j = 0; j < bracket; ++j) {
    // Slots j and j + 1 form a first-round pair. The bracket size is even, so j + 1 stays in
    // range.
    if (j % 2 == 0) {
      EXPECT_TRUE(slots[j] || slots[j + 1]) << "pair " << j / 2 << " is empty";
    }
    // Seeds count from 1, and a number beyond the seed list marks a position for an unseeded
    // entry. j ^ 1 is the other slot of the pair. With five participants and four seeds, seeds 1
    // to 3 face an empty slot and seed 4 has an opponent.
    const auto seed = order[j];
    if (seed > draw.seeds.size()) continue;
    EXPECT_EQ(slots[j], draw.seeds[seed - 1]) << "seed " << seed << " out of place";
    // The top seeds receive the byes, one each, seed 1 first.
    EXPECT_EQ(!slots[j ^ 1], seed <= byes) << "seed " << seed;
  }
}

// Seeds are dealt to the groups in turn: with two groups, seeds 1 and 3 belong to group 0 and seed
// 2 to group 1. Their place within the group is left open.
void check_group_draw(const Scenario& s, const CategoryDraw& draw) {
  const auto sizes = group_sizes(s.participants, s.groups);
  ASSERT_EQ(draw.sections.size(), sizes.size());
  for (std::size_t g = 0; g < sizes.size(); ++g) {
    EXPECT_EQ(draw.sections[g].size(), sizes[g]);
  }
  for (std::size_t k = 0; k < draw.seeds.size(); ++k) {
    const auto& group = draw.sections[k % s.groups];
    EXPECT_NE(std::find(group.begin(), group.end(), DrawSlot{draw.seeds[k]}), group.end())
        << "seed " << k + 1 << " is not in group " << k % s.groups;
  }
}

// Plays every group match, resolves unresolved groups with a saved order (as
// an organiser would), and checks the tables on the way.
std::vector<GroupStanding> play_groups(const Scenario& s, const CategoryDraw& draw,
                                       StoredResults& results, SplitMix64& rng) {
  for (std::uint64_t g = 0; g < draw.sections.size(); ++g) {
    const auto n = filled_slot_entries(draw.sections[g]).size();
    // A round robin takes n rounds for an odd group and n - 1 for an even one, so running to n
    // covers both.
    for (std::uint64_t r = 0; r < n; ++r) {
      for (const auto& m : group_round_matches(draw, g, r, results)) {
        results[m.key] = StoredResult{m.key, 1, random_result(m, rng)};
      }
    }
  }
  GroupOrders orders;
  auto standings = compute_group_standings(draw, s.rules, results, orders);
  EXPECT_EQ(standings.size(), draw.sections.size());
  for (std::uint64_t g = 0; g < standings.size(); ++g) {
    const auto& st = standings[g];
    // A group computed alone must equal its row in the full list. Orders saved for earlier groups
    // are already passed in here, but group g has none yet.
    EXPECT_EQ(compute_group_standing(draw, s.rules, results, orders, g), st) << "group " << g;
    auto members = filled_slot_entries(draw.sections[g]);
    std::vector<Uuid> ranked;
    std::uint64_t wins = 0;
    for (const auto& row : st.rows) {
      ranked.push_back(row.entry_id);
      wins += row.wins;
      EXPECT_EQ(row.played, members.size() - 1);
    }
    // Sorting both lists compares members without regard to rank and still catches a duplicate or
    // a missing entry.
    std::sort(members.begin(), members.end());
    std::sort(ranked.begin(), ranked.end());
    EXPECT_EQ(ranked, members) << "group " << g << " rows are not a permutation of the group";
    EXPECT_TRUE(st.complete);
    EXPECT_EQ(st.completed, st.total);
    // Every match has one winner, so the wins add up to the number of matches: 6 in a group of
    // four.
    EXPECT_EQ(wins, st.total);
    for (std::size_t i = 1; i < st.rows.size(); ++i) {
      EXPECT_GE(st.rows[i - 1].wins, st.rows[i].wins) << "group " << g << " not ranked by wins";
    }
    if (!st.resolved) {
      std::vector<Uuid> order;
      // The saved order names the whole group, last row first, so it differs from the order just
      // computed.
      for (auto it = st.rows.rbegin(); it != st.rows.rend(); ++it) order.push_back(it->entry_id);
      orders[g] = order;
    }
  }
  // The tables are computed again because the saved orders came after the first pass. Now every
  // group must be resolved, and marked manual exactly when an order was saved for it.
  standings = compute_group_standings(draw, s.rules, results, orders);
  for (const auto& st : standings) {
    EXPECT_TRUE(st.resolved);
    EXPECT_EQ(st.manual, orders.contains(st.group));
    EXPECT_EQ(compute_group_standing(draw, s.rules, results, orders, st.group), st)
        << "group " << st.group << " alone";
  }
  // One past the last group gives no standing rather than an error.
  EXPECT_EQ(compute_group_standing(draw, s.rules, results, orders, standings.size()), std::nullopt);
  return standings;
}

class RandomCompetition : public testing::TestWithParam<std::uint64_t> {};

// One generator feeds the scenario, the choice of seeds and all results in turn, so an extra
// random value taken early changes everything after it in that case.
TEST_P(RandomCompetition, KeepsItsPromisesFromDrawToPlacements) {
  // The multiplier is odd, so different case numbers give different states even though the product
  // wraps at 64 bits.
  SplitMix64 rng(GetParam() * 0x2545F4914F6CDD1DULL + 1);
  const auto s = scenario(GetParam(), rng);
  const auto given = category_entries(s);
  const auto participants = registered_participants(given);

  std::vector<Uuid> seeds;
  for (const auto& e : participants) seeds.push_back(e.id);
  // Shuffling all participants and keeping the front gives distinct seeds in random order.
  shuffle_entries(rng, seeds);
  seeds.resize(s.seed_count);

  auto summary = category(s.format);
  const auto draw = generate_draw(summary, given, DrawMode::automatic, s.groups, s.qualifiers,
                                  seeds, s.random_seed, counting_ids());
  ASSERT_TRUE(draw) << "a valid scenario must draw";
  EXPECT_TRUE(validate_draw(*draw, summary, given));
  // Each call gets a new id source, so both draws receive the same id and can be compared as a
  // whole.
  EXPECT_EQ(*draw, *generate_draw(summary, given, DrawMode::automatic, s.groups, s.qualifiers,
                                  seeds, s.random_seed, counting_ids()))
      << "the same seed must give the same draw";

  std::unordered_map<Uuid, int> placed;
  for (const auto& section : draw->sections) {
    for (const auto& slot : section) {
      if (slot) ++placed[*slot];
    }
  }
  // The size check rules out strangers. In the loop below, a missing entry reads as 0 and fails.
  ASSERT_EQ(placed.size(), participants.size());
  for (const auto& e : participants) EXPECT_EQ(placed[e.id], 1) << "placed once";

  StoredResults results;
  std::vector<BracketSlot> bracket;
  std::unordered_set<Uuid> entrants;
  if (s.format == CompetitionFormat::knockout) {
    check_knockout_draw(s, *draw);
    for (const auto& slot : draw->sections[0]) bracket.push_back({slot, true});
  } else {
    check_group_draw(s, *draw);
    const auto standings = play_groups(s, *draw, results, rng);
    FillersMap fillers;
    // The first call, without any choices, shows which positions the standings leave open. The
    // second repeats it with the byes chosen for them, after which every position must hold an
    // entry or a bye.
    auto slots = fill_qualification_slots(*draw, standings, s.rules.knockout_filling, fillers);
    // Positions left open wait for the organiser, who keeps them byes here.
    for (std::size_t i = 0; i < slots.size(); ++i) {
      if (!slots[i].bye && !slots[i].entry_id) fillers[i] = FillerChoice::bye();
    }
    slots = fill_qualification_slots(*draw, standings, s.rules.knockout_filling, fillers);
    ASSERT_TRUE(std::has_single_bit(slots.size()));
    EXPECT_EQ(slots.size(), std::bit_ceil(s.groups * s.qualifiers));
    for (const auto& slot : slots) {
      ASSERT_TRUE(slot.bye || slot.entry_id) << "every position is settled";
      bracket.push_back({slot.entry_id, true});
    }
  }
  for (const auto& slot : bracket) {
    if (slot.entry_id) {
      EXPECT_TRUE(entrants.insert(*slot.entry_id).second) << "in the bracket twice";
    }
  }

  // Rebuilds the whole match list from the bracket and the results stored so far, so the bracket
  // must be complete before the first call.
  auto derive = [&](const StoredResults& stored) {
    auto matches = knockout_matches_from_slots(bracket, stored);
    add_third_place_match(matches, s.rules, stored);
    return matches;
  };
  // Each pass stores results that give later rounds their sides, until nothing is left to play. In
  // a groups competition the store already holds the group results.
  play_out(results, derive, [&](const ScheduledMatch& m) { return random_result(m, rng); });
  const auto matches = derive(results);
  expect_complete_placements(
      final_placements(draw->participants, matches, entrants, s.rules.third_place),
      draw->participants, entrants);
}

// The upper bound is excluded, so this runs cases 1 to 200, eight of them from the larger size
// range.
INSTANTIATE_TEST_SUITE_P(FixedCases, RandomCompetition, testing::Range<std::uint64_t>(1, 201));

}  // namespace
}  // namespace spinrok
