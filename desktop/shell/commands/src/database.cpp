/*
 * Turns a clock time into its UTC calendar year, and identifier text into a `Uuid` or not_found.
 */
#include "spinrok/commands/database.hpp"

namespace spinrok {

int utc_year(std::chrono::system_clock::time_point moment) {
  // Rounds down rather than towards zero, so 23:00 on 31 December 1969 stays in 1969.
  const auto day = std::chrono::floor<std::chrono::days>(moment);
  return static_cast<int>(std::chrono::year_month_day(day).year());
}

std::expected<Uuid, ErrorCode> parse_text_id(std::string_view text) {
  if (auto id = Uuid::parse(text)) return *id;
  return std::unexpected(ErrorCode::not_found);
}

}  // namespace spinrok
