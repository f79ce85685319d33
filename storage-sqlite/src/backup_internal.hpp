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

// The steps of a restore that can fail, in their order, with the codes a
// failure of each answers. `invalid_backup` is said only of what the file
// holds: a check that finds it wanting, or SQLite finding its content wrong
// (a damaged page, a header that forbids writing the copy of it on the stage,
// a statement that the file's shape or rows refuse). A disk that fills or
// fails, a lock, a journal or a folder that cannot be written, and any other
// failure of SQLite or the system, is `storage` at every step. The steps
// marked "storage" work only on the program's own files and connections, so
// nothing the file holds can make them fail. Every failure notes why, for the
// log line beside the answer: `storage` SQLite's or the system's reason,
// `invalid_backup` the check. `text_of` and `works_on_the_copied_stage`
// (backup.cpp) have a case for each step and no default, so a new step does
// not build until it says which kind it is.
//
// A listed backup, and an upload, are refused before any of these steps when
// the name or the bytes are not acceptable (restore_listed_backup and
// import_backup_source), and a listed backup that SQLite reads together
// with a side file that the restore would leave behind: a -wal beside it
// that holds commits its own file lacks, or a hot journal that takes back
// pages its own file holds (invalid_backup).
enum class RestoreStep : std::uint8_t {
  open_candidate,             // invalid_backup, storage
  distrust_candidate_schema,  // storage
  check_version,              // invalid_backup, storage
  check_application_id,       // invalid_backup, storage
  quick_check,                // invalid_backup, storage
  check_encoding,             // invalid_backup, storage
  check_core_columns,         // invalid_backup, storage
  open_stage,                 // storage
  distrust_stage_schema,      // storage
  copy_to_stage,              // invalid_backup, storage
  write_stage,                // invalid_backup, storage
  drop_stage_statistics,      // invalid_backup, storage
  migrate_stage,              // invalid_backup, storage
  open_fresh,                 // storage
  migrate_fresh,              // storage
  read_stage_schema,          // invalid_backup, storage
  read_fresh_schema,          // storage
  compare_schemas,            // invalid_backup
  renumber_stage_rows,        // invalid_backup, storage
  check_foreign_keys,         // invalid_backup, storage
  read_stage_tournaments,     // invalid_backup, storage
  read_stage_values,          // invalid_backup, storage
  backup_live,                // storage
  copy_to_live,               // storage
  enforce_foreign_keys,       // storage
};

// What a backup operation takes from the world besides the files.
struct BackupEnvironment {
  SystemClock now = std::chrono::system_clock::now;
  CopyPacing pacing;
  // Tests only: asked before each step of a restore; true makes the step fail
  // as what the file holds would make it fail (a step marked "storage" above
  // fails as the system would).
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
// among the old. The program's own row ids count up by one a row and never
// come near this bound; a table whose ids reach it is staged under fresh ids,
// 1 and up in the order of the old ones, so a restored file starts far from
// the end of the range whatever its source did, and every read that orders
// by row id, or by an INTEGER PRIMARY KEY, finds its rows in the same order.
inline constexpr std::int64_t kRowIdLimit = std::int64_t{1} << 62;
// Gives the rows of every table whose largest row id is at or above
// kRowIdLimit the ids 1, 2, ... in the order of their old ones. The file must
// have the program's schema: no column refers to a row id, and no table
// counts them in sqlite_sequence. Triggers and foreign-key enforcement are off
// meanwhile: the rows are the same, only their ids change.
std::expected<void, SqliteError> renumber_rows_near_the_end(Connection& db);

// Writes into the database under `db` as a save would, and takes it back: a
// table made and filled in a transaction that is rolled back, so the file
// ends as it was. SQLite's failure when it cannot write.
std::expected<void, SqliteError> take_a_write(Connection& db);

// The tournaments have a name and the categories a tournament: the least a
// file must hold to be one of ours at any schema version.
std::expected<bool, SqliteError> has_core_columns(Connection& db);

// Deletes a transient file with its SQLite sidecars; a failure to delete is
// ignored.
void remove_staged_file(const std::filesystem::path& path);

}  // namespace spinrok
