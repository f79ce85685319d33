#include "spinrok/common/error_code.hpp"

#include <array>

namespace spinrok {

namespace {
constexpr std::array<std::string_view, error_code_count> kNames = {
    "invalid_backup",     "schedule_conflict",      "player_busy",
    "table_busy",         "competition_closed",     "completion_conflict",
    "competition_incomplete", "birth_year_required", "invalid_result",
    "match_conflict",     "result_impact",          "player_conflict",
    "cash_conflict",      "invalid_rules",          "invalid_draw",
    "draw_conflict",      "invalid_cash",           "player_in_use",
    "invalid_profile",    "invalid_members",        "already_registered",
    "name_required",      "name_too_long",          "duplicate_category",
    "not_found",          "storage",
};
}  // namespace

std::string_view error_code_name(ErrorCode code) {
  return kNames[static_cast<std::size_t>(code)];
}

}  // namespace spinrok
