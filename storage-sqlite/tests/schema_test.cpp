// The schema of a fresh database: its exact stored texts, and the behaviour of
// its constraints and triggers.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "spinrok/storage/schema.hpp"
#include "store_test_support.hpp"

namespace spinrok {
namespace {

using testing_support::RawDb;
using testing_support::TempDir;

// Creates a new database by opening a store, then looks at it through a separate raw SQLite
// connection. The stored schema is compared with a golden file and, for a few tables, with texts
// written out by hand; the texts of the migration steps are checked for their line endings and
// closing version line. The constraints and triggers are tried last: one filled base database is
// copied for each statement, so no statement sees the effects of another.
class FreshSchema : public ::testing::Test {
 protected:
  void SetUp() override {
    // The opened store is a temporary and is gone at the end of this statement. The file is then
    // complete, and the raw connection below has it to itself.
    ASSERT_TRUE(Store::open(dir_ / "spinrok.sqlite").has_value());
    raw_.emplace(dir_ / "spinrok.sqlite");
  }
  // Declared before the connection on purpose: members are destroyed in reverse order, so the
  // database is closed before its directory goes away.
  TempDir dir_;
  // Optional because the connection can only be opened once SetUp has created the file; db() may
  // be called only after that.
  std::optional<RawDb> raw_;
  RawDb& db() { return *raw_; }
};

TEST_F(FreshSchema, EveryRowOfSqliteSchemaEqualsTheGoldenFile) {
  const auto actual = testing_support::schema_rows(db().handle());
  const auto golden = testing_support::golden_schema_rows();
  // Both sizes are asserted before the loop, which indexes the golden rows by the count of the
  // actual ones. The 55 rows are the 20 tables, 2 indexes and 33 triggers counted in the next
  // test, so the indexes that SQLite makes by itself are not among them.
  ASSERT_EQ(actual.size(), 55u);
  ASSERT_EQ(golden.size(), 55u);
  for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_EQ(actual[i], golden[i]) << "row " << i;
}

TEST_F(FreshSchema, HoldsTwentyTablesTwoIndexesAndThirtyThreeTriggers) {
  // SQLite adds its own sqlite_autoindex_ entries for text primary keys and UNIQUE constraints,
  // and these would swell the index count. GLOB takes the underscore literally, where LIKE would
  // let it match any character.
  const auto count = [&](const char* type) {
    return db().integer(std::string("SELECT count(*) FROM sqlite_schema WHERE type='") + type +
                        "' AND name NOT GLOB 'sqlite_*'");
  };
  EXPECT_EQ(count("table"), 20);
  EXPECT_EQ(count("index"), 2);
  EXPECT_EQ(count("trigger"), 33);
  // Each migration step ends by storing its own number in user_version, so 18 here means that a
  // new database has been through the last step.
  EXPECT_EQ(db().integer("PRAGMA user_version"), 18);
  EXPECT_EQ(db().integer("PRAGMA application_id"), 1397772875);
}

// The golden file is produced by SQLite from our step texts, so these few
// texts are checked against how the format says SQLite must store them:
// ALTER TABLE columns spliced in before the first table constraint (or the
// closing parenthesis), and the rebuilt categories table named in quotes.
TEST_F(FreshSchema, StoresAlteredAndRebuiltTablesAsTheFormatPrescribes) {
  // SQLite keeps the text of a CREATE TABLE as it was given, line breaks included, so the CR LF
  // pairs of the step are part of the stored schema. This table has no table constraint, so the
  // added columns come after the last line break, just before the closing parenthesis.
  EXPECT_EQ(db().scalar("SELECT sql FROM sqlite_schema WHERE name='tournaments'"),
            "CREATE TABLE tournaments (\r\n"
            "    id TEXT PRIMARY KEY NOT NULL,\r\n"
            "    name TEXT NOT NULL CHECK (length(trim(name)) BETWEEN 1 AND 120)\r\n"
            ", cover TEXT, completed_at TEXT, completion_revision INTEGER NOT NULL DEFAULT 0, "
            "completion_snapshot TEXT)");
  // Here a table constraint follows the columns, so the added status column sits before the comma
  // that leads to UNIQUE, on the line of category_id.
  EXPECT_EQ(db().scalar("SELECT sql FROM sqlite_schema WHERE name='entries'"),
            "CREATE TABLE entries (\r\n"
            "    id TEXT PRIMARY KEY NOT NULL,\r\n"
            "    category_id TEXT NOT NULL REFERENCES categories(id), status TEXT NOT NULL "
            "DEFAULT 'registered' CHECK (status IN ('registered', 'withdrawn')),\r\n"
            "    UNIQUE (id, category_id)\r\n"
            ")");
  // The first 27 characters reach exactly to the opening parenthesis. The quotes come from the
  // renaming of the rebuilt table, as SQLite writes the new name quoted into the stored text.
  EXPECT_EQ(db().scalar("SELECT substr(sql, 1, 27) FROM sqlite_schema WHERE name='categories'"),
            "CREATE TABLE \"categories\" (");
  EXPECT_EQ(db().scalar("SELECT sql FROM sqlite_schema WHERE name='schedule_writes'"),
            "CREATE TABLE schedule_writes (id TEXT PRIMARY KEY, request_payload TEXT NOT NULL, "
            "result_payload TEXT NOT NULL)");
}

// Line endings matter here beyond style: they end up in sqlite_schema, where the golden comparison
// would see a single changed character.
TEST(MigrationTexts, EveryLineEndsWithCrLfAndNoTrailingSpace) {
  for (int step = 1; step <= SCHEMA_VERSION; ++step) {
    const std::string text(migration_step_text(step));
    SCOPED_TRACE("step " + std::to_string(step));
    ASSERT_FALSE(text.empty());
    // The version line must come last in each step, so that the new number is set only after the
    // rest of the step has run.
    const std::string last = "PRAGMA user_version = " + std::to_string(step) + ";\r\n";
    EXPECT_TRUE(text.ends_with(last));
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n') {
        // The test for i > 0 comes first, so a line feed at the very start is reported as bare
        // without reading before the text.
        EXPECT_TRUE(i > 0 && text[i - 1] == '\r') << "bare LF at " << i;
      }
      if (text[i] == '\r') {
        // The reverse check: a carriage return with no line feed after it, also at the very end of
        // the text, fails too. Together the two checks allow the characters only as a pair.
        EXPECT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << i;
      }
      EXPECT_NE(text[i], '\t');
    }
    EXPECT_EQ(text.find(" \r\n"), std::string::npos) << "trailing space";
  }
  // Numbers outside 1 to 18 give an empty text rather than an error, so a caller can tell a
  // missing step only by its emptiness.
  EXPECT_EQ(migration_step_text(0), "");
  EXPECT_EQ(migration_step_text(19), "");
  // Unlike the full step texts, this one is a single statement with no line break at its end.
  EXPECT_EQ(migration_step13_version_only(), "PRAGMA user_version = 13;");
  // The line breaks on both sides are part of the search, so the statement must stand on a line of
  // its own, with nothing before or after it.
  EXPECT_NE(migration_step_text(18).find("\r\nPRAGMA application_id = 1397772875;\r\n"),
            std::string::npos);
}

