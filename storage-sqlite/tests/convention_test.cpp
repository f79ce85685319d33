// The guards, revisions, rule-refusal mapping and request replay that every
// storage operation shares.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <limits>
#include <string>
#include <vector>

#include "convention.hpp"
#include "fault_harness.hpp"
#include "statement_hooks.hpp"
#include "store_test_support.hpp"

namespace spinrok {
namespace {

using testing_support::is_time_stamp;
using testing_support::mask_time_stamps;
using testing_support::test_id;
using testing_support::test_uuid;

// Tournaments 1 (open) and 2 (completed); in 1 the open category 11, the
// archived category 12 and the completed category 13; in 2 the category 14.
class Guards : public testing_support::StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    // Category 14 has no completion of its own, so a refusal for it can only come from tournament
    // 2. The revisions (1 and 7) and the time stamps differ, so a completion read from the wrong
    // row shows up in the comparison.
    exec(
        "INSERT INTO tournaments (id, name) VALUES ('" + test_id(1) + "', 'Open'), ('" +
        test_id(2) +
        "', 'Closed');"
        "INSERT INTO categories (id, tournament_id, name, name_key, discipline, format, archived) "
        "VALUES ('" +
        test_id(11) + "', '" + test_id(1) +
        "', 'A', 'a', 'singles', 'knockout', 0),"
        "('" +
        test_id(12) + "', '" + test_id(1) +
        "', 'B', 'b', 'singles', 'knockout', 1),"
        "('" +
        test_id(13) + "', '" + test_id(1) +
        "', 'C', 'c', 'singles', 'knockout', 0),"
        "('" +
        test_id(14) + "', '" + test_id(2) +
        "', 'D', 'd', 'singles', 'knockout', 0);"
        "UPDATE categories SET completed_at = '2025-03-01T09:15:30.250Z', completion_revision = 1 "
        "WHERE id = '" +
        test_id(13) +
        "';"
        "UPDATE tournaments SET completed_at = '2025-03-02T10:00:00.000Z', completion_revision = 7 "
        "WHERE id = '" +
        test_id(2) + "';");
  }
};

TEST_F(Guards, CategoryGuardLooksAtTheCategoryAndItsTournamentOnly) {
  const struct {
    std::uint32_t category;
    // Empty when the guard must let the category through, otherwise the error it must answer.
    std::optional<ErrorCode> refusal;
  } cases[] = {
      {11, std::nullopt},                   // open
      {12, std::nullopt},                   // archived, but not completed
      {13, ErrorCode::competition_closed},  // completed itself
      {14, ErrorCode::competition_closed},  // its tournament is completed
      {99, ErrorCode::not_found},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.category);
    const auto result = ensure_category_open(db(), test_uuid(c.category));
    // Folds both outcomes into one optional, so a single comparison covers passing and refusal:
    // category 12 gives nullopt, 13 gives competition_closed. A wrong error code fails as well as
    // a wrong yes or no.
    EXPECT_EQ(result.has_value() ? std::nullopt : std::optional(result.error()), c.refusal);
  }
}

TEST_F(Guards, TournamentGuardAndCompletionReads) {
  EXPECT_TRUE(ensure_tournament_open(db(), test_uuid(1)).has_value());
  EXPECT_EQ(ensure_tournament_open(db(), test_uuid(2)),
            std::unexpected(ErrorCode::competition_closed));
  EXPECT_EQ(ensure_tournament_open(db(), test_uuid(99)), std::unexpected(ErrorCode::not_found));

  EXPECT_EQ(read_completion(db(), CompletionOf::tournament, test_uuid(2)),
            (CompletionState{7, "2025-03-02T10:00:00.000Z"}));
  // An open tournament is not an error here: it reads as the default state.
  EXPECT_EQ(read_completion(db(), CompletionOf::tournament, test_uuid(1)), CompletionState{});
  EXPECT_EQ(read_completion(db(), CompletionOf::category, test_uuid(13)),
            (CompletionState{1, "2025-03-01T09:15:30.250Z"}));
  // Id 1 exists, but only among the tournaments, so this shows that the CompletionOf argument
  // decides where the id is looked up.
  EXPECT_EQ(read_completion(db(), CompletionOf::category, test_uuid(1)),
            std::unexpected(ErrorCode::not_found))
      << "a tournament's id names no category";

  // SQLite stores 64-bit integers, so the column can hold values just outside the 32-bit revision:
  // one below 0 and one above 4294967295. Narrowed silently, -1 would read as 4294967295 and
  // 4294967296 as 0, both plausible revisions; the read must answer storage instead.
  for (const char* revision : {"-1", "4294967296"}) {
    exec(std::string("UPDATE tournaments SET completion_revision = ") + revision);
    EXPECT_EQ(read_completion(db(), CompletionOf::tournament, test_uuid(1)),
              std::unexpected(ErrorCode::storage))
        << revision;
  }
  // The largest 32-bit value is still valid, so the range check must include its upper bound.
  exec("UPDATE tournaments SET completion_revision = 4294967295");
  const auto completion = read_completion(db(), CompletionOf::tournament, test_uuid(1));
  ASSERT_TRUE(completion.has_value());
  EXPECT_EQ(completion->revision, 4294967295u);
}

