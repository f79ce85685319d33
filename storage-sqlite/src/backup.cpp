// Backups of the live database, their listing, import and restore.

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "backup_internal.hpp"
#include "held_file.hpp"
#include "spinrok/storage/file_failure.hpp"
#include "spinrok/storage/schema.hpp"
#include "sql.hpp"
#include "stored_values.hpp"

namespace spinrok {

namespace fs = std::filesystem;

namespace {

constexpr int kPagesPerStep = 256;
constexpr std::string_view kBackupPrefix = "spinrok-";
constexpr std::string_view kSuffix = ".sqlite";
constexpr std::string_view kSqliteHeader{"SQLite format 3\0", 16};

// The kinds of backup that the program makes.
constexpr std::array<std::string_view, 3> kBackupKinds = {kManualBackup, kAutomaticBackup,
                                                          kBeforeRestoreBackup};

bool is_decimal_seconds(std::string_view text) {
  return !text.empty() && (text == "0" || text.front() != '0') &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The name of a new backup, and whether a name is one that the program
// gives a backup.
std::string backup_name(std::string_view kind, std::int64_t seconds, const Uuid& id) {
  return std::string(kBackupPrefix) + std::string(kind) + "-" + std::to_string(seconds) + "-" +
         id.to_string() + std::string(kSuffix);
}

bool is_made_backup_name(std::string_view name) {
  constexpr std::size_t kIdLength = Uuid::kTextLength;
  if (!name.starts_with(kBackupPrefix) || !name.ends_with(kSuffix)) return false;
  name.remove_prefix(kBackupPrefix.size());
  name.remove_suffix(kSuffix.size());
  if (name.size() < kIdLength + 1 || name[name.size() - kIdLength - 1] != '-' ||
      !Uuid::is_text(name.substr(name.size() - kIdLength))) {
    return false;
  }
  name.remove_suffix(kIdLength + 1);
  // A kind may hold a hyphen; the seconds never do.
  const auto dash = name.rfind('-');
  return dash != std::string_view::npos && is_decimal_seconds(name.substr(dash + 1)) &&
         std::ranges::find(kBackupKinds, name.substr(0, dash)) != kBackupKinds.end();
}

// A backup is written under its final name behind this prefix and renamed
// when it is whole. The prefix keeps it out of listings, so a copy cut short
// by a crash is never listed, restored or counted as today's automatic
// backup.
constexpr TransientName kPendingBackup{"pending-", is_made_backup_name, "", true};

// An upload, or a copy of a listed backup, is held under the first while it
// is checked, and a candidate is staged under the second; neither outlives
// the call that made it.
constexpr TransientName kImportFile{"import-", Uuid::is_text, kSuffix, true};
constexpr TransientName kStageFile{"stage-", Uuid::is_text, kSuffix, true};

constexpr std::array kBackupsFolderTransients = {kPendingBackup, kImportFile, kStageFile};

// SQLite's statistics tables, as ANALYZE and PRAGMA optimize make them (the
// second and third only older versions made): figures for the query
// planner, which carry no code. Any SQLite tool can leave them in a file.
struct StatisticsTable {
  std::string_view name;
  std::string_view columns;
};
constexpr std::array<StatisticsTable, 4> kStatisticsTables = {{
    {"sqlite_stat1", "tbl,idx,stat"},
    {"sqlite_stat2", "tbl,idx,sampleno,sample"},
    {"sqlite_stat3", "tbl,idx,neq,nlt,ndlt,sample"},
    {"sqlite_stat4", "tbl,idx,neq,nlt,ndlt,sample"},
}};

std::expected<std::int64_t, ErrorCode> unix_seconds(const SystemClock& now) {
  const auto since_epoch = now().time_since_epoch();
  if (since_epoch.count() < 0) return std::unexpected(ErrorCode::storage);
  return std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
}

std::uint64_t unix_seconds_of(fs::file_time_type time) {
  const auto since_epoch = std::chrono::file_clock::to_sys(time).time_since_epoch();
  if (since_epoch.count() < 0) return 0;
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count());
}

bool is_listed_backup_name(std::string_view name) {
  return is_valid_backup_name(name).has_value() && name.size() >= 8 &&
         name.starts_with(kBackupPrefix);
}

bool is_automatic_backup_name(std::string_view name) { return name.starts_with("spinrok-auto-"); }

// A new path in the folder for a transient database named by `transient`.
fs::path new_transient_path(Store& store, const fs::path& folder, const TransientName& transient) {
  return folder / transient.name(BackupAccess::new_id(store).to_string());
}

// Writes the source's bytes to a file of its own at `path`, which must not
// exist yet, `piece` (which holds the first of them) at a time, and holds it.
// On failure the partial file is deleted: an upload of up to 256 MiB must not
// linger.
std::optional<HeldFile> write_new_file(const fs::path& path, const ImportSource& source,
                                       std::span<std::uint8_t> piece) {
  auto file = HeldFile::create(path, remove_staged_file);
  if (!file) return std::nullopt;
  bool written = write_all(file->descriptor(), piece);
  for (std::uint64_t done = piece.size(); written && done < source.size; done += piece.size()) {
    piece = piece.first(
        static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), source.size - done)));
    source.read(piece);
    written = write_all(file->descriptor(), piece);
  }
  if (!written) return std::nullopt;
  return file;
}

// Notes what SQLite said when a step of a file operation failed, for the log
// line beside the storage answer: the maintainer reads a lock that another
// program holds and a full disk differently.
void note_sqlite_failure(std::string_view operation, const SqliteError& error) {
  note_file_failure(operation, "SQLite error " + std::to_string(error.code) + ": " + error.message);
}

// A copy of the source in rollback-journal mode, whatever the source's mode.
// The copy carries the source's header, whose journal mode another tool may
// have set to WAL, and a file in WAL mode is whole only with side files that
// no copy of it carries.
std::expected<void, SqliteError> copy_in_rollback_mode(Connection& source, Connection& target,
                                                       const CopyPacing& pacing) {
  if (auto copied = copy_database(source, target, pacing); !copied) return copied;
  const auto mode = sql::query_one(target, "PRAGMA journal_mode=DELETE", sql::read_text);
  if (!mode) return std::unexpected(last_failure(target));
  // The mode stays only when the copy cannot be locked for the change.
  if (*mode != "delete") {
    return std::unexpected(SqliteError{SQLITE_BUSY, "the copy stays in " + *mode + " mode"});
  }
  return {};
}

// Copies the live database into a new file at `path` and syncs it. The file
// is closed before it is synced, so nothing of SQLite's is left to write.
bool write_database_copy(Connection& live, const fs::path& path, const CopyPacing& pacing) {
  {
    auto target = Connection::open(path.string());
    auto copied =
        target ? copy_in_rollback_mode(live, *target, pacing) : std::unexpected(target.error());
    if (!copied) {
      note_sqlite_failure("copy the database into a backup", copied.error());
      return false;
    }
  }
  return sync_path(path, O_RDONLY);
}