// ---------------------------------------------------------------------------
// Constraints and triggers, each statement run on its own against one base
// state: a tournament T with an open category C (one entry E of player P, a
// draw D and a configuration), a completed tournament X with category XC, and
// a completed category CC in T.

constexpr const char* kBase = R"sql(
PRAGMA foreign_keys = ON;
INSERT INTO tournaments (id, name) VALUES ('T', 'Open'), ('X', 'Closed');
INSERT INTO categories (id, tournament_id, name, name_key, discipline, format)
  VALUES ('C', 'T', 'Men', 'men', 'singles', 'knockout'),
         ('CC', 'T', 'Women', 'women', 'singles', 'knockout'),
         ('XC', 'X', 'Men', 'men', 'singles', 'knockout'),
         ('EMPTY', 'T', 'Empty', 'empty', 'doubles', 'knockout');
INSERT INTO players (id, name, club) VALUES ('P', 'Ana', ''), ('Q', 'Bob', '');
INSERT INTO entries (id, category_id) VALUES ('E', 'C'), ('CE', 'CC'), ('XE', 'XC');
INSERT INTO entry_members VALUES ('E', 'C', 'P', 1, 'Ana', ''), ('CE', 'CC', 'P', 1, 'Ana', ''),
                                 ('XE', 'XC', 'P', 1, 'Ana', '');
