#pragma once
// The pieces of backup and restore that tests drive one by one, and the
// seams through which they pace a copy, watch it, or break a restore at a
// chosen step.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "spinrok/storage/backup.hpp"
#include "spinrok/storage/connection.hpp"
#include "spinrok/storage/store.hpp"

namespace spinrok {

// What the backup code needs of a store beyond its public operations.
class BackupAccess {
 public:
  static Connection& connection(Store& store) { return store.db_; }
  static Uuid new_id(Store& store) { return store.new_id_(); }
  // A store over another connection, so that a restore can read its stage
  // with the store's own reads.
  static Store adopt(Connection db) { return Store(std::move(db), Uuid::random_v4); }
};

// How an online copy paces itself. The defaults are the program's.
struct CopyPacing {
  std::chrono::milliseconds pause{10};  // between two steps, so others can use the files
  CopyPause wait;                       // what fills the pause; a sleep unless given
  // A step that finds a file busy or locked is retried until the failures in
  // a row have lasted this long (the connections' busy timeout); then the
  // copy gives up. Without a bound, a viewer that keeps a read open on the
  // live file would hang the program.
  std::chrono::milliseconds busy_limit{5000};
  // Tests only: called with the copy's target after every step that leaves
  // the copy unfinished, before the pause.
  std::function<void(Connection& target)> after_step;
};

// Called once a copy holds the write lock of its target, before it writes
// any page there; false abandons the copy.
using OnceLocked = std::function<bool()>;

// SQLite's online backup from the source's "main" database into the
// target's, 256 pages a step. A copy that fails or gives up is rolled back:
// the target keeps its former content. The target stays locked from the
// first step to the last; `once_locked`, when given, runs as soon as it is.
//
// Another connection that commits to the source sends the copy back to its
// start. After a few such restarts the copy keeps a read open on the source
// and finishes at once: writers then wait for it, but it always ends.
std::expected<void, SqliteError> copy_database(Connection& source, Connection& target,
                                               const CopyPacing& pacing = {},
                                               const OnceLocked& once_locked = {});

// How many restarts a copy takes before it holds its source.
inline constexpr int kRestartsBeforeHold = 3;

// The steps of a restore that can fail, in their order.
enum class RestoreStep : std::uint8_t {
  open_candidate,
  distrust_candidate_schema,
  read_candidate_header,
  check_core_columns,
  open_stage,
  distrust_stage_schema,
  copy_to_stage,
  drop_stage_statistics,
  migrate_stage,
  open_fresh,
  migrate_fresh,
  read_stage_schema,
  read_fresh_schema,
  compare_schemas,
  check_foreign_keys,
  check_row_ids,
  read_stage_tournaments,
  read_stage_values,
  backup_live,
  copy_to_live,
  enforce_foreign_keys,
};

// What a backup operation takes from the world besides the files.
struct BackupEnvironment {
  SystemClock now = std::chrono::system_clock::now;
  CopyPacing pacing;
  // Tests only: asked before each step of a restore; true makes the step fail
  // as its own failure would.
  std::function<bool(RestoreStep)> fail_step;
};

std::expected<BackupFile, ErrorCode> create_backup_file(Store& store,
                                                        const std::filesystem::path& folder,
                                                        std::string_view kind,
                                                        const BackupEnvironment& environment);

std::expected<void, ErrorCode> import_backup_bytes(Store& store,
                                                   const std::filesystem::path& folder,
                                                   std::span<const std::uint8_t> bytes,
                                                   const BackupEnvironment& environment);

std::expected<void, ErrorCode> import_backup_source(Store& store,
                                                    const std::filesystem::path& folder,
                                                    const ImportSource& source,
                                                    const BackupEnvironment& environment);

std::expected<void, ErrorCode> validate_and_restore_backup(Store& store,
                                                           const std::filesystem::path& folder,
                                                           const std::filesystem::path& candidate,
                                                           const BackupEnvironment& environment);

// The stage half of a restore: copy the accepted candidate to `stage` (a
// file it makes, holds and deletes again), migrate and check it, back the
// live database up, and copy the stage over the live content.
std::expected<void, ErrorCode> restore_staged_copy(const std::filesystem::path& stage,
                                                   Connection& candidate, Store& store,
                                                   const std::filesystem::path& folder,
                                                   const BackupEnvironment& environment);

// One row of sqlite_schema, as a restore compares them.
struct SchemaRow {
  std::string type;
  std::string name;
  std::string tbl_name;
  std::optional<std::string> sql;
  friend bool operator==(const SchemaRow&, const SchemaRow&) = default;
};

std::expected<std::vector<SchemaRow>, SqliteError> read_schema_rows(Connection& db);
std::expected<bool, SqliteError> has_foreign_key_violations(Connection& db);

// Once a table holds the largest row id there is, SQLite gives each new row a
// random one below it, and the lists that show rows in the order they were
// made (tournaments, categories, entries, cash records) would put new rows
// among the old. The program's own row ids count up from 1, one a row, and
// never come near this bound, which leaves room for more rows than any disk
// holds: a file whose ids reach it was made by other means.
inline constexpr std::int64_t kRowIdLimit = std::int64_t{1} << 62;
// Some table of the schema holds a row id at or above kRowIdLimit.
std::expected<bool, SqliteError> has_row_ids_near_the_end(Connection& db);

// The tournaments have a name and the categories a tournament: the least a
// file must hold to be one of ours at any schema version.
std::expected<bool, SqliteError> has_core_columns(Connection& db);

// Deletes a transient file with its SQLite sidecars; a failure to delete is
// ignored.
void remove_staged_file(const std::filesystem::path& path);

}  // namespace spinrok
