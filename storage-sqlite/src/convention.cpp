/*
 * Answers what a write has to know around its changes: whether the competition is still open, what
 * time it is, which revision comes next, and whether the request was already handled. The guards
 * and the replay lookup read the database without changing it; the revision functions do plain
 * arithmetic. Failures come back as ErrorCode values, and the revision and replay functions take
 * the conflict code from their caller, so that different tables can share them.
 */
#include "convention.hpp"

#include <limits>

namespace spinrok {

std::expected<CompletionState, ErrorCode> read_completion(Connection& db, CompletionOf table,
                                                          const Uuid& id) {
  const std::string_view statement =
      table == CompletionOf::tournament
          ? "SELECT completion_revision,completed_at FROM tournaments WHERE id=?1"
          : "SELECT completion_revision,completed_at FROM categories WHERE id=?1";
  return sql::query_one(
      db, statement,
      [](sql::Row& row) {
        // The calls on row follow the column order of the SELECT: the revision first, then the
        // time stamp, which is empty while the competition is open.
        CompletionState state;
        state.revision = row.integer_as<std::uint32_t>();
        state.completed_at = row.optional_text();
        return state;
      },
      id);
}

std::expected<void, ErrorCode> ensure_category_open(Connection& db, const Uuid& category_id) {
  // Both IS NOT NULL tests give 0 or 1, so the OR cannot be NULL and read_boolean gets a real
  // value. The join yields no row for an unknown category.
  const auto closed = sql::query_one(
      db,
      "SELECT c.completed_at IS NOT NULL OR t.completed_at IS NOT NULL FROM categories c JOIN "
      "tournaments t ON t.id=c.tournament_id WHERE c.id=?1",
      sql::read_boolean, category_id);
  if (!closed) return std::unexpected(closed.error());
  if (*closed) return std::unexpected(ErrorCode::competition_closed);
  return {};
}

std::expected<void, ErrorCode> ensure_tournament_open(Connection& db, const Uuid& tournament_id) {
  const auto completion = read_completion(db, CompletionOf::tournament, tournament_id);
  if (!completion) return std::unexpected(completion.error());
  if (completion->completed_at) return std::unexpected(ErrorCode::competition_closed);
  return {};
}

std::expected<std::string, ErrorCode> current_timestamp(Connection& db) {
  auto now = sql::query_one(db, "SELECT strftime('%Y-%m-%dT%H:%M:%fZ','now')", sql::read_text);
  // The clock always answers; a missing row can only mean a broken connection.
  if (!now) return std::unexpected(ErrorCode::storage);
  return now;
}

std::expected<std::uint32_t, ErrorCode> next_revision(std::uint32_t current, ErrorCode conflict) {
  // Adding 1 to 4294967295 would wrap to 0, the value that stands for nothing stored.
  if (current == std::numeric_limits<std::uint32_t>::max()) return std::unexpected(conflict);
  return current + 1;
}

std::expected<std::uint32_t, ErrorCode> advance_revision(std::uint32_t current,
                                                         std::uint32_t expected,
                                                         ErrorCode conflict) {
  // With 4 stored, a change based on 4 gets revision 5, and one based on 3 is refused.
  if (current != expected) return std::unexpected(conflict);
  return next_revision(current, conflict);
}

void append_revision_list(std::string& out, const std::vector<std::uint32_t>& revisions) {
  out += '[';
  for (std::size_t i = 0; i < revisions.size(); ++i) {
    if (i > 0) out += ',';
    out += std::to_string(revisions[i]);
  }
  out += ']';
}

std::expected<std::optional<std::string>, ErrorCode> find_replay(Connection& db,
                                                                 std::string_view lookup_sql,
                                                                 ErrorCode conflict,
                                                                 const Uuid& request_id,
                                                                 std::string_view request_text) {
  struct Stored {
    std::string request;
    std::string answer;
  };
  const auto stored = sql::query_optional(
      db, lookup_sql,
      [](sql::Row& row) {
        Stored replay;
        replay.request = row.text();
        replay.answer = row.text();
        return replay;
      },
      request_id);
  // Two levels are unpacked here: the outer one is a failed query, the inner one an id without a
  // row. The outer test must come first, because a failed result has no inner value to look at.
  if (!stored) return std::unexpected(stored.error());
  if (!*stored) return std::nullopt;
  // Byte for byte: equal length and equal bytes, nothing normalised.
  if ((*stored)->request != request_text) return std::unexpected(conflict);
  return std::move((*stored)->answer);
}

}  // namespace spinrok
