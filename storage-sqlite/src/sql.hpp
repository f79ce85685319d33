#pragma once
// The statement layer every storage operation is written in.
//
// A statement is prepared when it runs and finalised when it is done; nothing
// is cached between operations. Parameters are positional (?1, ?2, ...) and a
// statement must declare exactly as many as it is given. Every failure of
// SQLite, and every value that does not convert, is ErrorCode::storage; a
// single-row read that finds no row is ErrorCode::not_found where the caller
// asks for a row it requires.
//
//   auto name = query_one(db, "SELECT name FROM players WHERE id=?1", read_text, id);
//   auto changed = execute(db, "UPDATE entries SET status=?2 WHERE id=?1", id, "withdrawn");
//
// Writes of several statements go through write_transaction (BEGIN IMMEDIATE),
// deferred_write_transaction (BEGIN DEFERRED) or, for reads that must see one
// state, read_transaction (always rolled back).

#include <sqlite3.h>

#include <concepts>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "spinrok/common/error_code.hpp"
#include "spinrok/common/uuid.hpp"
#include "spinrok/storage/connection.hpp"
#include "statement_hooks.hpp"

namespace spinrok::sql {

// ---------------------------------------------------------------------------
// Reading a row.

// The current row of a statement, read left to right: each accessor takes the
// next column. A column of the wrong storage class or a value out of range
// marks the row failed and yields a default; the query functions check the
// mark after the reader returns, and also that the reader took every column,
// so a reader cannot forget a check or drift out of step with its SELECT.
class Row {
 public:
  explicit Row(sqlite3_stmt* statement) : statement_(statement) {}

  std::string text();
  std::optional<std::string> optional_text();
  std::int64_t integer();
  std::optional<std::int64_t> optional_integer();
  bool boolean();  // any integer other than 0 is true
  Uuid uuid();     // a text that the UUID parser accepts

  // An integer that must fit T (a revision is integer_as<std::uint32_t>()).
  template <std::integral T>
  T integer_as() {
    return narrow<T>(integer());
  }
  template <std::integral T>
  std::optional<T> optional_integer_as() {
    auto value = optional_integer();
    if (!value) return std::nullopt;
    return narrow<T>(*value);
  }

  // A text turned into a value by `parse`, which answers nullopt (or an
  // error) for a text it does not accept: an enumeration name, a JSON record.
  // Every such reader accepts valid UTF-8 alone (enumeration names are ASCII,
  // the JSON reader refuses ill-formed UTF-8), so the text is not checked
  // beforehand as well: a payload of tens of kilobytes is read once, not
  // twice, on every load.
  template <class Parse>
  auto parsed(Parse&& parse) {
    auto value = parse(stored_bytes_view());
    using Value = std::remove_cvref_t<decltype(*value)>;
    if (!value) {
      reject();
      return Value{};
    }
    return Value(std::move(*value));
  }

  // The next column's text without a copy, valid until the statement steps
  // on: for texts that are only read through, such as stored JSON.
  std::string_view text_view();

  // For a reader that finds a value it cannot accept.
  void reject() { failed_ = true; }

  // Every column was read and none failed.
  bool complete() const;

 private:
  template <std::integral T>
  T narrow(std::int64_t value) {
    if (!std::in_range<T>(value)) {
      reject();
      return T{};
    }
    return static_cast<T>(value);
  }
  // The next column's index when it holds `type`; marks the row otherwise.
  std::optional<int> take(int type);
  std::optional<int> take_nullable(int type, bool& is_null);
  std::string_view text_view_at(int column);
  // The next column's stored bytes, not checked to be UTF-8.
  std::string_view stored_bytes_view();
  std::string_view stored_bytes_at(int column);

  sqlite3_stmt* statement_;
  int next_ = 0;
  bool failed_ = false;
};

// Ready-made readers of a one-column row.
inline std::string read_text(Row& row) { return row.text(); }
inline std::int64_t read_integer(Row& row) { return row.integer(); }
inline bool read_boolean(Row& row) { return row.boolean(); }

// ---------------------------------------------------------------------------
// Binding parameters.

int bind(sqlite3_stmt* statement, int index, std::nullptr_t);
int bind(sqlite3_stmt* statement, int index, std::int64_t value);
int bind(sqlite3_stmt* statement, int index, std::uint64_t value);  // must fit int64
int bind(sqlite3_stmt* statement, int index, std::string_view value);
int bind(sqlite3_stmt* statement, int index, const Uuid& value);  // its 36-character text
inline int bind(sqlite3_stmt* statement, int index, const std::string& value) {
  return bind(statement, index, std::string_view(value));
}
inline int bind(sqlite3_stmt* statement, int index, const char* value) {
  return bind(statement, index, std::string_view(value));
}
inline int bind(sqlite3_stmt* statement, int index, bool value) {
  return bind(statement, index, std::int64_t{value ? 1 : 0});
}
template <std::integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, std::int64_t> &&
           !std::same_as<T, std::uint64_t>)
