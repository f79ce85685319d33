/*
 * Runs SQL on an SQLite connection, carrying C++ values into parameters and columns back out. A
 * statement is prepared, bound and stepped, and its current row is read through a Row, whose
 * accessors share a cursor and a failure mark: a failed read yields a default, and complete()
 * tells afterwards whether the values count. Batches take their own path, without parameters.
 * Transactions are plain statements plus a pointer that says whether one is still to be ended.
 */
#include "sql.hpp"

#include <algorithm>
#include <limits>

#include "spinrok/common/unicode.hpp"

namespace spinrok::sql {

namespace {

bool is_blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

}  // namespace

// ---------------------------------------------------------------------------
// Row

std::optional<int> Row::take(int type) {
  bool is_null = false;
  auto column = take_nullable(type, is_null);
  if (is_null) {
    reject();
    return std::nullopt;
  }
  return column;
}

// The cursor moves on before the checks, so a failed read uses up its column too. An empty result
// means NULL when is_null is set, with the row still good; otherwise the row is marked.
std::optional<int> Row::take_nullable(int type, bool& is_null) {
  const int column = next_++;
  is_null = false;
  // Once the row is marked, later reads stop here. SQLite leaves the result undefined for a column
  // index past the end.
  if (failed_ || column >= sqlite3_column_count(statement_)) {
    reject();
    return std::nullopt;
  }
  const int stored = sqlite3_column_type(statement_, column);
  if (stored == SQLITE_NULL) {
    is_null = true;
    return std::nullopt;
  }
  // SQLite would convert silently, giving the text 5 for an integer 5, so the stored class is
  // compared before the value is fetched.
  if (stored != type) {
    reject();
    return std::nullopt;
  }
  return column;
}

std::string_view Row::stored_bytes_at(int column) {
  // The text is asked for before the size, because this call may convert the value to UTF-8 and
  // the size must count the converted bytes.
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
  const int size = sqlite3_column_bytes(statement_, column);
  if (bytes == nullptr) {
    // An empty text may come back as a null pointer; running out of memory
    // while converting does too, and only the error code tells them apart.
    if (sqlite3_errcode(sqlite3_db_handle(statement_)) == SQLITE_NOMEM) reject();
    return {};
  }
  return std::string_view(bytes, static_cast<std::size_t>(size));
}

std::string_view Row::text_view_at(int column) {
  const auto text = stored_bytes_at(column);
  // SQLite hands back the stored bytes as they are; a file from elsewhere can
  // hold any. Such a text is an unreadable value, so that no answer ever
  // carries bytes that are not UTF-8.
  if (!is_valid_utf8(text)) {
    reject();
    return {};
  }
  return text;
}

std::string_view Row::text_view() {
  auto column = take(SQLITE_TEXT);
  return column ? text_view_at(*column) : std::string_view();
}

std::string_view Row::stored_bytes_view() {
  auto column = take(SQLITE_TEXT);
  return column ? stored_bytes_at(*column) : std::string_view();
}

std::string Row::text() { return std::string(text_view()); }

std::optional<std::string> Row::optional_text() {
  bool is_null = false;
  auto column = take_nullable(SQLITE_TEXT, is_null);
  if (!column) return std::nullopt;
  return std::string(text_view_at(*column));
}

std::int64_t Row::integer() {
  auto column = take(SQLITE_INTEGER);
  return column ? sqlite3_column_int64(statement_, *column) : 0;
}

std::optional<std::int64_t> Row::optional_integer() {
  bool is_null = false;
  auto column = take_nullable(SQLITE_INTEGER, is_null);
  if (!column) return std::nullopt;
  return sqlite3_column_int64(statement_, *column);
}

bool Row::boolean() { return integer() != 0; }

Uuid Row::uuid() {
  return parsed([](std::string_view text) { return Uuid::parse(text); });
}

// Reading two of three columns leaves next_ at 2, which fails here; a fourth read fails through
// the mark.
bool Row::complete() const { return !failed_ && next_ == sqlite3_column_count(statement_); }

// ---------------------------------------------------------------------------
// Binding

int bind(sqlite3_stmt* statement, int index, std::nullptr_t) {
  return sqlite3_bind_null(statement, index);
}

int bind(sqlite3_stmt* statement, int index, std::int64_t value) {
  return sqlite3_bind_int64(statement, index, value);
}

int bind(sqlite3_stmt* statement, int index, std::uint64_t value) {
  // 9223372036854775807 still fits; one more would turn negative in the cast, so it is refused
  // before SQLite is called.
  if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return SQLITE_RANGE;
  }
  return sqlite3_bind_int64(statement, index, static_cast<std::int64_t>(value));
}

