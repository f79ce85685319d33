#pragma once
// What every storage operation shares beyond the statement layer: the guards
// against writing into a completed competition, revision counters, the
// request-replay protocol, and the mapping of competition-rule refusals.
//
// A replayable write, in full:
//
//   auto request = request_text(...);            // before the transaction
//   if (!request) return std::unexpected(request.error());
//   return replayable_write(db_, kPlayerReplay, request_id, *request,
//                           [&]() -> std::expected<Player, ErrorCode> {
//                             ... guards, checks and writes ...
//                           });
//
// The protocol looks the request id up first, answers a byte-identical repeat
// from storage without writing, refuses another request under the same id
// with the table's conflict code, and otherwise runs the body, stores the
// replay row and commits, all in one BEGIN IMMEDIATE transaction.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "spinrok/common/error_code.hpp"
#include "spinrok/common/uuid.hpp"
#include "spinrok/domain/cash.hpp"
#include "spinrok/domain/entries.hpp"
#include "spinrok/domain/rules.hpp"
#include "spinrok/records/competition.hpp"
#include "spinrok/records/json.hpp"
#include "spinrok/storage/connection.hpp"
#include "sql.hpp"

namespace spinrok {

// ---------------------------------------------------------------------------
// A category's entries, as `e`, for the category bound to ?1: "SELECT e.id "
// followed by this, and any further condition after an AND.
//
// No index of entries leads with its category, so a plain WHERE category_id
// reads every entry of the file, and reading one category would cost more the
// more categories the tournament has. The members' (category_id, player_id)
// index finds them instead: every entry gets its first member in the
// transaction that writes the entry.
inline constexpr std::string_view kCategoryEntriesFrom =
    "FROM entry_members m CROSS JOIN entries e ON e.id=m.entry_id AND "
    "e.category_id=m.category_id WHERE m.category_id=?1 AND m.position=1";

// ---------------------------------------------------------------------------
// Completion guards.

// Whose completion columns read_completion reads.
enum class CompletionOf : std::uint8_t { tournament, category };

// not_found when no row has the id.
std::expected<CompletionState, ErrorCode> read_completion(Connection& db, CompletionOf table,
                                                          const Uuid& id);

// competition_closed when the category or its tournament is completed;
// not_found when there is no such category. Archiving is not looked at.
std::expected<void, ErrorCode> ensure_category_open(Connection& db, const Uuid& category_id);

// competition_closed when the tournament is completed; not_found when there
// is no such tournament.
std::expected<void, ErrorCode> ensure_tournament_open(Connection& db, const Uuid& tournament_id);

// SQLite's clock now, in the one time-stamp form of the database:
// 2025-03-01T09:15:30.250Z.
std::expected<std::string, ErrorCode> current_timestamp(Connection& db);

// ---------------------------------------------------------------------------
// Revisions: 0 means nothing stored yet, every accepted change adds exactly 1.

// The revision after `current`; `conflict` when the 32-bit counter is full.
std::expected<std::uint32_t, ErrorCode> next_revision(std::uint32_t current, ErrorCode conflict);

// The revision a change gets when the caller based it on `expected`:
// `conflict` when the stored value has moved since, or cannot move any more.
std::expected<std::uint32_t, ErrorCode> advance_revision(std::uint32_t current,
                                                         std::uint32_t expected,
                                                         ErrorCode conflict);

// Appends revisions as a compact JSON array of decimals ("[]" when there are
// none), as the version texts list them.
void append_revision_list(std::string& out, const std::vector<std::uint32_t>& revisions);

// ---------------------------------------------------------------------------
// Competition-rule refusals become the ErrorCode of the same name.

template <class T>
std::expected<T, ErrorCode> checked(std::expected<T, ValidationError> result) {
  if (!result) return std::unexpected(to_error_code(result.error()));
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(*result);
  }
}

