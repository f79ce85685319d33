/*
 * Works out the matches of a draw afresh from the draw and the stored results, for round-robin
 * groups and for knockout brackets. Each match gets a text key made from its place in the
 * schedule, and new_knockout_match uses that key to attach a saved result, for group matches too.
 * A bracket is built round by round: the winners found in one round become the slots of the next.
 * The match for third place is added afterwards, because it needs the finished list with the final
 * at its end.
 */
#include "spinrok/domain/matches.hpp"

#include <bit>
#include <utility>

namespace spinrok {
namespace {

// A power of two halves evenly down to one slot, so no round leaves a slot without a neighbour.
// One slot is refused because it holds no match.
bool is_bracket_size(std::size_t size) { return size >= 2 && std::has_single_bit(size); }

}  // namespace

// Accepts one leading plus and then digits only: "+7" gives 7, while "", "+", "-1" and " 7" give
// nothing.
std::optional<std::uint64_t> parse_match_key_number(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    // Overflow must end the parse here, because the builtins store the wrapped value.
    // 18446744073709551615 still parses; one more is refused.
    if (__builtin_mul_overflow(value, 10, &value) ||
        __builtin_add_overflow(value, static_cast<std::uint64_t>(c - '0'), &value)) {
      return std::nullopt;
    }
  }
  return value;
}

// Expects the winner to be one of the two sides, as validate_match_result demands; for any other
// winner it would return the first side.
Uuid result_loser(const MatchResult& result) {
  return result.first == result.winner ? result.second : result.first;
}

// group_of_key in standings.cpp reads this form back, so the prefix and the two colons between the
// numbers must change in both places together.
std::string group_match_key(std::uint64_t group, std::uint64_t round, std::uint64_t index) {
  return "group:" + std::to_string(group) + ":" + std::to_string(round) + ":" +
         std::to_string(index);
}

// The prefix keeps these keys apart from the group keys. Position 1 of the final round belongs to
// the match for third place.
std::string knockout_match_key(std::uint64_t round, std::uint64_t position) {
  return "ko:" + std::to_string(round) + ":" + std::to_string(position);
}

ScheduledMatch new_knockout_match(std::string key, std::uint64_t round, std::uint64_t position,
                                  std::optional<Uuid> first, std::optional<Uuid> second, bool bye,
                                  const StoredResults& results) {
  ScheduledMatch match{std::move(key),    round, position,     std::move(first),
                       std::move(second), bye,   std::nullopt, 0};
  // Look up by match.key, since key itself was moved into the match above.
  const auto stored = results.find(match.key);
  if (stored == results.end()) return match;
  // The revision is taken over even when the result below is held back for naming other players;
  // it stays 0 only when nothing is stored under the key or the stored revision is 0.
  match.revision = stored->second.revision;
  // A result saved for other players (the bracket or the draw changed since)
  // must never show on this match.
  const auto& result = stored->second.result;
  // Sides are compared in order, so a result saved with the two players swapped does not attach
  // either.
  if (result && match.first && match.second && *match.first == result->first &&
      *match.second == result->second) {
    match.result = result;
  }
  return match;
}

// Empty slots are closed up and the order is kept, so an index into the returned list is not a
// slot number of the section.
std::vector<Uuid> filled_slot_entries(const DrawSection& section) {
  std::vector<Uuid> entries;
  for (const auto& slot : section) {
    if (slot) entries.push_back(*slot);
  }
  return entries;
}

// Computes a single pair directly, without building earlier rounds. With 4 entries, round 0 gives
// 0-3 and 1-2, round 1 gives 2-0 and 1-3, and round 2 gives 0-1 and 2-3, so all six pairs meet
// once.
std::optional<RoundRobinPair> round_robin_pair(std::uint64_t entry_count, std::uint64_t round,
                                               std::uint64_t pair) {
  const auto n = entry_count;
  if (n < 2) return std::nullopt;
  const auto m = n + (n % 2);  // an odd group gets an empty position m - 1
  // Besides refusing rounds and pairs that do not exist, this bound keeps the unsigned subtraction
  // in entry_at from wrapping.
  if (round >= m - 1 || pair >= m / 2) return std::nullopt;
  // Position 0 is fixed; every other entry moves up one position per round.
  const auto entry_at = [&](std::uint64_t position) -> std::uint64_t {
    if (position == 0) return 0;
    return (position + m - round - 2) % (m - 1) + 1;
  };
  const auto a = entry_at(pair);
  const auto b = entry_at(m - 1 - pair);
  // Whoever meets the empty position rests this round. With 3 entries, pair 0 of round 0 would be
  // 0-3, so entry 0 sits out.
  if (a >= n || b >= n) return std::nullopt;
  // Sides swap every round so that the fixed entry alternates sides.
  if (round % 2 == 0) return RoundRobinPair{pair, a, b};
  return RoundRobinPair{pair, b, a};
}