// The current time cannot be compared with a fixed text, so only its shape is checked.
TEST_F(Guards, TimeStampsCarryMillisecondsAndZ) {
  const auto now = current_timestamp(db());
  ASSERT_TRUE(now.has_value());
  EXPECT_TRUE(is_time_stamp(*now)) << *now;
}

// The tests' own time stamp helpers: a loose check would let the assertion
// above and the masked comparisons of the fault tests pass on anything.
TEST(TimeStampHelpers, AcceptOnlyTheStoredShapeAndMaskEachWholeStamp) {
  // Each refused text departs from the shape in one way: two fraction digits, no Z, a space for
  // the T, a space before or after, a letter in the month, and nothing at all.
  const struct {
    const char* text;
    bool stamp;
  } stamps[] = {{"2024-05-01T10:00:00.123Z", true},   {"2024-05-01T10:00:00.12Z", false},
                {"2024-05-01T10:00:00.123", false},   {"2024-05-01 10:00:00.123Z", false},
                {" 2024-05-01T10:00:00.123Z", false}, {"2024-05-01T10:00:00.123Z ", false},
                {"2024-0a-01T10:00:00.123Z", false},  {"", false}};
  for (const auto& stamp : stamps) EXPECT_EQ(is_time_stamp(stamp.text), stamp.stamp) << stamp.text;

  // A stamp is masked wherever it occurs, even with letters directly against it, and the text
  // around it stays as it was.
  EXPECT_EQ(mask_time_stamps(R"(["2024-05-01T10:00:00.123Z",1,"x1999-12-31T23:59:59.999Zy"])"),
            R"(["<time>",1,"x<time>y"])");
  // Near misses stay visible: two fraction digits in the first, no Z in the second. Masking them
  // would hide a malformed stamp from a comparison.
  EXPECT_EQ(mask_time_stamps("2024-05-01T10:00:00.12Z 2024-05-01T10:00:00.123"),
            "2024-05-01T10:00:00.12Z 2024-05-01T10:00:00.123");
}

