// The maintainer's side of a `storage` answer. The front end only ever sees
// the code; the log line says which command failed and why SQLite refused,
// and nothing else: never an argument, a bound value or a name.
#define G_LOG_DOMAIN "spinrok"

#include <glib.h>

#include "dispatch.hpp"

namespace spinrok::dispatch_detail {

namespace {

using Failure = std::expected<std::optional<SqliteError>, ErrorCode>;

Failure take_failure(Database& database) {
  return database.with([](OpenDatabase& db) -> Failure { return db.store.take_failure(); });
}

}  // namespace

void forget_storage_failure(Call& call) { (void)take_failure(*call.state().database); }

void log_storage_answer(Call& call, bool took_database) {
  const char* command = call.command().c_str();
  if (!took_database) {
    g_warning("%s answered storage: a file or folder operation failed", command);
    return;
  }
  const auto failure = take_failure(*call.state().database);
  if (!failure) {
    g_warning("%s answered storage: the database is refused after an earlier command ended abnormally",
              command);
  } else if (!*failure) {
    g_warning("%s answered storage: a stored value or a file could not be used", command);
  } else {
    g_warning("%s answered storage: SQLite error %d: %s", command, (*failure)->code,
              (*failure)->message.c_str());
  }
}

void log_abnormal_end(std::string_view command) {
  g_warning("%.*s ended abnormally and answered storage", static_cast<int>(command.size()), command.data());
}

}  // namespace spinrok::dispatch_detail