INSERT INTO player_attendance (tournament_id, player_id, checked_in) VALUES ('X', 'P', 1);
INSERT INTO category_configurations VALUES ('C', 1, '{}'), ('CC', 1, '{}'), ('EMPTY', 1, '{}');
INSERT INTO category_draws (id, category_id, revision, request_payload, payload)
  VALUES ('D', 'C', 1, '[]', '{}'), ('XD', 'XC', 1, '[]', '{}');
INSERT INTO cash_records (id, entry_id, kind, amount_minor, note) VALUES ('R', 'E', 'charge', 100, '');
INSERT INTO cash_allocations VALUES ('R', 'P', 100);
INSERT INTO cash_settlements (id, tournament_id, player_id, entry_keys, paid) VALUES ('S', 'T', 'P', '', 1);
INSERT INTO completion_history (entity_kind, entity_id, revision, payload) VALUES ('category', 'C', 1, '{}');
INSERT INTO player_writes VALUES ('W', 'Q', '[]', '{}');
INSERT INTO match_assignments VALUES ('T', 'D', 'ko:0:0', 3, 'queued', '{}', NULL);
UPDATE categories SET completed_at = '2025-01-01T00:00:00.000Z' WHERE id = 'CC';
UPDATE tournaments SET completed_at = '2025-01-01T00:00:00.000Z' WHERE id = 'X';
)sql";

// One statement to try and what should come of it. `error` is looked for inside SQLite's message,
// so "UNIQUE constraint failed" fits whichever columns SQLite names after it. `left` is a query
// for cases where rows in another table must have gone too; it is used only when the statement is
// meant to succeed.
struct SchemaCase {
  const char* what;
  const char* sql;
  const char* error;           // nullptr: the statement succeeds
  const char* left = nullptr;  // after success, a count that must be 0
};

