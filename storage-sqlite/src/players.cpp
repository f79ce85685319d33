// The player directory, and the registrations, their listing and attendance.

#include "convention.hpp"
#include "spinrok/records/json.hpp"
#include "spinrok/storage/store.hpp"
#include "sql.hpp"

namespace spinrok {

namespace {

// The ten player columns, always in this order.
constexpr std::string_view kSelectPlayer =
    "SELECT id, name, club, birth_year, city, country, email, phone, notes, photo FROM players";

Player read_player(sql::Row& row) {
  Player player;
  player.id = row.uuid();
  player.name = row.text();
  player.club = row.text();
  player.profile.birth_year = row.optional_integer_as<std::uint16_t>();
  player.profile.city = row.text();
  player.profile.country = row.text();
  player.profile.email = row.text();
  player.profile.phone = row.text();
  player.profile.notes = row.text();
  player.profile.photo = row.optional_text();
  return player;
}

EntryMember read_entry_member(sql::Row& row) {
  EntryMember member;
  member.id = row.uuid();
  member.name = row.text();
  member.club = row.text();
  member.checked_in = row.boolean();
  return member;
}

// The replay of player saves: the request is the new player and the expected
// copy (or null) as one JSON array; the answer is the saved player.
std::expected<void, ErrorCode> record_player_save(Connection& db, const Uuid& request_id,
                                                  std::string_view request_text,
                                                  const Player& saved) {
  const auto recorded = sql::execute(
      db,
      "INSERT INTO player_writes(id,player_id,request_payload,result_payload) VALUES(?1,?2,?3,?4)",
      request_id, saved.id, request_text, to_json(saved));
  if (!recorded) return std::unexpected(recorded.error());
  return {};
}

constexpr ReplayProtocol<Player> kPlayerSaves{
    "SELECT request_payload,result_payload FROM player_writes WHERE id=?1",
    ErrorCode::player_conflict, &read_stored_json<Player>, &record_player_save};

std::string player_request_text(const Player& player, const std::optional<Player>& expected) {
  std::string text = "[";
  append_json(text, player);
  text += ',';
  if (expected) {
    append_json(text, *expected);
  } else {
    text += "null";
  }
  text += ']';
  return text;
}

struct EntryRow {
  std::string id;  // as stored: the member query is run with exactly this text
  std::string status;
};

}  // namespace

std::expected<Player, ErrorCode> Store::get_player(const Uuid& player_id) {
  return sql::query_one(db_, std::string(kSelectPlayer) + " WHERE id = ?1", read_player, player_id);
}

std::expected<std::vector<Player>, ErrorCode> Store::list_players() {
  // NOCASE folds only A to Z: names equal under it are ordered by id.
  return sql::query_all(db_, std::string(kSelectPlayer) + " ORDER BY name COLLATE NOCASE, id",
                        read_player);
}

std::expected<void, ErrorCode> Store::delete_player(const Uuid& player_id) {
  const auto deleted = sql::execute(
      db_,
      "DELETE FROM players WHERE id = ?1 AND NOT EXISTS (SELECT 1 FROM entry_members WHERE "
      "player_id = ?1)",
      player_id);
  if (!deleted) return std::unexpected(deleted.error());
  if (*deleted == 1) return {};
  // Nothing deleted: either there is no such player, or an entry holds it.
  const auto player = get_player(player_id);
  if (!player) return std::unexpected(player.error());
  return std::unexpected(ErrorCode::player_in_use);
}

std::expected<Player, ErrorCode> Store::save_player_checked(const Uuid& request_id,
                                                            const Player& player,
                                                            const std::optional<Player>& expected) {
  // The expected copy is part of the request: a repeat counts as the same
  // request only when both players are byte-identical in their JSON form.
  const std::string request = player_request_text(player, expected);
  return replayable_write(
      db_, kPlayerSaves, request_id, request, [&]() -> std::expected<Player, ErrorCode> {
        const auto stored = sql::query_optional(db_, std::string(kSelectPlayer) + " WHERE id=?1",
                                                read_player, player.id);
        if (!stored) return std::unexpected(stored.error());
        // A creation must find no player, an update exactly the copy the caller
        // based it on (texts byte for byte; an absent photo is not an empty one).
        const bool as_expected =
            stored->has_value() ? expected && **stored == *expected : !expected;
        if (!as_expected) return std::unexpected(ErrorCode::player_conflict);
        const auto& profile = player.profile;
        const auto written = sql::execute(
            db_,
            "INSERT INTO players (id, name, club, birth_year, city, country, email, phone, notes, "
            "photo) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10) ON CONFLICT(id) DO UPDATE SET "
            "name=excluded.name, club=excluded.club, birth_year=excluded.birth_year, "
            "city=excluded.city, country=excluded.country, email=excluded.email, "
            "phone=excluded.phone, notes=excluded.notes, photo=excluded.photo",
            player.id, player.name, player.club, profile.birth_year, profile.city, profile.country,
            profile.email, profile.phone, profile.notes, profile.photo);
        if (!written) return std::unexpected(written.error());
        return player;
      });
}

std::expected<std::vector<Entry>, ErrorCode> Store::list_entries(const Uuid& category_id) {
  const auto exists = sql::query_one(db_, "SELECT EXISTS(SELECT 1 FROM categories WHERE id = ?1)",
                                     sql::read_boolean, category_id);
  if (!exists) return std::unexpected(exists.error());
  if (!*exists) return std::unexpected(ErrorCode::not_found);

  static const std::string entries_sql =
      "SELECT e.id, e.status " + std::string(kCategoryEntriesFrom) + " ORDER BY e.rowid";
  const auto rows = sql::query_all(
      db_, entries_sql,
      [](sql::Row& row) {
        EntryRow entry;
        entry.id = row.text();
        entry.status = row.text();
        return entry;
      },
      category_id);
  if (!rows) return std::unexpected(rows.error());
  std::vector<Entry> entries;
  entries.reserve(rows->size());
  for (const auto& row : *rows) {
    // A player's check-in is kept per tournament and shows on every entry of
    // that player in the tournament's categories.
    auto members = sql::query_all(
        db_,
        "SELECT em.player_id, em.name_snapshot, em.club_snapshot, COALESCE(pa.checked_in, 0) "
        "FROM entry_members em JOIN categories c ON c.id = em.category_id "
        "LEFT JOIN player_attendance pa ON pa.tournament_id = c.tournament_id "
        "AND pa.player_id = em.player_id WHERE em.entry_id = ?1 ORDER BY em.position",
        read_entry_member, row.id);
    if (!members) return std::unexpected(members.error());
    const auto id = Uuid::parse(row.id);
    const auto status = from_column_text<EntryStatus>(row.status);
    if (!id || !status) return std::unexpected(ErrorCode::storage);
    entries.push_back(Entry{*id, category_id, *status, std::move(*members)});
  }
  return entries;
}

std::expected<void, ErrorCode> Store::insert_entries(const std::vector<Entry>& entries) {
  return sql::deferred_write_transaction(db_, [&]() -> std::expected<void, ErrorCode> {
    for (const Entry& entry : entries) {
      const Uuid& category = entry.category_id;
      if (auto open = ensure_category_open(db_, category); !open) return open;
      const auto active =
          sql::query_one(db_, "SELECT EXISTS(SELECT 1 FROM categories WHERE id=?1 AND archived=0)",
                         sql::read_boolean, category);
      if (!active) return std::unexpected(active.error());
      if (!*active) return std::unexpected(ErrorCode::not_found);  // archived: no registrations
      if (auto inserted = sql::execute(db_, "INSERT INTO entries (id, category_id) VALUES (?1, ?2)",
                                       entry.id, category);
          !inserted) {
        return std::unexpected(inserted.error());
      }
      int position = 1;
      for (const EntryMember& member : entry.members) {
        // Members written earlier in this batch count: a player twice in one
        // entry, or in two entries of the batch, is refused here.
        const auto taken = sql::query_one(
            db_,
            "SELECT EXISTS(SELECT 1 FROM entry_members WHERE category_id = ?1 AND player_id = ?2)",
            sql::read_boolean, category, member.id);
        if (!taken) return std::unexpected(taken.error());
        if (*taken) return std::unexpected(ErrorCode::already_registered);
        if (auto inserted = sql::execute(
                db_,
                "INSERT INTO entry_members (entry_id, category_id, player_id, position, "
                "name_snapshot, club_snapshot) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                entry.id, category, member.id, position++, member.name, member.club);
            !inserted) {
          return std::unexpected(inserted.error());
        }
      }
      // One charge per entry, read inside the transaction so that it is the
      // fee the entry was registered under; a pair pays one fee.
      const auto fee = missing_is_storage(sql::query_one(
          db_, "SELECT fee_minor FROM categories WHERE id=?1", sql::read_integer, category));
      if (!fee) return std::unexpected(fee.error());
      if (*fee > 0) {
        if (auto charged =
                sql::execute(db_,
                             "INSERT INTO cash_records (id,entry_id,kind,amount_minor,note) VALUES "
                             "(?1,?2,'charge',?3,'Category fee / Kotizacija kategorije')",
                             new_id_(), entry.id, *fee);
            !charged) {
          return std::unexpected(charged.error());
        }
      }
    }
    return {};
  });
}

std::expected<void, ErrorCode> Store::set_player_attendance(const Uuid& tournament_id,
                                                            const Uuid& player_id,
                                                            bool checked_in) {
  const auto completion = read_completion(db_, CompletionOf::tournament, tournament_id);
  if (!completion) return std::unexpected(completion.error());
  if (completion->completed_at) return std::unexpected(ErrorCode::competition_closed);
  // Any entry of the tournament counts, withdrawn ones and those of archived
  // categories included; without one nothing is written.
  const auto changed = sql::execute(
      db_,
      "INSERT INTO player_attendance (tournament_id, player_id, checked_in) SELECT ?1, ?2, ?3 "
      "WHERE EXISTS (SELECT 1 FROM entry_members em JOIN categories c ON c.id = em.category_id "
      "WHERE c.tournament_id = ?1 AND em.player_id = ?2) "
      "ON CONFLICT (tournament_id, player_id) DO UPDATE SET checked_in = excluded.checked_in, "
      "updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now')",
      tournament_id, player_id, checked_in);
  if (!changed) return std::unexpected(changed.error());
  if (*changed == 0) return std::unexpected(ErrorCode::not_found);
  return {};
}

}  // namespace spinrok
