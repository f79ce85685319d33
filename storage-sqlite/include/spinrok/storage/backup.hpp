#pragma once
// Backups: plain SQLite copies of the whole database, kept as files in the
// backups folder beside the database file.
//
// A backup is named "spinrok-<kind>-<unix seconds>-<uuid>.sqlite" with the
// kinds "manual", "auto" (at most one a day, the 14 newest kept) and
// "before-restore" (made right before a restore replaces the live content).
// It is written under a transient name and renamed only once it is complete
// and on disk, so a listed backup is always a whole database.
//
// A restore never touches the live database until the candidate, which must
// hold its texts in UTF-8 as the live file does, has been copied to a stage
// file, rid of SQLite's statistics tables (which any tool's ANALYZE leaves),
// migrated to the current schema, compared with a freshly migrated schema,
// given fresh row ids where a table's came near the end of their range,
// checked for broken foreign keys, and every value in it read as the
// program reads it (payloads, texts, covers and photos).
// The live file is then locked, a before-restore backup of it is made, and
// its content is replaced through the store's own connection in one
// transaction under the same lock: another program on the same file cannot
// commit anything in between that neither the backup nor the restored file
// would hold.
//
// Every operation answers invalid_backup for a file or name it does not
// accept, and notes which check refused it; storage when the file system,
// the clock or SQLite fails, a disk that fills or fails at any step
// included, with the system's or SQLite's reason noted. The caller holds the
// store exclusively for the whole call.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "spinrok/common/error_code.hpp"
#include "spinrok/records/answers.hpp"
#include "spinrok/storage/store.hpp"

namespace spinrok {

// The calendar clock, the one type of it in the program: it names and ages
// backups, and the commands take the current year from it. Tests fix it.
using SystemClock = std::function<std::chrono::system_clock::time_point()>;

inline constexpr std::string_view kManualBackup = "manual";
inline constexpr std::string_view kAutomaticBackup = "auto";
inline constexpr std::string_view kBeforeRestoreBackup = "before-restore";

// How many automatic backups are kept, and how old the newest may be before
// the next automatic backup is made.
inline constexpr std::size_t kKeptAutomaticBackups = 14;
inline constexpr std::int64_t kAutomaticBackupInterval = 86'400;  // seconds

// Uploaded files are refused outside these sizes before anything is written.
inline constexpr std::size_t kMinImportBytes = 16;
inline constexpr std::size_t kMaxImportBytes = 268'435'456;

// 7 to 160 bytes of ASCII letters, digits, "-", "." and "_", ending ".sqlite",
// with no "..": the only names a backup operation will join to the folder.
std::expected<void, ErrorCode> is_valid_backup_name(std::string_view name);

// Copies the live database into a new backup of `kind` in `folder` (created
// when missing). Answers the file with its size and the seconds its name
// carries.
std::expected<BackupFile, ErrorCode> create_backup_file(
    Store& store, const std::filesystem::path& folder, std::string_view kind,
    const SystemClock& now = std::chrono::system_clock::now);

// The backups in `folder`, newest first (ties: the greater name first). A
// folder that cannot be looked at lists as empty.
std::expected<std::vector<BackupFile>, ErrorCode> list_backup_files(
    const std::filesystem::path& folder);

// What a copy does in the pause between two of its steps, which lets others
// use the files: it sleeps, unless the caller has other work for that time
// (the program draws its window and serves its page meanwhile).
using CopyPause = std::function<void(std::chrono::milliseconds)>;

// Makes an automatic backup unless one is younger than a day (one dated in
// the future counts as new), then deletes the automatic backups beyond the
// 14 newest. Manual and before-restore backups are never deleted.
std::expected<void, ErrorCode> run_automatic_backup(
    Store& store, const std::filesystem::path& folder,
    const SystemClock& now = std::chrono::system_clock::now, const CopyPause& pause = {});

// The path of a listed backup: a valid name beginning "spinrok-" that names a
// regular file, not a symbolic link. invalid_backup otherwise.
std::expected<std::filesystem::path, ErrorCode> resolve_backup_path(
    const std::filesystem::path& folder, std::string_view name);

// Restores the live database from a listed backup, which stays in place. A
// backup with a "-wal" beside it that logs commits, or a hot "-journal", is
// refused: SQLite shows the file with them, and only the file itself would be
// restored.
std::expected<void, ErrorCode> restore_listed_backup(
    Store& store, const std::filesystem::path& folder, std::string_view name,
    const SystemClock& now = std::chrono::system_clock::now);

// Restores the live database from an uploaded file: 16 bytes to 256 MiB that
// begin with SQLite's header. The bytes are held in a transient file of the
// folder while they are checked, and deleted afterwards.
std::expected<void, ErrorCode> import_backup_bytes(
    Store& store, const std::filesystem::path& folder, std::span<const std::uint8_t> bytes,
    const SystemClock& now = std::chrono::system_clock::now);

// An uploaded file that is not in memory whole (the import decodes its text
// as it goes): its size, and a reader that fills each buffer it is handed
// with the next bytes of the file, in order.
struct ImportSource {
  std::uint64_t size = 0;
  std::function<void(std::span<std::uint8_t> into)> read;
};

// As import_backup_bytes, with the file read from `source` a piece of at most
// kImportPieceBytes at a time, straight into the transient file.
inline constexpr std::size_t kImportPieceBytes = 1024 * 1024;
std::expected<void, ErrorCode> import_backup_source(
    Store& store, const std::filesystem::path& folder, const ImportSource& source,
    const SystemClock& now = std::chrono::system_clock::now);

// Deletes what an interrupted backup, import or restore left in `folder`:
// its transient copies, exactly as the program names them ("pending-" and a
// backup's name, "import-" or "stage-" and a UUID and ".sqlite"), and their
// SQLite side files ("-wal", "-shm", "-journal"); regular files only. Listed
// backups and the person's other files are left alone, also those that only
// look alike, and so is a transient file that a running process still holds
// (each holds an advisory lock on its own while it uses them), with its side
// files: another program may be working on the same folder. For the start
// of the program, before this process uses the folder; a folder that does not
// exist holds nothing to sweep, and a file that cannot be deleted is storage.
std::expected<void, ErrorCode> sweep_backup_leftovers(const std::filesystem::path& folder);

// Why the latest backup operation of this thread answered invalid_backup:
// which check refused the file, the upload or the name, and SQLite's code and
// generic text where SQLite found the fault, for the maintainer's log line
// beside that answer. Neither ever holds a name, a path or a value that the
// file holds. Like a file failure's note, it is the thread's own: the latest
// refusal replaces it, and taking it forgets it.
struct BackupRefusal {
  std::string check;   // what refused it: "SQLite's quick check"
  std::string reason;  // "SQLite error 11: database disk image is malformed", or empty
  friend bool operator==(const BackupRefusal&, const BackupRefusal&) = default;
};
void note_backup_refusal(std::string_view check, std::string_view reason = {});
std::optional<BackupRefusal> take_backup_refusal();

// Checks the database file at `candidate` and, when it is acceptable,
// replaces the live content with it (migrated to the current schema).
std::expected<void, ErrorCode> validate_and_restore_backup(
    Store& store, const std::filesystem::path& folder, const std::filesystem::path& candidate,
    const SystemClock& now = std::chrono::system_clock::now);

}  // namespace spinrok
