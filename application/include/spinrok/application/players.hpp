#pragma once
// Saving a player of the directory, checked against the copy the front end
// last saw and replayable under its request id.

#include <expected>
#include <optional>
#include <string_view>

#include "spinrok/common/error_code.hpp"
#include "spinrok/common/uuid.hpp"
#include "spinrok/domain/entries.hpp"
#include "spinrok/storage/store.hpp"

namespace spinrok::application {

// Creates the player `player_id` (no expected copy) or changes it (the copy
// the front end last saw). The name and club are trimmed, the profile checked
// against `current_year`, and a birth year is required. Storage keeps the
// request made of the checked player and the expected copy, so a repeat of
// the same input is answered from what was stored.
std::expected<Player, ErrorCode> save_player_checked(Store& store, int current_year, const Uuid& request_id,
                                                     const Uuid& player_id, std::string_view name,
                                                     std::string_view club, const PlayerProfile& profile,
                                                     const std::optional<Player>& expected);

}  // namespace spinrok::application
