#pragma once
// Use cases that create and change tournaments and categories. Each checks
// its input with the competition rules, reads what it needs and makes at most
// one storage write; the first failing step decides the answer, and a failure
// of a called operation is passed on unchanged.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "spinrok/common/error_code.hpp"
#include "spinrok/common/uuid.hpp"
#include "spinrok/domain/entries.hpp"
#include "spinrok/domain/rules.hpp"
#include "spinrok/storage/store.hpp"

namespace spinrok::application {

// The tournament's category with that id that has not been archived.
std::expected<CategorySummary, ErrorCode> find_active_category(Store& store, const Uuid& tournament_id,
                                                               const Uuid& category_id);

// The configuration of an active category of the tournament: revision 0 with
// the default rules while none is stored. Storage reads rules by category
// alone, so the category is looked up in the tournament first (not_found when
// it is not an active one of it).
std::expected<CategoryConfiguration, ErrorCode> get_category_rules(Store& store, const Uuid& tournament_id,
                                                                   const Uuid& category_id);

// Creates the tournament under the id the front end chose. A repeat with the
// same trimmed name and the same cover answers the tournament as stored now;
// the id with another name or cover answers draw_conflict.
std::expected<TournamentSummary, ErrorCode> create_tournament_with_cover(
    Store& store, const Uuid& tournament_id, std::string_view name, const std::optional<std::string>& cover);

// Adds a category with a fee and a new id from `new_id`; answers the
// tournament with the new category last.
std::expected<TournamentSummary, ErrorCode> add_category(Store& store, const UuidSource& new_id,
                                                         const Uuid& tournament_id, std::string_view name,
                                                         Discipline discipline, CompetitionFormat format,
                                                         std::int64_t fee_minor);

// Creates a category with its rules under the id the front end chose. A
// repeat of an identical creation answers the tournament as stored now; the
// same id with anything else different answers draw_conflict.
std::expected<TournamentSummary, ErrorCode> create_category_with_rules(
    Store& store, const Uuid& tournament_id, const Uuid& category_id, std::string_view name,
    Discipline discipline, CompetitionFormat format, std::int64_t fee_minor, const CategoryRules& rules);

// Changes an active category's name, discipline, format, fee and rules
// against the rules revision the editor read, and answers the tournament as
// reloaded afterwards.
std::expected<TournamentSummary, ErrorCode> update_category_with_rules(
    Store& store, const Uuid& tournament_id, const Uuid& category_id, std::string_view name,
    Discipline discipline, CompetitionFormat format, std::int64_t fee_minor, const CategoryRules& rules,
    std::uint32_t expected_revision, bool invalidate_downstream);

// Deletes a category without entries, or archives one that has ever had one,
// and answers the tournament as reloaded afterwards. A failed reload is
// answered although the change stays.
std::expected<TournamentSummary, ErrorCode> delete_category(Store& store, const Uuid& tournament_id,
                                                            const Uuid& category_id);

// True when another category of the same discipline, archived or not, bears
// `name` once both are lower-cased. The category `category_id` itself is
// skipped, so it may change the letter case of its own name.
bool category_name_taken(const std::vector<CategorySummary>& categories, const Uuid& category_id,
                         Discipline discipline, std::string_view name);

}  // namespace spinrok::application
