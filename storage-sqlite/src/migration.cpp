#include "migration.hpp"

#include <string_view>

#include "spinrok/storage/schema.hpp"
#include "sql.hpp"

namespace spinrok {

namespace {

constexpr int kBusyTimeoutMs = 5000;

std::expected<void, SqliteError> run(Connection& db, std::string_view statement) {
  if (!sql::execute(db, statement)) return std::unexpected(last_failure(db));
  return {};
}

// Runs one step's text between BEGIN DEFERRED and COMMIT. On failure the
// error is taken before the transaction object rolls back, so the caller sees
// what failed and not the rollback.
std::expected<void, SqliteError> run_step_text(Connection& db, std::string_view text) {
  auto transaction = sql::Transaction::begin(db, sql::Begin::deferred);
  if (!transaction) return std::unexpected(last_failure(db));
  if (!sql::execute_batch(db, text)) return std::unexpected(last_failure(db));
  if (!transaction->commit()) return std::unexpected(last_failure(db));
  return {};
}

std::expected<void, SqliteError> run_step8(Connection& db) {
  if (auto off = run(db, "PRAGMA foreign_keys = OFF;"); !off) return off;
  const auto rebuilt = migrate_categories_v8(db);
  // Enforcement comes back whatever the rebuild did; if even that fails, the
  // connection is unsafe and that is the error to report.
  if (auto on = run(db, "PRAGMA foreign_keys = ON;"); !on) return on;
  return rebuilt;
}

std::expected<void, SqliteError> run_step13(Connection& db) {
  const auto has_cover = has_cover_column(db);
  if (!has_cover) return std::unexpected(has_cover.error());
  return run_step_text(db, *has_cover ? migration_step13_version_only() : migration_step_text(13));
}

}  // namespace

std::expected<void, SqliteError> run_migration_step(Connection& db, int step) {
  switch (step) {
    case 8:
      return run_step8(db);
    case 13:
      return run_step13(db);
    default:
      return run_step_text(db, migration_step_text(step));
  }
}

std::expected<std::int64_t, SqliteError> read_user_version(Connection& db) {
  auto version = sql::query_one(db, "PRAGMA user_version", sql::read_integer);
  if (!version) return std::unexpected(last_failure(db));
  return *version;
}

std::expected<void, SqliteError> migrate_categories_v8(Connection& db) {
  auto transaction = sql::Transaction::begin(db, sql::Begin::deferred);
  if (!transaction) return std::unexpected(last_failure(db));
  if (!sql::execute_batch(db, migration_step_text(8))) return std::unexpected(last_failure(db));
  const auto violations =
      sql::query_one(db, "SELECT count(*) FROM pragma_foreign_key_check", sql::read_integer);
  if (!violations) return std::unexpected(last_failure(db));
  if (*violations != 0) {
    return std::unexpected(SqliteError{SQLITE_CONSTRAINT_FOREIGNKEY,
                                       "rows break a foreign key after rebuilding categories"});
  }
  if (!transaction->commit()) return std::unexpected(last_failure(db));
  return {};
}

std::expected<bool, SqliteError> has_cover_column(Connection& db) {
  auto exists = sql::query_one(
      db, "SELECT EXISTS(SELECT 1 FROM pragma_table_info('tournaments') WHERE name='cover')",
      sql::read_boolean);
  if (!exists) return std::unexpected(last_failure(db));
  return *exists;
}

std::expected<Connection, SqliteError> migrate(Connection db) {
  sqlite3_busy_timeout(db.handle(), kBusyTimeoutMs);
  if (auto on = run(db, "PRAGMA foreign_keys = ON;"); !on) return std::unexpected(on.error());
  const auto version = read_user_version(db);
  if (!version) return std::unexpected(version.error());
  if (*version > SCHEMA_VERSION) {
    return std::unexpected(
        SqliteError{SQLITE_ERROR, "the database was written by a newer version of the program"});
  }
  if (*version < 0) {
    // No version of this program writes a negative number; running "steps"
    // from there would apply texts to a file of unknown shape.
    return std::unexpected(SqliteError{SQLITE_NOTADB, "the database has an unknown version"});
  }
  for (auto step = static_cast<int>(*version) + 1; step <= SCHEMA_VERSION; ++step) {
    if (auto done = run_migration_step(db, step); !done) return std::unexpected(done.error());
  }
  return db;
}

}  // namespace spinrok