int bind(sqlite3_stmt* statement, int index, T value) {
  if constexpr (std::is_signed_v<T>) {
    return bind(statement, index, static_cast<std::int64_t>(value));
  } else {
    return bind(statement, index, static_cast<std::uint64_t>(value));
  }
}
template <class T>
int bind(sqlite3_stmt* statement, int index, const std::optional<T>& value) {
  return value ? bind(statement, index, *value) : bind(statement, index, nullptr);
}

// ---------------------------------------------------------------------------
// Statements.

class Statement {
 public:
  // Prepares one statement (`sql` must hold exactly one) and binds `params` to
  // ?1, ?2, ...; fails unless the statement declares exactly that many.
  template <class... Params>
  static std::expected<Statement, ErrorCode> prepare(Connection& db, std::string_view sql,
                                                     const Params&... params) {
    auto statement = prepare_unbound(db, sql);
    if (!statement) return std::unexpected(statement.error());
    if (auto bound = statement->bind_all(params...); !bound) {
      return std::unexpected(bound.error());
    }
    return statement;
  }

  // Makes the statement ready to run again from the start with new
  // parameters, for a command that runs one statement for many rows: it is
  // prepared once instead of once per row. The statement hook sees each run
  // as it sees each prepared statement.
  template <class... Params>
  std::expected<void, ErrorCode> rebind(const Params&... params) {
    if (refuses_statement(*db_, sqlite3_sql(raw()))) return std::unexpected(ErrorCode::storage);
    // The code of the reset repeats the last step's failure, which that step
    // has already answered.
    (void)sqlite3_reset(raw());
    return bind_all(params...);
  }

  // Runs the statement up to its next row: true when a row is ready, false
  // when it has finished.
  std::expected<bool, ErrorCode> step();

  // The current row; valid until the next step.
  Row row() { return Row(raw()); }

  sqlite3_stmt* raw() const { return statement_.get(); }

 private:
  struct Finalize {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
  };
  Statement(Connection& db, sqlite3_stmt* statement) : db_(&db), statement_(statement) {}
  template <class... Params>
  std::expected<void, ErrorCode> bind_all(const Params&... params) {
    if (sqlite3_bind_parameter_count(raw()) != static_cast<int>(sizeof...(params))) {
      note_failure(*db_, SQLITE_RANGE, "the statement declares another number of parameters");
      return std::unexpected(ErrorCode::storage);
    }
    int index = 0;
    int rc = SQLITE_OK;
    ((rc = rc == SQLITE_OK ? bind(raw(), ++index, params) : rc), ...);
    if (rc != SQLITE_OK) {
      note_failure(*db_, rc);
      return std::unexpected(ErrorCode::storage);
    }
    return {};
  }
  static std::expected<Statement, ErrorCode> prepare_unbound(Connection& db, std::string_view sql);

  Connection* db_;
  std::unique_ptr<sqlite3_stmt, Finalize> statement_;
};

template <class Reader>
using ReadValue = std::remove_cvref_t<std::invoke_result_t<Reader&, Row&>>;

// Runs a statement that returns no rows and answers the number of rows it
// inserted, updated or deleted (meaningful for those statements only).
namespace detail {
std::expected<std::int64_t, ErrorCode> run_for_effect(Connection& db, Statement& statement);
}  // namespace detail

template <class... Params>
std::expected<std::int64_t, ErrorCode> execute(Connection& db, std::string_view sql,
                                               const Params&... params) {
  auto statement = Statement::prepare(db, sql, params...);
  if (!statement) return std::unexpected(statement.error());
  return detail::run_for_effect(db, *statement);
}

// The same for one statement that a command runs many times: `statement`
// holds it from the first run, which prepares it, and each later run binds
// the new parameters to it (`sql` must be the same text every time).
template <class... Params>
std::expected<std::int64_t, ErrorCode> execute_again(Connection& db,
                                                     std::optional<Statement>& statement,
                                                     std::string_view sql,
                                                     const Params&... params) {
  if (!statement) {
    auto prepared = Statement::prepare(db, sql, params...);
    if (!prepared) return std::unexpected(prepared.error());
    statement.emplace(std::move(*prepared));
  } else if (auto bound = statement->rebind(params...); !bound) {
    return std::unexpected(bound.error());
  }
  return detail::run_for_effect(db, *statement);
}

