#pragma once
// The database format: schema version 18, reached from any older version by a
// fixed chain of numbered steps, one transaction each.

#include <cstdint>
#include <expected>
#include <string_view>

#include "spinrok/storage/connection.hpp"

namespace spinrok {

inline constexpr std::int64_t SCHEMA_VERSION = 18;
// "SPRK" read as one big-endian 32-bit number.
inline constexpr std::int64_t APPLICATION_ID = 1397772875;

// The SQL text of migration step `step` (1..SCHEMA_VERSION); empty for any
// other number. The texts are part of the file format: SQLite keeps every
// CREATE statement as written, and a restore accepts a backup only when its
// schema rows equal a fresh database's byte for byte. Never edit a step; add
// a new one.
std::string_view migration_step_text(int step);

// Step 13 for a database whose tournaments already have the column `cover`.
std::string_view migration_step13_version_only();

// Brings an open connection to SCHEMA_VERSION with foreign keys on, one step
// per transaction. A database newer than SCHEMA_VERSION is refused untouched.
// On failure the connection is closed; the steps committed before the
// failing one stay, so the next attempt resumes there.
std::expected<Connection, SqliteError> migrate(Connection connection);

}  // namespace spinrok
