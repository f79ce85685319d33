#pragma once
// The pieces of the migration that tests drive one by one.

#include <cstdint>
#include <expected>

#include "spinrok/storage/connection.hpp"

namespace spinrok {

// The header's user_version.
std::expected<std::int64_t, SqliteError> read_user_version(Connection& db);

// Runs migration step `step` (1..SCHEMA_VERSION) on a database at the version
// before it, in a transaction of its own.
std::expected<void, SqliteError> run_migration_step(Connection& db, int step);

// Step 8: rebuilds `categories` in one transaction and commits only when no
// foreign key is broken afterwards. The caller turns foreign-key enforcement
// off around it, since SQLite ignores that pragma inside a transaction and a
// DROP TABLE with enforcement on would delete or refuse the rows that point at
// the old table.
std::expected<void, SqliteError> migrate_categories_v8(Connection& db);

// Step 13 adds `tournaments.cover` only where an older build did not already.
std::expected<bool, SqliteError> has_cover_column(Connection& db);

}  // namespace spinrok