// A read transaction kept open on a connection: while it lasts, no other
// connection can commit to the file.
class ReadHold {
 public:
  // None when the connection is in a transaction already, or the read cannot
  // be had.
  static std::optional<ReadHold> take(Connection& db) {
    if (db.in_transaction() || !sql::execute(db, "BEGIN")) return std::nullopt;
    ReadHold hold(db);
    if (!sql::query_one(db, "SELECT count(*) FROM sqlite_schema", sql::read_integer)) {
      return std::nullopt;
    }
    return hold;
  }

  ReadHold(ReadHold&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}
  ReadHold& operator=(ReadHold&&) = delete;
  ~ReadHold() {
    if (db_ != nullptr && db_->in_transaction()) (void)sql::execute(*db_, "ROLLBACK");
  }

 private:
  explicit ReadHold(Connection& db) : db_(&db) {}
  Connection* db_;
};

// What each step of a restore does, for the log: `operation` in the words of
// a storage answer's line ("cannot <operation>: <reason>"), and `check` in
// those of a refusal ("refused by <check>"). A step without a check
// works on the program's own files and connections alone and can only answer
// storage. One case a step and no default: a new step must say which it is.
struct StepText {
  std::string_view operation;
  std::string_view check;
};

StepText text_of(RestoreStep step) {
  using enum RestoreStep;
  switch (step) {
    case open_candidate:
      return {"open a backup to check it", "the open as an SQLite database"};
    case distrust_candidate_schema:
      return {"distrust a backup's schema", {}};
    case check_version:
      return {"read a backup's schema version", "the schema version check"};
    case check_application_id:
      return {"read a backup's application id", "the application id check"};
    case quick_check:
      return {"run SQLite's quick check on a backup", "SQLite's quick check"};
    case check_encoding:
      return {"read a backup's text encoding", "the text encoding check"};
    case check_core_columns:
      return {"look for a backup's core columns", "the core columns check"};
    case open_stage:
      return {"open the stage of a restore", {}};
    case distrust_stage_schema:
      return {"distrust the schema of a restore's stage", {}};
    case copy_to_stage:
      return {"copy a backup into its stage", "the copy into the stage"};
    case write_stage:
      return {"write into the stage of a restore", "the trial write into the stage"};
    case drop_stage_statistics:
      return {"drop SQLite's statistics from a restore's stage", "the drop of SQLite's statistics"};
    case migrate_stage:
      return {"migrate the stage of a restore", "the migration of an older schema"};
    case open_fresh:
      return {"open a fresh database", {}};
    case migrate_fresh:
      return {"migrate a fresh database", {}};
    case read_stage_schema:
      return {"read the schema of a restore's stage", "the read of the schema"};
    case read_fresh_schema:
      return {"read a fresh schema", {}};
    case compare_schemas:
      return {"compare a backup's schema with a fresh one", "the schema comparison"};
    case renumber_stage_rows:
      return {"renumber the rows of a restore's stage", "the renumbering of row ids"};
    case check_foreign_keys:
      return {"check the foreign keys of a restore's stage", "the foreign key check"};
    case read_stage_tournaments:
      return {"read the tournaments of a restore's stage", "the read of the tournament list"};
    case read_stage_values:
      return {"read the stored values of a restore's stage", "the read of every stored value"};
    case backup_live:
      return {"back up the live database before a restore", {}};
    case copy_to_live:
      return {"copy a backup into the live database", {}};
    case enforce_foreign_keys:
      return {"enforce foreign keys after a restore", {}};
  }
  std::unreachable();
}

// Whether `step` works on the stage once the copy has begun to fill it: from
// then on, the stage's connection reads the header that the candidate
// brought.
bool works_on_the_copied_stage(RestoreStep step) {
  using enum RestoreStep;
  switch (step) {
    case copy_to_stage:
    case write_stage:
    case drop_stage_statistics:
    case migrate_stage:
    case read_stage_schema:
    case renumber_stage_rows:
    case check_foreign_keys:
    case read_stage_tournaments:
    case read_stage_values:
      return true;
    case open_candidate:
    case distrust_candidate_schema:
    case check_version:
    case check_application_id:
    case quick_check:
    case check_encoding:
    case check_core_columns:
    case open_stage:
    case distrust_stage_schema:
    case open_fresh:
    case migrate_fresh:
    case read_fresh_schema:
    case compare_schemas:
    case backup_live:
    case copy_to_live:
    case enforce_foreign_keys:
      return false;
  }
  std::unreachable();
}

// Whether SQLite's failure at `step` is about what the file holds (a damaged
// page, a header that forbids writing, a statement that the file's shape or
// rows refuse) rather than about the disk or the system under it. What is
// not named here is never the file's fault: a full disk, an I/O error,
// memory, locks, a file that cannot be opened.
bool is_file_content_failure(RestoreStep step, const SqliteError& error) {
  // The stage is a file of the program's own, opened read-write and written
  // once through the same connection before the copy: nothing of the system
  // that would make it read-only can have changed since but the header that
  // the copy brought, whose write version above 2 makes SQLite take the file
  // as read-only (met by the switch to rollback mode under a WAL header, and
  // by the trial write under a rollback one). So the bare code at any later
  // step of the stage is the file's. What the system makes read-only has
  // codes of its own, which stay storage: a lock that cannot be had
  // (CANTLOCK), a journal that cannot be rolled back (ROLLBACK), a folder that
  // takes no journal (DIRECTORY), a file moved or deleted (DBMOVED), and the
  // WAL's shared memory (RECOVERY, CANTINIT).
  if (error.code == SQLITE_READONLY && works_on_the_copied_stage(step)) return true;
  switch (error.code & 0xff) {
    case SQLITE_ERROR:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_CONSTRAINT:
    case SQLITE_MISMATCH:
    case SQLITE_TOOBIG:
    case SQLITE_SCHEMA:
    case SQLITE_FORMAT:
      return true;
    default:
      return false;
  }
}

// SQLite's code and its generic text for it, which never holds a name of the
// file's own or a value: what a refusal's line may carry.
std::string generic_reason(const SqliteError& error) {
  return "SQLite error " + std::to_string(error.code) + ": " + sqlite3_errstr(error.code);
}

// Runs the steps of a restore: each is offered to the test seam first, and
// each failure becomes the code its cause gives at that step, noted for the
// log.
class RestoreSteps {
 public:
  explicit RestoreSteps(const BackupEnvironment& environment) : environment_(environment) {}

  std::expected<void, ErrorCode> reach(RestoreStep step) const {
    if (environment_.fail_step && environment_.fail_step(step)) return refused(step);
    return {};
  }

