/*
 * Prepares new and changed records in memory before the write, so a check that fails leaves
 * storage untouched. Functions that create something answer the copy they built, while updating
 * and deleting load the tournament again after the write. Where the caller chooses the id, that id
 * is looked up before the insert, and a match is compared as a repeat instead of being stored
 * twice.
 */
#include "spinrok/application/tournaments.hpp"

#include <algorithm>

#include "spinrok/application/limits.hpp"
#include "spinrok/common/unicode.hpp"

namespace spinrok::application {

std::expected<CategorySummary, ErrorCode> find_active_category(Store& store, const Uuid& tournament_id,
                                                               const Uuid& category_id) {
  auto tournament = store.load_tournament(tournament_id);
  if (!tournament) return std::unexpected(tournament.error());
  // An archived category, an unknown id and a category of another tournament all end in the same
  // not_found.
  const auto found = std::ranges::find_if(tournament->categories, [&](const CategorySummary& category) {
    return category.id == category_id && !category.archived;
  });
  if (found == tournament->categories.end()) return std::unexpected(ErrorCode::not_found);
  // Returned as a copy, because the iterator points into a tournament that is destroyed when this
  // function returns.
  return *found;
}

std::expected<CategoryConfiguration, ErrorCode> get_category_rules(Store& store, const Uuid& tournament_id,
                                                                   const Uuid& category_id) {
  if (auto active = find_active_category(store, tournament_id, category_id); !active) {
    return std::unexpected(active.error());
  }
  return store.get_category_rules(category_id);
}

std::expected<TournamentSummary, ErrorCode> delete_category(Store& store, const Uuid& tournament_id,
                                                            const Uuid& category_id) {
  // Nothing is looked up beforehand: storage receives both ids, and its error is passed on, so no
  // reload follows a failed delete.
  if (auto deleted = store.delete_category(tournament_id, category_id); !deleted) {
    return std::unexpected(deleted.error());
  }
  return store.load_tournament(tournament_id);
}

std::expected<TournamentSummary, ErrorCode> create_tournament_with_cover(
    Store& store, const Uuid& tournament_id, std::string_view name, const std::optional<std::string>& cover) {
  // Both checks come first, so a repeat with an invalid cover or name answers
  // the check's code and not the stored tournament.
  if (cover && !validate_jpeg_data_url(*cover, ImageKind::cover)) {
    return std::unexpected(ErrorCode::invalid_profile);
  }
  // The id source returns the caller's id, which is what lets a later repeat find this tournament.
  auto created = new_tournament(name, [&] { return tournament_id; });
  if (!created) return std::unexpected(to_error_code(created.error()));
  created->cover = cover;

  auto stored = store.load_tournament(tournament_id);
  if (stored) {
    // Categories take no part in the comparison, so a repeat sent after categories were added
    // still matches and answers the tournament with them.
    if (stored->name != created->name || stored->cover != created->cover) {
      return std::unexpected(ErrorCode::draw_conflict);
    }
    return stored;
  }
  // Only not_found shows that the id is free. After any other failure the tournament may exist, so
  // inserting would be a guess.
  if (stored.error() != ErrorCode::not_found) return std::unexpected(stored.error());
  if (auto inserted = store.insert_tournament(*created); !inserted) {
    return std::unexpected(inserted.error());
  }
  return std::move(*created);
}

std::expected<TournamentSummary, ErrorCode> add_category(Store& store, const UuidSource& new_id,
                                                         const Uuid& tournament_id, std::string_view name,
                                                         Discipline discipline, CompetitionFormat format,
                                                         std::int64_t fee_minor) {
  // Tested before the load, so a bad fee is answered even for an unknown tournament: 1,000,000,000
  // passes, 1,000,000,001 does not.
  if (!fee_in_range(fee_minor)) return std::unexpected(ErrorCode::invalid_cash);
  auto tournament = store.load_tournament(tournament_id);
  if (!tournament) return std::unexpected(tournament.error());
  // Adds to the loaded copy, so the new category is judged beside the existing ones. If the write
  // below fails, this copy is dropped with the function.
  if (auto added = tournament_add_category(*tournament, name, discipline, format, new_id); !added) {
    return std::unexpected(to_error_code(added.error()));
  }
  // Relies on the new category being appended last. The fee is set here because the call above
  // takes none, and it must be set before the write.
  CategorySummary& category = tournament->categories.back();
  category.fee_minor = fee_minor;
  if (auto stored = store.add_category(tournament_id, category); !stored) {
    return std::unexpected(stored.error());
  }
  return tournament;
}

namespace {

// The name of the tournament record that only exists to run a category's
// name rules; it is never stored.
constexpr std::string_view kScratchTournament = "category validation";

// The checks that come before anything is read.
std::expected<void, ErrorCode> check_rules_and_fee(const CategoryRules& rules, CompetitionFormat format,
                                                   std::int64_t fee_minor) {
  // Rules are judged before the fee, so input that is wrong in both answers invalid_rules.
  if (!validate_rules(rules, format)) return std::unexpected(ErrorCode::invalid_rules);
  if (!fee_in_range(fee_minor)) return std::unexpected(ErrorCode::invalid_cash);
  return {};
}

// A repeat of the creation of `stored`: the same trimmed name (no other name
// rule applies here), discipline, format, fee and rules, and not archived.
std::expected<void, ErrorCode> check_repeated_creation(Store& store, const CategorySummary& stored,
                                                       std::string_view name, Discipline discipline,
                                                       CompetitionFormat format, std::int64_t fee_minor,
                                                       const CategoryRules& rules) {
  // These fields are already loaded, so a mismatch is answered without reading the rules. With
  // "Seniori" stored, " Seniori " still counts as a repeat, but an archived category never does.
  if (stored.name != trim_white_space(name) || stored.discipline != discipline || stored.format != format ||
      stored.fee_minor != fee_minor || stored.archived) {
    return std::unexpected(ErrorCode::draw_conflict);
  }
  // Rules are not part of the summary and need their own read. A failure of that read is passed on
  // and not taken for a conflict.
  const auto configuration = store.get_category_rules(stored.id);
  if (!configuration) return std::unexpected(configuration.error());
  if (configuration->rules != rules) return std::unexpected(ErrorCode::draw_conflict);
  return {};
}

}  // namespace

std::expected<TournamentSummary, ErrorCode> create_category_with_rules(
    Store& store, const Uuid& tournament_id, const Uuid& category_id, std::string_view name,
    Discipline discipline, CompetitionFormat format, std::int64_t fee_minor, const CategoryRules& rules) {
  if (auto checked = check_rules_and_fee(rules, format, fee_minor); !checked) {
    return std::unexpected(checked.error());
  }
  auto tournament = store.load_tournament(tournament_id);
  if (!tournament) return std::unexpected(tournament.error());

  // This search must come before the category is added: a repeat would otherwise meet its own
  // stored name as a duplicate. Archived categories are searched too, so their ids cannot be used
  // again.
  const auto existing = std::ranges::find(tournament->categories, category_id, &CategorySummary::id);
  if (existing != tournament->categories.end()) {
    auto repeat = check_repeated_creation(store, *existing, name, discipline, format, fee_minor, rules);
    if (!repeat) return std::unexpected(repeat.error());
    // A confirmed repeat writes nothing and answers the tournament exactly as loaded.
    return tournament;
  }

  if (auto added =
          tournament_add_category(*tournament, name, discipline, format, [&] { return category_id; });
      !added) {
    return std::unexpected(to_error_code(added.error()));
  }
  CategorySummary& category = tournament->categories.back();
  category.fee_minor = fee_minor;
  if (auto stored = store.create_category_with_rules(tournament_id, category, rules); !stored) {
    return std::unexpected(stored.error());
  }
  return tournament;
}

std::expected<TournamentSummary, ErrorCode> update_category_with_rules(
    Store& store, const Uuid& tournament_id, const Uuid& category_id, std::string_view name,
    Discipline discipline, CompetitionFormat format, std::int64_t fee_minor, const CategoryRules& rules,
    std::uint32_t expected_revision, bool invalidate_downstream) {
  if (auto checked = check_rules_and_fee(rules, format, fee_minor); !checked) {
    return std::unexpected(checked.error());
  }
  // Kept whole instead of calling find_active_category, because the name check below needs the
  // other categories as well.
  const auto tournament = store.load_tournament(tournament_id);
  if (!tournament) return std::unexpected(tournament.error());
  const bool active = std::ranges::any_of(tournament->categories, [&](const CategorySummary& category) {
    return category.id == category_id && !category.archived;
  });
  if (!active) return std::unexpected(ErrorCode::not_found);

  // The name rules run on a scratch record that holds no other category, so
  // only the name itself can fail there; duplicates are judged below, with
  // the category itself left out.
  auto scratch = new_tournament(kScratchTournament, [] { return Uuid(); });
  if (!scratch) return std::unexpected(to_error_code(scratch.error()));
  if (auto named = tournament_add_category(*scratch, name, discipline, format, [&] { return category_id; });
      !named) {
    return std::unexpected(to_error_code(named.error()));
  }
  // Takes over the id, checked name, discipline and format from the scratch record; the fee still
  // has to be added.
  CategorySummary category = std::move(scratch->categories.back());
  category.fee_minor = fee_minor;
  // Compares the checked name, not the raw argument. With "Seniori" in the list, "SENIORI" is
  // refused for another category of that discipline but accepted in a different discipline.
  if (category_name_taken(tournament->categories, category_id, discipline, category.name)) {
    return std::unexpected(ErrorCode::duplicate_category);
  }

  // The expected revision is not compared here, only handed to storage along with the change.
  if (auto updated = store.update_category_with_rules(tournament_id, category, rules, expected_revision,
                                                      invalidate_downstream);
      !updated) {
    return std::unexpected(updated.error());
  }
  // The tournament loaded above still holds the old values, so it is read again. If this read
  // fails, the caller gets an error although the update was stored.
  return store.load_tournament(tournament_id);
}

bool category_name_taken(const std::vector<CategorySummary>& categories, const Uuid& category_id,
                         Discipline discipline, std::string_view name) {
  // Lower-cased once, outside the loop, since the key is the same for each category.
  const std::string key = lower_case(name);
  return std::ranges::any_of(categories, [&](const CategorySummary& category) {
    // The id and discipline tests come first, so names are lower-cased only for other categories
    // of the same discipline.
    return category.id != category_id && category.discipline == discipline &&
           lower_case(category.name) == key;
  });
}

}  // namespace spinrok::application
