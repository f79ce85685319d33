#include "spinrok/commands/backup_commands.hpp"

#include <filesystem>

#include "spinrok/commands/folders.hpp"
#include "spinrok/commands/report_commands.hpp"
#include "spinrok/common/base64.hpp"
#include "spinrok/storage/backup.hpp"
#include "spinrok/storage/kept_file.hpp"

namespace spinrok {

std::expected<Base64Reader, ErrorCode> read_backup_text(std::string_view encoded) {
  if (encoded.size() > max_backup_text_bytes) {
    note_backup_refusal("the upload text's size check");
    return std::unexpected(ErrorCode::invalid_backup);
  }
  auto reader = Base64Reader::open(encoded);
  if (!reader) {
    note_backup_refusal("the upload text's base64 check");
    return std::unexpected(ErrorCode::invalid_backup);
  }
  return *reader;
}

namespace {

// The backups folder: resolved anew for every command, and not created here;
// the storage operations create it where they write.
std::expected<std::filesystem::path, ErrorCode> backups_folder(const App& app) {
  const auto data = app.shell.data_folder();
  if (!data) return std::unexpected(ErrorCode::storage);
  return *data / "backups";
}

// Under the database lock, with the backups folder: the common steps of the
// commands that read or replace the live database.
template <class Operation>
auto with_backups(const App& app, Database& database, Operation operation) {
  using Result = std::invoke_result_t<Operation, OpenDatabase&, const std::filesystem::path&>;
  return database.with([&](OpenDatabase& db) -> Result {
    const auto folder = backups_folder(app);
    if (!folder) return std::unexpected(folder.error());
    return operation(db, *folder);
  });
}

}  // namespace

std::expected<std::vector<BackupFile>, ErrorCode> list_backups(const App& app) {
  const auto folder = backups_folder(app);
  if (!folder) return std::unexpected(folder.error());
  return list_backup_files(*folder);
}

std::expected<BackupFile, ErrorCode> create_backup(const App& app, Database& database) {
  return with_backups(app, database, [](OpenDatabase& db, const std::filesystem::path& folder) {
    return create_backup_file(db.store, folder, kManualBackup, db.now);
  });
}

std::expected<void, ErrorCode> automatic_backup(const App& app, Database& database) {
  return with_backups(app, database, [](OpenDatabase& db, const std::filesystem::path& folder) {
    return run_automatic_backup(db.store, folder, db.now);
  });
}

std::expected<std::string, ErrorCode> export_backup(const App& app, std::string_view name) {
  const auto folder = backups_folder(app);
  if (!folder) return std::unexpected(folder.error());
  const auto source = resolve_backup_path(*folder, name);
  if (!source) return std::unexpected(source.error());
  const auto exports = ensure_export_folder(app);
  if (!exports) return std::unexpected(exports.error());
  const std::filesystem::path target = *exports / exported_backup_name(app.new_id());
  if (auto copied = copy_kept_file(*source, target, is_export_file_name); !copied) {
    return std::unexpected(copied.error());
  }
  return path_text(target);
}

std::expected<void, ErrorCode> import_backup(const App& app, Database& database, std::string_view encoded) {
  auto reader = read_backup_text(encoded);
  if (!reader) return std::unexpected(reader.error());
  // The text is decoded as the transient file is written, a piece at a time:
  // up to 256 MiB of file never stand in memory beside their text.
  return with_backups(app, database, [&](OpenDatabase& db, const std::filesystem::path& folder) {
    const ImportSource source{reader->size(), [&](std::span<std::uint8_t> into) { reader->read(into); }};
    return import_backup_source(db.store, folder, source, db.now);
  });
}

std::expected<void, ErrorCode> restore_backup(const App& app, Database& database, std::string_view name) {
  return with_backups(app, database, [&](OpenDatabase& db, const std::filesystem::path& folder) {
    return restore_listed_backup(db.store, folder, name, db.now);
  });
}

}  // namespace spinrok
