#include "spinrok/application/registrations.hpp"

#include <algorithm>
#include <unordered_set>

#include "spinrok/application/tournaments.hpp"

namespace spinrok::application {

namespace {

// The players of one group, loaded in the given order before their number
// is judged, so an unknown player wins over a wrong count.
std::expected<std::vector<Player>, ErrorCode> load_players(Store& store,
                                                           const std::vector<Uuid>& player_ids) {
  std::vector<Player> players;
  players.reserve(player_ids.size());
  for (const Uuid& id : player_ids) {
    auto player = store.get_player(id);
    if (!player) return std::unexpected(player.error());
    players.push_back(std::move(*player));
  }
  return players;
}

// Every player in any entry of the category, whatever the entry's status.
std::unordered_set<Uuid> members_of(const std::vector<Entry>& entries) {
  std::unordered_set<Uuid> players;
  for (const Entry& entry : entries) {
    for (const EntryMember& member : entry.members) players.insert(member.id);
  }
  return players;
}

// A new entry of the category for one group of players.
std::expected<Entry, ErrorCode> make_entry(Store& store, const UuidSource& new_id,
                                           const CategorySummary& category,
                                           const std::vector<Uuid>& player_ids) {
  auto players = load_players(store, player_ids);
  if (!players) return std::unexpected(players.error());
  auto entry = new_entry(category.id, category.discipline, std::move(*players), new_id);
  if (!entry) return std::unexpected(to_error_code(entry.error()));
  return std::move(*entry);
}

// Takes the entry's players, or answers already_registered when one of them
// is taken already.
std::expected<void, ErrorCode> take_members(std::unordered_set<Uuid>& taken, const Entry& entry) {
  for (const EntryMember& member : entry.members) {
    if (!taken.insert(member.id).second) return std::unexpected(ErrorCode::already_registered);
  }
  return {};
}

// Stores the batch, then answers its entries as storage lists them, with the
// snapshots and check-ins storage keeps.
std::expected<std::vector<Entry>, ErrorCode> insert_and_list(Store& store, const Uuid& category_id,
                                                             const std::vector<Entry>& batch) {
  if (auto inserted = store.insert_entries(batch); !inserted) return std::unexpected(inserted.error());
  auto listed = store.list_entries(category_id);
  if (!listed) return std::unexpected(listed.error());
  std::unordered_set<Uuid> ids;
  for (const Entry& entry : batch) ids.insert(entry.id);
  std::erase_if(*listed, [&](const Entry& entry) { return !ids.contains(entry.id); });
  return listed;
}

}  // namespace

std::expected<Entry, ErrorCode> register_entry(Store& store, const UuidSource& new_id,
                                               const Uuid& tournament_id, const Uuid& category_id,
                                               const std::vector<Uuid>& player_ids) {
  auto category = find_active_category(store, tournament_id, category_id);
  if (!category) return std::unexpected(category.error());
  auto entry = make_entry(store, new_id, *category, player_ids);
  if (!entry) return std::unexpected(entry.error());
  auto listed = store.list_entries(category_id);
  if (!listed) return std::unexpected(listed.error());
  auto taken = members_of(*listed);
  if (auto free = take_members(taken, *entry); !free) return std::unexpected(free.error());
  auto stored = insert_and_list(store, category_id, {*entry});
  if (!stored) return std::unexpected(stored.error());
  if (stored->size() != 1) return std::unexpected(ErrorCode::storage);  // the new entry must be listed
  return std::move(stored->front());
}

std::expected<std::vector<Entry>, ErrorCode> register_entries(
    Store& store, const UuidSource& new_id, const Uuid& tournament_id, const Uuid& category_id,
    const std::vector<std::vector<Uuid>>& player_groups) {
  if (player_groups.empty() || player_groups.size() > max_registration_groups) {
    return std::unexpected(ErrorCode::invalid_members);
  }
  auto category = find_active_category(store, tournament_id, category_id);
  if (!category) return std::unexpected(category.error());
  auto listed = store.list_entries(category_id);
  if (!listed) return std::unexpected(listed.error());
  auto taken = members_of(*listed);
  std::vector<Entry> batch;
  batch.reserve(player_groups.size());
  for (const auto& group : player_groups) {
    auto entry = make_entry(store, new_id, *category, group);
    if (!entry) return std::unexpected(entry.error());
    if (auto free = take_members(taken, *entry); !free) return std::unexpected(free.error());
    batch.push_back(std::move(*entry));
  }
  return insert_and_list(store, category_id, batch);
}

}  // namespace spinrok::application
