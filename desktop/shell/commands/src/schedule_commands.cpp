/*
 * Each command runs a single store call inside database.with, which supplies the open database,
 * and hands the store's result or error code back unchanged. The change request is given up with
 * std::move, so its lambda is good for one run.
 */
#include "spinrok/commands/schedule_commands.hpp"

namespace spinrok {

std::expected<ScheduleState, ErrorCode> get_schedule(Database& database, const Uuid& tournament_id) {
  return database.with([&](OpenDatabase& db) { return db.store.get_schedule(tournament_id); });
}

std::expected<ScheduleState, ErrorCode> change_schedule(Database& database, ScheduleRequest request) {
  return database.with([&](OpenDatabase& db) { return db.store.change_schedule(std::move(request)); });
}

std::expected<MatchTables, ErrorCode> get_match_tables(Database& database, const Uuid& tournament_id,
                                                       const Uuid& draw_id) {
  return database.with([&](OpenDatabase& db) { return db.store.get_match_tables(tournament_id, draw_id); });
}

}  // namespace spinrok