// The first row through `read`, or nullopt when there is none. Further rows
// are not looked at.
template <class Reader, class... Params>
std::expected<std::optional<ReadValue<Reader>>, ErrorCode> query_optional(Connection& db,
                                                                          std::string_view sql,
                                                                          Reader&& read,
                                                                          const Params&... params) {
  auto statement = Statement::prepare(db, sql, params...);
  if (!statement) return std::unexpected(statement.error());
  auto has_row = statement->step();
  if (!has_row) return std::unexpected(has_row.error());
  if (!*has_row) return std::nullopt;
  Row row = statement->row();
  auto value = read(row);
  if (!row.complete()) {
    note_failure(db, SQLITE_MISMATCH, "a stored value cannot be read");
    return std::unexpected(ErrorCode::storage);
  }
  return std::optional<ReadValue<Reader>>(std::move(value));
}

// The first row through `read`; not_found when there is none.
template <class Reader, class... Params>
std::expected<ReadValue<Reader>, ErrorCode> query_one(Connection& db, std::string_view sql,
                                                      Reader&& read, const Params&... params) {
  auto value = query_optional(db, sql, read, params...);
  if (!value) return std::unexpected(value.error());
  if (!*value) return std::unexpected(ErrorCode::not_found);
  return std::move(**value);
}

// Every row through `read`, in the statement's order; the first row that
// cannot be read ends the query.
template <class Reader, class... Params>
std::expected<std::vector<ReadValue<Reader>>, ErrorCode> query_all(Connection& db,
                                                                   std::string_view sql,
                                                                   Reader&& read,
                                                                   const Params&... params) {
  auto statement = Statement::prepare(db, sql, params...);
  if (!statement) return std::unexpected(statement.error());
  std::vector<ReadValue<Reader>> values;
  for (;;) {
    auto has_row = statement->step();
    if (!has_row) return std::unexpected(has_row.error());
    if (!*has_row) return values;
    Row row = statement->row();
    values.push_back(read(row));
    if (!row.complete()) {
      note_failure(db, SQLITE_MISMATCH, "a stored value cannot be read");
      return std::unexpected(ErrorCode::storage);
    }
  }
}

// Runs a text of several statements one after another (comments allowed),
// stepping each to its end; the first failure stops the batch.
std::expected<void, ErrorCode> execute_batch(Connection& db, std::string_view sql);

// ---------------------------------------------------------------------------
// Transactions.

enum class Begin : std::uint8_t { immediate, deferred };

// An open transaction. Unless commit() succeeds, the destructor rolls it back,
// but only while the connection is still inside a transaction: SQLite ends
// some failed transactions by itself, and a ROLLBACK then would be a failure
// of its own. A failed ROLLBACK is ignored; the caller keeps its code.
class [[nodiscard]] Transaction {
 public:
  static std::expected<Transaction, ErrorCode> begin(Connection& db, Begin kind);

  std::expected<void, ErrorCode> commit();

  Transaction(Transaction&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}
  Transaction& operator=(Transaction&&) = delete;
  ~Transaction();

 private:
  explicit Transaction(Connection& db) : db_(&db) {}
  Connection* db_;  // null once committed or moved from
};

// ROLLBACK when the connection is inside a transaction; its outcome ignored.
void rollback_if_open(Connection& db);

template <class Body>
using BodyResult = std::invoke_result_t<Body&>;

namespace detail {
template <class Body>
BodyResult<Body> run_and_commit(Connection& db, Begin kind, Body& body) {
  auto transaction = Transaction::begin(db, kind);
  if (!transaction) return std::unexpected(transaction.error());
  auto result = body();
  if (!result) return result;
  if (auto committed = transaction->commit(); !committed) {
    return std::unexpected(committed.error());
  }
  return result;
}
}  // namespace detail

// Runs `body` (answering std::expected<T, ErrorCode>) between BEGIN IMMEDIATE
// and COMMIT: the write lock is taken at once, so every check in the body sees
// the state its writes change. A failure anywhere leaves nothing written.
template <class Body>
BodyResult<Body> write_transaction(Connection& db, Body&& body) {
  return detail::run_and_commit(db, Begin::immediate, body);
}

// The same between BEGIN DEFERRED and COMMIT.
template <class Body>
BodyResult<Body> deferred_write_transaction(Connection& db, Body&& body) {
  return detail::run_and_commit(db, Begin::deferred, body);
}

// Runs `body` inside BEGIN DEFERRED so that its queries see one state, and
// rolls back whatever the outcome; the body's answer is kept even when the
// ROLLBACK fails.
template <class Body>
BodyResult<Body> read_transaction(Connection& db, Body&& body) {
  auto transaction = Transaction::begin(db, Begin::deferred);
  if (!transaction) return std::unexpected(transaction.error());
  return body();
}

}  // namespace spinrok::sql
