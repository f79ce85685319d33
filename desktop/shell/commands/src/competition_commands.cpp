/*
 * Runs the draw, match, result and completion operations of a category or tournament under the
 * database lock. Each function wraps one call in a lambda for `Database::with`, which supplies the
 * open database and hands the call's result or error code back unchanged. The three draw functions
 * go through the application layer and the others call the store directly. No function here checks
 * its arguments, so a refusal comes from `with` or from the operation it calls.
 */
#include "spinrok/commands/competition_commands.hpp"

#include "spinrok/application/draws.hpp"

namespace spinrok {

std::expected<std::optional<CategoryDraw>, ErrorCode> get_category_draw(Database& database,
                                                                        const Uuid& tournament_id,
                                                                        const Uuid& category_id) {
  // The lambda captures by reference, which holds because `with` has its result, and so has run
  // it, before this function returns.
  return database.with(
      [&](OpenDatabase& db) { return application::get_category_draw(db.store, tournament_id, category_id); });
}

std::expected<CategoryDraw, ErrorCode> preview_category_draw(Database& database, const Uuid& tournament_id,
                                                             const Uuid& category_id, DrawMode mode,
                                                             const DrawSettings& settings,
                                                             std::vector<Uuid> seeds) {
  return database.with([&](OpenDatabase& db) {
    // The identifier source is reached through `db`, so it is used only while the lock is held.
    // The two counts go on as separate arguments, group count first: settings of 4 groups and 2
    // qualifiers arrive as 4, then 2. `seeds` is moved, so it is empty or unspecified afterwards
    // and the lambda cannot be run again with it.
    return application::preview_category_draw(db.store, db.new_id, tournament_id, category_id, mode,
                                              settings.group_count, settings.qualifiers_per_group,
                                              std::move(seeds));
  });
}

std::expected<CategoryDraw, ErrorCode> save_category_draw(Database& database, const Uuid& tournament_id,
                                                          CategoryDraw draw,
                                                          std::uint32_t expected_revision) {
  return database.with([&](OpenDatabase& db) {
    // `expected_revision` travels beside the draw and is not compared here; the use case receives
    // both under the same hold of the lock.
    return application::save_category_draw(db.store, tournament_id, std::move(draw), expected_revision);
  });
}

std::expected<CompetitionState, ErrorCode> get_competition_state(Database& database,
                                                                 const Uuid& tournament_id,
                                                                 const Uuid& category_id) {
  // Both identifiers are of type `Uuid`, so swapping them would still compile. The tournament
  // comes first here, as in the other calls of this file that take a category.
  return database.with(
      [&](OpenDatabase& db) { return db.store.get_competition_state(tournament_id, category_id); });
}

std::expected<MatchPage, ErrorCode> get_match_page(Database& database, const Uuid& tournament_id,
                                                   const Uuid& category_id, std::uint64_t group,
                                                   std::uint64_t round, std::uint64_t page, bool knockout) {
  return database.with([&](OpenDatabase& db) {
    // Group, round and page are forwarded as received, with no range check, so the answer for a
    // number past the end is the store's to give.
    return db.store.get_match_page(tournament_id, category_id, group, round, page, knockout);
  });
}

std::expected<ScheduledMatch, ErrorCode> save_match_result(Database& database,
                                                           const SaveMatchRequest& request) {
  return database.with([&](OpenDatabase& db) { return db.store.save_match_result(request); });
}

std::expected<CompetitionState, ErrorCode> save_group_order(Database& database,
                                                            const GroupOrderRequest& request) {
  return database.with([&](OpenDatabase& db) { return db.store.save_group_order(request); });
}

std::expected<CompetitionState, ErrorCode> save_knockout_fillers(Database& database,
                                                                 const SaveFillersRequest& request) {
  return database.with([&](OpenDatabase& db) { return db.store.save_knockout_fillers(request); });
}

std::expected<CategoryResults, ErrorCode> get_category_results(Database& database, const Uuid& tournament_id,
                                                               const Uuid& category_id) {
  return database.with(
      [&](OpenDatabase& db) { return db.store.get_category_results(tournament_id, category_id); });
}

std::expected<CategoryReport, ErrorCode> get_category_report(Database& database, const Uuid& tournament_id,
                                                             const Uuid& category_id) {
  return database.with(
      [&](OpenDatabase& db) { return db.store.get_category_report(tournament_id, category_id); });
}

std::expected<TournamentProgress, ErrorCode> get_tournament_progress(Database& database,
                                                                     const Uuid& tournament_id) {
  return database.with([&](OpenDatabase& db) { return db.store.get_tournament_progress(tournament_id); });
}

std::expected<TournamentProgress, ErrorCode> change_completion(Database& database,
                                                               const CompletionRequest& request) {
  return database.with([&](OpenDatabase& db) { return db.store.change_completion(request); });
}

}  // namespace spinrok