// A category's entries come through the members' index, without reading the
// entries of other categories, and each entry once, a pair included.
TEST_F(Guards, ACategorysEntriesAreFoundThroughAnIndex) {
  // Entry 41 is the pair of players 31 and 32, entry 42 has player 33 alone. Player 31 also plays
  // in entry 43 of category 12, so a query that follows players instead of the category would
  // return 43 too.
  exec("INSERT INTO players (id, name, club) VALUES ('" + test_id(31) + "', 'Ana', ''), ('" +
       test_id(32) + "', 'Bora', ''), ('" + test_id(33) +
       "', 'Cana', '');"
       "INSERT INTO entries (id, category_id) VALUES ('" +
       test_id(41) + "', '" + test_id(11) + "'), ('" + test_id(42) + "', '" + test_id(11) +
       "'), ('" + test_id(43) + "', '" + test_id(12) +
       "');"
       "INSERT INTO entry_members (entry_id, category_id, player_id, position, name_snapshot, "
       "club_snapshot) "
       "VALUES ('" +
       test_id(41) + "', '" + test_id(11) + "', '" + test_id(31) + "', 1, 'Ana', ''), ('" +
       test_id(41) + "', '" + test_id(11) + "', '" + test_id(32) + "', 2, 'Bora', ''), ('" +
       test_id(42) + "', '" + test_id(11) + "', '" + test_id(33) + "', 1, 'Cana', ''), ('" +
       test_id(43) + "', '" + test_id(12) + "', '" + test_id(31) + "', 1, 'Ana', '');");
  // The same text is run for its rows and then explained, so the plan checked below belongs to the
  // query whose result was checked. The ORDER BY makes the rows comparable with a fixed list.
  const std::string select =
      "SELECT e.id " + std::string(kCategoryEntriesFrom) + " ORDER BY e.rowid";
  const auto ids = sql::query_all(db(), select, sql::read_text, test_uuid(11));
  ASSERT_TRUE(ids.has_value());
  // Entry 41 has two member rows in the category but must appear once.
  EXPECT_EQ(*ids, (std::vector<std::string>{test_id(41), test_id(42)}));

  // EXPLAIN QUERY PLAN describes the query without running it, so the category parameter can stay
  // unbound.
  sqlite3_stmt* plan = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db().handle(), ("EXPLAIN QUERY PLAN " + select).c_str(), -1, &plan,
                               nullptr),
            SQLITE_OK);
  std::string steps;
  while (sqlite3_step(plan) == SQLITE_ROW) {
    // Column 3 of a plan row is its readable detail. SQLite's pointer is only valid until the next
    // step, so the text is appended to a string at once.
    steps += reinterpret_cast<const char*>(sqlite3_column_text(plan, 3));
    steps += "; ";
  }
  sqlite3_finalize(plan);
  // SQLite writes SCAN for a walk through a whole table or index and SEARCH for a lookup by key,
  // so no step may contain SCAN.
  EXPECT_EQ(steps.find("SCAN"), std::string::npos) << steps;
  // Matches SQLite's wording and the alias m in the shared FROM clause. Renaming the alias, or an
  // index that covers the query (reported as USING COVERING INDEX), changes this text.
  EXPECT_NE(steps.find("SEARCH m USING INDEX"), std::string::npos) << steps;
}

TEST(Revisions, AdvanceByOneAndOverflowIsAConflict) {
  constexpr auto top = std::numeric_limits<std::uint32_t>::max();
  EXPECT_EQ(next_revision(0, ErrorCode::match_conflict), 1u);
  // The step onto the maximum still succeeds; only the step beyond it fails, where unsigned
  // arithmetic would wrap to 0 and make an old revision look current.
  EXPECT_EQ(next_revision(top - 1, ErrorCode::match_conflict), top);
  EXPECT_EQ(next_revision(top, ErrorCode::match_conflict),
            std::unexpected(ErrorCode::match_conflict));
  // Equal revisions advance, 4 to 5; unequal ones give the conflict code the caller passed, so
  // each kind of write reports its own.
  EXPECT_EQ(advance_revision(4, 4, ErrorCode::draw_conflict), 5u);
  EXPECT_EQ(advance_revision(4, 3, ErrorCode::draw_conflict),
            std::unexpected(ErrorCode::draw_conflict));
  // Matching revisions are not enough at the maximum, since there is no next number to hand out.
  EXPECT_EQ(advance_revision(top, top, ErrorCode::completion_conflict),
            std::unexpected(ErrorCode::completion_conflict));
}

TEST(RuleRefusals, MapToTheErrorCodeOfTheSameName) {
  const std::pair<ValidationError, ErrorCode> table[] = {
      {ValidationError::invalid_result, ErrorCode::invalid_result},
      {ValidationError::invalid_rules, ErrorCode::invalid_rules},
      {ValidationError::invalid_draw, ErrorCode::invalid_draw},
      {ValidationError::invalid_cash, ErrorCode::invalid_cash},
      {ValidationError::invalid_profile, ErrorCode::invalid_profile},
      {ValidationError::invalid_members, ErrorCode::invalid_members},
      {ValidationError::name_required, ErrorCode::name_required},
      {ValidationError::name_too_long, ErrorCode::name_too_long},
      {ValidationError::duplicate_category, ErrorCode::duplicate_category},
  };
  for (const auto& [refusal, code] : table) {
    // The int is only a carrier: checked keeps the value type and translates the error type.
    EXPECT_EQ(checked(std::expected<int, ValidationError>(std::unexpected(refusal))),
              std::unexpected(code));
  }
  // Success passes through unchanged, both with a value and for a Check that carries none.
  EXPECT_EQ(checked(std::expected<int, ValidationError>(5)), 5);
  EXPECT_TRUE(checked(Check()).has_value());
}

