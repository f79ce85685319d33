/*
 * Opens SQLite connections with a fixed setup and keeps, per connection, the latest noted failure
 * and a count of statements. Both ways of opening run through one function, which closes the
 * handle again when the open fails. StatementNotes records failures and asks the hook about a
 * statement; take_failure then hands a failure out once.
 */
#include "spinrok/storage/connection.hpp"

#include <sqlite3.h>

#include <utility>

#include "statement_hooks.hpp"

namespace spinrok {

namespace {
// Read-write, create when missing, URI file names, no connection mutex.
constexpr int kOpenFlags =
    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
static_assert(kOpenFlags == 0x8046);

constexpr int kBusyTimeoutMs = 5000;
}  // namespace

void Connection::Close::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

std::expected<Connection, SqliteError> Connection::open(const std::string& path) {
  return open_with_flags(path, kOpenFlags);
}

std::expected<Connection, SqliteError> Connection::open_read_only(const std::string& path) {
  return open_with_flags(path, SQLITE_OPEN_READONLY);
}

std::expected<Connection, SqliteError> Connection::open_with_flags(const std::string& path,
                                                                   int flags) {
  // SQLite reads c_str() up to the first NUL, so without this check a path of "a", NUL, "b" would
  // open the file "a".
  if (path.find('\0') != std::string::npos) {
    return std::unexpected(SqliteError{SQLITE_CANTOPEN, "the path holds a NUL character"});
  }
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  // SQLite hands back a handle even when the open fails; it must be closed.
  Connection connection(db);
  if (rc != SQLITE_OK) {
    // The text is read while connection still owns the handle. db is null when SQLite had no
    // memory for one, and then the general text of the code serves.
    return std::unexpected(
        SqliteError{rc, db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc)});
  }
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  return connection;
}

bool Connection::in_transaction() const { return sqlite3_get_autocommit(handle()) == 0; }

std::optional<SqliteError> Connection::take_failure() {
  if (!failure_untaken_) return std::nullopt;
  failure_untaken_ = false;
  return last_failure_;
}

void StatementNotes::set_hook(Connection& db, StatementHook hook) {
  db.hook_ = std::move(hook);
  db.statements_ = 0;
}

// The count rises before the hook is asked, and also without a hook, so the first statement after
// set_hook is number 1.
bool StatementNotes::refuses(Connection& db, std::string_view sql) {
  ++db.statements_;
  if (!db.hook_ || !db.hook_(db.statements_, sql)) return false;
  note(db, SQLITE_AUTH, "statement refused by the statement hook");
  return true;
}

// sqlite3_errmsg describes the connection's most recent call, so this must run before another
// SQLite call on it replaces the text.
void StatementNotes::note(Connection& db, int code) {
  db.last_failure_ = SqliteError{code, sqlite3_errmsg(db.handle())};
  db.failure_untaken_ = true;
}

void StatementNotes::note(Connection& db, int code, std::string_view message) {
  db.last_failure_ = SqliteError{code, std::string(message)};
  db.failure_untaken_ = true;
}

}  // namespace spinrok