int bind(sqlite3_stmt* statement, int index, std::string_view value) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes during the call. The Uuid overload needs that, as
  // its temporary string is gone before the statement is stepped.
  return sqlite3_bind_text64(statement, index, value.data(), value.size(), SQLITE_TRANSIENT,
                             SQLITE_UTF8);
}

int bind(sqlite3_stmt* statement, int index, const Uuid& value) {
  return bind(statement, index, std::string_view(value.to_string()));
}

// ---------------------------------------------------------------------------
// Statement

std::expected<Statement, ErrorCode> Statement::prepare_unbound(Connection& db,
                                                               std::string_view sql) {
  if (refuses_statement(db, sql)) return std::unexpected(ErrorCode::storage);
  sqlite3_stmt* raw = nullptr;
  const char* tail = nullptr;
  const int rc =
      sqlite3_prepare_v2(db.handle(), sql.data(), static_cast<int>(sql.size()), &raw, &tail);
  // Takes ownership before the checks, so the early returns below finalise the statement.
  Statement statement(db, raw);
  if (rc != SQLITE_OK) {
    note_failure(db, rc);
    return std::unexpected(ErrorCode::storage);
  }
  const auto rest = sql.substr(static_cast<std::size_t>(tail - sql.data()));
  // "SELECT 1; " leaves one space and passes, while "SELECT 1; SELECT 2" leaves " SELECT 2" and is
  // refused. Empty or comment-only text prepares without error but gives a null statement.
  if (raw == nullptr || !is_blank(rest)) {
    note_failure(db, SQLITE_MISUSE, "a statement text must hold exactly one statement");
    return std::unexpected(ErrorCode::storage);
  }
  return statement;
}

std::expected<bool, ErrorCode> Statement::step() {
  const int rc = sqlite3_step(raw());
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  note_failure(*db_, rc);
  return std::unexpected(ErrorCode::storage);
}

namespace detail {
std::expected<std::int64_t, ErrorCode> run_for_effect(Connection& db, Statement& statement) {
  auto has_row = statement.step();
  if (!has_row) return std::unexpected(has_row.error());
  if (*has_row) {
    note_failure(db, SQLITE_MISUSE, "a statement run for its effect returned rows");
    return std::unexpected(ErrorCode::storage);
  }
  // SQLite keeps this count from the last INSERT, UPDATE or DELETE, so after a statement such as
  // BEGIN it is an older number.
  return sqlite3_changes64(db.handle());
}
}  // namespace detail

// Each statement is run before the next is prepared, so an INSERT can use a table created just
// before it. No transaction is opened here: without one from the caller, statements that ran
// before a failure stay applied.
std::expected<void, ErrorCode> execute_batch(Connection& db, std::string_view sql) {
  while (!is_blank(sql)) {
    if (refuses_statement(db, sql)) return std::unexpected(ErrorCode::storage);
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    const int rc =
        sqlite3_prepare_v2(db.handle(), sql.data(), static_cast<int>(sql.size()), &raw, &tail);
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> statement(raw, &sqlite3_finalize);
    if (rc != SQLITE_OK) {
      note_failure(db, rc);
      return std::unexpected(ErrorCode::storage);
    }
    sql.remove_prefix(static_cast<std::size_t>(tail - sql.data()));
    if (raw == nullptr) break;  // only a comment was left
    int step = SQLITE_ROW;
    while (step == SQLITE_ROW) step = sqlite3_step(raw);
    if (step != SQLITE_DONE) {
      note_failure(db, step);
      return std::unexpected(ErrorCode::storage);
    }
  }
  return {};
}

// ---------------------------------------------------------------------------
// Transactions

std::expected<Transaction, ErrorCode> Transaction::begin(Connection& db, Begin kind) {
  const auto begun = execute(db, kind == Begin::immediate ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED");
  if (!begun) return std::unexpected(begun.error());
  // The temporary is moved into the result, which nulls its db_, so its destructor does not roll
  // back what has just begun.
  return Transaction(db);
}

std::expected<void, ErrorCode> Transaction::commit() {
  if (db_ == nullptr) return std::unexpected(ErrorCode::storage);
  if (auto committed = execute(*db_, "COMMIT"); !committed) {
    return std::unexpected(committed.error());
  }
  // Cleared only after success: a COMMIT refused as busy leaves the transaction open, and the
  // destructor must still end it.
  db_ = nullptr;
  return {};
}

Transaction::~Transaction() {
  if (db_ != nullptr) rollback_if_open(*db_);
}

void rollback_if_open(Connection& db) {
  if (db.in_transaction()) (void)execute(db, "ROLLBACK");
}

}  // namespace spinrok::sql
