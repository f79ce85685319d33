#pragma once
// The SQLite connection under a store, and what SQLite said when opening or
// migrating one failed.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;

namespace spinrok {

// SQLite's extended result code and message. The program only tells success
// from failure; the text is for the maintainer reading the log.
struct SqliteError {
  int code = 0;
  std::string message;
};

// One open SQLite connection: read-write, created when missing, URI names
// accepted, no SQLite mutex (one thread at a time uses it), 5-second busy
// timeout. Closed when destroyed.
class Connection {
 public:
  static std::expected<Connection, SqliteError> open(const std::string& path);
  // The same with SQLite's read-only flag alone: nothing is created, and no
  // statement on the connection can change the file.
  static std::expected<Connection, SqliteError> open_read_only(const std::string& path);

  Connection(Connection&&) noexcept = default;
  Connection& operator=(Connection&&) noexcept = default;
  ~Connection() = default;

  sqlite3* handle() const { return handle_.get(); }

  // True while a transaction is open (SQLite's autocommit flag is off).
  bool in_transaction() const;

  // Why the latest statement failed, when one failed since the last take;
  // taking forgets it, so that a later answer never reports an older failure.
  std::optional<SqliteError> take_failure();

 private:
  // The statement layer's notes on this connection (storage's src/statement_hooks.hpp).
  friend struct StatementNotes;

  struct Close {
    void operator()(sqlite3* db) const;
  };

  explicit Connection(sqlite3* db) : handle_(db) {}
  static std::expected<Connection, SqliteError> open_with_flags(const std::string& path, int flags);

  std::unique_ptr<sqlite3, Close> handle_;
  std::function<bool(std::uint64_t, std::string_view)> hook_;
  std::uint64_t statements_ = 0;
  SqliteError last_failure_;
  bool failure_untaken_ = false;
};

}  // namespace spinrok