  // A step that yields a value (or nothing) or its failure: SQLite's, or a
  // code whose reason the step has noted itself.
  template <class Step>
  auto produce(RestoreStep step, Step&& run) const
      -> std::expected<typename std::invoke_result_t<Step&>::value_type, ErrorCode> {
    if (auto reached = reach(step); !reached) return std::unexpected(reached.error());
    auto result = run();
    if (!result) {
      if constexpr (std::is_same_v<typename decltype(result)::error_type, ErrorCode>) {
        return std::unexpected(result.error());
      } else {
        return std::unexpected(failed(step, result.error()));
      }
    }
    if constexpr (std::is_void_v<typename decltype(result)::value_type>) {
      return {};
    } else {
      return std::move(*result);
    }
  }

  // A check: true when the file passes it, false when the file fails it, or
  // SQLite's failure when it could not be run to its end.
  template <class Step>
  std::expected<void, ErrorCode> check(RestoreStep step, Step&& run) const {
    if (auto reached = reach(step); !reached) return reached;
    const std::expected<bool, SqliteError> passed = run();
    if (!passed) return std::unexpected(failed(step, passed.error()));
    if (!*passed) return refused(step);
    return {};
  }

  // The step failed with SQLite's `error`: the file's fault only when the
  // step can refuse the file and SQLite speaks of its content.
  ErrorCode failed(RestoreStep step, const SqliteError& error) const {
    const StepText text = text_of(step);
    if (!text.check.empty() && is_file_content_failure(step, error)) {
      note_backup_refusal(text.check, generic_reason(error));
      return ErrorCode::invalid_backup;
    }
    note_sqlite_failure(text.operation, error);
    return ErrorCode::storage;
  }

  // The step found the file wanting; a step without a check of the file has
  // failed as the system would.
  std::unexpected<ErrorCode> refused(RestoreStep step) const {
    const StepText text = text_of(step);
    if (text.check.empty()) {
      note_file_failure(text.operation, "it did not take");
      return std::unexpected(ErrorCode::storage);
    }
    note_backup_refusal(text.check);
    return std::unexpected(ErrorCode::invalid_backup);
  }

 private:
  const BackupEnvironment& environment_;
};

BackupEnvironment environment_at(const SystemClock& now) {
  BackupEnvironment environment;
  environment.now = now;
  return environment;
}

}  // namespace

// ---------------------------------------------------------------------------
// Names and listings

std::expected<void, ErrorCode> is_valid_backup_name(std::string_view name) {
  const bool allowed_characters = std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_';
  });
  if (name.size() < 7 || name.size() > 160 || !name.ends_with(kSuffix) || !allowed_characters ||
      name.find("..") != std::string_view::npos) {
    return std::unexpected(ErrorCode::invalid_backup);
  }
  return {};
}

std::expected<std::vector<BackupFile>, ErrorCode> list_backup_files(const fs::path& folder) {
  std::error_code error;
  if (!fs::exists(fs::status(folder, error)) || error) return std::vector<BackupFile>{};
  std::vector<BackupFile> files;
  fs::directory_iterator entry(folder, error);
  for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    if (!is_listed_backup_name(name)) continue;
    // A folder or a symbolic link named like a backup is not one.
    const auto type = entry->symlink_status(error).type();
    if (error) break;
    if (type != fs::file_type::regular) continue;
    const auto size = entry->file_size(error);
    if (error) break;
    const auto modified = entry->last_write_time(error);
    if (error) break;
    files.push_back(BackupFile{name, size, unix_seconds_of(modified)});
  }
  if (error) return file_failure("list the backups folder", error);
  std::sort(files.begin(), files.end(), [](const BackupFile& a, const BackupFile& b) {
    if (a.modified != b.modified) return a.modified > b.modified;
    return a.name > b.name;
  });
  return files;
}

std::expected<fs::path, ErrorCode> resolve_backup_path(const fs::path& folder,
                                                       std::string_view name) {
  const auto refused = [](std::string_view check) {
    note_backup_refusal(check);
    return std::unexpected(ErrorCode::invalid_backup);
  };
  if (!is_listed_backup_name(name)) return refused("the name check");
  auto path = folder / name;
  std::error_code error;
  if (!fs::is_regular_file(path, error) || error) {
    return refused("the check for a listed regular file");
  }
  const auto own = fs::symlink_status(path, error);
  if (error) return file_failure("read a backup's metadata", error);
  if (fs::is_symlink(own)) return refused("the check for a listed regular file");
  return path;
}

// ---------------------------------------------------------------------------
// Making backups

std::expected<void, SqliteError> copy_database(Connection& source, Connection& target,
                                               const CopyPacing& pacing,
                                               const OnceLocked& once_locked) {
  sqlite3_backup* backup = sqlite3_backup_init(target.handle(), "main", source.handle(), "main");
  if (backup == nullptr) {
    return std::unexpected(
        SqliteError{sqlite3_extended_errcode(target.handle()), sqlite3_errmsg(target.handle())});
  }
  using Clock = std::chrono::steady_clock;
  std::optional<Clock::time_point> busy_since;
  // A step of no pages takes the target's lock and writes nothing.
  bool locked = !once_locked;
  int restarts = 0;
  int copied = 0;
  std::optional<ReadHold> hold;
  int rc = SQLITE_OK;
  for (;;) {
    const auto started = Clock::now();
    rc = sqlite3_backup_step(backup, !locked ? 0 : hold ? -1 : kPagesPerStep);
    if (rc == SQLITE_DONE) break;
    const int primary = rc & 0xff;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) {
      if (!busy_since) busy_since = started;
      if (Clock::now() - *busy_since >= pacing.busy_limit) break;
    } else if (rc == SQLITE_OK) {
      busy_since.reset();
      if (!locked) {
        locked = true;
        if (!once_locked()) {
          rc = SQLITE_ABORT;
          break;
        }
        continue;
      }
      // A step that copied pages and still stands no further than the one
      // before started again from the first page.
      const int now_copied = sqlite3_backup_pagecount(backup) - sqlite3_backup_remaining(backup);
      if (now_copied <= copied && ++restarts >= kRestartsBeforeHold && !hold) {
        if (auto taken = ReadHold::take(source)) hold.emplace(std::move(*taken));
      }
      copied = now_copied;
      if (hold) continue;
    } else {
      break;
    }
    if (pacing.after_step) pacing.after_step(target);
    if (pacing.wait) {
      pacing.wait(pacing.pause);
    } else {
      std::this_thread::sleep_for(pacing.pause);
    }
  }
  // Releasing the handle rolls an unfinished copy back.
  const int finished = sqlite3_backup_finish(backup);
  if (rc != SQLITE_DONE) return std::unexpected(SqliteError{rc, sqlite3_errstr(rc)});
  if (finished != SQLITE_OK) {
    return std::unexpected(SqliteError{finished, sqlite3_errmsg(target.handle())});
  }
  return {};
}