std::vector<RoundRobinPair> round_robin_round(std::uint64_t entry_count, std::uint64_t round) {
  std::vector<RoundRobinPair> pairs;
  if (entry_count < 2) return pairs;
  const auto m = entry_count + (entry_count % 2);
  // A resting pair is skipped but the others keep their index, so 3 entries in round 0 give a
  // single pair with index 1.
  for (std::uint64_t i = 0; i < m / 2; ++i) {
    if (auto pair = round_robin_pair(entry_count, round, i)) pairs.push_back(*pair);
  }
  return pairs;
}

std::vector<ScheduledMatch> group_round_matches(const CategoryDraw& draw, std::uint64_t group,
                                                std::uint64_t round, const StoredResults& results) {
  std::vector<ScheduledMatch> matches;
  if (group >= draw.sections.size()) return matches;
  const auto entries = filled_slot_entries(draw.sections[group]);
  for (const auto& pair : round_robin_round(entries.size(), round)) {
    // The key takes pair.index and not the position in this list, since the two differ in an odd
    // group.
    matches.push_back(new_knockout_match(group_match_key(group, round, pair.index), round,
                                         pair.index, entries[pair.first], entries[pair.second],
                                         false, results));
  }
  return matches;
}

std::vector<ScheduledMatch> knockout_matches_from_draw(const CategoryDraw& draw,
                                                       const StoredResults& results) {
  if (draw.format != CompetitionFormat::knockout || draw.sections.empty()) return {};
  const auto& bracket = draw.sections.front();
  if (!is_bracket_size(bracket.size())) return {};
  std::vector<BracketSlot> slots;
  slots.reserve(bracket.size());
  // In a stored draw every slot is settled, so an empty one means a bye and not an opponent still
  // to come.
  for (const auto& slot : bracket) slots.push_back({slot, true});
  return knockout_matches_from_slots(std::move(slots), results);
}

// Returns one match fewer than there are slots, round by round with the final last;
// add_third_place_match relies on that order.
std::vector<ScheduledMatch> knockout_matches_from_slots(std::vector<BracketSlot> slots,
                                                        const StoredResults& results) {
  std::vector<ScheduledMatch> matches;
  if (!is_bracket_size(slots.size())) return matches;
  matches.reserve(slots.size() - 1);
  for (std::uint64_t round = 0; slots.size() > 1; ++round) {
    std::vector<BracketSlot> next;
    next.reserve(slots.size() / 2);
    for (std::size_t k = 0; k < slots.size() / 2; ++k) {
      const auto& a = slots[2 * k];
      const auto& b = slots[2 * k + 1];
      // Both sides must be decided: an empty slot that is undecided still waits for a winner, and
      // its opponent must not advance yet.
      const bool bye = a.decided && b.decided && (a.entry_id.has_value() != b.entry_id.has_value());
      matches.push_back(new_knockout_match(knockout_match_key(round, k), round, k, a.entry_id,
                                           b.entry_id, bye, results));
      const auto& match = matches.back();
      if (match.result) {
        next.push_back({match.result->winner, true});
      } else if (bye) {
        next.push_back({a.entry_id ? a.entry_id : b.entry_id, true});
      } else if (a.decided && b.decided && !a.entry_id && !b.entry_id) {
        next.push_back({std::nullopt, true});  // two byes make a bye further on
      } else {
        next.push_back({std::nullopt, false});
      }
    }
    slots = std::move(next);
  }
  return matches;
}

void add_third_place_match(std::vector<ScheduledMatch>& matches, const CategoryRules& rules,
                           const StoredResults& results) {
  if (rules.third_place != ThirdPlaceRule::bronze_match || matches.empty()) return;
  const auto final_round = matches.back().round;
  // A bracket of two has no semifinals, and the subtraction below would wrap at round 0.
  if (final_round < 1) return;
  std::vector<const ScheduledMatch*> semifinals;
  for (const auto& match : matches) {
    if (match.round == final_round - 1) semifinals.push_back(&match);
  }
  // A semifinal that is a bye has no loser, so there is nobody to fill that side.
  if (semifinals.size() != 2 || semifinals[0]->bye || semifinals[1]->bye) return;
  std::optional<Uuid> sides[2];
  for (int i = 0; i < 2; ++i) {
    if (semifinals[i]->result) sides[i] = result_loser(*semifinals[i]->result);
  }
  // The final is position 0 of its round, which leaves position 1 free. In a bracket of four the
  // key is "ko:1:1".
  auto third = new_knockout_match(knockout_match_key(final_round, 1), final_round, 1, sides[0],
                                  sides[1], false, results);
  // Adding may reallocate the list and invalidate the semifinal pointers, so it comes after their
  // last use.
  matches.push_back(std::move(third));
}

std::vector<ScheduledMatch> matches_of_round(const std::vector<ScheduledMatch>& matches,
                                             std::uint64_t round) {
  std::vector<ScheduledMatch> selected;
  for (const auto& match : matches) {
    // The last round can give two matches, the final and the one for third place.
    if (match.round == round) selected.push_back(match);
  }
  return selected;
}

}  // namespace spinrok
