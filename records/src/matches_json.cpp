#include "matches_json.hpp"

#include "json_api.hpp"

namespace spinrok {

namespace json {

bool parse_slot_key(std::string_view key, Kind& kind, std::uint64_t& payload) {
  // A number with nothing around it: it starts with a digit or a minus sign
  // and, like every JSON number, ends with a digit.
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (key.empty() || !(digit(key.front()) || key.front() == '-') || !digit(key.back())) return false;
  Tape tape;
  std::string error;
  if (!parse_to_tape(key, tape, error) || tape.tokens.size() != 1) return false;
  kind = tape.tokens[0].kind;
  payload = tape.tokens[0].payload;
  return kind == Kind::unsigned_integer || kind == Kind::negative_integer || kind == Kind::floating;
}

}  // namespace json

SPINROK_JSON_CODEC(SetScore);
SPINROK_JSON_CODEC(MatchResult);
// A stored result revision is null when it clears the match's result.
SPINROK_JSON_CODEC(std::optional<MatchResult>);
SPINROK_JSON_CODEC(ScheduledMatch);
SPINROK_JSON_CODEC(FillerChoice);
SPINROK_JSON_CODEC(FillersMap);

}  // namespace spinrok
