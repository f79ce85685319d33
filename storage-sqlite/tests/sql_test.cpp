// The statement and transaction layer under every storage operation.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "spinrok/storage/schema.hpp"
#include "sql.hpp"
#include "store_test_support.hpp"

namespace spinrok {
namespace {

using testing_support::TempDir;

// Gives each test a new database file with two tables: t takes values of any kind, and u has a key
// and a NOT NULL column that make constraint failures easy to cause. Tests call the sql functions
// on db(), check the std::expected they return and often count rows afterwards to see what was
// really written. The statement hook serves two ends: record_statements() uses it to list what the
// connection runs, and a hook that answers true makes chosen statements fail.
class SqlLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = Connection::open((dir_ / "db.sqlite").string());
    ASSERT_TRUE(opened.has_value());
    db_.emplace(std::move(*opened));
    // The columns of t have no declared type, so SQLite keeps each value in the storage class it
    // was bound with; a type such as TEXT would convert integers and hide a wrong binding.
    ASSERT_TRUE(sql::execute_batch(db(),
                                   "CREATE TABLE t (a, b); "
                                   "CREATE TABLE u (x INTEGER PRIMARY KEY, y TEXT NOT NULL);")
                    .has_value());
  }
  Connection& db() { return *db_; }

  // The statements the connection runs from now on, first line of each.
  std::vector<std::string>& record_statements() {
    // Answering false lets the statement run. The hook writes into this fixture, and callers keep
    // the returned reference, so the list goes on growing under them with every later statement,
    // including the counts made by rows().
    set_statement_hook(db(), [this](std::uint64_t, std::string_view sql) {
      statements_.emplace_back(sql.substr(0, sql.find('\n')));
      return false;
    });
    return statements_;
  }

  // The table name is joined into the text because SQL cannot bind a name as a parameter. A failed
  // count gives -1, which equals no real count, so the caller's comparison fails as well.
  std::int64_t rows(const char* table) {
    const auto count =
        sql::query_one(db(), std::string("SELECT count(*) FROM ") + table, sql::read_integer);
    EXPECT_TRUE(count.has_value()) << table;
    return count ? *count : -1;
  }

  TempDir dir_;
  // Declared after dir_ and so destroyed before it: the connection is gone by the time the folder
  // is removed.
  std::optional<Connection> db_;
  std::vector<std::string> statements_;
};

TEST_F(SqlLayer, BindsEachKindOfValueAsItsColumnForm) {
  const auto id = *Uuid::parse("6F9619FF-8B86-4011-B42D-00C04FC964FF");
  // The empty optional has to arrive as NULL, not as 0. The result is the number of rows changed,
  // hence the comparison with 1.
  ASSERT_EQ(sql::execute(db(), "INSERT INTO t VALUES (?1, ?2)", id, std::optional<int>()), 1);
  // 4294967295 is the largest 32-bit unsigned value; bound as a signed 32-bit integer it would
  // come back as -1.
  ASSERT_EQ(sql::execute(db(), "INSERT INTO t VALUES (?1, ?2)", true, std::uint32_t{4294967295}),
            1);
  ASSERT_EQ(sql::execute(db(), "INSERT INTO t VALUES (?1, ?2)", std::string("text"),
                         std::optional<std::string>("x")),
            1);
  // The ifnull is needed because joining NULL with || makes the whole text NULL, and read_text
  // refuses that. The UUID was parsed from capitals but is expected in small letters, its stored
  // form.
  const auto values = sql::query_all(
      db(),
      "SELECT typeof(a) || ':' || a || '|' || typeof(b) || ':' || ifnull(b, '') FROM t "
      "ORDER BY rowid",
      sql::read_text);
  ASSERT_TRUE(values.has_value());
  EXPECT_EQ(*values,
            (std::vector<std::string>{"text:6f9619ff-8b86-4011-b42d-00c04fc964ff|null:",
                                      "integer:1|integer:4294967295", "text:text|text:x"}));
}

