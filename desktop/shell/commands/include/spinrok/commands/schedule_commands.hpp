#pragma once
// The bodies of the table-schedule commands.

#include <expected>

#include "spinrok/commands/database.hpp"
#include "spinrok/records/scheduling.hpp"

namespace spinrok {

std::expected<ScheduleState, ErrorCode> get_schedule(Database& database, const Uuid& tournament_id);

// The request goes to storage whole, which keeps it for replay.
std::expected<ScheduleState, ErrorCode> change_schedule(Database& database, ScheduleRequest request);

// The table of every match of the draw that was ever put on one; empty when
// the identifiers match nothing.
std::expected<MatchTables, ErrorCode> get_match_tables(Database& database, const Uuid& tournament_id,
                                                       const Uuid& draw_id);

}  // namespace spinrok
