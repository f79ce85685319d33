#pragma once
// What the statement layer keeps on a connection besides SQLite's handle: why
// the last statement failed, and the hook that tests use to make any
// statement fail.

#include <cstdint>
#include <functional>
#include <string_view>

#include "spinrok/storage/connection.hpp"

namespace spinrok {

// Consulted before every statement a connection prepares, with the statement's
// number (counting from 1 since the hook was set) and its text. Answering true
// makes the statement fail as if SQLite had refused it. Tests use this to break
// or interrupt a write at any statement; the program never sets one.
using StatementHook = std::function<bool(std::uint64_t number, std::string_view sql)>;

struct StatementNotes {
  static void set_hook(Connection& db, StatementHook hook);
  static bool refuses(Connection& db, std::string_view sql);
  static const SqliteError& last_failure(const Connection& db) { return db.last_failure_; }
  static void note(Connection& db, int code);
  static void note(Connection& db, int code, std::string_view message);
};

inline void set_statement_hook(Connection& db, StatementHook hook) {
  StatementNotes::set_hook(db, std::move(hook));
}

// Counts the statement and asks the hook whether it must fail. A refused
// statement is remembered as the last failure.
inline bool refuses_statement(Connection& db, std::string_view sql) {
  return StatementNotes::refuses(db, sql);
}

// Why the last failing statement failed; kept until the next failure.
inline const SqliteError& last_failure(const Connection& db) {
  return StatementNotes::last_failure(db);
}

// SQLite's own message for the connection's last failure.
inline void note_failure(Connection& db, int code) { StatementNotes::note(db, code); }

// A failure of ours, in our own words.
inline void note_failure(Connection& db, int code, std::string_view message) {
  StatementNotes::note(db, code, message);
}

}  // namespace spinrok
