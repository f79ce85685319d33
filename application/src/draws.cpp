#include "spinrok/application/draws.hpp"

#include <algorithm>

#include "spinrok/application/tournaments.hpp"

namespace spinrok::application {

namespace {

// What a draw is made from and checked against: the active category, and its
// entries as storage lists them, without check-ins (a draw never carries
// attendance).
struct DrawGround {
  CategorySummary category;
  std::vector<Entry> entries;
};

std::expected<DrawGround, ErrorCode> draw_ground(Store& store, const Uuid& tournament_id,
                                                 const Uuid& category_id, std::uint64_t group_count,
                                                 std::uint64_t qualifiers_per_group) {
  auto category = find_active_category(store, tournament_id, category_id);
  if (!category) return std::unexpected(category.error());
  const auto configuration = store.get_category_rules(category_id);
  if (!configuration) return std::unexpected(configuration.error());
  if (category->format == CompetitionFormat::groups_knockout &&
      (group_count != configuration->rules.group_count ||
       qualifiers_per_group != configuration->rules.qualifiers_per_group)) {
    return std::unexpected(ErrorCode::invalid_rules);
  }
  auto entries = store.list_entries(category_id);
  if (!entries) return std::unexpected(entries.error());
  for (Entry& entry : *entries) {
    for (EntryMember& member : entry.members) member.checked_in = false;
  }
  return DrawGround{std::move(*category), std::move(*entries)};
}

// The save that made `stored`, when the request repeats it. Storage keeps the
// draw's own id as its request id and compares the request text; the first
// save sent the participants as registered then, which are the stored draw's,
// so the repeat is handed over with those. Storage then answers the stored
// draw for an identical request and draw_conflict for any other. None when
// the request is no repeat of a draw of this tournament's category.
std::expected<std::optional<CategoryDraw>, ErrorCode> replayed_save(Store& store, const Uuid& tournament_id,
                                                                    const CategoryDraw& draw,
                                                                    std::uint32_t expected_revision) {
  // Any stored draw counts, not only the category's latest: a save repeated
  // after a newer draw replaced it is still a repeat.
  auto stored = store.find_draw(draw.id);
  if (!stored) return std::unexpected(stored.error());
  if (!*stored || (*stored)->category_id != draw.category_id) return std::nullopt;
  const auto tournament = store.load_tournament(tournament_id);
  if (!tournament) return std::unexpected(tournament.error());
  if (std::ranges::find(tournament->categories, draw.category_id, &CategorySummary::id) ==
      tournament->categories.end()) {
    return std::nullopt;
  }

  CategoryDraw repeated = draw;
  repeated.participants = std::move((*stored)->participants);
  auto answer = store.save_category_draw(std::move(repeated), expected_revision);
  if (!answer) return std::unexpected(answer.error());
  return std::move(*answer);
}

}  // namespace

std::expected<std::optional<CategoryDraw>, ErrorCode> get_category_draw(Store& store,
                                                                        const Uuid& tournament_id,
                                                                        const Uuid& category_id) {
  if (auto active = find_active_category(store, tournament_id, category_id); !active) {
    return std::unexpected(active.error());
  }
  return store.get_category_draw(category_id);
}

std::expected<CategoryDraw, ErrorCode> save_category_draw(Store& store, const Uuid& tournament_id,
                                                          CategoryDraw draw,
                                                          std::uint32_t expected_revision) {
  // Storage answers a repeated request before any of its own checks; the
  // checks here must not get in its way, since what they look at (entries,
  // rules, the category) may have changed since the first save.
  auto replayed = replayed_save(store, tournament_id, draw, expected_revision);
  if (!replayed) return std::unexpected(replayed.error());
  if (*replayed) return std::move(**replayed);

  auto ground = draw_ground(store, tournament_id, draw.category_id, draw.settings.group_count,
                            draw.settings.qualifiers_per_group);
  if (!ground) return std::unexpected(ground.error());
  if (auto valid = validate_draw(draw, ground->category, ground->entries); !valid) {
    return std::unexpected(ErrorCode::invalid_draw);
  }
  draw.participants = registered_participants(ground->entries);
  return store.save_category_draw(std::move(draw), expected_revision);
}

std::expected<CategoryDraw, ErrorCode> preview_category_draw(Store& store, const UuidSource& new_id,
                                                             const Uuid& tournament_id,
                                                             const Uuid& category_id, DrawMode mode,
                                                             const DrawSettings& settings,
                                                             std::vector<Uuid> seeds) {
  auto ground =
      draw_ground(store, tournament_id, category_id, settings.group_count, settings.qualifiers_per_group);
  if (!ground) return std::unexpected(ground.error());
  const Uuid random_seed = new_id();
  auto draw = generate_draw(ground->category, ground->entries, mode, settings.group_count,
                            settings.qualifiers_per_group, std::move(seeds), random_seed, new_id);
  if (!draw) return std::unexpected(ErrorCode::invalid_draw);
  return std::move(*draw);
}

}  // namespace spinrok::application
