#pragma once
// Small builders shared by the draw, match, standings and placement tests.

#include <cstdint>
#include <string>
#include <vector>

#include "spinrok/common/uuid.hpp"
#include "spinrok/domain/draw.hpp"
#include "spinrok/domain/entries.hpp"
#include "spinrok/domain/match_result.hpp"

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

// A played result judged by the default rules; `first_wins` picks the winner.
inline MatchResult result(std::uint64_t first, std::uint64_t second, bool first_wins,
                          std::vector<SetScore> sets = {}) {
  MatchResult r;
  r.first = entry_id(first);
  r.second = entry_id(second);
  r.winner = first_wins ? r.first : r.second;
  if (sets.empty()) {
    for (int i = 0; i < 3; ++i) {
      sets.push_back(first_wins ? SetScore{11, 5} : SetScore{5, 11});
    }
  }
  r.sets = std::move(sets);
  return r;
}

}  // namespace spinrok::testing_support
