/*
 * Runs the tournament, category, player and entry operations under the database lock, through the
 * application layer or directly on the store. Identifiers arrive either as `Uuid` or as text. Text
 * goes through `parse_text_id`, and a text that is no UUID answers not_found before the operation
 * is called. Whether that parsing happens before or under the lock decides which error wins when
 * both the text and the lock fail, so moving it changes the answer. Two text identifiers that are
 * both parsed under the lock share `with_text_ids`.
 */
#include "spinrok/commands/data_commands.hpp"

#include "spinrok/application/players.hpp"
#include "spinrok/application/registrations.hpp"
#include "spinrok/application/tournaments.hpp"

namespace spinrok {

namespace {

// Under the lock: parses the two identifiers the command received as text, in
// argument order (not_found at the first that is no UUID), then runs
// `operation(db, first, second)`.
template <class Operation>
auto with_text_ids(Database& database, std::string_view first, std::string_view second, Operation operation) {
  using Result = std::invoke_result_t<Operation, OpenDatabase&, const Uuid&, const Uuid&>;
  // The return type is spelled out because the lambda returns both `std::unexpected` and the
  // operation's own result, which deduction cannot join. `Result` is taken from `operation`, so
  // the same helper serves callbacks that answer an entry and callbacks that answer nothing.
  return database.with([&](OpenDatabase& db) -> Result {
    const auto first_id = parse_text_id(first);
    if (!first_id) return std::unexpected(first_id.error());
    // Reached only when the first text was a UUID. With "abc" as the first text, the second is not
    // looked at and the operation does not run.
    const auto second_id = parse_text_id(second);
    if (!second_id) return std::unexpected(second_id.error());
    return operation(db, *first_id, *second_id);
  });
}

}  // namespace

std::expected<std::vector<TournamentSummary>, ErrorCode> list_tournaments(Database& database) {
  return database.with([](OpenDatabase& db) { return db.store.list_tournaments(); });
}

std::expected<TournamentSummary, ErrorCode> create_tournament_with_cover(
    Database& database, const Uuid& id, std::string_view name, const std::optional<std::string>& cover) {
  return database.with(
      [&](OpenDatabase& db) { return application::create_tournament_with_cover(db.store, id, name, cover); });
}

std::expected<TournamentSummary, ErrorCode> update_tournament_details(
    Database& database, const Uuid& id, std::string_view name, const std::optional<std::string>& cover,
    std::string_view expected_name, const std::optional<std::string>& expected_cover) {
  return database.with([&](OpenDatabase& db) {
    // The expected name and cover are passed on beside the new ones and are not compared here. The
    // first pair is what to write, the second what to compare, and their types match, so a swap
    // would compile.
    return db.store.update_tournament_details(id, name, cover, expected_name, expected_cover);
  });
}

std::expected<TournamentSummary, ErrorCode> add_category(Database& database, std::string_view tournament_id,
                                                         std::string_view name, Discipline discipline,
                                                         CompetitionFormat format, std::int64_t fee_minor) {
  // Parsed before the lock, so this answer does not depend on the lock's state.
  const auto id = parse_text_id(tournament_id);
  if (!id) return std::unexpected(id.error());
  return database.with([&](OpenDatabase& db) {
    // The caller sends no category identifier here, so the use case is given `db.new_id`;
    // `create_category_with_rules` takes the identifier from its caller instead.
    return application::add_category(db.store, db.new_id, *id, name, discipline, format, fee_minor);
  });
}

std::expected<TournamentSummary, ErrorCode> delete_category(Database& database, const Uuid& tournament_id,
                                                            const Uuid& category_id) {
  return database.with(
      [&](OpenDatabase& db) { return application::delete_category(db.store, tournament_id, category_id); });
}

std::expected<TournamentSummary, ErrorCode> create_category_with_rules(
    Database& database, const Uuid& tournament_id, const Uuid& category_id, std::string_view name,
    Discipline discipline, CompetitionFormat format, std::int64_t fee_minor, const CategoryRules& rules) {
  return database.with([&](OpenDatabase& db) {
    return application::create_category_with_rules(db.store, tournament_id, category_id, name, discipline,
                                                   format, fee_minor, rules);
  });
}

std::expected<TournamentSummary, ErrorCode> update_category_with_rules(
    Database& database, const Uuid& tournament_id, const Uuid& category_id, std::string_view name,
    Discipline discipline, CompetitionFormat format, std::int64_t fee_minor, const CategoryRules& rules,
    std::uint32_t expected_revision, std::optional<bool> invalidate_downstream) {
  return database.with([&](OpenDatabase& db) {
    // A flag that was not given counts as false, so leaving it out and sending false reach the use
    // case alike; only an explicit true asks for invalidation.
    return application::update_category_with_rules(db.store, tournament_id, category_id, name, discipline,
                                                   format, fee_minor, rules, expected_revision,
                                                   invalidate_downstream.value_or(false));
  });
}

std::expected<CategoryEditorState, ErrorCode> get_category_editor_state(Database& database,
                                                                        const Uuid& tournament_id,
                                                                        const Uuid& category_id) {
  return database.with(
      [&](OpenDatabase& db) { return db.store.get_category_editor_state(tournament_id, category_id); });
}

std::expected<CategoryConfiguration, ErrorCode> get_category_rules(Database& database,
                                                                   const Uuid& tournament_id,
                                                                   const Uuid& category_id) {
  // The check and the read share one hold of the lock, so no other command that takes the lock can
  // change the category between them. Splitting them into two `with` calls would lose that.
  return database.with([&](OpenDatabase& db) -> std::expected<CategoryConfiguration, ErrorCode> {
    // The store reads rules by category alone; the category must be an
    // active one of this tournament.
    if (auto active = application::find_active_category(db.store, tournament_id, category_id); !active) {
      // The lookup's own error is passed on, and the rules are not read.
      return std::unexpected(active.error());
    }
    return db.store.get_category_rules(category_id);
  });
}

std::expected<CategoryConfiguration, ErrorCode> save_category_rules(
    Database& database, const Uuid& tournament_id, const Uuid& category_id, const CategoryRules& rules,
    std::uint32_t expected_revision, std::optional<bool> invalidate_downstream) {
  return database.with([&](OpenDatabase& db) {
    // The tournament goes to the store together with the category here, so this function makes no
    // separate lookup as `get_category_rules` does.
    return db.store.save_category_rules(tournament_id, category_id, rules, expected_revision,
                                        invalidate_downstream.value_or(false));
  });
}

std::expected<std::vector<Player>, ErrorCode> list_players(Database& database) {
  return database.with([](OpenDatabase& db) { return db.store.list_players(); });
}

std::expected<Player, ErrorCode> get_player(Database& database, std::string_view id) {
  return database.with([&](OpenDatabase& db) -> std::expected<Player, ErrorCode> {
    // Parsed under the lock, so when the lock itself is refused, that error is answered even if
    // the text is no UUID.
    const auto player_id = parse_text_id(id);
    if (!player_id) return std::unexpected(player_id.error());
    return db.store.get_player(*player_id);
  });
}

std::expected<Player, ErrorCode> save_player_checked(Database& database, const Uuid& request_id,
                                                     const Uuid& player_id, std::string_view name,
                                                     std::string_view club, const PlayerProfile& profile,
                                                     const std::optional<Player>& expected) {
  return database.with([&](OpenDatabase& db) {
    // The year comes from the database's clock in UTC, not local time: at 00:30 on 1 January 2025
    // in a zone two hours ahead of UTC, it is still 22:30 on 31 December, and the use case
    // receives 2024.
    return application::save_player_checked(db.store, utc_year(db.now()), request_id, player_id, name, club,
                                            profile, expected);
  });
}

std::expected<void, ErrorCode> delete_player(Database& database, std::string_view id) {
  return database.with([&](OpenDatabase& db) -> std::expected<void, ErrorCode> {
    const auto player_id = parse_text_id(id);
    if (!player_id) return std::unexpected(player_id.error());
    return db.store.delete_player(*player_id);
  });
}

std::expected<std::vector<Entry>, ErrorCode> list_entries(Database& database, std::string_view category_id) {
  return database.with([&](OpenDatabase& db) -> std::expected<std::vector<Entry>, ErrorCode> {
    const auto id = parse_text_id(category_id);
    if (!id) return std::unexpected(id.error());
    return db.store.list_entries(*id);
  });
}

std::expected<Entry, ErrorCode> register_entry(Database& database, std::string_view tournament_id,
                                               std::string_view category_id,
                                               const std::vector<std::string>& player_ids) {
  // The players' ids are parsed before the lock, the other two under it.
  std::vector<Uuid> players;
  // The list keeps its order and any repeats, and an empty list gives an empty `players`; judging
  // the number of players and duplicates is left to the use case.
  players.reserve(player_ids.size());
  for (const std::string& text : player_ids) {
    const auto id = parse_text_id(text);
    // One bad text ends the whole registration before the lock is taken, so nothing has been
    // written for the players already parsed.
    if (!id) return std::unexpected(id.error());
    players.push_back(*id);
  }
  // The players come from the list parsed above, so a bad player text is answered ahead of a bad
  // tournament or category text, and even when the lock would refuse.
  return with_text_ids(database, tournament_id, category_id,
                       [&](OpenDatabase& db, const Uuid& tournament, const Uuid& category) {
                         return application::register_entry(db.store, db.new_id, tournament, category,
                                                            players);
                       });
}

std::expected<std::vector<Entry>, ErrorCode> register_entries(
    Database& database, const Uuid& tournament_id, const Uuid& category_id,
    const std::vector<std::vector<Uuid>>& player_groups) {
  return database.with([&](OpenDatabase& db) {
    // The identifiers are already `Uuid`s, so there is nothing to parse, and all groups go to the
    // use case in one call under one hold of the lock.
    return application::register_entries(db.store, db.new_id, tournament_id, category_id, player_groups);
  });
}

std::expected<void, ErrorCode> set_entry_status(Database& database, std::string_view tournament_id,
                                                std::string_view entry_id, EntryStatus status) {
  return with_text_ids(database, tournament_id, entry_id,
                       [&](OpenDatabase& db, const Uuid& tournament, const Uuid& entry) {
                         // The helper hands the identifiers over in the order they were given,
                         // both as `Uuid`, so the callback's parameters must keep the order
                         // tournament, then entry.
                         return db.store.set_entry_status(tournament, entry, status);
                       });
}

std::expected<void, ErrorCode> set_player_attendance(Database& database, std::string_view tournament_id,
                                                     std::string_view player_id, bool checked_in) {
  return with_text_ids(database, tournament_id, player_id,
                       [&](OpenDatabase& db, const Uuid& tournament, const Uuid& player) {
                         return db.store.set_player_attendance(tournament, player, checked_in);
                       });
}

}  // namespace spinrok