// A row trigger fires only for rows that are touched, so the updates and deletes of history rely
// on the base holding such rows. XC is an open category in a completed tournament and CC a
// completed one in an open tournament, which tests the two kinds of closing apart. Values are
// tried on both sides of a limit: 128 tables pass and 129 fail. Names are measured after trimming,
// so 121 letters between two spaces fail for the 121, not for the 123.
const SchemaCase kSchemaCases[] = {
    // Immutable history.
    {"cash record update", "UPDATE cash_records SET note='x'", "Cash records are immutable"},
    {"cash record delete", "DELETE FROM cash_records", "Cash records are immutable"},
    {"allocation update", "UPDATE cash_allocations SET amount_minor=5",
     "Cash allocations are immutable"},
    {"allocation delete", "DELETE FROM cash_allocations", "Cash allocations are immutable"},
    {"settlement update", "UPDATE cash_settlements SET paid=0", "Settlements are immutable"},
    {"settlement delete", "DELETE FROM cash_settlements", "Settlements are immutable"},
    {"draw update", "UPDATE category_draws SET payload='x'", "Draw revisions are immutable"},
    {"draw delete", "DELETE FROM category_draws WHERE id='D'", "Draw revisions are immutable"},
    {"completion history update", "UPDATE completion_history SET payload='x'",
     "Completion history is immutable"},
    {"completion history delete", "DELETE FROM completion_history",
     "Completion history is immutable"},
    // Closed competitions.
    {"entry into a completed tournament", "INSERT INTO entries (id, category_id) VALUES ('N','XC')",
     "competition_closed"},
    {"entry into a completed category", "INSERT INTO entries (id, category_id) VALUES ('N','CC')",
     "competition_closed"},
    {"entry into an open category", "INSERT INTO entries (id, category_id) VALUES ('N','C')",
     nullptr},
    {"withdraw in a completed category", "UPDATE entries SET status='withdrawn' WHERE id='CE'",
     "competition_closed"},
    {"member into a completed category",
     "INSERT INTO entry_members VALUES ('CE','CC','Q',2,'Bob','')", "competition_closed"},
    {"configuration of a completed category",
     "UPDATE category_configurations SET revision=2 "
     "WHERE category_id='CC'",
     "competition_closed"},
    {"draw for a completed tournament",
     "INSERT INTO category_draws (id, category_id, revision, "
     "request_payload, payload) VALUES ('N','XC',2,'[]','{}')",
     "competition_closed"},
    {"result for a completed tournament",
     "INSERT INTO match_results (draw_id, match_key, "
     "revision, payload) VALUES ('XD','ko:0:0',1,'null')",
     "competition_closed"},
    {"result for an open category",
     "INSERT INTO match_results (draw_id, match_key, revision, "
     "payload) VALUES ('D','ko:0:0',1,'null')",
     nullptr},
    {"group order for a completed tournament", "INSERT INTO group_orders VALUES ('XD',0,1,'null')",
     "competition_closed"},
    {"fillers for a completed tournament", "INSERT INTO knockout_fillers VALUES ('XD',1,'{}')",
     "competition_closed"},
    {"category into a completed tournament",
     "INSERT INTO categories (id, tournament_id, name, "
     "name_key, discipline, format) VALUES ('N','X','Kids','kids','singles','knockout')",
     "competition_closed"},
    {"check-in for a completed tournament", "UPDATE player_attendance SET checked_in=0",
     "competition_closed"},
    {"completion columns of a completed category",
     "UPDATE categories SET completed_at=NULL, "
     "completion_revision=2, completion_snapshot='{}' WHERE id='CC'",
     nullptr},
    {"name of a completed category", "UPDATE categories SET name='Other' WHERE id='CC'",
     "competition_closed"},
    {"any update of a completed tournament", "UPDATE tournaments SET name='Renamed' WHERE id='X'",
     nullptr},
    // Tables and their assignments.
    {"second busy assignment on a table",
     "INSERT INTO match_assignments VALUES "
     "('T','D','ko:0:1',3,'running','{}',NULL)",
     "UNIQUE constraint failed"},
    {"released assignment on a busy table",
     "INSERT INTO match_assignments VALUES "
     "('T','D','ko:0:1',3,'released','{}',NULL)",
     nullptr},
    {"same table in another tournament",
     "INSERT INTO match_assignments VALUES "
     "('X','D','ko:0:1',3,'queued','{}',NULL)",
     nullptr},
    {"table number 0",
     "INSERT INTO match_assignments VALUES ('T','D','ko:0:1',0,'queued','{}',"
     "NULL)",
     "CHECK constraint failed"},
    {"table count 128", "INSERT INTO tournament_scheduling VALUES ('T',128,0)", nullptr},
    {"table count 129", "INSERT INTO tournament_scheduling VALUES ('T',129,0)",
     "CHECK constraint failed"},
    // Entries, names and values.
    {"player twice in one category",
     "INSERT INTO entries (id, category_id) VALUES ('N','C'); "
     "INSERT INTO entry_members VALUES ('N','C','P',1,'Ana','')",
     "UNIQUE constraint failed"},
    {"player in another category",
     "INSERT INTO entries (id, category_id) VALUES ('N','EMPTY'); "
     "INSERT INTO entry_members VALUES ('N','EMPTY','P',1,'Ana','')",
     nullptr},
    {"same name key in another discipline",
     "INSERT INTO categories (id, tournament_id, name, "
     "name_key, discipline, format) VALUES ('N','T','Men','men','doubles','knockout')",
     nullptr},
    {"same name key in the same discipline",
     "INSERT INTO categories (id, tournament_id, name, "
     "name_key, discipline, format) VALUES ('N','T','MEN','men','singles','knockout')",
     "UNIQUE constraint failed"},
    {"name of spaces only", "INSERT INTO players (id, name, club) VALUES ('N','   ','')",
     "CHECK constraint failed"},
    {"name of 121 characters",
     "INSERT INTO tournaments (id, name) VALUES ('N', ' ' || "
     "printf('%.*c', 121, 'x') || ' ')",
     "CHECK constraint failed"},
    {"name of 120 characters",
     "INSERT INTO tournaments (id, name) VALUES ('N', "
     "printf('%.*c', 120, 'x'))",
     nullptr},
    {"birth year NULL", "INSERT INTO players (id, name, club, birth_year) VALUES ('N','N','',NULL)",
     nullptr},
    {"birth year 1899", "INSERT INTO players (id, name, club, birth_year) VALUES ('N','N','',1899)",
     "CHECK constraint failed"},
    {"birth year 2101", "INSERT INTO players (id, name, club, birth_year) VALUES ('N','N','',2101)",
     "CHECK constraint failed"},
    {"fee 1000000000", "UPDATE categories SET fee_minor=1000000000 WHERE id='C'", nullptr},
    {"fee 1000000001", "UPDATE categories SET fee_minor=1000000001 WHERE id='C'",
     "CHECK constraint failed"},
    // Foreign keys and cascades.
    {"delete a category with entries", "DELETE FROM categories WHERE id='C'",
     "FOREIGN KEY constraint failed"},
    {"delete a category without entries", "DELETE FROM categories WHERE id='EMPTY'", nullptr,
     "SELECT count(*) FROM category_configurations WHERE category_id='EMPTY'"},
    {"delete a player with replay rows", "DELETE FROM players WHERE id='Q'", nullptr,
     "SELECT count(*) FROM player_writes"},
    {"entry of a missing category", "INSERT INTO entries (id, category_id) VALUES ('N','NONE')",
     "FOREIGN KEY constraint failed"},
};