TEST_F(SqlLayer, RefusesMisusedStatementsAsStorage) {
  // Another number of parameters than the statement declares.
  EXPECT_EQ(sql::execute(db(), "INSERT INTO t VALUES (?1, ?2)", 1),
            std::unexpected(ErrorCode::storage));
  // The statement declares one parameter and gets two values, the reverse of the case above.
  EXPECT_EQ(sql::execute(db(), "INSERT INTO t VALUES (?1, 2)", 1, 2),
            std::unexpected(ErrorCode::storage));
  // Two statements where one is expected, or none.
  EXPECT_EQ(sql::execute(db(), "INSERT INTO t VALUES (1, 2); DELETE FROM t"),
            std::unexpected(ErrorCode::storage));
  EXPECT_EQ(sql::execute(db(), "  -- nothing"), std::unexpected(ErrorCode::storage));
  // A statement run for its effect that returns rows.
  EXPECT_EQ(sql::execute(db(), "SELECT 1"), std::unexpected(ErrorCode::storage));
  // A counter that does not fit SQLite's integer.
  EXPECT_EQ(
      sql::execute(db(), "INSERT INTO t VALUES (?1, 0)", std::numeric_limits<std::uint64_t>::max()),
      std::unexpected(ErrorCode::storage));
  // A constraint.
  EXPECT_EQ(sql::execute(db(), "INSERT INTO u VALUES (1, NULL)"),
            std::unexpected(ErrorCode::storage));
  // Had only the first half of the two-statement text been run, t would now hold the row (1, 2).
  EXPECT_EQ(rows("t"), 0);
  EXPECT_EQ(rows("u"), 0);
  EXPECT_FALSE(last_failure(db()).message.empty());
}

// Absence has two forms: query_one reports it as the error not_found, while query_optional
// succeeds with an empty optional. A statement that cannot run is the error storage, so callers
// can tell "no such row" from "could not look".
TEST_F(SqlLayer, SingleRowReadsTellAMissingRowFromAFailure) {
  ASSERT_TRUE(sql::execute(db(), "INSERT INTO u VALUES (1, 'one'), (2, 'two')").has_value());
  EXPECT_EQ(sql::query_one(db(), "SELECT y FROM u WHERE x=?1", sql::read_text, 2), "two");
  EXPECT_EQ(sql::query_one(db(), "SELECT y FROM u WHERE x=?1", sql::read_text, 3),
            std::unexpected(ErrorCode::not_found));
  // Two layers to check: the outer value says that the query worked, the inner one that it found
  // nothing.
  const auto none = sql::query_optional(db(), "SELECT y FROM u WHERE x=?1", sql::read_text, 3);
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->has_value());
  EXPECT_EQ(sql::query_one(db(), "SELECT y FROM nowhere", sql::read_text),
            std::unexpected(ErrorCode::storage));
  // Further rows are not looked at.
  EXPECT_EQ(sql::query_one(db(), "SELECT y FROM u ORDER BY x DESC", sql::read_text), "two");
}

// `what` names the case in a failure message; `readable` says whether the whole row must be
// accepted.
struct RowCase {
  const char* what;
  const char* select;
  bool readable;
};