// ---------------------------------------------------------------------------
// Request replay, shown with a write of its own: it creates a tournament and
// answers a text. Two protocols share the replay table, like the competition
// writes do, with different conflict codes.

std::expected<std::string, ErrorCode> read_text_answer(std::string_view stored) {
  // One agreed word plays the part of an answer that cannot be decoded, so a test can store it
  // with plain SQL.
  if (stored == "damaged") return std::unexpected(ErrorCode::storage);
  return std::string(stored);
}

// Stores the request text beside the answer, because a repeat is recognised by comparing that text
// and then answered from the result column.
std::expected<void, ErrorCode> record_text_answer(Connection& db, const Uuid& request_id,
                                                  std::string_view request_text,
                                                  const std::string& answer) {
  auto inserted = sql::execute(
      db, "INSERT INTO match_writes(id,request_payload,result_payload) VALUES(?1,?2,?3)",
      request_id, request_text, answer);
  if (!inserted) return std::unexpected(inserted.error());
  return {};
}

// Looks up by id alone, not by kind of write. That is why an id used under one protocol is also
// found under the other, and answered with the second one's conflict code.
constexpr std::string_view kLookup =
    "SELECT request_payload,result_payload FROM match_writes WHERE id=?1";
constexpr ReplayProtocol<std::string> kResultLike{kLookup, ErrorCode::match_conflict,
                                                  &read_text_answer, &record_text_answer};
constexpr ReplayProtocol<std::string> kCompletionLike{kLookup, ErrorCode::completion_conflict,
                                                      &read_text_answer, &record_text_answer};

class Replay : public testing_support::StoreFixture {
 protected:
  // Creates tournament `tournament` in tournament 1's shadow: refused when
  // tournament 1 is completed, so that a repeat can be told from a fresh run.
  std::expected<std::string, ErrorCode> create(const ReplayProtocol<std::string>& protocol,
                                               std::uint32_t request, std::string_view text,
                                               std::uint32_t tournament) {
    // The text serves twice, as the request compared on a repeat and as the new tournament's name.
    // The tournament number is seen by the body only, so a test can vary it without changing the
    // request.
    return replayable_write(
        db(), protocol, test_uuid(request), text, [&]() -> std::expected<std::string, ErrorCode> {
          // Counted before the guard, so a refused run counts too.
          ++body_runs_;
          if (auto open = ensure_tournament_open(db(), test_uuid(1)); !open) {
            return std::unexpected(open.error());
          }
          auto inserted = sql::execute(db(), "INSERT INTO tournaments (id, name) VALUES (?1, ?2)",
                                       test_uuid(tournament), text);
          if (!inserted) return std::unexpected(inserted.error());
          // The answer names the tournament created, so a second run with another number could not
          // pass for the stored answer.
          return "created " + test_id(tournament);
        });
  }
  void SetUp() override {
    StoreFixture::SetUp();
    exec("INSERT INTO tournaments (id, name) VALUES ('" + test_id(1) + "', 'Main')");
  }
  int body_runs_ = 0;
};

TEST_F(Replay, ARepeatIsAnsweredFromStorageAndWritesNothing) {
  const auto first = create(kResultLike, 100, R"({"name":"Cup"})", 2);
  ASSERT_EQ(first, "created " + test_id(2));
  EXPECT_EQ(scalar("SELECT request_payload || ' -> ' || result_payload FROM match_writes"),
            R"({"name":"Cup"} -> created )" + test_id(2));

  // The data changes and the competition closes; the repeat still answers
  // what the first call answered, without running the write again.
  exec("UPDATE tournaments SET name = 'Renamed' WHERE id = '" + test_id(2) +
       "';"
       "UPDATE tournaments SET completed_at = '2025-01-01T00:00:00.000Z' WHERE id = '" +
       test_id(1) + "'");
  // Taken after the changes above, so any difference found below comes from the repeat itself.
  const auto before = dump();
  // Same id and text, but tournament 3: a fresh run would be refused by the guard, while the
  // replay answers for tournament 2.
  EXPECT_EQ(create(kResultLike, 100, R"({"name":"Cup"})", 3), first);
  EXPECT_EQ(body_runs_, 1);
  EXPECT_EQ(testing_support::dump_difference(before, dump()), "");
  EXPECT_FALSE(db().in_transaction());
}

