// Opening the store, and the tournaments and their categories.

#include <string>

#include "convention.hpp"
#include "migration.hpp"
#include "parsed_payloads.hpp"
#include "spinrok/common/unicode.hpp"
#include "spinrok/storage/schema.hpp"
#include "spinrok/storage/store.hpp"
#include "sql.hpp"
#include "tournaments.hpp"

namespace spinrok {

namespace {

// The database path with its extension replaced: "spinrok.sqlite" becomes
// "spinrok.pre-v18-<uuid>.sqlite" in the same folder.
std::filesystem::path safety_copy_path(std::filesystem::path path, const Uuid& id) {
  return path.replace_extension("pre-v18-" + id.to_string() + ".sqlite");
}

struct TournamentRow {
  Uuid id;
  std::string name;
  std::optional<std::string> cover;
};

// The summary of a tournament whose own row has been read.
std::expected<TournamentSummary, ErrorCode> summarise(Connection& db, TournamentRow row) {
  const auto completion = read_completion(db, CompletionOf::tournament, row.id);
  if (!completion) return std::unexpected(completion.error());
  const auto registered = count_registered_players(db, row.id);
  if (!registered) return std::unexpected(registered.error());
  auto categories = list_tournament_categories(db, row.id);
  if (!categories) return std::unexpected(categories.error());
  TournamentSummary summary;
  summary.completed = completion->completed_at.has_value();
  summary.registered_count = *registered;
  summary.cover = std::move(row.cover);
  summary.id = row.id;
  summary.name = std::move(row.name);
  summary.categories = std::move(*categories);
  return summary;
}

}  // namespace

Store::Store(Connection db, UuidSource new_id)
    : db_(std::move(db)),
      new_id_(std::move(new_id)),
      payloads_(std::make_unique<PayloadCaches>()) {}

Store::Store(Store&&) noexcept = default;
Store& Store::operator=(Store&&) noexcept = default;
Store::~Store() = default;

std::expected<Store, SqliteError> Store::open(const std::filesystem::path& path,
                                              UuidSource new_id) {
  auto db = Connection::open(path.string());
  if (!db) return std::unexpected(db.error());
  const auto version = read_user_version(*db);
  if (!version) return std::unexpected(version.error());
  if (*version >= 1 && *version < SCHEMA_VERSION) {
    // The copy keeps the file's own path bytes: a folder name that is not
    // valid UTF-8 must still name the folder the database lives in.
    const auto copy = safety_copy_path(path, new_id()).string();
    if (!sql::execute(*db, "VACUUM INTO ?1", copy)) return std::unexpected(last_failure(*db));
  }
  auto migrated = migrate(std::move(*db));
  if (!migrated) return std::unexpected(migrated.error());
  return Store(std::move(*migrated), std::move(new_id));
}

std::string category_name_key(std::string_view name) { return lower_case(name); }

std::expected<std::vector<CategorySummary>, ErrorCode> list_tournament_categories(
    Connection& db, const Uuid& tournament_id) {
  auto categories = sql::query_all(
      db,
      "SELECT id, name, discipline, format, fee_minor, archived FROM categories WHERE "
      "tournament_id = ?1 ORDER BY rowid",
      [](sql::Row& row) {
        CategorySummary category;
        category.id = row.uuid();
        category.name = row.text();
        category.discipline = row.parsed(from_column_text<Discipline>);
        category.format = row.parsed(from_column_text<CompetitionFormat>);
        category.fee_minor = row.integer();
        category.archived = row.boolean();
        return category;
      },
      tournament_id);
  if (!categories) return categories;
  for (auto& category : *categories) {
    // A category's own completion; its tournament's is not looked at here.
    const auto completion = read_completion(db, CompletionOf::category, category.id);
    if (!completion) return std::unexpected(completion.error());
    category.completed = completion->completed_at.has_value();
  }
  return categories;
}

std::expected<std::uint64_t, ErrorCode> count_registered_players(Connection& db,
                                                                 const Uuid& tournament_id) {
  return missing_is_storage(sql::query_one(
      db,
      "SELECT count(DISTINCT m.player_id) FROM entry_members m JOIN entries e ON e.id=m.entry_id "
      "JOIN categories c ON c.id=e.category_id WHERE c.tournament_id=?1 AND c.archived=0 AND "
      "e.status='registered'",
      [](sql::Row& row) { return row.integer_as<std::uint64_t>(); }, tournament_id));
}

std::expected<std::vector<TournamentSummary>, ErrorCode> Store::list_tournaments() {
  auto rows = sql::query_all(db_, "SELECT id, name, cover FROM tournaments ORDER BY rowid DESC",
                             [](sql::Row& row) {
                               TournamentRow tournament;
                               tournament.id = row.uuid();
                               tournament.name = row.text();
                               tournament.cover = row.optional_text();
                               return tournament;
                             });
  if (!rows) return std::unexpected(rows.error());
  std::vector<TournamentSummary> summaries;
  summaries.reserve(rows->size());
  for (auto& row : *rows) {
    auto summary = summarise(db_, std::move(row));
    if (!summary) return std::unexpected(summary.error());
    summaries.push_back(std::move(*summary));
  }
  return summaries;
}

std::expected<TournamentSummary, ErrorCode> Store::load_tournament(const Uuid& tournament_id) {
  auto row = sql::query_one(
      db_, "SELECT name,cover FROM tournaments WHERE id = ?1",
      [&](sql::Row& columns) {
        TournamentRow tournament;
        tournament.id = tournament_id;
        tournament.name = columns.text();
        tournament.cover = columns.optional_text();
        return tournament;
      },
      tournament_id);
  if (!row) return std::unexpected(row.error());
  return summarise(db_, std::move(*row));
}

std::expected<void, ErrorCode> Store::insert_tournament(const TournamentSummary& tournament) {
  const auto inserted =
      sql::execute(db_, "INSERT INTO tournaments (id, name, cover) VALUES (?1, ?2, ?3)",
                   tournament.id, tournament.name, tournament.cover);
  if (!inserted) return std::unexpected(inserted.error());
  return {};
}

std::expected<TournamentSummary, ErrorCode> Store::update_tournament_details(
    const Uuid& tournament_id, std::string_view name, const std::optional<std::string>& cover,
    std::string_view expected_name, const std::optional<std::string>& expected_cover) {
  // The new values are checked before anything is opened, so a bad name is
  // refused even for an unknown tournament.
  const auto trimmed = checked(normalize_name(name));
  if (!trimmed) return std::unexpected(trimmed.error());
  if (cover) {
    if (auto image = checked(validate_jpeg_data_url(*cover, ImageKind::cover)); !image) {
      return std::unexpected(image.error());
    }
  }
  // The answer is read before the commit, in the same transaction: a failure
  // to read it then undoes the change too, so "storage" never hides a rename
  // that did happen.
  return sql::write_transaction(db_, [&]() -> std::expected<TournamentSummary, ErrorCode> {
    const auto stored = sql::query_one(
        db_, "SELECT name, cover FROM tournaments WHERE id = ?1",
        [](sql::Row& row) {
          std::pair<std::string, std::optional<std::string>> details;
          details.first = row.text();
          details.second = row.optional_text();
          return details;
        },
        tournament_id);
    if (!stored) return std::unexpected(stored.error());
    const auto& [stored_name, stored_cover] = *stored;
    // Texts compare byte for byte; an absent cover never equals a present one.
    const bool already_stored = stored_name == *trimmed && stored_cover == cover;
    if (!already_stored) {
      if (stored_name != expected_name || stored_cover != expected_cover) {
        return std::unexpected(ErrorCode::draw_conflict);  // changed since the caller read it
      }
      const auto updated =
          sql::execute(db_, "UPDATE tournaments SET name = ?1, cover = ?2 WHERE id = ?3", *trimmed,
                       cover, tournament_id);
      if (!updated) return std::unexpected(updated.error());
    }
    return load_tournament(tournament_id);
  });
}

std::expected<void, ErrorCode> Store::add_category(const Uuid& tournament_id,
                                                   const CategorySummary& category) {
  const auto completion = read_completion(db_, CompletionOf::tournament, tournament_id);
  if (!completion) return std::unexpected(completion.error());
  if (completion->completed_at) return std::unexpected(ErrorCode::competition_closed);
  // A name key already used in the discipline breaks the table's UNIQUE
  // constraint and answers storage; the rules refused duplicates before.
  const auto inserted = sql::execute(
      db_,
      "INSERT INTO categories (id, tournament_id, name, name_key, discipline, format, fee_minor) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
      category.id, tournament_id, category.name, category_name_key(category.name),
      column_text(category.discipline), column_text(category.format), category.fee_minor);
  if (!inserted) return std::unexpected(inserted.error());
  return {};
}

std::expected<void, ErrorCode> Store::delete_category(const Uuid& tournament_id,
                                                      const Uuid& category_id) {
  if (auto open = ensure_category_open(db_, category_id); !open) return open;
  return sql::write_transaction(db_, [&]() -> std::expected<void, ErrorCode> {
    const auto has_entries = sql::query_one(
        db_,
        "SELECT EXISTS(SELECT 1 FROM entries WHERE category_id=c.id) FROM categories c WHERE "
        "c.id=?1 AND c.tournament_id=?2 AND c.archived=0",
        sql::read_boolean, category_id, tournament_id);
    if (!has_entries) return std::unexpected(has_entries.error());
    // A category that has ever had an entry keeps it, with its cash records,
    // draws and results: it is only archived. Its configuration row goes with
    // a deleted category through the foreign key's cascade.
    const auto changed = sql::execute(db_,
                                      *has_entries ? "UPDATE categories SET archived=1 WHERE id=?1"
                                                   : "DELETE FROM categories WHERE id=?1",
                                      category_id);
    if (!changed) return std::unexpected(changed.error());
    return {};
  });
}

}  // namespace spinrok