namespace {

// Makes a new backup of `kind` in the folder: `write` fills a file of its own
// under a pending name, given its path and descriptor, and leaves it on disk;
// the file is then renamed to the backup's name.
std::expected<BackupFile, ErrorCode> write_backup_file(
    Store& store, const fs::path& folder, std::string_view kind, const SystemClock& now,
    const std::function<bool(const fs::path&, int)>& write) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return file_failure("create the backups folder", error);
  const auto seconds = unix_seconds(now);
  if (!seconds) return std::unexpected(seconds.error());
  std::string name = backup_name(kind, *seconds, BackupAccess::new_id(store));
  // Only a kind the program makes: no sweep would take the pending file of
  // another.
  if (!is_made_backup_name(name)) {
    note_backup_refusal("the check for a kind the program makes");
    return std::unexpected(ErrorCode::invalid_backup);
  }

  const auto pending = folder / kPendingBackup.name(name);
  const auto path = folder / name;
  auto pending_file = HeldFile::create(pending, remove_staged_file);
  if (!pending_file) return std::unexpected(ErrorCode::storage);
  if (!write(pending, pending_file->descriptor())) return std::unexpected(ErrorCode::storage);
  fs::rename(pending, path, error);
  if (error) return file_failure("rename a finished backup", error);
  pending_file->keep();
  // The backup is whole under its name now; only the name's durability is in
  // question, and the file is kept either way.
  if (!sync_path(folder, O_RDONLY | O_DIRECTORY)) return std::unexpected(ErrorCode::storage);
  const auto size = fs::file_size(path, error);
  if (error) return file_failure("read a new backup's size", error);
  return BackupFile{std::move(name), size, static_cast<std::uint64_t>(*seconds)};
}

// Copies the database file under `db` byte for byte into `fd`, and syncs it.
// Only while the connection holds the file's write lock, with nothing of its
// own written yet, are those bytes the committed database. They are read
// through SQLite's own handle of the file: a descriptor of ours, once
// closed, would drop every lock that this process holds on it.
bool copy_locked_file(Connection& db, int fd) {
  const auto unreadable = [](int rc) {
    note_sqlite_failure("read the live database for its backup", {rc, sqlite3_errstr(rc)});
    return false;
  };
  sqlite3_file* file = nullptr;
  if (const int rc = sqlite3_file_control(db.handle(), "main", SQLITE_FCNTL_FILE_POINTER, &file);
      rc != SQLITE_OK || file == nullptr || file->pMethods == nullptr) {
    return unreadable(rc == SQLITE_OK ? SQLITE_CANTOPEN : rc);
  }
  sqlite3_int64 size = 0;
  if (const int rc = file->pMethods->xFileSize(file, &size); rc != SQLITE_OK) return unreadable(rc);
  std::vector<std::uint8_t> piece(kImportPieceBytes);
  for (sqlite3_int64 offset = 0; offset < size;) {
    const auto length = static_cast<int>(
        std::min<sqlite3_int64>(static_cast<sqlite3_int64>(piece.size()), size - offset));
    if (const int rc = file->pMethods->xRead(file, piece.data(), length, offset); rc != SQLITE_OK) {
      return unreadable(rc);
    }
    if (!write_all(fd, std::span(piece).first(static_cast<std::size_t>(length)))) return false;
    offset += length;
  }
  if (::fsync(fd) != 0) {
    (void)system_call_failure("sync a backup");
    return false;
  }
  return true;
}

}  // namespace

std::expected<BackupFile, ErrorCode> create_backup_file(Store& store, const fs::path& folder,
                                                        std::string_view kind,
                                                        const BackupEnvironment& environment) {
  return write_backup_file(store, folder, kind, environment.now, [&](const fs::path& path, int) {
    return write_database_copy(BackupAccess::connection(store), path, environment.pacing);
  });
}

std::expected<BackupFile, ErrorCode> create_backup_file(Store& store, const fs::path& folder,
                                                        std::string_view kind,
                                                        const SystemClock& now) {
  return create_backup_file(store, folder, kind, environment_at(now));
}

std::expected<void, ErrorCode> run_automatic_backup(Store& store, const fs::path& folder,
                                                    const SystemClock& now,
                                                    const CopyPause& pause) {
  const auto seconds = unix_seconds(now);
  if (!seconds) return std::unexpected(seconds.error());
  const auto now_seconds = static_cast<std::uint64_t>(*seconds);
  const auto before = list_backup_files(folder);
  if (!before) return std::unexpected(before.error());
  // A backup dated in the future counts as made just now.
  const bool fresh = std::any_of(before->begin(), before->end(), [&](const BackupFile& file) {
    const std::uint64_t age = file.modified > now_seconds ? 0 : now_seconds - file.modified;
    return is_automatic_backup_name(file.name) &&
           age < static_cast<std::uint64_t>(kAutomaticBackupInterval);
  });
  if (!fresh) {
    BackupEnvironment environment = environment_at(now);
    environment.pacing.wait = pause;
    if (auto made = create_backup_file(store, folder, kAutomaticBackup, environment); !made) {
      return std::unexpected(made.error());
    }
  }
  const auto after = list_backup_files(folder);
  if (!after) return std::unexpected(after.error());
  std::size_t kept = 0;
  for (const BackupFile& file : *after) {
    if (!is_automatic_backup_name(file.name) || ++kept <= kKeptAutomaticBackups) continue;
    std::error_code error;
    fs::remove(folder / file.name, error);
    if (error) return file_failure("delete an old automatic backup", error);
  }
  return {};
}

// ---------------------------------------------------------------------------
// Restoring

