#pragma once
// A match result and the check every result passes before it is stored.

#include <cstdint>
#include <vector>

#include "spinrok/common/uuid.hpp"
#include "spinrok/domain/rules.hpp"

namespace spinrok {

enum class MatchOutcome : std::uint8_t { played, retired, walkover };

struct SetScore {
  std::uint16_t first = 0;
  std::uint16_t second = 0;
  friend bool operator==(const SetScore&, const SetScore&) = default;
};

struct MatchResult {
  Uuid first;
  Uuid second;
  Uuid winner;
  MatchOutcome outcome = MatchOutcome::played;
  std::vector<SetScore> sets;
  CategoryRules rules;
  friend bool operator==(const MatchResult&, const MatchResult&) = default;
};

// Success, invalid_rules (the copied rules fail) or invalid_result.
Check validate_match_result(const MatchResult& result);

}  // namespace spinrok
