#pragma once
// Small builders shared by the draw, match, standings and placement tests.

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "spinrok/common/uuid.hpp"
#include "spinrok/domain/draw.hpp"
#include "spinrok/domain/entries.hpp"
#include "spinrok/domain/match_result.hpp"
#include "spinrok/domain/matches.hpp"

namespace spinrok {

// Failure messages show identifiers as text rather than bytes.
inline void PrintTo(const Uuid& id, std::ostream* os) { *os << id.to_string(); }

}  // namespace spinrok

namespace spinrok::testing_support {

// A readable, distinct id for entry number n: its last bytes spell n.
inline Uuid entry_id(std::uint64_t n) {
  Uuid::Bytes bytes{};
  bytes[0] = 0xE0;
  for (int i = 0; i < 8; ++i) bytes[15 - i] = static_cast<std::uint8_t>(n >> (8 * i));
  return Uuid(bytes);
}

inline Uuid category_id() {
  Uuid::Bytes bytes{};
  bytes[0] = 0xCA;
  return Uuid(bytes);
}

inline CategorySummary category(CompetitionFormat format) {
  CategorySummary summary;
  summary.id = category_id();
  summary.name = "Open";
  summary.format = format;
  return summary;
}

inline Entry entry(std::uint64_t n, EntryStatus status = EntryStatus::registered) {
  Entry e;
  e.id = entry_id(n);
  e.category_id = category_id();
  e.status = status;
  e.members.push_back({entry_id(1'000'000 + n), "Player " + std::to_string(n), "Club", false});
  return e;
}

// Entries 1..count, in that order.
inline std::vector<Entry> entries(std::uint64_t count) {
  std::vector<Entry> list;
  for (std::uint64_t n = 1; n <= count; ++n) list.push_back(entry(n));
  return list;
}

// A deterministic source of draw ids.
inline UuidSource counting_ids() {
  return [next = std::uint64_t{0}]() mutable {
    Uuid::Bytes bytes{};
    bytes[0] = 0xD0;
    bytes[15] = static_cast<std::uint8_t>(++next);
    return Uuid(bytes);
  };
}

inline DrawSection slots_of(std::initializer_list<int> numbers) {
  DrawSection section;
  for (int n : numbers) {
    section.push_back(n == 0 ? DrawSlot{} : DrawSlot{entry_id(static_cast<std::uint64_t>(n))});
  }
  return section;
}

// The number n of entry_id(n).
inline std::uint64_t entry_number(const Uuid& id) {
  std::uint64_t n = 0;
  for (int i = 8; i < 16; ++i) n = (n << 8) | id.bytes()[i];
  return n;
}

// A played result judged by the default rules; `first_wins` picks the winner.
// Without sets, the winner takes three sets at 11-5.
inline MatchResult played(const Uuid& first, const Uuid& second, bool first_wins,
                          std::vector<SetScore> sets = {}) {
  MatchResult r;
  r.first = first;
  r.second = second;
  r.winner = first_wins ? first : second;
  if (sets.empty()) {
    for (int i = 0; i < 3; ++i) sets.push_back(first_wins ? SetScore{11, 5} : SetScore{5, 11});
  }
  r.sets = std::move(sets);
  return r;
}

inline MatchResult result(std::uint64_t first, std::uint64_t second, bool first_wins,
                          std::vector<SetScore> sets = {}) {
  return played(entry_id(first), entry_id(second), first_wins, std::move(sets));
}

// Stores a result for every match that has both sides and no result yet,
// again and again until nothing is left to play. `decide` makes the result.
inline void play_out(StoredResults& results,
                     const std::function<std::vector<ScheduledMatch>(const StoredResults&)>& derive,
                     const std::function<MatchResult(const ScheduledMatch&)>& decide) {
  for (bool progressed = true; progressed;) {
    progressed = false;
    for (const auto& match : derive(results)) {
      if (match.result || match.bye || !match.first || !match.second) continue;
      results[match.key] = StoredResult{match.key, match.revision + 1, decide(match)};
      progressed = true;
    }
  }
}

}  // namespace spinrok::testing_support
