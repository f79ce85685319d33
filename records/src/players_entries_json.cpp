/*
 * Applies the codec macro to player and entry types, and the reader macro alone to a profile.
 */
#include "players_entries_json.hpp"

#include "json_api.hpp"

namespace spinrok {

SPINROK_JSON_CODEC(Player);
SPINROK_JSON_CODEC(std::optional<Player>);
SPINROK_JSON_CODEC(std::vector<Player>);
SPINROK_JSON_READER(PlayerProfile);
SPINROK_JSON_CODEC(EntryMember);
SPINROK_JSON_CODEC(Entry);
SPINROK_JSON_CODEC(std::vector<Entry>);

}  // namespace spinrok
