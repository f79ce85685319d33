#include "stored_values.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "competition.hpp"
#include "spinrok/common/unicode.hpp"
#include "spinrok/domain/draw.hpp"
#include "spinrok/domain/entries.hpp"
#include "spinrok/domain/match_result.hpp"
#include "spinrok/domain/matches.hpp"
#include "spinrok/domain/rules.hpp"
#include "spinrok/domain/standings.hpp"
#include "spinrok/records/competition.hpp"
#include "spinrok/records/json.hpp"
#include "spinrok/records/scheduling.hpp"
#include "sql.hpp"

namespace spinrok {

namespace {

// Reads a payload text; `key` is what else of the row the reading depends on
// (the text of its key expression below), if anything.
using PayloadReader = bool (*)(std::string_view text, std::string_view key);

template <class T>
bool reads_as(std::string_view text, std::string_view) {
  return from_json_text<T>(text).has_value();
}

bool cover_image(std::string_view text, std::string_view) {
  return validate_jpeg_data_url(text, ImageKind::cover).has_value();
}

bool photo_image(std::string_view text, std::string_view) {
  return validate_jpeg_data_url(text, ImageKind::photo).has_value();
}

// A result revision, or the text that marks one invalidated.
bool result_revision(std::string_view text, std::string_view) {
  return text == "null" || reads_as<MatchResult>(text, {});
}

// A repeated player save answers this player, photo and all. The photo is
// most often the one the player still has, which the players' own rows are
// checked for: decoding it once is enough.
bool saved_player(std::string_view text, std::string_view current_photo) {
  const auto player = from_json_text<Player>(text);
  if (!player) return false;
  const auto& photo = player->profile.photo;
  // No valid photo is empty, and a player without one gives the empty key.
  return !photo || (!current_photo.empty() && *photo == current_photo) || photo_image(*photo, {});
}

// The view frozen at a completion or reopening, by what was completed.
bool completion_view(std::string_view text, std::string_view entity_kind) {
  if (entity_kind == "category") return reads_as<CategoryResults>(text, {});
  if (entity_kind == "tournament") return reads_as<TournamentProgress>(text, {});
  return false;
}

bool tagged_as(std::string_view request, std::string_view kind) {
  std::string prefix = "[";
  append_json_string(prefix, kind);
  prefix += ',';
  return request.starts_with(prefix);
}

// The answer a repeated competition write is given, by the write its stored
// request is of.
bool competition_write_answer(std::string_view text, std::string_view request) {
  if (tagged_as(request, kCompletionWrite)) return reads_as<TournamentProgress>(text, {});
  if (tagged_as(request, kGroupOrderWrite) || tagged_as(request, kKnockoutFillersWrite)) {
    return reads_as<CompetitionState>(text, {});
  }
  return reads_as<ScheduledMatch>(text, {});
}

struct PayloadColumn {
  std::string_view table;
  std::string_view column;
  std::string_view key;  // an SQL expression over the row; empty when the reader needs none
  PayloadReader reads;
};

// Every column the program reads as more than a text. Request texts are left
// out: a repeat compares them byte for byte and never reads them.
constexpr PayloadColumn kPayloadColumns[] = {
    {"tournaments", "cover", {}, cover_image},
    {"tournaments", "completion_snapshot", {}, reads_as<TournamentProgress>},
    {"categories", "completion_snapshot", {}, reads_as<CategoryResults>},
    {"category_configurations", "payload", {}, reads_as<CategoryRules>},
    {"category_draws", "payload", {}, reads_as<CategoryDraw>},
    {"completion_history", "payload", "entity_kind", completion_view},
    {"group_orders", "payload", {}, reads_as<std::optional<std::vector<Uuid>>>},
    {"knockout_fillers", "payload", {}, reads_as<FillersMap>},
    {"match_assignments", "payload", {}, reads_as<ReadyMatch>},
    {"match_results", "payload", {}, result_revision},
    {"match_writes", "result_payload", "request_payload", competition_write_answer},
    {"player_writes", "result_payload",
     "(SELECT photo FROM players WHERE id=player_writes.player_id)", saved_player},
    {"players", "photo", {}, photo_image},
    {"schedule_writes", "result_payload", {}, reads_as<ScheduleState>},
};

// A payload column of the table being read, by its place in the row, and
// the place of its key after the table's own columns.
struct PayloadAt {
  int column = 0;
  int key_column = -1;
  PayloadReader reads = nullptr;
};

std::string_view text_at(sqlite3_stmt* statement, int column) {
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  if (bytes == nullptr) return {};
  return std::string_view(bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
}

bool table_reads(Connection& db, const std::string& table) {
  std::vector<const PayloadColumn*> payload_columns;
  std::string query = "SELECT *";
  for (const auto& payload : kPayloadColumns) {
    if (payload.table != table) continue;
    payload_columns.push_back(&payload);
    if (payload.key.empty()) continue;
    query += ',';
    query += payload.key;
  }
  query += " FROM \"";
  query += table;
  query += '"';
  auto statement = sql::Statement::prepare(db, query);
  if (!statement) return false;
  sqlite3_stmt* raw = statement->raw();
  // The table's own columns come first, then the keys in the payloads' order.
  const auto keys =
      std::count_if(payload_columns.begin(), payload_columns.end(),
                    [](const PayloadColumn* payload) { return !payload->key.empty(); });
  const int count = sqlite3_column_count(raw) - static_cast<int>(keys);
  int next_key = count;
  std::vector<PayloadAt> payloads;
  for (const PayloadColumn* payload : payload_columns) {
    int column = -1;
    for (int i = 0; i < count; ++i) {
      if (payload->column == sqlite3_column_name(raw, i)) column = i;
    }
    if (column < 0) return false;
    payloads.push_back({column, payload->key.empty() ? -1 : next_key++, payload->reads});
  }
  // The program reads a column declared TEXT only as text.
  std::vector<bool> text_columns(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const char* declared = sqlite3_column_decltype(raw, i);
    text_columns[static_cast<std::size_t>(i)] =
        declared != nullptr && std::strcmp(declared, "TEXT") == 0;
  }

  for (;;) {
    const auto has_row = statement->step();
    if (!has_row) return false;
    if (!*has_row) return true;
    for (int i = 0; i < count; ++i) {
      if (!text_columns[static_cast<std::size_t>(i)]) continue;
      const int type = sqlite3_column_type(raw, i);
      if (type == SQLITE_NULL) continue;
      if (type != SQLITE_TEXT || !is_valid_utf8(text_at(raw, i))) return false;
    }
    for (const auto& payload : payloads) {
      if (sqlite3_column_type(raw, payload.column) == SQLITE_NULL) continue;
      const auto key =
          payload.key_column < 0 ? std::string_view() : text_at(raw, payload.key_column);
      if (!payload.reads(text_at(raw, payload.column), key)) return false;
    }
  }
}

}  // namespace

bool every_stored_value_reads(Connection& db) {
  const auto tables = sql::query_all(
      db, "SELECT name FROM sqlite_schema WHERE type='table' AND name NOT GLOB 'sqlite_*'",
      sql::read_text);
  if (!tables) return false;
  return std::all_of(tables->begin(), tables->end(),
                     [&](const std::string& table) { return table_reads(db, table); });
}

}  // namespace spinrok
