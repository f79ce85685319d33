#pragma once
// The bodies of the draw, competition and completion commands. Each takes the
// database lock and calls one use case or storage operation (two for the
// draw read, which first requires an active category of the tournament); the
// write requests go to storage whole, which keeps them for replay.

#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "spinrok/commands/database.hpp"
#include "spinrok/domain/draw.hpp"
#include "spinrok/records/answers.hpp"
#include "spinrok/records/competition.hpp"
#include "spinrok/records/requests.hpp"

namespace spinrok {

// Draws

// The latest draw of an active category of the tournament; none without one.
std::expected<std::optional<CategoryDraw>, ErrorCode> get_category_draw(Database& database,
                                                                        const Uuid& tournament_id,
                                                                        const Uuid& category_id);

std::expected<CategoryDraw, ErrorCode> preview_category_draw(Database& database, const Uuid& tournament_id,
                                                             const Uuid& category_id, DrawMode mode,
                                                             const DrawSettings& settings,
                                                             std::vector<Uuid> seeds);

std::expected<CategoryDraw, ErrorCode> save_category_draw(Database& database, const Uuid& tournament_id,
                                                          CategoryDraw draw, std::uint32_t expected_revision);

// Competition and results

std::expected<CompetitionState, ErrorCode> get_competition_state(Database& database,
                                                                 const Uuid& tournament_id,
                                                                 const Uuid& category_id);

std::expected<MatchPage, ErrorCode> get_match_page(Database& database, const Uuid& tournament_id,
                                                   const Uuid& category_id, std::uint64_t group,
                                                   std::uint64_t round, std::uint64_t page, bool knockout);

std::expected<ScheduledMatch, ErrorCode> save_match_result(Database& database,
                                                           const SaveMatchRequest& request);
std::expected<CompetitionState, ErrorCode> save_group_order(Database& database,
                                                            const GroupOrderRequest& request);
std::expected<CompetitionState, ErrorCode> save_knockout_fillers(Database& database,
                                                                 const SaveFillersRequest& request);

// Completion

std::expected<CategoryResults, ErrorCode> get_category_results(Database& database, const Uuid& tournament_id,
                                                               const Uuid& category_id);
std::expected<CategoryReport, ErrorCode> get_category_report(Database& database, const Uuid& tournament_id,
                                                             const Uuid& category_id);
std::expected<TournamentProgress, ErrorCode> get_tournament_progress(Database& database,
                                                                     const Uuid& tournament_id);
std::expected<TournamentProgress, ErrorCode> change_completion(Database& database,
                                                               const CompletionRequest& request);

}  // namespace spinrok
