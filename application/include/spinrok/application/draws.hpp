#pragma once
// Draws made in the front end, checked and stored as the category's next
// revision, and previews made here without storing anything.

#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "spinrok/common/error_code.hpp"
#include "spinrok/common/uuid.hpp"
#include "spinrok/domain/draw.hpp"
#include "spinrok/storage/store.hpp"

namespace spinrok::application {

// The latest draw of an active category of the tournament; none without one.
// Storage reads draws by category alone, so the category is looked up in the
// tournament first (not_found when it is not an active one of it).
std::expected<std::optional<CategoryDraw>, ErrorCode> get_category_draw(Store& store,
                                                                        const Uuid& tournament_id,
                                                                        const Uuid& category_id);

// Stores the draw as the revision after `expected_revision` once it fits the
// category's rules and registered entries; the stored draw carries the
// entries as registered now (names, clubs, no check-ins), whatever the front
// end sent. A repeat of a save is answered from storage like every other
// replayable write, even when the category has changed since.
std::expected<CategoryDraw, ErrorCode> save_category_draw(Store& store, const Uuid& tournament_id,
                                                          CategoryDraw draw, std::uint32_t expected_revision);

// A new draw of the registered entries with a fresh random seed; nothing is
// stored, so two previews differ.
std::expected<CategoryDraw, ErrorCode> preview_category_draw(Store& store, const UuidSource& new_id,
                                                             const Uuid& tournament_id,
                                                             const Uuid& category_id, DrawMode mode,
                                                             const DrawSettings& settings,
                                                             std::vector<Uuid> seeds);

}  // namespace spinrok::application
