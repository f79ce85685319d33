#include "spinrok/domain/match_result.hpp"

#include <algorithm>

namespace spinrok {

namespace {

constexpr std::uint16_t kMaxSetScore = 999;

enum class SetState { unfinished, complete, impossible };

// A set is finished once the leader has the points and the margin; it must
// end at the first such score, so 14-11 under 11 by 2 cannot be a real set.
SetState set_state(const SetScore& set, const CategoryRules& rules) {
  const int hi = std::max(set.first, set.second);
  const int lo = std::min(set.first, set.second);
  const bool finished = hi >= rules.points_to_win && hi - lo >= rules.win_by;
  if (!finished) return SetState::unfinished;
  if (hi == rules.points_to_win || hi - lo == rules.win_by) return SetState::complete;
  return SetState::impossible;
}

}  // namespace

Check validate_match_result(const MatchResult& result) {
  if (auto rules = validate_rules_common(result.rules); !rules) return rules;
  const auto invalid = std::unexpected(ValidationError::invalid_result);
  if (result.first == result.second) return invalid;
  if (result.winner != result.first && result.winner != result.second) return invalid;
  if (result.sets.size() > result.rules.best_of) return invalid;
  if (result.outcome == MatchOutcome::walkover) {
    if (result.sets.empty()) return {};
    return invalid;
  }

  const int needed = result.rules.best_of / 2 + 1;
  int won_first = 0;
  int won_second = 0;
  for (std::size_t i = 0; i < result.sets.size(); ++i) {
    const SetScore& set = result.sets[i];
    if (won_first >= needed || won_second >= needed) return invalid;
    if (set.first > kMaxSetScore || set.second > kMaxSetScore) return invalid;
    switch (set_state(set, result.rules)) {
      case SetState::impossible:
        return invalid;
      case SetState::unfinished:
        // Only the set in which a player retired may stay unfinished.
        if (result.outcome == MatchOutcome::played || i + 1 != result.sets.size()) return invalid;
        break;
      case SetState::complete:
        ++(set.first > set.second ? won_first : won_second);
        break;
    }
  }

  if (result.outcome == MatchOutcome::played) {
    const int winner_sets = result.winner == result.first ? won_first : won_second;
    if (winner_sets != needed) return invalid;
  } else if (won_first >= needed || won_second >= needed) {
    return invalid;  // a match already decided cannot end in retirement
  }
  return {};
}

}  // namespace spinrok
