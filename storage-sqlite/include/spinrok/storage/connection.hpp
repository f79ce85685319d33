#pragma once
// The SQLite connection under a store, and what SQLite said when opening or
// migrating one failed.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

struct sqlite3;

namespace spinrok {

// SQLite's extended result code and message. The program only tells success
// from failure; the text is for a person reading a test failure.
struct SqliteError {
  int code = 0;
  std::string message;
};

// Consulted before every statement a connection prepares, with the statement's
// number (counting from 1 since the hook was set) and its text. Answering true
// makes the statement fail as if SQLite had refused it. Tests use this to break
// or interrupt a write at any statement; the program never sets one.
using StatementHook = std::function<bool(std::uint64_t number, std::string_view sql)>;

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

  void set_statement_hook(StatementHook hook);

  // For the statement layer: counts the statement and asks the hook whether it
  // must fail. A refused statement is remembered as the last failure.
  bool refuses_statement(std::string_view sql);

  // Why the last failing statement failed; kept until the next failure.
  const SqliteError& last_failure() const { return last_failure_; }
  void note_failure(int code);                            // SQLite's own message
  void note_failure(int code, std::string_view message);  // a failure of ours

 private:
  struct Close {
    void operator()(sqlite3* db) const;
  };

  explicit Connection(sqlite3* db) : handle_(db) {}
  static std::expected<Connection, SqliteError> open_with_flags(const std::string& path,
                                                                int flags);

  std::unique_ptr<sqlite3, Close> handle_;
  StatementHook hook_;
  std::uint64_t statements_ = 0;
  SqliteError last_failure_;
};

}  // namespace spinrok