// For a row that the operation's own earlier reads guarantee: its absence
// means a damaged database, not a missing record.
template <class T>
std::expected<T, ErrorCode> missing_is_storage(std::expected<T, ErrorCode> result) {
  if (!result && result.error() == ErrorCode::not_found) return std::unexpected(ErrorCode::storage);
  return result;
}

// A stored JSON payload read back as its record; a text the record's reader
// refuses is a damaged database.
template <class T>
std::expected<T, ErrorCode> read_stored_json(std::string_view text) {
  auto value = from_json_text<T>(text);
  if (!value) return std::unexpected(ErrorCode::storage);
  return std::move(*value);
}

// ---------------------------------------------------------------------------
// Enumerations in text columns, under their snake_case names (the schema's
// CHECK constraints hold the same texts).

template <class E>
constexpr auto column_texts() {
  if constexpr (std::is_same_v<E, Discipline>) {
    return std::array<std::string_view, 2>{"singles", "doubles"};
  } else if constexpr (std::is_same_v<E, CompetitionFormat>) {
    return std::array<std::string_view, 2>{"knockout", "groups_knockout"};
  } else if constexpr (std::is_same_v<E, EntryStatus>) {
    return std::array<std::string_view, 2>{"registered", "withdrawn"};
  } else {
    static_assert(std::is_same_v<E, CashKind>, "no column text for this enumeration");
    return std::array<std::string_view, 4>{"charge", "discount", "payment", "refund"};
  }
}

template <class E>
std::string_view column_text(E value) {
  return column_texts<E>()[static_cast<std::size_t>(value)];
}

// The value a column text names; nullopt for any other text.
template <class E>
std::optional<E> from_column_text(std::string_view text) {
  const auto texts = column_texts<E>();
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (texts[i] == text) return static_cast<E>(i);
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// Request replay.

// Where a kind of replayable write keeps its requests and how it answers a
// repeat. `lookup_sql` takes the request id as ?1 and yields the stored
// request text and the stored answer text.
template <class Answer>
struct ReplayProtocol {
  std::string_view lookup_sql;
  ErrorCode conflict;
  // Reads a stored answer back into the record the first call returned.
  std::expected<Answer, ErrorCode> (*read_answer)(std::string_view stored);
  // Stores the replay row of a fresh request with its answer.
  std::expected<void, ErrorCode> (*record)(Connection& db, const Uuid& request_id,
                                           std::string_view request_text, const Answer& answer);
};

// The stored answer of an earlier request with byte-identical text; nullopt
// when the id is new; `conflict` when the id holds another request.
std::expected<std::optional<std::string>, ErrorCode> find_replay(Connection& db,
                                                                 std::string_view lookup_sql,
                                                                 ErrorCode conflict,
                                                                 const Uuid& request_id,
                                                                 std::string_view request_text);

// Runs one replayable write (see the top of this file). `body` answers
// std::expected<Answer, ErrorCode>.
template <class Answer, class Body>
std::expected<Answer, ErrorCode> replayable_write(Connection& db,
                                                  const ReplayProtocol<Answer>& protocol,
                                                  const Uuid& request_id,
                                                  std::string_view request_text, Body&& body) {
  auto transaction = sql::Transaction::begin(db, sql::Begin::immediate);
  if (!transaction) return std::unexpected(transaction.error());
  const auto stored =
      find_replay(db, protocol.lookup_sql, protocol.conflict, request_id, request_text);
  if (!stored) return std::unexpected(stored.error());
  // A repeat is answered as the first call was, and the transaction is rolled
  // back: it writes nothing, whatever has changed since.
  if (*stored) return protocol.read_answer(**stored);
  std::expected<Answer, ErrorCode> answer = body();
  if (!answer) return answer;
  if (auto recorded = protocol.record(db, request_id, request_text, *answer); !recorded) {
    return std::unexpected(recorded.error());
  }
  if (auto committed = transaction->commit(); !committed) {
    return std::unexpected(committed.error());
  }
  return answer;
}

}  // namespace spinrok