namespace {

thread_local std::optional<BackupRefusal> last_refusal;

constexpr std::size_t kWalHeaderBytes = 32;
constexpr std::size_t kWalFrameHeaderBytes = 24;

std::uint32_t big_endian_32(const std::uint8_t* bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
         (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

// One of SQLite's side files beside a listed backup, and the words for the
// log when it refuses the backup or cannot be read.
struct SideFile {
  std::string_view suffix;
  std::string_view open_operation;
  std::string_view read_operation;
  std::string_view check;
};

constexpr SideFile kLogBeside{"-wal", "open the log beside a backup",
                              "read the log beside a backup",
                              "the check for commits in the -wal beside the backup"};
constexpr SideFile kJournalBeside{"-journal", "open the journal beside a backup",
                                  "read the journal beside a backup",
                                  "the check for a hot journal beside the backup"};

// Reads up to `size` bytes at `offset` of `fd`, again after an interruption:
// how many it read (fewer at the end of the file), or -1 with errno.
ssize_t read_at(int fd, std::uint8_t* into, std::size_t size, off_t offset) {
  for (;;) {
    const ssize_t n = ::pread(fd, into, size, offset);
    if (n >= 0 || errno != EINTR) return n;
  }
}

// Whether the log at `fd` holds a commit that SQLite would read with its
// database: a frame that ends a transaction in the run of frames that carry
// the log's own salts, which is where SQLite stops reading. The frames'
// checksums are not checked, so a damaged log counts as one with commits.
std::expected<bool, ErrorCode> logs_commits(int fd) {
  std::array<std::uint8_t, kWalHeaderBytes> header{};
  const ssize_t got = read_at(fd, header.data(), header.size(), 0);
  if (got < 0) return system_call_failure(kLogBeside.read_operation);
  if (static_cast<std::size_t>(got) < header.size()) return false;
  const std::uint32_t magic = big_endian_32(header.data());
  if (magic != 0x377f0682 && magic != 0x377f0683) return false;
  // SQLite reads no frame of a log whose page size is not one of its own.
  const std::uint32_t page_size = big_endian_32(header.data() + 8);
  if (page_size < 512 || page_size > 65536 || (page_size & (page_size - 1)) != 0) return false;
  const off_t frame_bytes = static_cast<off_t>(kWalFrameHeaderBytes) + page_size;
  std::array<std::uint8_t, kWalFrameHeaderBytes> frame{};
  for (off_t offset = kWalHeaderBytes;; offset += frame_bytes) {
    const ssize_t n = read_at(fd, frame.data(), frame.size(), offset);
    if (n < 0) return system_call_failure(kLogBeside.read_operation);
    if (static_cast<std::size_t>(n) < frame.size() ||
        !std::equal(frame.begin() + 8, frame.begin() + 16, header.begin() + 16)) {
      return false;
    }
    // A frame that ends a transaction carries the database's size after it.
    if (big_endian_32(frame.data() + 4) != 0) return true;
  }
}

// Whether SQLite would play the journal at `fd` back: its first byte is not
// zero. A transaction that ends takes its journal away (journal_mode DELETE),
// empties it (TRUNCATE) or zeroes its header (PERSIST); one that a crash cut
// off leaves the header, which begins with a magic number.
std::expected<bool, ErrorCode> journal_is_hot(int fd) {
  std::uint8_t first = 0;
  const ssize_t got = read_at(fd, &first, 1, 0);
  if (got < 0) return system_call_failure(kJournalBeside.read_operation);
  return got == 1 && first != 0;
}

// Refuses the listed backup at `path` when SQLite would read it together
// with the side file beside it: `needed` judges the side file from a
// descriptor of it, open for reading. No side file is no reason. One that is
// there but cannot be read as a regular file (a folder, a pipe, a file this
// user may not read) is refused: SQLite cannot read the backup past it
// either, and nothing says it holds nothing. A failure of the system as it is
// opened or read is storage, as everywhere else.
template <class Needed>
std::expected<void, ErrorCode> refuse_needed_beside(const fs::path& path, const SideFile& side,
                                                    Needed&& needed) {
  const auto side_path = fs::path(path.string() + std::string(side.suffix));
  std::expected<bool, ErrorCode> refused = true;
  const int fd = ::open(side_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return {};
    if (errno != EACCES) return system_call_failure(side.open_operation);
  } else {
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
      refused = system_call_failure(side.read_operation);
    } else if (S_ISREG(status.st_mode)) {
      refused = needed(fd);
    }
    ::close(fd);
  }
  if (!refused) return std::unexpected(refused.error());
  if (*refused) {
    note_backup_refusal(side.check);
    return std::unexpected(ErrorCode::invalid_backup);
  }
  return {};
}

// Refuses a listed backup that is not whole without what lies beside it,
// which the restore, copying the file alone, would leave behind.
//
// A -wal that holds commits: SQLite reads a database together with the -wal
// beside it, whatever its header says, so whatever tool the organiser opens
// it with shows those commits, and the file alone lacks them. Only another
// tool leaves such a log behind (the program's backups are in rollback mode,
// and its restores read copies); a -wal that logs nothing, as a reader leaves
// beside a file in WAL mode, is no reason to refuse.
//
// A hot journal: a transaction that a crash cut off may have written some of
// its pages into the file already. SQLite plays the journal back before it
// reads such a file, so every tool shows the file without them, and the file
// alone holds a row that never committed, or half a transaction. A journal is
// hot as SQLite tells it: it is there, the file beside it is not empty
// (SQLite deletes a journal beside an empty file instead), and its first byte
// is not zero. What a transaction that ended leaves (no journal, an empty
// one, one whose header is zeroed) is no reason to refuse. A few journals
// that SQLite would find nothing to play back from are refused all the same,
// since the file cannot be told whole beside them: the journal of a
// transaction that another connection is still writing (SQLite leaves it to
// that connection; the copy, which takes no lock, may hold its unfinished
// pages), one whose header is not a journal's, and one that names a
// super-journal that is gone (left by a transaction over several attached
// files, which committed).
std::expected<void, ErrorCode> refuse_unless_whole_alone(const fs::path& path) {
  if (auto alone = refuse_needed_beside(path, kLogBeside, logs_commits); !alone) return alone;
  std::error_code error;
  const auto size = fs::file_size(path, error);
  if (error) return file_failure("read a backup's metadata", error);
  if (size == 0) return {};
  return refuse_needed_beside(path, kJournalBeside, journal_is_hot);
}

}  // namespace

void note_backup_refusal(std::string_view check, std::string_view reason) {
  last_refusal = BackupRefusal{std::string(check), std::string(reason)};
}

std::optional<BackupRefusal> take_backup_refusal() {
  return std::exchange(last_refusal, std::nullopt);
}

void remove_staged_file(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
  for (const auto sidecar : kSqliteSideFiles) {
    fs::remove(fs::path(path.string() + std::string(sidecar)), ignored);
  }
}

std::expected<void, ErrorCode> sweep_backup_leftovers(const fs::path& folder) {
  return sweep_unheld_files(folder, kBackupsFolderTransients);
}

// Every row, SQLite's own included: a row under SQLite's prefix is as much a
// part of the file as any other (a trigger can be planted under that name
// with writable_schema), so the file is ours only when each row is one that
// the migrations make, down to the automatic indexes of their tables.
std::expected<std::vector<SchemaRow>, SqliteError> read_schema_rows(Connection& db) {
  auto rows = sql::query_all(
      db, "SELECT type,name,tbl_name,sql FROM sqlite_schema ORDER BY type,name", [](sql::Row& row) {
        SchemaRow schema;
        schema.type = row.text();
        schema.name = row.text();
        schema.tbl_name = row.text();
        schema.sql = row.optional_text();
        return schema;
      });
  if (!rows) return std::unexpected(last_failure(db));
  return std::move(*rows);
}

namespace {

// Drops SQLite's statistics tables. A table under such a name stays when it
// is not SQLite's own, or when anything else (an index, a trigger) belongs to
// it, since dropping a table drops those with it: the schema comparison then
// refuses the file.
std::expected<void, SqliteError> drop_statistics(Connection& db) {
  for (const auto& [name, columns] : kStatisticsTables) {
    // The text is the one SQLite stores for the table it makes.
    const auto alone = sql::query_one(
        db,
        "SELECT count(*) = 1 AND coalesce(sum(type = 'table' AND name = ?1 AND tbl_name = ?1 AND "
        "sql = 'CREATE TABLE ' || ?1 || '(' || ?2 || ')'), 0) = 1 FROM sqlite_schema WHERE "
        "name = ?1 COLLATE NOCASE OR tbl_name = ?1 COLLATE NOCASE",
        sql::read_boolean, name, columns);
    if (!alone) return std::unexpected(last_failure(db));
    if (*alone && !sql::execute(db, "DROP TABLE " + std::string(name))) {
      return std::unexpected(last_failure(db));
    }
  }
  return {};
}

}  // namespace

std::expected<bool, SqliteError> has_foreign_key_violations(Connection& db) {
  const auto violated = sql::query_one(db, "SELECT EXISTS(SELECT 1 FROM pragma_foreign_key_check)",
                                       sql::read_boolean);
  if (!violated) return std::unexpected(last_failure(db));
  return *violated;
}

namespace {

std::string quoted_name(std::string_view name) {
  std::string quoted = "\"";
  for (const char c : name) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

// The columns of a table that its rows carry besides their row id: all but
// an INTEGER PRIMARY KEY, which is the row id under another name. Joined,
// quoted, in the table's order.
std::expected<std::string, SqliteError> columns_besides_row_id(Connection& db,
                                                               const std::string& table) {
  const auto columns = sql::query_all(
      db,
      "SELECT name, pk = 1 AND upper(type) = 'INTEGER' AND (SELECT count(*) FROM "
      "pragma_table_info(?1) WHERE pk > 0) = 1 FROM pragma_table_info(?1) ORDER BY cid",
      [](sql::Row& row) {
        auto name = row.text();
        return std::pair(std::move(name), row.boolean());
      },
      table);
  if (!columns) return std::unexpected(last_failure(db));
  std::string joined;
  for (const auto& [name, is_row_id] : *columns) {
    if (is_row_id) continue;
    if (!joined.empty()) joined += ',';
    joined += quoted_name(name);
  }
  return joined;
}

// Takes the rows of `table` out and puts them back in the order of their row
// ids, which SQLite then gives anew from 1 up: the table has no rows in
// between, and none of the program's tables counts its ids with
// AUTOINCREMENT.
std::expected<void, SqliteError> renumber_table(Connection& db, const std::string& table) {
  const auto columns = columns_besides_row_id(db, table);
  if (!columns) return std::unexpected(columns.error());
  const std::string name = "main." + quoted_name(table);
  const std::string statements[] = {
      "CREATE TEMP TABLE spinrok_renumbered AS SELECT rowid AS spinrok_old_row_id," + *columns +
          " FROM " + name,
      "DELETE FROM " + name,
      "INSERT INTO " + name + "(" + *columns + ") SELECT " + *columns +
          " FROM temp.spinrok_renumbered ORDER BY spinrok_old_row_id",
      "DROP TABLE temp.spinrok_renumbered",
  };
  for (const auto& statement : statements) {
    if (!sql::execute(db, statement)) return std::unexpected(last_failure(db));
  }
  return {};
}

// Foreign-key enforcement and triggers off on a connection while it lasts.
// The triggers that keep history and closed competitions unchanged would
// refuse taking rows out, and enforcement would refuse it or take the rows
// that point at them along; the rows come back the same, only their ids
// change.
class RowsMoving {
 public:
  static std::expected<RowsMoving, SqliteError> begin(Connection& db) {
    if (!sql::execute(db, "PRAGMA foreign_keys=OFF;")) return std::unexpected(last_failure(db));
    RowsMoving moving(db);
    if (const int rc = sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
        rc != SQLITE_OK) {
      return std::unexpected(SqliteError{rc, "cannot turn triggers off"});
    }
    return moving;
  }

  // Both back on; the first failure to.
  std::expected<void, SqliteError> end() {
    if (db_ == nullptr) return {};
    Connection& db = *std::exchange(db_, nullptr);
    const int rc = sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_ENABLE_TRIGGER, 1, nullptr);
    if (!sql::execute(db, "PRAGMA foreign_keys=ON;")) return std::unexpected(last_failure(db));
    if (rc != SQLITE_OK) return std::unexpected(SqliteError{rc, "cannot turn triggers on"});
    return {};
  }

  RowsMoving(RowsMoving&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}
  RowsMoving& operator=(RowsMoving&&) = delete;
  ~RowsMoving() { (void)end(); }

 private:
  explicit RowsMoving(Connection& db) : db_(&db) {}
  Connection* db_;
};

}  // namespace

std::expected<void, SqliteError> renumber_rows_near_the_end(Connection& db) {
  const auto tables = sql::query_all(
      db, "SELECT name FROM sqlite_schema WHERE type='table' AND name NOT GLOB 'sqlite_*'",
      sql::read_text);
  if (!tables) return std::unexpected(last_failure(db));
  std::vector<std::string> near_the_end;
  for (const auto& table : *tables) {
    const auto largest = sql::query_one(
        db, "SELECT ifnull(max(rowid),0) FROM main." + quoted_name(table), sql::read_integer);
    if (!largest) return std::unexpected(last_failure(db));
    if (*largest >= kRowIdLimit) near_the_end.push_back(table);
  }
  if (near_the_end.empty()) return {};
  auto moving = RowsMoving::begin(db);
  if (!moving) return std::unexpected(moving.error());
  {
    auto transaction = sql::Transaction::begin(db, sql::Begin::deferred);
    if (!transaction) return std::unexpected(last_failure(db));
    for (const auto& table : near_the_end) {
      if (auto renumbered = renumber_table(db, table); !renumbered) return renumbered;
    }
    if (!transaction->commit()) return std::unexpected(last_failure(db));
  }
  return moving->end();
}

std::expected<void, SqliteError> take_a_write(Connection& db) {
  auto transaction = sql::Transaction::begin(db, sql::Begin::immediate);
  if (!transaction) return std::unexpected(last_failure(db));
  // A table made and filled reads the schema, takes pages from the end of
  // the file and writes the header: the paths that every save takes.
  if (!sql::execute(db, "CREATE TABLE main.spinrok_trial_write(value)") ||
      !sql::execute(db, "INSERT INTO main.spinrok_trial_write VALUES (zeroblob(65536))")) {
    return std::unexpected(last_failure(db));
  }
  // The transaction is rolled back as it goes.
  return {};
}

std::expected<bool, SqliteError> has_core_columns(Connection& db) {
  const auto present = sql::query_one(
      db,
      "SELECT EXISTS(SELECT 1 FROM pragma_table_info('tournaments') WHERE name='name') AND "
      "EXISTS(SELECT 1 FROM pragma_table_info('categories') WHERE name='tournament_id')",
      sql::read_boolean);
  if (!present) return std::unexpected(last_failure(db));
  return *present;
}

namespace {

// A check run through the store's own reads, which answer only a code: the
// SQLite failure behind it, when there was one, tells a full disk from a
// stored value that does not read (SQLITE_MISMATCH, the file's own fault).
template <class Read>
std::expected<bool, SqliteError> reads_through(Connection& db, Read&& read) {
  (void)db.take_failure();
  if (read()) return true;
  if (auto failure = db.take_failure()) return std::unexpected(std::move(*failure));
  return false;
}

}  // namespace

std::expected<void, ErrorCode> restore_staged_copy(const fs::path& stage_path,
                                                   Connection& candidate, Store& store,
                                                   const fs::path& folder,
                                                   const BackupEnvironment& environment) {
  using enum RestoreStep;
  const RestoreSteps steps(environment);
  // Declared first, so that it goes last: after every connection to the stage.
  std::optional<HeldFile> stage_file;
  auto stage = steps.produce(open_stage, [&]() -> std::expected<Connection, ErrorCode> {
    stage_file = HeldFile::create(stage_path, remove_staged_file);
    // The system's reason is noted.
    if (!stage_file) return std::unexpected(ErrorCode::storage);
    auto opened = Connection::open(stage_path.string());
    if (!opened) return std::unexpected(steps.failed(open_stage, opened.error()));
    // The live connection read the rows of its schema long before a
    // restore, which settled its text encoding for good, and it reads the
    // header copied into it against that: a file whose encoding field names
    // none it can read fails every statement there. A connection that has
    // read no schema row yet takes such a field for UTF-8 instead, so the
    // stage's is given a row to read first, in the file that the copy then
    // replaces whole: it reads the candidate as the live connection will.
    if (!sql::execute(*opened, "CREATE TABLE spinrok_stage(value)")) {
      return std::unexpected(steps.failed(open_stage, last_failure(*opened)));
    }
    return std::move(*opened);
  });
  if (!stage) return std::unexpected(stage.error());
  // Nothing in the candidate's schema may run code of ours while it is read.
  auto done = steps.produce(distrust_stage_schema, [&]() -> std::expected<void, SqliteError> {
    if (!sql::execute(*stage, "PRAGMA trusted_schema=OFF;")) {
      return std::unexpected(last_failure(*stage));
    }
    return {};
  });
  if (!done) return done;
  // The stage's header goes into the live file as it is: a WAL candidate
  // would turn the live file into WAL for good, which no later restore of a
  // file with another page size can copy into.
  done = steps.produce(
      copy_to_stage, [&] { return copy_in_rollback_mode(candidate, *stage, environment.pacing); });
  if (!done) return done;
  // The live file takes the stage's header as it is, and with it every field
  // that says how SQLite may read and write it (the versions that make a
  // file read-only, the text encoding, and any the checks above do not
  // know of). What the stage's connection can write, the live one can once
  // the stage is copied into it; so before anything else writes the stage,
  // a write into it, taken back, proves that the restored file can be
  // saved into.
  done = steps.produce(write_stage, [&] { return take_a_write(*stage); });
  if (!done) return done;
  // Statistics need not travel into the live file, and a fresh schema has
  // none to compare them with.
  done = steps.produce(drop_stage_statistics, [&] { return drop_statistics(*stage); });
  if (!done) return done;
  auto migrated = steps.produce(migrate_stage, [&] { return migrate(std::move(*stage)); });
  if (!migrated) return std::unexpected(migrated.error());
  // The schema a backup must end up with is whatever a fresh database gets
  // from the same migrations.
  auto fresh = steps.produce(open_fresh, [] { return Connection::open(":memory:"); });
  if (!fresh) return std::unexpected(fresh.error());
  auto fresh_migrated = steps.produce(migrate_fresh, [&] { return migrate(std::move(*fresh)); });
  if (!fresh_migrated) return std::unexpected(fresh_migrated.error());
  const auto stage_schema =
      steps.produce(read_stage_schema, [&] { return read_schema_rows(*migrated); });
  if (!stage_schema) return std::unexpected(stage_schema.error());
  const auto fresh_schema =
      steps.produce(read_fresh_schema, [&] { return read_schema_rows(*fresh_migrated); });
  if (!fresh_schema) return std::unexpected(fresh_schema.error());
  done = steps.check(compare_schemas, [&]() -> std::expected<bool, SqliteError> {
    return *stage_schema == *fresh_schema;
  });
  if (!done) return done;
  done = steps.produce(renumber_stage_rows, [&] { return renumber_rows_near_the_end(*migrated); });
  if (!done) return done;
  done = steps.check(check_foreign_keys, [&]() -> std::expected<bool, SqliteError> {
    const auto violated = has_foreign_key_violations(*migrated);
    if (!violated) return std::unexpected(violated.error());
    return !*violated;
  });
  if (!done) return done;
  // Read the stage as the program will read the live database afterwards.
  Store staged = BackupAccess::adopt(std::move(*migrated));
  Connection& staged_db = BackupAccess::connection(staged);
  done = steps.check(read_stage_tournaments, [&] {
    return reads_through(staged_db, [&] { return staged.list_tournaments().has_value(); });
  });
  if (!done) return done;
  done = steps.check(read_stage_values, [&] {
    return reads_through(staged_db, [&] { return every_stored_value_reads(staged_db); });
  });
  if (!done) return done;
  if (done = steps.reach(backup_live); !done) return done;
  // The live file is locked from before its backup until the stage has
  // replaced it, so that a write another program commits meanwhile is either
  // in the backup or waits for the restore to end: never lost in between.
  Connection& live = BackupAccess::connection(store);
  // The backup is the live file's bytes, which are the whole database only
  // under a rollback journal: a file that another tool left in WAL mode is
  // brought back to it first, its log folded in.
  const auto mode = sql::query_one(live, "PRAGMA journal_mode=DELETE", sql::read_text);
  if (!mode) return std::unexpected(steps.failed(copy_to_live, last_failure(live)));
  if (*mode != "delete") {
    return std::unexpected(
        steps.failed(copy_to_live, {SQLITE_BUSY, "the live database stays in " + *mode + " mode"}));
  }
  std::optional<std::expected<void, ErrorCode>> under_lock;
  const auto copied = copy_database(staged_db, live, environment.pacing, [&] {
    const auto backup =
        write_backup_file(store, folder, kBeforeRestoreBackup, environment.now,
                          [&](const fs::path&, int fd) { return copy_locked_file(live, fd); });
    if (backup) {
      under_lock = steps.reach(copy_to_live);
    } else {
      under_lock = std::unexpected(backup.error());
    }
    return under_lock->has_value();
  });
  // A backup that failed under the lock has noted its own reason.
  if (under_lock && !*under_lock) return *under_lock;
  if (!copied) return std::unexpected(steps.failed(copy_to_live, copied.error()));
  return steps.produce(enforce_foreign_keys, [&]() -> std::expected<void, SqliteError> {
    if (!sql::execute(live, "PRAGMA foreign_keys=ON;")) return std::unexpected(last_failure(live));
    return {};
  });
}

std::expected<void, ErrorCode> validate_and_restore_backup(Store& store, const fs::path& folder,
                                                           const fs::path& candidate_path,
                                                           const BackupEnvironment& environment) {
  using enum RestoreStep;
  const RestoreSteps steps(environment);
  auto candidate = steps.produce(
      open_candidate, [&] { return Connection::open_read_only(candidate_path.string()); });
  if (!candidate) return std::unexpected(candidate.error());
  auto done = steps.produce(distrust_candidate_schema, [&]() -> std::expected<void, SqliteError> {
    if (!sql::execute(*candidate, "PRAGMA trusted_schema=OFF;")) {
      return std::unexpected(last_failure(*candidate));
    }
    return {};
  });
  if (!done) return done;
  // One header value or pragma answer of the candidate, judged by `accepts`.
  const auto judged = [&](std::string_view pragma, auto read, auto accepts) {
    return [&candidate, pragma, read, accepts]() -> std::expected<bool, SqliteError> {
      const auto value = sql::query_one(*candidate, pragma, read);
      if (!value) return std::unexpected(last_failure(*candidate));
      return accepts(*value);
    };
  };
  done = steps.check(check_version,
                     judged("PRAGMA user_version", sql::read_integer, [](std::int64_t version) {
                       return version >= 1 && version <= SCHEMA_VERSION;
                     }));
  if (!done) return done;
  // Files written before schema version 18 carry no application id.
  done = steps.check(check_application_id,
                     judged("PRAGMA application_id", sql::read_integer,
                            [](std::int64_t id) { return id == 0 || id == APPLICATION_ID; }));
  if (!done) return done;
  done = steps.check(quick_check, judged("PRAGMA quick_check", sql::read_text,
                                         [](const std::string& check) { return check == "ok"; }));
  if (!done) return done;
  // The stage takes the candidate's text encoding, and the live file the
  // stage's, which then no longer matches what the live connection reads
  // and writes: every later statement would fail.
  done = steps.check(check_encoding,
                     judged("PRAGMA encoding", sql::read_text,
                            [](const std::string& encoding) { return encoding == "UTF-8"; }));
  if (!done) return done;
  done = steps.check(check_core_columns, [&] { return has_core_columns(*candidate); });
  if (!done) return done;
  const auto stage = new_transient_path(store, folder, kStageFile);
  return restore_staged_copy(stage, *candidate, store, folder, environment);
}

std::expected<void, ErrorCode> validate_and_restore_backup(Store& store, const fs::path& folder,
                                                           const fs::path& candidate,
                                                           const SystemClock& now) {
  return validate_and_restore_backup(store, folder, candidate, environment_at(now));
}

std::expected<void, ErrorCode> restore_listed_backup(Store& store, const fs::path& folder,
                                                     std::string_view name,
                                                     const SystemClock& now) {
  const auto path = resolve_backup_path(folder, name);
  if (!path) return std::unexpected(path.error());
  // The restore reads a copy of its own, never the listed file: SQLite leaves
  // a -wal and a -shm beside a file in WAL mode that it opens read-only, and
  // beside a file of the folder those cannot be told from a tool's own, which
  // must stay. The copy is of the file alone, so a file that SQLite reads
  // with a side file (a -wal that holds commits, a hot journal) is refused,
  // before the copy and again after it, when a tool may have committed,
  // folded its log in or begun a write meanwhile.
  if (auto alone = refuse_unless_whole_alone(*path); !alone) return alone;
  const int from = ::open(path->c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (from < 0) return system_call_failure("open a backup to restore");
  const auto copy_path = new_transient_path(store, folder, kImportFile);
  // Held until the restore has closed every connection to it, then deleted.
  auto copy = HeldFile::create(copy_path, remove_staged_file);
  const bool copied = copy && copy_all(from, copy->descriptor());
  ::close(from);
  if (!copied) return std::unexpected(ErrorCode::storage);
  if (auto alone = refuse_unless_whole_alone(*path); !alone) return alone;
  return validate_and_restore_backup(store, folder, copy_path, now);
}

std::expected<void, ErrorCode> import_backup_bytes(Store& store, const fs::path& folder,
                                                   std::span<const std::uint8_t> bytes,
                                                   const SystemClock& now) {
  return import_backup_bytes(store, folder, bytes, environment_at(now));
}

std::expected<void, ErrorCode> import_backup_bytes(Store& store, const fs::path& folder,
                                                   std::span<const std::uint8_t> bytes,
                                                   const BackupEnvironment& environment) {
  std::size_t done = 0;
  const ImportSource source{bytes.size(), [&](std::span<std::uint8_t> into) {
                              std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(done),
                                          into.size(), into.begin());
                              done += into.size();
                            }};
  return import_backup_source(store, folder, source, environment);
}

std::expected<void, ErrorCode> import_backup_source(Store& store, const fs::path& folder,
                                                    const ImportSource& source,
                                                    const SystemClock& now) {
  return import_backup_source(store, folder, source, environment_at(now));
}

std::expected<void, ErrorCode> import_backup_source(Store& store, const fs::path& folder,
                                                    const ImportSource& source,
                                                    const BackupEnvironment& environment) {
  if (source.size < kMinImportBytes || source.size > kMaxImportBytes) {
    note_backup_refusal("the upload's size check");
    return std::unexpected(ErrorCode::invalid_backup);
  }
  // The first piece holds the header, which is checked before anything is
  // written.
  std::vector<std::uint8_t> piece(std::min<std::size_t>(source.size, kImportPieceBytes));
  source.read(piece);
  if (!std::equal(kSqliteHeader.begin(), kSqliteHeader.end(), piece.begin(),
                  [](char expected, std::uint8_t byte) {
                    return static_cast<std::uint8_t>(expected) == byte;
                  })) {
    note_backup_refusal("the upload's header check");
    return std::unexpected(ErrorCode::invalid_backup);
  }
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return file_failure("create the backups folder", error);
  const auto path = new_transient_path(store, folder, kImportFile);
  // Held until the restore has closed every connection to it, then deleted.
  const auto upload = write_new_file(path, source, piece);
  if (!upload) return std::unexpected(ErrorCode::storage);
  return validate_and_restore_backup(store, folder, path, environment);
}

}  // namespace spinrok
