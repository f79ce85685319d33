#pragma once
// The bodies of the data commands: each takes the database lock, parses the
// identifiers it received as text (not_found when one is no UUID), calls one
// use case or storage operation, and answers its value or code unchanged.
// A poisoned lock answers storage before anything else, except where a body
// parses its text identifiers before the lock (add_category, register_entry).

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "spinrok/commands/database.hpp"
#include "spinrok/domain/entries.hpp"
#include "spinrok/records/answers.hpp"

namespace spinrok {

// Tournaments and categories

std::expected<std::vector<TournamentSummary>, ErrorCode> list_tournaments(Database& database);

std::expected<TournamentSummary, ErrorCode> create_tournament_with_cover(
    Database& database, const Uuid& id, std::string_view name, const std::optional<std::string>& cover);

std::expected<TournamentSummary, ErrorCode> update_tournament_details(
    Database& database, const Uuid& id, std::string_view name, const std::optional<std::string>& cover,
    std::string_view expected_name, const std::optional<std::string>& expected_cover);

std::expected<TournamentSummary, ErrorCode> add_category(Database& database, std::string_view tournament_id,
                                                         std::string_view name, Discipline discipline,
                                                         CompetitionFormat format, std::int64_t fee_minor);

// Deletes or archives, then answers the tournament as reloaded under the same
// hold of the lock. A failed reload is answered although the change stays.
std::expected<TournamentSummary, ErrorCode> delete_category(Database& database, const Uuid& tournament_id,
                                                            const Uuid& category_id);

std::expected<TournamentSummary, ErrorCode> create_category_with_rules(
    Database& database, const Uuid& tournament_id, const Uuid& category_id, std::string_view name,
    Discipline discipline, CompetitionFormat format, std::int64_t fee_minor, const CategoryRules& rules);

std::expected<TournamentSummary, ErrorCode> update_category_with_rules(
    Database& database, const Uuid& tournament_id, const Uuid& category_id, std::string_view name,
    Discipline discipline, CompetitionFormat format, std::int64_t fee_minor, const CategoryRules& rules,
    std::uint32_t expected_revision, std::optional<bool> invalidate_downstream);

std::expected<CategoryEditorState, ErrorCode> get_category_editor_state(Database& database,
                                                                        const Uuid& tournament_id,
                                                                        const Uuid& category_id);

// The configuration of an active category of the tournament.
std::expected<CategoryConfiguration, ErrorCode> get_category_rules(Database& database,
                                                                   const Uuid& tournament_id,
                                                                   const Uuid& category_id);

std::expected<CategoryConfiguration, ErrorCode> save_category_rules(
    Database& database, const Uuid& tournament_id, const Uuid& category_id, const CategoryRules& rules,
    std::uint32_t expected_revision, std::optional<bool> invalidate_downstream);

// Players

std::expected<std::vector<Player>, ErrorCode> list_players(Database& database);
std::expected<Player, ErrorCode> get_player(Database& database, std::string_view id);
std::expected<Player, ErrorCode> save_player_checked(Database& database, const Uuid& request_id,
                                                     const Uuid& player_id, std::string_view name,
                                                     std::string_view club, const PlayerProfile& profile,
                                                     const std::optional<Player>& expected);
std::expected<void, ErrorCode> delete_player(Database& database, std::string_view id);

// Entries and attendance

std::expected<std::vector<Entry>, ErrorCode> list_entries(Database& database, std::string_view category_id);

std::expected<Entry, ErrorCode> register_entry(Database& database, std::string_view tournament_id,
                                               std::string_view category_id,
                                               const std::vector<std::string>& player_ids);

std::expected<std::vector<Entry>, ErrorCode> register_entries(
    Database& database, const Uuid& tournament_id, const Uuid& category_id,
    const std::vector<std::vector<Uuid>>& player_groups);

std::expected<void, ErrorCode> set_entry_status(Database& database, std::string_view tournament_id,
                                                std::string_view entry_id, EntryStatus status);

std::expected<void, ErrorCode> set_player_attendance(Database& database, std::string_view tournament_id,
                                                     std::string_view player_id, bool checked_in);

}  // namespace spinrok