// Each SELECT is read by a reader that takes one text, one counter that must
// fit 32 bits, one optional text and one UUID.
TEST_F(SqlLayer, RowReadersRefuseValuesTheirFieldCannotHold) {
  // The first and third cases sit on either side of the 32-bit limit: 4294967295 fits and
  // 4294967296 does not. The cases with '1', 1.0 and 7 show that a value of another storage class
  // is refused, not converted. In the last case x'c4' opens a two-byte character whose second byte
  // is absent.
  const RowCase cases[] = {
      {"all fit", "SELECT 'a', 4294967295, NULL, '6f9619ff-8b86-4011-b42d-00c04fc964ff'", true},
      {"counter below 0", "SELECT 'a', -1, NULL, '6f9619ff-8b86-4011-b42d-00c04fc964ff'", false},
      {"counter above 32 bits",
       "SELECT 'a', 4294967296, 'x', '6f9619ff-8b86-4011-b42d-00c04fc964ff'", false},
      {"text stored as integer", "SELECT 7, 1, NULL, '6f9619ff-8b86-4011-b42d-00c04fc964ff'",
       false},
      {"required text is NULL", "SELECT NULL, 1, NULL, '6f9619ff-8b86-4011-b42d-00c04fc964ff'",
       false},
      {"counter stored as text", "SELECT 'a', '1', NULL, '6f9619ff-8b86-4011-b42d-00c04fc964ff'",
       false},
      {"counter stored as real", "SELECT 'a', 1.0, NULL, '6f9619ff-8b86-4011-b42d-00c04fc964ff'",
       false},
      {"optional text stored as blob",
       "SELECT 'a', 1, x'00', '6f9619ff-8b86-4011-b42d-00c04fc964ff'", false},
      {"id that is not a UUID", "SELECT 'a', 1, NULL, 'player-1'", false},
      {"a column left unread", "SELECT 'a', 1, NULL, '6f9619ff-8b86-4011-b42d-00c04fc964ff', 5",
       false},
      {"a column missing", "SELECT 'a', 1, NULL", false},
      {"all fit, in other scripts",
       "SELECT 'Đorđe', 1, '子', '6f9619ff-8b86-4011-b42d-00c04fc964ff'", true},
      {"text that is not UTF-8",
       "SELECT CAST(x'41ff' AS TEXT), 1, NULL, '6f9619ff-8b86-4011-b42d-00c04fc964ff'", false},
      {"optional text with a lone surrogate",
       "SELECT 'a', 1, CAST(x'eda080' AS TEXT), '6f9619ff-8b86-4011-b42d-00c04fc964ff'", false},
      {"text cut inside a character",
       "SELECT CAST(x'c4' AS TEXT), 1, NULL, '6f9619ff-8b86-4011-b42d-00c04fc964ff'", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto read = sql::query_one(db(), c.select, [](sql::Row& row) {
      // Each call takes the next column, so the reads stand in separate statements: the operands
      // of a single + expression may be evaluated in any order, which could mix up the columns.
      std::string text = row.text();
      const auto counter = row.integer_as<std::uint32_t>();
      const auto optional = row.optional_text();
      const auto id = row.uuid();
      return text + std::to_string(counter) + optional.value_or("") + id.to_string();
    });
    EXPECT_EQ(read.has_value(), c.readable);
    // The kind of error matters too: a row that is there but unreadable must not pass for
    // not_found.
    if (!c.readable) {
      EXPECT_EQ(read, std::unexpected(ErrorCode::storage));
    }
  }
}

TEST_F(SqlLayer, ManyRowReadsKeepTheOrderAndStopAtTheFirstBadRow) {
  // Inserted out of order, so that the sorted result can only come from the ORDER BY.
  ASSERT_TRUE(sql::execute(db(), "INSERT INTO t VALUES (3, 'c'), (1, 'a'), (2, 'b')").has_value());
  EXPECT_EQ(sql::query_all(db(), "SELECT b FROM t ORDER BY a", sql::read_text),
            (std::vector<std::string>{"a", "b", "c"}));
  // No matching row is a success with an empty list here, unlike in query_one.
  EXPECT_EQ(sql::query_all(db(), "SELECT b FROM t WHERE a > 5", sql::read_text),
            std::vector<std::string>());
  // Column b now holds the integer 4, which sorts last. Three readable rows come before it, yet
  // the query must answer an error and not the part already read.
  ASSERT_TRUE(sql::execute(db(), "INSERT INTO t VALUES (4, 4)").has_value());
  EXPECT_EQ(sql::query_all(db(), "SELECT b FROM t ORDER BY a", sql::read_text),
            std::unexpected(ErrorCode::storage));
}

// One statement run for several rows is prepared once, yet each run binds
// its own values, shows to the statement hook (so fault injection can break
// any one of them) and fails on its own.
TEST_F(SqlLayer, AStatementRunAgainTakesItsNewValuesAndEachRunCanFail) {
  constexpr std::string_view insert = "INSERT INTO u(x,y) VALUES(?1,?2)";
  // Starts empty: the first execute_again prepares the statement into it and later calls use it
  // again, so it has to outlive all the runs.
  std::optional<sql::Statement> statement;
  const auto& statements = record_statements();
  ASSERT_EQ(sql::execute_again(db(), statement, insert, 1, "one"), 1);
  ASSERT_EQ(sql::execute_again(db(), statement, insert, 2, "two"), 1);
  // Two runs of one prepared statement count as two, because the hook is called for each run.
  EXPECT_EQ(statements.size(), 2u);
  // A run that SQLite refuses (the key is taken), then one that it accepts.
  EXPECT_EQ(sql::execute_again(db(), statement, insert, 2, "again"),
            std::unexpected(ErrorCode::storage));
  // Succeeds only if the refused run before it left the statement reset and ready for new values.
  ASSERT_EQ(sql::execute_again(db(), statement, insert, 3, "three"), 1);
  // Another number of values than the statement declares.
  EXPECT_EQ(sql::execute_again(db(), statement, insert, 4), std::unexpected(ErrorCode::storage));
  // A run that the statement hook refuses writes nothing.
  set_statement_hook(db(), [](std::uint64_t, std::string_view) { return true; });
  // Key 5 is free and both values are given, so the hook alone can be the cause of this failure.
  EXPECT_EQ(sql::execute_again(db(), statement, insert, 5, "five"),
            std::unexpected(ErrorCode::storage));
  // This hook refuses every statement, so it must go before the query below can run.
  set_statement_hook(db(), nullptr);
  EXPECT_EQ(sql::query_all(db(), "SELECT y FROM u ORDER BY x", sql::read_text),
            (std::vector<std::string>{"one", "two", "three"}));
}

// The error returned by the body is what makes write_transaction roll back. Both inserts use key
// 1, so the second breaks the key constraint after the first has already succeeded inside the
// transaction.
TEST_F(SqlLayer, AWriteWhoseSecondStatementFailsLeavesNoTraceOfTheFirst) {
  const auto result = sql::write_transaction(db(), [&]() -> std::expected<int, ErrorCode> {
    if (!sql::execute(db(), "INSERT INTO u VALUES (1, 'first')"))
      return std::unexpected(ErrorCode::storage);
    auto second = sql::execute(db(), "INSERT INTO u VALUES (1, 'duplicate key')");
    if (!second) return std::unexpected(second.error());
    return 1;
  });
  EXPECT_EQ(result, std::unexpected(ErrorCode::storage));
  EXPECT_EQ(rows("u"), 0);
  EXPECT_FALSE(db().in_transaction());
}

// BEGIN IMMEDIATE takes SQLite's write lock at once, whereas BEGIN DEFERRED waits until the first
// statement that needs a lock. The recorded list is the one place where the two functions differ
// in this test.
TEST_F(SqlLayer, WritesOpenTheirTransactionInTheirOwnModeAndCommit) {
  auto& statements = record_statements();
  const auto immediate = sql::write_transaction(db(), [&]() -> std::expected<void, ErrorCode> {
    if (auto r = sql::execute(db(), "INSERT INTO u VALUES (1, 'a')"); !r)
      return std::unexpected(r.error());
    return {};
  });
  const auto deferred =
      sql::deferred_write_transaction(db(), [&]() -> std::expected<void, ErrorCode> {
        if (auto r = sql::execute(db(), "INSERT INTO u VALUES (2, 'b')"); !r)
          return std::unexpected(r.error());
        return {};
      });
  EXPECT_TRUE(immediate.has_value());
  EXPECT_TRUE(deferred.has_value());
  // Compared before rows() is called, since its SELECT would be recorded as a seventh entry.
  EXPECT_EQ(statements, (std::vector<std::string>{
                            "BEGIN IMMEDIATE", "INSERT INTO u VALUES (1, 'a')", "COMMIT",
                            "BEGIN DEFERRED", "INSERT INTO u VALUES (2, 'b')", "COMMIT"}));
  EXPECT_EQ(rows("u"), 2);
}

TEST_F(SqlLayer, AFailedCommitIsRolledBack) {
  // Refuses just the exact text COMMIT, so the INSERT before it and the ROLLBACK after it still
  // run.
  set_statement_hook(db(), [](std::uint64_t, std::string_view sql) { return sql == "COMMIT"; });
  const auto result = sql::write_transaction(db(), [&]() -> std::expected<void, ErrorCode> {
    if (auto r = sql::execute(db(), "INSERT INTO u VALUES (1, 'a')"); !r)
      return std::unexpected(r.error());
    return {};
  });
  // The body succeeded, so this error comes from the commit. Without a rollback the connection
  // would stay inside the transaction and the row would still be visible to the count below.
  EXPECT_EQ(result, std::unexpected(ErrorCode::storage));
  EXPECT_FALSE(db().in_transaction());
  set_statement_hook(db(), nullptr);
  EXPECT_EQ(rows("u"), 0);
}

// A conflict clause of ROLLBACK ends the transaction inside SQLite itself; a
// second ROLLBACK would only be a failure of its own, so none is sent.
TEST_F(SqlLayer, RollsBackOnlyWhileATransactionIsOpen) {
  auto& statements = record_statements();
  const auto result = sql::write_transaction(db(), [&]() -> std::expected<void, ErrorCode> {
    if (auto r = sql::execute(db(), "INSERT INTO u VALUES (1, 'a')"); !r)
      return std::unexpected(r.error());
    // Key 1 is taken, so the conflict clause undoes the first insert and closes the transaction
    // before the body returns its error.
    auto second = sql::execute(db(), "INSERT OR ROLLBACK INTO u VALUES (1, 'b')");
    if (!second) return std::unexpected(second.error());
    return {};
  });
  EXPECT_EQ(result, std::unexpected(ErrorCode::storage));
  EXPECT_FALSE(db().in_transaction());
  // Whole entries are compared, so the INSERT OR ROLLBACK text does not count as a ROLLBACK.
  EXPECT_EQ(std::count(statements.begin(), statements.end(), "ROLLBACK"), 0);
  EXPECT_EQ(rows("u"), 0);

  // The other half of the rule: here the transaction is still open when the body fails, so exactly
  // one ROLLBACK is expected. The body's own error, not_found, must come out unchanged.
  statements.clear();
  const auto refused = sql::write_transaction(db(), []() -> std::expected<void, ErrorCode> {
    return std::unexpected(ErrorCode::not_found);
  });
  EXPECT_EQ(refused, std::unexpected(ErrorCode::not_found));
  EXPECT_EQ(statements, (std::vector<std::string>{"BEGIN IMMEDIATE", "ROLLBACK"}));
}

TEST_F(SqlLayer, ABusyDatabaseRefusesTheBeginAsStorage) {
  sqlite3_busy_timeout(db().handle(), 0);  // do not wait the five seconds here
  // A second connection to the same file takes the write lock and holds it, so the BEGIN IMMEDIATE
  // below cannot get it.
  testing_support::RawDb other(dir_ / "db.sqlite");
  other.exec("BEGIN IMMEDIATE; INSERT INTO u VALUES (9, 'other');");
  const auto result =
      sql::write_transaction(db(), [&]() -> std::expected<void, ErrorCode> { return {}; });
  EXPECT_EQ(result, std::unexpected(ErrorCode::storage));
  // SQLite's extended result codes keep the primary code in the low eight bits: 517, a special
  // kind of busy, masked with 0xff gives 5, which is SQLITE_BUSY.
  EXPECT_EQ(last_failure(db()).code & 0xff, SQLITE_BUSY);
  EXPECT_FALSE(db().in_transaction());
  other.exec("ROLLBACK");
}

TEST_F(SqlLayer, AReadTransactionAlwaysRollsBackAndKeepsItsAnswer) {
  auto& statements = record_statements();
  const auto read = sql::read_transaction(db(), [&]() -> std::expected<std::int64_t, ErrorCode> {
    (void)sql::execute(db(), "INSERT INTO u VALUES (1, 'a')");
    // Counts 1, because the insert is visible inside its own transaction until the rollback.
    return sql::query_one(db(), "SELECT count(*) FROM u", sql::read_integer);
  });
  EXPECT_EQ(read, 1);
  EXPECT_EQ(statements.front(), "BEGIN DEFERRED");
  EXPECT_EQ(statements.back(), "ROLLBACK");
  // Counted after the checks of front and back, since this SELECT would become the last recorded
  // statement.
  EXPECT_EQ(rows("u"), 0) << "nothing a read does stays";

  // The answer survives a ROLLBACK that fails.
  set_statement_hook(db(), [](std::uint64_t, std::string_view sql) { return sql == "ROLLBACK"; });
  const auto kept =
      sql::read_transaction(db(), [&]() -> std::expected<std::int64_t, ErrorCode> { return 42; });
  EXPECT_EQ(kept, 42);
  // The refused ROLLBACK left the transaction open. The hook has to be removed first, or
  // rollback_if_open would be refused in the same way.
  set_statement_hook(db(), nullptr);
  sql::rollback_if_open(db());
  EXPECT_FALSE(db().in_transaction());
}

TEST_F(SqlLayer, BatchesRunEveryStatementAndSkipComments) {
  // Mixes what a schema text may hold: comments at both ends, Windows line ends and a SELECT whose
  // rows nobody reads. The trailing comment has no statement after it and must not count as a
  // failure.
  ASSERT_TRUE(sql::execute_batch(db(),
                                 "-- leading comment\r\nINSERT INTO u VALUES (1, 'a');\r\n"
                                 "SELECT * FROM u;\r\nINSERT INTO u VALUES (2, 'b');\r\n"
                                 "-- trailing comment")
                  .has_value());
  EXPECT_EQ(rows("u"), 2);
  // Outside a transaction each statement commits by itself: (3, 'c') stays and the duplicate key 3
  // fails, so the count goes from 2 to 3.
  EXPECT_EQ(
      sql::execute_batch(db(), "INSERT INTO u VALUES (3, 'c'); INSERT INTO u VALUES (3, 'd');"),
      std::unexpected(ErrorCode::storage));
  EXPECT_EQ(rows("u"), 3) << "a batch outside a transaction keeps its earlier statements";
}

}  // namespace
}  // namespace spinrok
