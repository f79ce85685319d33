#pragma once
// The matches of a category are never stored: they are derived from the draw
// and the latest stored results each time, and named by match keys that stay
// the same however often they are derived, so a stored result finds its match.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "spinrok/common/uuid.hpp"
#include "spinrok/domain/draw.hpp"
#include "spinrok/domain/match_result.hpp"
#include "spinrok/domain/rules.hpp"

namespace spinrok {

// The latest stored row of one match key. `result` is absent when that row
// cleared the result; its revision still counts.
struct StoredResult {
  std::string key;
  std::uint32_t revision = 0;
  std::optional<MatchResult> result;
  friend bool operator==(const StoredResult&, const StoredResult&) = default;
};

// Hashes keys by their text, so that a lookup needs no std::string.
struct MatchKeyHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view key) const noexcept {
    return std::hash<std::string_view>{}(key);
  }
};

// Match key text -> latest stored row of that key. Deriving a bracket looks
// up every match's key, so this is a hash map; its order means nothing.
using StoredResults = std::unordered_map<std::string, StoredResult, MatchKeyHash, std::equal_to<>>;

struct ScheduledMatch {
  std::string key;
  std::uint64_t round = 0;
  std::uint64_t position = 0;
  std::optional<Uuid> first;
  std::optional<Uuid> second;
  bool bye = false;                   // one side is a known entry, the other known to be empty
  std::optional<MatchResult> result;  // only while it fits the current sides
  std::uint32_t revision = 0;         // of the latest stored row; 0 when none
  friend bool operator==(const ScheduledMatch&, const ScheduledMatch&) = default;
};

// One slot of a knockout round. A slot that is not decided waits for an
// unfinished group or an undecided match; a decided empty slot is a bye.
struct BracketSlot {
  std::optional<Uuid> entry_id;
  bool decided = false;
  friend bool operator==(const BracketSlot&, const BracketSlot&) = default;
};

// A number inside a match key: decimal digits, optionally after one "+",
// nothing else, no overflow.
std::optional<std::uint64_t> parse_match_key_number(std::string_view text);

// The side of a decided result that did not win.
Uuid result_loser(const MatchResult& result);

// "group:" g ":" r ":" i
std::string group_match_key(std::uint64_t group, std::uint64_t round, std::uint64_t index);
// "ko:" r ":" p
std::string knockout_match_key(std::uint64_t round, std::uint64_t position);

// Every match goes through here: it carries its key's stored revision, and
// the stored result only when that result was saved for exactly these sides.
ScheduledMatch new_knockout_match(std::string key, std::uint64_t round, std::uint64_t position,
                                  std::optional<Uuid> first, std::optional<Uuid> second, bool bye,
                                  const StoredResults& results);

// The entries of the filled slots of a section, in slot order.
std::vector<Uuid> filled_slot_entries(const DrawSection& section);

// The circle method for a group of `entries`: the pairs of one round as
// (first side, second side) entry indexes. Empty outside the group's rounds.
struct RoundRobinPair {
  std::uint64_t index = 0;  // pair index within the round
  std::uint64_t first = 0;
  std::uint64_t second = 0;
  friend bool operator==(const RoundRobinPair&, const RoundRobinPair&) = default;
};
std::optional<RoundRobinPair> round_robin_pair(std::uint64_t entry_count, std::uint64_t round,
                                               std::uint64_t pair);
std::vector<RoundRobinPair> round_robin_round(std::uint64_t entry_count, std::uint64_t round);

// The matches of one round of one group, in pair order.
std::vector<ScheduledMatch> group_round_matches(const CategoryDraw& draw, std::uint64_t group,
                                                std::uint64_t round, const StoredResults& results);

// All knockout matches of a knockout-format draw; empty for any other draw or
// a first section that is not a bracket.
std::vector<ScheduledMatch> knockout_matches_from_draw(const CategoryDraw& draw,
                                                       const StoredResults& results);

// All matches of the bracket, round by round; empty unless the number of
// slots is a power of two and at least 2.
std::vector<ScheduledMatch> knockout_matches_from_slots(std::vector<BracketSlot> slots,
                                                        const StoredResults& results);

// Under bronze_match, appends the match of the two semifinal losers.
void add_third_place_match(std::vector<ScheduledMatch>& matches, const CategoryRules& rules,
                           const StoredResults& results);

std::vector<ScheduledMatch> matches_of_round(const std::vector<ScheduledMatch>& matches,
                                             std::uint64_t round);

}  // namespace spinrok