TEST_F(Replay, AnotherRequestUnderAUsedIdIsTheProtocolsConflict) {
  ASSERT_TRUE(create(kResultLike, 100, R"({"name":"Cup"})", 2).has_value());
  const auto before = dump();
  // The request text is compared exactly: one more character, a trailing space, another letter
  // case and an empty text all count as another request.
  for (const char* other : {R"({"name":"Cup!"})", R"({"name":"Cup"} )", R"({"name":"cup"})", ""}) {
    EXPECT_EQ(create(kResultLike, 100, other, 3), std::unexpected(ErrorCode::match_conflict))
        << other;
  }
  // The same key space, another kind of write: its own conflict code.
  EXPECT_EQ(create(kCompletionLike, 100, R"({"complete":true})", 3),
            std::unexpected(ErrorCode::completion_conflict));
  // The one run is the first call's; the conflicts were found before the body was entered.
  EXPECT_EQ(body_runs_, 1);
  EXPECT_EQ(testing_support::dump_difference(before, dump()), "");
}

TEST_F(Replay, AFailedRequestLeavesNoReplayRowSoItsRepeatRunsAgain) {
  exec("UPDATE tournaments SET completed_at = '2025-01-01T00:00:00.000Z'");
  EXPECT_EQ(create(kResultLike, 100, "x", 2), std::unexpected(ErrorCode::competition_closed));
  EXPECT_EQ(integer("SELECT count(*) FROM match_writes"), 0);
  exec("UPDATE tournaments SET completed_at = NULL");
  EXPECT_EQ(create(kResultLike, 100, "x", 2), "created " + test_id(2));
  // One refused run and one successful run: the refusal was not remembered under the id.
  EXPECT_EQ(body_runs_, 2);
}

TEST_F(Replay, ADamagedStoredAnswerIsStorage) {
  // The stored request matches the one sent below, so the call gets past the comparison and fails
  // on the answer. The body must not run then, or the write would be done a second time.
  exec("INSERT INTO match_writes VALUES ('" + test_id(100) + "', 'x', 'damaged')");
  EXPECT_EQ(create(kResultLike, 100, "x", 2), std::unexpected(ErrorCode::storage));
  EXPECT_EQ(body_runs_, 0);
}

TEST_F(Replay, TheLookupIsTheFirstStatementOfTheImmediateTransaction) {
  std::vector<std::string> statements;
  // The hook copies each statement's text and returns false, which lets the statement go ahead.
  set_statement_hook(db(), [&](std::uint64_t, std::string_view sql) {
    statements.emplace_back(sql);
    return false;
  });
  ASSERT_TRUE(create(kResultLike, 100, "x", 2).has_value());
  ASSERT_GE(statements.size(), 3u);
  // BEGIN IMMEDIATE takes the write lock at once, so no other connection can record the same id
  // between the lookup and the insert.
  EXPECT_EQ(statements[0], "BEGIN IMMEDIATE");
  EXPECT_EQ(statements[1], kLookup);
  EXPECT_EQ(statements.back(), "COMMIT");
}

// The harness itself, on this write: every statement of it fails once.
TEST(FaultHarness, BreaksAReplayableWriteAtEveryStatement) {
  const auto write = [](Store& store) {
    Connection& db = StoreTestAccess::connection(store);
    return replayable_write(
        db, kResultLike, test_uuid(100), "request", [&]() -> std::expected<std::string, ErrorCode> {
          if (auto open = ensure_tournament_open(db, test_uuid(1)); !open) {
            return std::unexpected(open.error());
          }
          // Two inserts leave a point where the body has already written something when the next
          // statement fails, so undoing partial work is exercised too.
          for (std::uint32_t id : {2u, 3u}) {
            auto inserted = sql::execute(
                db, "INSERT INTO tournaments (id, name) VALUES (?1, 'New')", test_uuid(id));
            if (!inserted) return std::unexpected(inserted.error());
          }
          return std::string("done");
        });
  };
  // ASSERT_TRUE returns without a value on failure, so it can only be used in a lambda that
  // returns void, like this one.
  const auto setup = [](Store& store) {
    ASSERT_TRUE(sql::execute(StoreTestAccess::connection(store),
                             "INSERT INTO tournaments (id, name) VALUES (?1, 'Main')", test_uuid(1))
                    .has_value());
  };
  testing_support::expect_clean_failure_at_every_statement(setup, write);
}

}  // namespace
}  // namespace spinrok
