#pragma once
// Names, tournaments and their categories, players with their profiles,
// entries with their members, and the image check.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "spinrok/common/uuid.hpp"
#include "spinrok/domain/rules.hpp"

namespace spinrok {

enum class Discipline : std::uint8_t { singles, doubles };
enum class EntryStatus : std::uint8_t { registered, withdrawn };
enum class ImageKind : std::uint8_t { photo, cover };

inline constexpr std::size_t max_name_length = 120;           // Unicode scalar values
inline constexpr std::size_t max_profile_text_length = 2000;  // Unicode scalar values

struct CategorySummary {
  bool completed = false;
  bool archived = false;
  std::int64_t fee_minor = 0;
  Uuid id;
  std::string name;
  Discipline discipline = Discipline::singles;
  CompetitionFormat format = CompetitionFormat::knockout;
  friend bool operator==(const CategorySummary&, const CategorySummary&) = default;
};

struct TournamentSummary {
  bool completed = false;
  std::uint64_t registered_count = 0;
  std::optional<std::string> cover;
  Uuid id;
  std::string name;
  std::vector<CategorySummary> categories;
  friend bool operator==(const TournamentSummary&, const TournamentSummary&) = default;
};

struct PlayerProfile {
  std::optional<std::uint16_t> birth_year;
  std::string city;
  std::string country;
  std::string email;
  std::string phone;
  std::string notes;
  std::optional<std::string> photo;
  friend bool operator==(const PlayerProfile&, const PlayerProfile&) = default;
};

struct Player {
  Uuid id;
  std::string name;
  std::string club;
  PlayerProfile profile;
  friend bool operator==(const Player&, const Player&) = default;
};

struct EntryMember {
  Uuid id;
  std::string name;
  std::string club;
  bool checked_in = false;
  friend bool operator==(const EntryMember&, const EntryMember&) = default;
};

struct Entry {
  Uuid id;
  Uuid category_id;
  EntryStatus status = EntryStatus::registered;
  std::vector<EntryMember> members;
  friend bool operator==(const Entry&, const Entry&) = default;
};

// The trimmed name, or name_required (nothing visible is left, or the text
// is not UTF-8 or holds a control character) / name_too_long.
std::expected<std::string, ValidationError> normalize_name(std::string_view name);
// The trimmed club (possibly empty), or name_too_long; name_required as for
// a name when it is not UTF-8 or holds a control character.
std::expected<std::string, ValidationError> normalize_club(std::string_view club);

std::expected<TournamentSummary, ValidationError> new_tournament(std::string_view name,
                                                                 const UuidSource& new_id);

// Appends the new category to `tournament.categories`; on failure the record
// is unchanged.
Check tournament_add_category(TournamentSummary& tournament, std::string_view name,
                              Discipline discipline, CompetitionFormat format,
                              const UuidSource& new_id);

std::expected<Player, ValidationError> new_player(std::string_view name, std::string_view club,
                                                  const UuidSource& new_id);

// The profile with its texts trimmed, or invalid_profile, also for a
// control character in a text other than a tab inside it (the notes may also
// hold line breaks).
// `current_year` is the UTC year at the moment of the check.
std::expected<PlayerProfile, ValidationError> validate_player_profile(PlayerProfile profile,
                                                                      int current_year);

Check validate_jpeg_data_url(std::string_view data_url, ImageKind kind);

std::vector<EntryMember> build_entry_members(std::vector<Player> players);

std::expected<Entry, ValidationError> new_entry(const Uuid& category_id, Discipline discipline,
                                                std::vector<Player> players,
                                                const UuidSource& new_id);

}  // namespace spinrok
