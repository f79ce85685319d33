/*
 * Turns a finished knockout, together with the entries that never reached it, into the final
 * ranking. Places are handed out from the top: champion, finalist, the losers of each round from
 * the latest to the earliest, and last those who left in the groups. The answer is all or nothing:
 * a missing result, a wrong number of results or a participant not placed exactly once gives an
 * empty list.
 */
#include "spinrok/domain/placements.hpp"

#include <map>

#include "id_index.hpp"

namespace spinrok {
namespace {

std::vector<Entry> group_stage_leavers(const std::vector<Entry>& participants,
                                       const std::unordered_set<Uuid>& entrants) {
  std::vector<Entry> leavers;
  for (const auto& entry : participants) {
    if (!entrants.contains(entry.id)) leavers.push_back(entry);
  }
  return leavers;
}

// True when the rows name every participant exactly once and nobody else.
bool covers_participants_once(const std::vector<FinalPlacement>& rows,
                              const std::vector<Entry>& participants) {
  IdIndex participant_ids(participants.size());
  for (const auto& entry : participants) participant_ids.insert(entry.id);
  std::vector<bool> placed(participant_ids.size(), false);
  for (const auto& row : rows) {
    const auto at = participant_ids.find(row.entry_id);
    // Fails on an entry that is not a participant and on one that already has a row.
    if (!at || placed[*at]) return false;
    placed[*at] = true;
  }
  // With strangers and repeats ruled out above, equal counts mean that nobody is missing.
  return rows.size() == participant_ids.size();
}

// The semifinal loser who takes place 3 when the rule does not share it.
std::optional<Uuid> designated_third(const std::vector<ScheduledMatch>& matches,
                                     std::uint64_t semifinal_round, const Uuid& champion,
                                     const ScheduledMatch* third_place_match, ThirdPlaceRule rule) {
  // Here the winner of the extra match takes place 3, whichever semifinal that player lost.
  if (rule == ThirdPlaceRule::bronze_match) {
    if (third_place_match == nullptr || !third_place_match->result) return std::nullopt;
    return third_place_match->result->winner;
  }
  // champion_semifinalist: the semifinalist who lost to the champion.
  for (const auto& match : matches) {
    if (match.round != semifinal_round || !match.result) continue;
    const auto& result = *match.result;
    if (result.winner == champion) return result.first == champion ? result.second : result.first;
  }
  return std::nullopt;
}

}  // namespace

std::vector<FinalPlacement> final_placements(const std::vector<Entry>& participants,
                                             const std::vector<ScheduledMatch>& matches,
                                             const std::unordered_set<Uuid>& entrants,
                                             ThirdPlaceRule third_place) {
  const ScheduledMatch* final_match = nullptr;
  for (const auto& match : matches) {
    // Each round has a position 0, so the final is the one with the highest round; the order of
    // the list does not matter.
    if (match.position == 0 && (final_match == nullptr || match.round >= final_match->round)) {
      final_match = &match;
    }
  }
  if (final_match == nullptr || !final_match->result) return {};
  const auto final_round = final_match->round;

  const ScheduledMatch* third_place_match = nullptr;
  for (const auto& match : matches) {
    // The same place that add_third_place_match gives to its match.
    if (match.round == final_round && match.position == 1) {
      third_place_match = &match;
      break;
    }
  }
  if (third_place_match != nullptr && !third_place_match->result) return {};
  // Also keeps the subtraction of one below from wrapping when there are no entrants.
  if (entrants.size() < 2) return {};

  std::size_t decided = 0;
  for (const auto& match : matches) decided += match.result ? 1 : 0;
  // Each result knocks out one entrant and a bye has no result, so 6 entrants in a bracket of 8
  // need 5 results, or 6 with a match for third place.
  if (decided != entrants.size() - 1 + (third_place_match != nullptr ? 1 : 0)) return {};

  const auto& final_result = *final_match->result;
  const Uuid champion = final_result.winner;
  std::vector<FinalPlacement> rows{
      {champion, 1, 1, PlacementStage::winner, final_round},
      {result_loser(final_result), 2, 2, PlacementStage::finalist, final_round},
  };

  // Ordered by round, so that walking it backwards meets the semifinal losers first.
  std::map<std::uint64_t, std::vector<Uuid>> losers_by_round;
  for (const auto& match : matches) {
    // Leaves out the final and the match for third place; both players of the latter are already
    // here as semifinal losers.
    if (match.result && match.round < final_round) {
      losers_by_round[match.round].push_back(result_loser(*match.result));
    }
  }

  std::uint64_t next_place = 3;
  for (auto it = losers_by_round.rbegin(); it != losers_by_round.rend(); ++it) {
    const auto& [round, losers] = *it;
    // Under the shared rule, or with one semifinal loser only, the general code below gives the
    // places instead.
    if (round + 1 == final_round && losers.size() == 2 && third_place != ThirdPlaceRule::shared) {
      const auto designated =
          designated_third(matches, round, champion, third_place_match, third_place);
      if (!designated) return {};
      std::size_t third = 0;
      if (losers[0] == *designated) {
        third = 0;
      } else if (losers[1] == *designated) {
        third = 1;
      } else {
        return {};
      }
      const auto& fourth = losers[1 - third];
      // If one entry stood as the loser of both semifinals, it would take places 3 and 4 at once.
      if (fourth == *designated) return {};
      rows.push_back({losers[third], 3, 3, PlacementStage::knockout, round});
      rows.push_back({fourth, 4, 4, PlacementStage::knockout, round});
      next_place = 5;
      continue;
    }
    // Losers of one round share a range: after place 4, four quarterfinal losers all get 5 to 8,
    // and the next range starts at 9.
    const auto last = next_place + losers.size() - 1;
    for (const auto& loser : losers) {
      rows.push_back({loser, next_place, last, PlacementStage::knockout, round});
    }
    next_place += losers.size();
  }

  const auto leavers = group_stage_leavers(participants, entrants);
  // Everyone who left in the groups shares one range. With no leavers this value lies below
  // next_place, but then no row uses it.
  const auto last = next_place + leavers.size() - 1;
  for (const auto& entry : leavers) {
    rows.push_back({entry.id, next_place, last, PlacementStage::groups, std::nullopt});
  }

  // The counts above cannot show who was placed, so the rows are compared with the participants
  // before they are returned.
  if (!covers_participants_once(rows, participants)) return {};
  return rows;
}

}  // namespace spinrok
