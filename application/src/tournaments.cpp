#include "spinrok/application/tournaments.hpp"

#include <algorithm>

#include "spinrok/application/limits.hpp"
#include "spinrok/common/unicode.hpp"

namespace spinrok::application {

std::expected<CategorySummary, ErrorCode> find_active_category(Store& store, const Uuid& tournament_id,
                                                               const Uuid& category_id) {
  auto tournament = store.load_tournament(tournament_id);
  if (!tournament) return std::unexpected(tournament.error());
  const auto found = std::ranges::find_if(tournament->categories, [&](const CategorySummary& category) {
    return category.id == category_id && !category.archived;
  });
  if (found == tournament->categories.end()) return std::unexpected(ErrorCode::not_found);
  return *found;
}

std::expected<TournamentSummary, ErrorCode> create_tournament_with_cover(
    Store& store, const Uuid& tournament_id, std::string_view name, const std::optional<std::string>& cover) {
  // Both checks come first, so a repeat with an invalid cover or name answers
  // the check's code and not the stored tournament.
  if (cover && !validate_jpeg_data_url(*cover, ImageKind::cover)) {
    return std::unexpected(ErrorCode::invalid_profile);
  }
  auto created = new_tournament(name, [&] { return tournament_id; });
  if (!created) return std::unexpected(to_error_code(created.error()));
  created->cover = cover;

  auto stored = store.load_tournament(tournament_id);
  if (stored) {
    if (stored->name != created->name || stored->cover != created->cover) {
      return std::unexpected(ErrorCode::draw_conflict);
    }
    return stored;
  }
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
  if (!fee_in_range(fee_minor)) return std::unexpected(ErrorCode::invalid_cash);
  auto tournament = store.load_tournament(tournament_id);
  if (!tournament) return std::unexpected(tournament.error());
  if (auto added = tournament_add_category(*tournament, name, discipline, format, new_id); !added) {
    return std::unexpected(to_error_code(added.error()));
  }
  CategorySummary& category = tournament->categories.back();
  category.fee_minor = fee_minor;
  if (auto stored = store.add_category(tournament_id, category); !stored) {
    return std::unexpected(stored.error());
  }
  return tournament;
}

bool category_name_taken(const std::vector<CategorySummary>& categories, const Uuid& category_id,
                         Discipline discipline, std::string_view name) {
  const std::string key = lower_case(name);
  return std::ranges::any_of(categories, [&](const CategorySummary& category) {
    return category.id != category_id && category.discipline == discipline &&
           lower_case(category.name) == key;
  });
}

}  // namespace spinrok::application
