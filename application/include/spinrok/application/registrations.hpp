#pragma once
// Registering entries: one entry (a player, or a pair for doubles) or a batch
// of them, each stored with the players' current names and clubs.

#include <cstddef>
#include <expected>
#include <vector>

#include "spinrok/common/error_code.hpp"
#include "spinrok/common/uuid.hpp"
#include "spinrok/domain/entries.hpp"
#include "spinrok/storage/store.hpp"

namespace spinrok::application {

inline constexpr std::size_t max_registration_groups = 1000;

// Registers one entry in the active category and answers it as storage lists
// it. A player already in any entry of the category, withdrawn ones
// included, answers already_registered.
std::expected<Entry, ErrorCode> register_entry(Store& store, const UuidSource& new_id,
                                               const Uuid& tournament_id, const Uuid& category_id,
                                               const std::vector<Uuid>& player_ids);

// Registers 1..1000 entries in one write, all or none, and answers them in
// the order of the groups. A player may appear only once in the batch.
std::expected<std::vector<Entry>, ErrorCode> register_entries(
    Store& store, const UuidSource& new_id, const Uuid& tournament_id, const Uuid& category_id,
    const std::vector<std::vector<Uuid>>& player_groups);

}  // namespace spinrok::application
