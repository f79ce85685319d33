#pragma once
// The one error type that crosses the command boundary. The order of the
// values is fixed: other tables index it, and the front end receives the
// snake_case name of each code.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace spinrok {

enum class ErrorCode : std::uint8_t {
  invalid_backup,
  schedule_conflict,
  player_busy,
  table_busy,
  competition_closed,
  completion_conflict,
  competition_incomplete,
  birth_year_required,
  invalid_result,
  match_conflict,
  result_impact,
  player_conflict,
  cash_conflict,
  invalid_rules,
  invalid_draw,
  draw_conflict,
  invalid_cash,
  player_in_use,
  invalid_profile,
  invalid_members,
  already_registered,
  name_required,
  name_too_long,
  duplicate_category,
  not_found,
  storage,
};

inline constexpr std::size_t error_code_count = 26;

// The wire text of a code: its snake_case name, which the front end receives
// as a JSON string.
std::string_view error_code_name(ErrorCode code);

// The CamelCase name of a code (`NotFound`), for the few places where a code
// is written for a person to read rather than for the front end.
std::string_view error_code_debug_name(ErrorCode code);

}  // namespace spinrok
