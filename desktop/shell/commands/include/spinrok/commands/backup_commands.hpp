#pragma once
// The backup commands: list, create, the automatic backup, export, import and
// restore. The file work is storage's; the bodies resolve the folders, check
// the imported text and hold the database lock where the live database is
// read or replaced.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "spinrok/commands/database.hpp"
#include "spinrok/commands/shell_services.hpp"
#include "spinrok/common/base64.hpp"
#include "spinrok/common/error_code.hpp"
#include "spinrok/records/answers.hpp"

namespace spinrok {

// The longest base64 text of an imported backup (360 MiB), checked before the
// text is decoded or any lock is taken.
inline constexpr std::size_t max_backup_text_bytes = 377'487'360;

// The bytes of an imported backup's text, to be read piece by piece: the text
// must be canonical standard base64 of at most max_backup_text_bytes, else
// invalid_backup. The empty text gives no bytes; whether they make a database
// is for storage to judge. The reader refers to the text.
std::expected<Base64Reader, ErrorCode> read_backup_text(std::string_view encoded);

// The backups in the data folder's "backups" folder, newest first. Takes no
// lock: it only reads the folder.
std::expected<std::vector<BackupFile>, ErrorCode> list_backups(const App& app);

// A manual backup of the live database.
std::expected<BackupFile, ErrorCode> create_backup(const App& app, Database& database);

// An automatic backup unless one is younger than a day; the oldest automatic
// backups beyond the newest 14 are deleted.
std::expected<void, ErrorCode> automatic_backup(const App& app, Database& database);

// Copies a listed backup into the export folder as
// "spinrok-backup-<uuid>.sqlite" and answers the copy's full path. The copy
// appears under that name only once it is whole (a kept file). The name is
// checked before the export folder is made. Takes no lock.
std::expected<std::string, ErrorCode> export_backup(const App& app, std::string_view name);

// Replaces the live database with an uploaded one, given as base64 text. The
// text is checked whole before the lock is taken, and decoded while the
// transient file is written.
std::expected<void, ErrorCode> import_backup(const App& app, Database& database, std::string_view encoded);

// Replaces the live database with a listed backup, after a before-restore
// backup of it.
std::expected<void, ErrorCode> restore_backup(const App& app, Database& database, std::string_view name);

}  // namespace spinrok
