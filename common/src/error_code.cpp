/*
 * Turns an error code into text by using its numeric value as an index into one constant table,
 * whose rows hold the wire name and the debug name side by side. Both lookups return views of
 * string literals, so a result stays valid for the whole run and nothing is allocated.
 */
#include "spinrok/common/error_code.hpp"

#include <array>

namespace spinrok {

namespace {

struct Names {
  std::string_view wire;
  std::string_view debug;
};

// Indexed by the code's value, so this table and the enumeration must keep
// one order; the test walks both.
constexpr std::array<Names, error_code_count> kNames = {{
    {"invalid_backup", "InvalidBackup"},
    {"schedule_conflict", "ScheduleConflict"},
    {"player_busy", "PlayerBusy"},
    {"table_busy", "TableBusy"},
    {"competition_closed", "CompetitionClosed"},
    {"completion_conflict", "CompletionConflict"},
    {"competition_incomplete", "CompetitionIncomplete"},
    {"birth_year_required", "BirthYearRequired"},
    {"invalid_result", "InvalidResult"},
    {"match_conflict", "MatchConflict"},
    {"result_impact", "ResultImpact"},
    {"player_conflict", "PlayerConflict"},
    {"cash_conflict", "CashConflict"},
    {"invalid_rules", "InvalidRules"},
    {"invalid_draw", "InvalidDraw"},
    {"draw_conflict", "DrawConflict"},
    {"invalid_cash", "InvalidCash"},
    {"player_in_use", "PlayerInUse"},
    {"invalid_profile", "InvalidProfile"},
    {"invalid_members", "InvalidMembers"},
    {"already_registered", "AlreadyRegistered"},
    {"name_required", "NameRequired"},
    {"name_too_long", "NameTooLong"},
    {"duplicate_category", "DuplicateCategory"},
    {"not_found", "NotFound"},
    {"storage", "Storage"},
}};

}  // namespace

// The value is used without a range check, so `code` must be a declared enumerator: not_found, for
// example, is 24 and picks the row at index 24.
std::string_view error_code_name(ErrorCode code) { return kNames[static_cast<std::size_t>(code)].wire; }

std::string_view error_code_debug_name(ErrorCode code) {
  return kNames[static_cast<std::size_t>(code)].debug;
}

}  // namespace spinrok
