// The maintainer's side of a `storage` or `invalid_backup` answer. The front
// end only ever sees the code; the log line says which command failed and
// why SQLite or the system refused, or which check refused a backup, and
// nothing else: never an argument, a bound value or a name.
#define G_LOG_DOMAIN "spinrok"

#include <glib.h>

#include "dispatch.hpp"
#include "spinrok/storage/backup.hpp"
#include "spinrok/storage/file_failure.hpp"

namespace spinrok::dispatch_detail {

namespace {

using Failure = std::expected<std::optional<SqliteError>, ErrorCode>;

Failure take_failure(Database& database) {
  return database.with([](OpenDatabase& db) -> Failure { return db.store.take_failure(); });
}

}  // namespace

void forget_storage_failure(Call& call, bool took_database) {
  (void)take_file_failure();
  (void)take_backup_refusal();
  if (took_database) (void)take_failure(*call.state().database);
}

void log_storage_answer(Call& call, bool took_database) {
  const char* command = call.command().c_str();
  // What the system said of a file or folder: a full disk and a folder
  // without the right to write read differently.
  const auto file = take_file_failure();
  const auto log_file_failure = [&](const char* otherwise) {
    if (file) {
      g_warning("%s answered storage: cannot %s: %s", command, file->operation.c_str(), file->reason.c_str());
    } else {
      g_warning("%s answered storage: %s", command, otherwise);
    }
  };
  if (!took_database) {
    log_file_failure("a file or folder operation failed");
    return;
  }
  const auto failure = take_failure(*call.state().database);
  if (!failure) {
    g_warning("%s answered storage: the database is refused after an earlier command ended abnormally",
              command);
  } else if (!*failure) {
    log_file_failure("a stored value or a file could not be used");
  } else {
    g_warning("%s answered storage: SQLite error %d: %s", command, (*failure)->code,
              (*failure)->message.c_str());
  }
}

void log_invalid_backup_answer(Call& call) {
  const char* command = call.command().c_str();
  const auto refusal = take_backup_refusal();
  if (!refusal) {
    g_warning("%s answered invalid_backup: no check said why", command);
  } else if (refusal->reason.empty()) {
    g_warning("%s answered invalid_backup: refused by %s", command, refusal->check.c_str());
  } else {
    g_warning("%s answered invalid_backup: refused by %s: %s", command, refusal->check.c_str(),
              refusal->reason.c_str());
  }
}

void log_abnormal_end(std::string_view command) {
  g_warning("%.*s ended abnormally and answered storage", static_cast<int>(command.size()), command.data());
}

}  // namespace spinrok::dispatch_detail
