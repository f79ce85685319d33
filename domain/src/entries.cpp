#include "spinrok/domain/entries.hpp"

#include <array>
#include <utility>

#include "spinrok/common/unicode.hpp"

namespace spinrok {

namespace {

// Trimmed and at most max_name_length long. Bytes that are not UTF-8 cannot
// be a name: they would be stored, and later written as JSON, unreadable. Nor
// can a control character, which no one types into a line: a NUL cuts the
// name short for every C reader of the file, and the others show as nothing.
// White space at the ends, a line break among it, is trimmed first.
std::expected<std::string, ValidationError> trimmed_name(std::string_view text) {
  if (!is_valid_utf8(text)) return std::unexpected(ValidationError::name_required);
  const std::string_view trimmed = trim_white_space(text);
  if (!is_plain_text(trimmed, TextKind::name))
    return std::unexpected(ValidationError::name_required);
  if (count_scalar_values(trimmed) > max_name_length) {
    return std::unexpected(ValidationError::name_too_long);
  }
  return std::string(trimmed);
}

// The text two category names are compared by.
std::string category_key(std::string_view name) { return lower_case(name); }

}  // namespace

std::expected<std::string, ValidationError> normalize_name(std::string_view name) {
  auto trimmed = trimmed_name(name);
  // A name of zero-width or format characters alone would stand in every
  // list as a blank line. It is refused as empty, but a visible name keeps
  // them as typed.
  if (trimmed && is_invisible(*trimmed)) return std::unexpected(ValidationError::name_required);
  return trimmed;
}

std::expected<std::string, ValidationError> normalize_club(std::string_view club) {
  return trimmed_name(club);
}

std::expected<TournamentSummary, ValidationError> new_tournament(std::string_view name,
                                                                 const UuidSource& new_id) {
  auto trimmed = normalize_name(name);
  if (!trimmed) return std::unexpected(trimmed.error());
  TournamentSummary tournament;
  tournament.id = new_id();
  tournament.name = std::move(*trimmed);
  return tournament;
}

Check tournament_add_category(TournamentSummary& tournament, std::string_view name,
                              Discipline discipline, CompetitionFormat format,
                              const UuidSource& new_id) {
  auto trimmed = normalize_name(name);
  if (!trimmed) return std::unexpected(trimmed.error());
  const std::string key = category_key(*trimmed);
  for (const CategorySummary& category : tournament.categories) {
    // Archived categories count too: unarchiving one must not make a twin.
    if (category.discipline == discipline && category_key(category.name) == key) {
      return std::unexpected(ValidationError::duplicate_category);
    }
  }
  CategorySummary category;
  category.id = new_id();
  category.name = std::move(*trimmed);
  category.discipline = discipline;
  category.format = format;
  tournament.categories.push_back(std::move(category));
  return {};
}

std::expected<Player, ValidationError> new_player(std::string_view name, std::string_view club,
                                                  const UuidSource& new_id) {
  auto trimmed_name = normalize_name(name);
  if (!trimmed_name) return std::unexpected(trimmed_name.error());
  auto trimmed_club = normalize_club(club);
  if (!trimmed_club) return std::unexpected(trimmed_club.error());
  Player player;
  player.id = new_id();
  player.name = std::move(*trimmed_name);
  player.club = std::move(*trimmed_club);
  return player;
}

std::expected<PlayerProfile, ValidationError> validate_player_profile(PlayerProfile profile,
                                                                      int current_year) {
  const auto invalid = std::unexpected(ValidationError::invalid_profile);
  if (profile.birth_year && (*profile.birth_year < 1900 || *profile.birth_year > current_year)) {
    return invalid;
  }
  const std::array<std::string*, 5> texts = {&profile.city, &profile.country, &profile.email,
                                             &profile.phone, &profile.notes};
  for (std::string* text : texts) {
    if (!is_valid_utf8(*text)) return invalid;
    const std::string_view trimmed = trim_white_space(*text);
    // The notes are typed into a box of several lines; the others into one.
    const TextKind kind = text == &profile.notes ? TextKind::lines : TextKind::line;
    if (!is_plain_text(trimmed, kind)) return invalid;
    if (count_scalar_values(trimmed) > max_profile_text_length) return invalid;
    *text = std::string(trimmed);
  }
  if (profile.photo && !validate_jpeg_data_url(*profile.photo, ImageKind::photo)) return invalid;
  return profile;
}

std::vector<EntryMember> build_entry_members(std::vector<Player> players) {
  std::vector<EntryMember> members;
  members.reserve(players.size());
  for (Player& player : players) {
    members.push_back(
        EntryMember{player.id, std::move(player.name), std::move(player.club), false});
  }
  return members;
}

std::expected<Entry, ValidationError> new_entry(const Uuid& category_id, Discipline discipline,
                                                std::vector<Player> players,
                                                const UuidSource& new_id) {
  const std::size_t needed = static_cast<std::size_t>(discipline) + 1;
  if (players.size() != needed) return std::unexpected(ValidationError::invalid_members);
  if (discipline == Discipline::doubles && players[0].id == players[1].id) {
    return std::unexpected(ValidationError::invalid_members);
  }
  Entry entry;
  entry.id = new_id();
  entry.category_id = category_id;
  entry.members = build_entry_members(std::move(players));
  return entry;
}

}  // namespace spinrok
