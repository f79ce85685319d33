/*
 * Checks a player step by step in memory and makes one storage write once name, club, profile,
 * birth year and expected copy have passed.
 */
#include "spinrok/application/players.hpp"

namespace spinrok::application {

std::expected<Player, ErrorCode> save_player_checked(Store& store, int current_year, const Uuid& request_id,
                                                     const Uuid& player_id, std::string_view name,
                                                     std::string_view club, const PlayerProfile& profile,
                                                     const std::optional<Player>& expected) {
  // The id source returns the caller's id, so creating and changing a player share the same name
  // and club checks.
  auto player = new_player(name, club, [&] { return player_id; });
  if (!player) return std::unexpected(to_error_code(player.error()));
  auto checked = validate_player_profile(profile, current_year);
  if (!checked) return std::unexpected(to_error_code(checked.error()));
  // Optional in the record, but every player saved here must have one.
  if (!checked->birth_year) return std::unexpected(ErrorCode::birth_year_required);
  player->profile = std::move(*checked);
  // A creation brings no copy, so this test applies to changes alone.
  if (expected && expected->id != player_id) return std::unexpected(ErrorCode::player_conflict);
  return store.save_player_checked(request_id, *player, expected);
}

}  // namespace spinrok::application