// All cases run even if some fail, because the loop uses EXPECT and names the current case in the
// trace. Only a base database that cannot be created stops the test.
TEST(SchemaConstraints, RefuseWhatTheFormatForbidsAndAllowTheRest) {
  TempDir dir;
  ASSERT_TRUE(Store::open(dir / "base.sqlite").has_value());
  // The base script sets its completion dates last, since rows such as entry CE or draw XD would
  // be refused once their category or tournament is closed. The temporary connection closes at the
  // end of the statement, so the file is whole before it is copied.
  RawDb(dir / "base.sqlite").exec(kBase);
  for (const auto& c : kSchemaCases) {
    SCOPED_TRACE(c.what);
    // The same file name is used for each case, so overwriting must be allowed or the second copy
    // would throw. The connection of the previous case was closed when its loop body ended.
    std::filesystem::copy_file(dir / "base.sqlite", dir / "case.sqlite",
                               std::filesystem::copy_options::overwrite_existing);
    RawDb db(dir / "case.sqlite");
    // SQLite keeps this setting per connection, not in the file, so the same line in the base
    // script has no effect here. Without it, entries of a missing category would be accepted and
    // deleting a category or player would not cascade.
    db.exec("PRAGMA foreign_keys = ON");
    char* message = nullptr;
    // The SQL may hold several statements, as in the case of a player entered twice. Execution
    // stops at the first that fails, and the code and message are those of that statement.
    const int rc = sqlite3_exec(db.handle(), c.sql, nullptr, nullptr, &message);
    // The message stays null on success, and a std::string must not be built from a null pointer.
    // The text is copied before SQLite's buffer is released below.
    const std::string text = message ? message : "";
    sqlite3_free(message);
    if (c.error == nullptr) {
      EXPECT_EQ(rc, SQLITE_OK) << text;
      if (c.left != nullptr) {
        // Checks the cascade: deleting category EMPTY must take its configuration along, and
        // deleting player Q its replay row. Both had one such row in the base, so a count of 0 is
        // the work of the delete.
        EXPECT_EQ(db.integer(c.left), 0) << c.left;
      }
    } else {
      EXPECT_NE(rc, SQLITE_OK);
      // A failure alone is not enough: the message must name the expected rule, or a statement
      // refused for another reason, such as a mistyped column, would pass as correct.
      EXPECT_NE(text.find(c.error), std::string::npos) << text;
    }
  }
}

}  // namespace
}  // namespace spinrok
