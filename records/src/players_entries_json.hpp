#pragma once
// Players with their flattened profiles, profiles alone, entries and members.

#include "conventions_json.hpp"
#include "spinrok/domain/entries.hpp"

namespace spinrok::json {

template <>
struct Schema<PlayerProfile> {
  static constexpr std::string_view name = "struct PlayerProfile";
  static constexpr auto fields = std::tuple{
      field("birth_year", &PlayerProfile::birth_year, Absent::default_value),
      field("city", &PlayerProfile::city, Absent::default_value),
      field("country", &PlayerProfile::country, Absent::default_value),
      field("email", &PlayerProfile::email, Absent::default_value),
      field("phone", &PlayerProfile::phone, Absent::default_value),
      field("notes", &PlayerProfile::notes, Absent::default_value),
      field("photo", &PlayerProfile::photo, Absent::default_value),
  };
};

// The player's own keys; the profile's keys follow them in the same object.
template <>
struct Schema<Player> {
  static constexpr std::string_view name = "struct Player";
  static constexpr auto fields = std::tuple{
      field("id", &Player::id),
      field("name", &Player::name),
      field("club", &Player::club),
  };
};

template <>
struct Schema<EntryMember> {
  static constexpr std::string_view name = "struct EntryMember";
  static constexpr auto fields = std::tuple{
      field("id", &EntryMember::id),
      field("name", &EntryMember::name),
      field("club", &EntryMember::club),
      field("checked_in", &EntryMember::checked_in, Absent::default_value),
  };
};

template <>
struct Schema<Entry> {
  static constexpr std::string_view name = "struct Entry";
  static constexpr auto fields = std::tuple{
      field("id", &Entry::id),
      field("category_id", &Entry::category_id),
      field("status", &Entry::status, Absent::default_value),
      field("members", &Entry::members),
  };
};

// One flat object: the player's keys, then the profile's. There is no array
// form. Keys that are not the player's are set aside and read afterwards as
// the profile's object, so a repeated profile key fails as in any record.
template <>
struct Codec<Player> {
  static void write(std::string& out, const Player& player) {
    out.push_back('{');
    write_fields(out, player);
    write_fields(out, player.profile, /*first=*/false);
    out.push_back('}');
  }

  template <class S>
  static bool read(Reader<S>& r, typename S::Value v, Player& out) {
    if (r.source.kind(v) != Kind::object) return invalid_type(r, v, Schema<Player>::name);
    if (!r.enter()) return false;
    SetAside<S> others;
    auto keep = [&](std::string_view key, typename S::Value value) {
      others.members.emplace_back(key, value);
      return true;
    };
    if (!read_members(r, r.source.members(v), out, keep)) return false;
    if (!read_members(r, others.cursor(), out.profile, skip_unknown)) return false;
    r.leave();
    return true;
  }
};

}  // namespace spinrok::json
