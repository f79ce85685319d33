// Opening and migrating database files of every older version.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "migration.hpp"
#include "spinrok/storage/schema.hpp"
#include "spinrok/storage/store.hpp"
#include "statement_hooks.hpp"
#include "store_test_support.hpp"

namespace spinrok {
namespace {

namespace fs = std::filesystem;
using testing_support::counting_uuids;
using testing_support::file_bytes;
using testing_support::golden_schema_rows;
using testing_support::migrate_to;
using testing_support::RawDb;
using testing_support::schema_rows;
using testing_support::TempDir;

// The id is the first one counting_uuids gives out, which makes the name predictable. The v18 in
// it is the version migrated to, so the name is the same whatever version the old file had.
const std::string kFirstCopy = "spinrok.pre-v18-00000000-0000-4000-8000-000000000001.sqlite";

// Reads through a connection of its own, closed again on return, so what it sees is what was
// committed to the file.
std::vector<std::string> schema_of(const fs::path& path) {
  RawDb db(path);
  return schema_rows(db.handle());
}

// Builds a throwaway file with the migration steps up to the given version and returns its schema.
// The folder goes away on return, after the rows have been copied out.
std::vector<std::string> schema_at_version(int version) {
  TempDir dir;
  migrate_to(dir / "reference.sqlite", version);
  return schema_of(dir / "reference.sqlite");
}

// Data that a version-7 file holds, in a form every later version still
// reads the same: what a migration must carry over untouched.
constexpr const char* kVersion7Data = R"sql(
INSERT INTO tournaments (id, name) VALUES ('t1', 'Spring Open'), ('t2', 'Summer Cup');
INSERT INTO categories (id, tournament_id, name, name_key, discipline, format, fee_minor, archived)
  VALUES ('c-b', 't1', 'Men', 'men', 'singles', 'knockout', 500, 0),
         ('c-gone', 't1', 'Gone', 'gone', 'singles', 'knockout', 0, 0),
         ('c-a', 't1', 'Pairs', 'pairs', 'doubles', 'groups_knockout', 0, 1),
         ('c-c', 't2', 'Men', 'men', 'singles', 'knockout', 0, 0);
DELETE FROM categories WHERE id = 'c-gone';
INSERT INTO categories (id, tournament_id, name, name_key, discipline, format)
  VALUES ('c-0', 't1', 'Juniors', 'juniors', 'singles', 'knockout');
INSERT INTO players (id, name, club, birth_year, city) VALUES ('p1', 'Ana', 'Zvezda', 1990, 'Niš'),
  ('p2', 'Boris', '', NULL, '');
INSERT INTO entries (id, category_id, status) VALUES ('e1', 'c-b', 'registered'),
  ('e2', 'c-a', 'withdrawn');
INSERT INTO entry_members VALUES ('e1', 'c-b', 'p1', 1, 'Ana', 'Zvezda'),
  ('e2', 'c-a', 'p1', 1, 'Ana', 'Zvezda'), ('e2', 'c-a', 'p2', 2, 'Boris', '');
INSERT INTO player_attendance (tournament_id, player_id, checked_in) VALUES ('t1', 'p1', 1);
INSERT INTO cash_records (id, entry_id, kind, amount_minor, note, created_at)
  VALUES ('r1', 'e1', 'charge', 500, 'Category fee', '2024-05-01T10:00:00.000Z');
)sql";

// Dumps the columns that exist both at version 7 and afterwards, one line per table, so the same
// queries can be compared before and after a migration. Five of the tables are read in rowid
// order, which makes a rebuild that reorders their rows show up as a difference. A missing birth
// year is written as a dash: joining with NULL gives NULL, and group_concat would then leave the
// whole player out unnoticed.
std::string version7_data(const fs::path& path) {
  RawDb db(path);
  std::string out;
  for (
      const char* query : {
          "SELECT group_concat(id || '|' || name, ';') FROM (SELECT * FROM tournaments ORDER BY "
          "rowid)",
          "SELECT group_concat(id || '|' || tournament_id || '|' || name || '|' || name_key || '|' "
          "|| discipline || '|' || format || '|' || fee_minor || '|' || archived, ';') FROM "
          "(SELECT * FROM categories ORDER BY rowid)",
          "SELECT group_concat(id || '|' || name || '|' || club || '|' || ifnull(birth_year, '-') "
          "|| '|' || city, ';') FROM (SELECT * FROM players ORDER BY rowid)",
          "SELECT group_concat(id || '|' || category_id || '|' || status, ';') FROM (SELECT * FROM "
          "entries ORDER BY rowid)",
          "SELECT group_concat(entry_id || '|' || category_id || '|' || player_id || '|' || "
          "position || '|' || name_snapshot || '|' || club_snapshot, ';') FROM (SELECT * FROM "
          "entry_members ORDER BY rowid)",
          "SELECT group_concat(tournament_id || '|' || player_id || '|' || checked_in, ';') FROM "
          "player_attendance",
          "SELECT group_concat(id || '|' || entry_id || '|' || kind || '|' || amount_minor || '|' "
          "|| note || '|' || created_at, ';') FROM cash_records",
      }) {
    out += db.scalar(query) + "\n";
  }
  return out;
}

// Inserts the rows while the file is at version 7, so they pass through every later step. The
// connection closes on return, leaving a complete file to copy or open.
void make_version7_with_data(const fs::path& path) {
  RawDb db(path);
  migrate_to(db, 7);
  db.exec(kVersion7Data);
}

// The common end state of every successful migration: the version and application id are set, the
// file is sound, no reference dangles, and the schema equals the golden rows. It opens its own
// connection, so it also works while a store is still open on the file and sees only what has been
// committed.
void expect_fully_migrated(const fs::path& path) {
  RawDb db(path);
  EXPECT_EQ(db.integer("PRAGMA user_version"), 18);
  EXPECT_EQ(db.integer("PRAGMA application_id"), 1397772875);
  EXPECT_EQ(db.scalar("PRAGMA quick_check"), "ok");
  EXPECT_EQ(db.integer("SELECT count(*) FROM pragma_foreign_key_check"), 0);
  EXPECT_EQ(schema_rows(db.handle()), golden_schema_rows());
}

// ---------------------------------------------------------------------------

TEST(StoreOpen, CreatesAMissingFileAtVersion18WithoutACopy) {
  TempDir dir;
  auto store = Store::open(dir / "spinrok.sqlite", counting_uuids());
  ASSERT_TRUE(store.has_value()) << store.error().message;
  // A new file holds nothing worth saving, so there is no safety copy; a leftover journal file
  // would fail this check too.
  EXPECT_EQ(dir.file_names(), std::vector<std::string>{"spinrok.sqlite"});

  auto& db = StoreTestAccess::connection(*store);
  RawDb check(dir / "spinrok.sqlite");
  EXPECT_EQ(check.integer("PRAGMA user_version"), 18);
  EXPECT_EQ(check.integer("PRAGMA application_id"), 1397772875);
  // The store's own connection keeps enforcement on and waits for locks.
  sqlite3_stmt* statement = nullptr;
  for (auto [pragma, expected] :
       {std::pair{"PRAGMA foreign_keys", 1}, std::pair{"PRAGMA busy_timeout", 5000}}) {
    ASSERT_EQ(sqlite3_prepare_v2(db.handle(), pragma, -1, &statement, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(statement, 0), expected) << pragma;
    sqlite3_finalize(statement);
  }
  EXPECT_FALSE(db.in_transaction());
}

// Every older version: the safety copy is an exact copy of the old file, the
// steps after it run, and the result is the fresh schema.
class OpenFromVersion : public ::testing::TestWithParam<int> {};

TEST_P(OpenFromVersion, MigratesToTheFreshSchemaWithASafetyCopyOfTheOldFile) {
  const int version = GetParam();
  TempDir dir;
  const auto path = dir / "spinrok.sqlite";
  migrate_to(path, version);
  // Taken before the store opens the file, to show later that a file already at version 18 is not
  // rewritten.
  const auto old_bytes = file_bytes(path);

  auto store = Store::open(path, counting_uuids());
  ASSERT_TRUE(store.has_value()) << store.error().message;
  // Version 0 has no data to protect and version 18 needs no step, so only 1 to 17 get a copy.
  const bool copied = version >= 1 && version <= 17;
  if (copied) {
    EXPECT_EQ(dir.file_names(), (std::vector<std::string>{kFirstCopy, "spinrok.sqlite"}));
    RawDb copy(dir / kFirstCopy);
    EXPECT_EQ(copy.integer("PRAGMA user_version"), version);
    // The copy must have been made before the first step ran: its schema is still that of the old
    // version, not of a version in between.
    EXPECT_EQ(schema_rows(copy.handle()), schema_at_version(version));
  } else {
    EXPECT_EQ(dir.file_names(), std::vector<std::string>{"spinrok.sqlite"});
  }
  if (version == 18) {
    EXPECT_EQ(file_bytes(path), old_bytes) << "a current file is not written";
  }
  expect_fully_migrated(path);
}

// The end of the range is excluded, so this runs versions 0 to 18, the current one included.
INSTANTIATE_TEST_SUITE_P(AllVersions, OpenFromVersion, ::testing::Range(0, 19));

TEST(StoreOpen, Version7KeepsEveryRowAndTheCategoryOrder) {
  TempDir dir;
  const auto path = dir / "spinrok.sqlite";
  make_version7_with_data(path);
  const auto before = version7_data(path);
  // Makes sure the data can reveal a wrong order. c-b was inserted before c-a, with a deleted row
  // between them, so a rebuild that copied rows sorted by id would put c-a first and fail the
  // comparison below.
  ASSERT_NE(before.find("c-b|t1|Men|men|singles|knockout|500|0;c-a|"), std::string::npos);

  ASSERT_TRUE(Store::open(path, counting_uuids()).has_value());
  expect_fully_migrated(path);
  // The same text from the migrated file and from the safety copy: nothing was lost on either
  // side, and the categories kept their order.
  EXPECT_EQ(version7_data(path), before);
  EXPECT_EQ(version7_data(dir / kFirstCopy), before);

  RawDb db(path);
  // The rebuilt table is unique per discipline: a doubles "Men" may join.
  EXPECT_EQ(db.try_exec("INSERT INTO categories (id, tournament_id, name, name_key, discipline, "
                        "format) VALUES ('c-d', 't1', 'MEN', 'men', 'doubles', 'knockout')"),
            SQLITE_OK);
  // The second singles "Men" in the same tournament is still refused, so the rebuilt table has
  // widened its unique rule and not dropped it.
  EXPECT_NE(db.try_exec("INSERT INTO categories (id, tournament_id, name, name_key, discipline, "
                        "format) VALUES ('c-e', 't1', 'Men', 'men', 'singles', 'knockout')"),
            SQLITE_OK);
  // Every category got its configuration with the default group settings.
  EXPECT_EQ(db.integer("SELECT count(*) FROM category_configurations WHERE revision = 1 AND "
                       "json_extract(payload, '$.group_count') = 2"),
            4);
}

TEST(StoreOpen, Version7WithABrokenForeignKeyStaysAtVersion7) {
  TempDir dir;
  const auto path = dir / "spinrok.sqlite";
  make_version7_with_data(path);
  {
    RawDb db(path);  // foreign keys are off on a raw connection
    // The row points to a category that does not exist. It goes in unnoticed here and is found
    // only when step 8 checks the foreign keys of the rebuilt tables.
    db.exec("INSERT INTO entries (id, category_id) VALUES ('orphan', 'no-such-category')");
  }
  // Taken after the orphan row went in, so the comparison below covers schema and data exactly as
  // the migration found them.
  const auto before = testing_support::dump(RawDb(path).handle());

  auto store = Store::open(path, counting_uuids());
  ASSERT_FALSE(store.has_value());
  // The extended code tells a broken reference apart from other constraint failures, such as a
  // duplicate key.
  EXPECT_EQ(store.error().code, SQLITE_CONSTRAINT_FOREIGNKEY);
  // Nothing of step 8 stays: the old categories table with its old text.
  EXPECT_EQ(testing_support::dump_difference(before, testing_support::dump(RawDb(path).handle())),
            "");
  // The version moves in the same transaction as the rebuild, so undoing one undoes the other and
  // the next open starts again with step 8.
  EXPECT_EQ(RawDb(path).integer("PRAGMA user_version"), 7);
  // The safety copy written before the failed step stays on disk.
  EXPECT_EQ(dir.file_names(), (std::vector<std::string>{kFirstCopy, "spinrok.sqlite"}));
}

TEST(StoreOpen, Version10TakesTheGroupSettingsOfEachCategorysLatestDraw) {
  TempDir dir;
  const auto path = dir / "spinrok.sqlite";
  {
    RawDb db(path);
    migrate_to(db, 10);
    // The draws of two-draws go in as revisions 3, 1, 2, so taking the last row inserted would
    // give 5 groups and 4 qualifiers instead of the 8 and 1 of revision 3. The other categories
    // cover no draw at all, a draw without settings, and settings with only one of the two values.
    db.exec(R"sql(
      INSERT INTO tournaments (id, name) VALUES ('t', 'Cup');
      INSERT INTO categories (id, tournament_id, name, name_key, discipline, format, archived)
        VALUES ('two-draws', 't', 'A', 'a', 'singles', 'groups_knockout', 0),
               ('no-draw', 't', 'B', 'b', 'singles', 'knockout', 0),
               ('no-settings', 't', 'C', 'c', 'singles', 'knockout', 0),
               ('archived', 't', 'D', 'd', 'singles', 'groups_knockout', 1);
      INSERT INTO category_draws (id, category_id, revision, request_payload, payload) VALUES
        ('d3', 'two-draws', 3, '[]', '{"settings":{"group_count":8,"qualifiers_per_group":1}}'),
        ('d1', 'two-draws', 1, '[]', '{"settings":{"group_count":3,"qualifiers_per_group":3}}'),
        ('d2', 'two-draws', 2, '[]', '{"settings":{"group_count":5,"qualifiers_per_group":4}}'),
        ('dx', 'no-settings', 1, '[]', '{"sections":[]}'),
        ('da', 'archived', 1, '[]', '{"settings":{"group_count":6}}');
    )sql");
  }
  ASSERT_TRUE(Store::open(path, counting_uuids()).has_value());
  RawDb db(path);
  // Gives the revision and the payload in one string, so a single comparison covers both.
  const auto configuration = [&](const std::string& category) {
    return db.scalar(
        "SELECT revision || ' ' || payload FROM category_configurations WHERE "
        "category_id = '" +
        category + "'");
  };
  // The payload is compared as text, so the order of the keys matters as well as their values.
  // Only the two group settings vary; the rest are the defaults that every migrated category gets.
  const auto rules = [](int groups, int qualifiers) {
    return "1 {\"group_count\":" + std::to_string(groups) +
           ",\"qualifiers_per_group\":" + std::to_string(qualifiers) +
           ",\"best_of\":5,\"points_to_win\":11,\"win_by\":2,"
           "\"ranking\":[\"head_to_head\",\"set_ratio\",\"point_ratio\"]}";
  };
  EXPECT_EQ(configuration("two-draws"), rules(8, 1));
  EXPECT_EQ(configuration("no-draw"), rules(2, 2));
  EXPECT_EQ(configuration("no-settings"), rules(2, 2));
  // The draw names 6 groups but no qualifiers, so 6 is taken and the missing value falls back to
  // 2: each setting has its own default. Being archived does not exempt a category.
  EXPECT_EQ(configuration("archived"), rules(6, 2));
}

TEST(StoreOpen, Version12WhoseTournamentsHaveACoverOnlyMovesTheVersionInStep13) {
  TempDir dir;
  const auto path = dir / "spinrok.sqlite";
  {
    RawDb db(path);
    migrate_to(db, 12);
    // What a build that added the column before step 13 existed left behind.
    db.exec(
        "ALTER TABLE tournaments ADD COLUMN cover TEXT;"
        "INSERT INTO tournaments (id, name, cover) VALUES ('t', 'Cup', "
        "'data:image/jpeg;base64,');");
  }
  // Adding the column again would fail as a duplicate and stop the migration, so step 13 has to
  // look for it first.
  ASSERT_TRUE(Store::open(path, counting_uuids()).has_value());
  expect_fully_migrated(path);
  // The stored cover survives, so the column was left alone and not dropped and created again.
  EXPECT_EQ(RawDb(path).scalar("SELECT cover FROM tournaments"), "data:image/jpeg;base64,");
}

TEST(StoreOpen, Version12WithoutACoverGetsTheColumn) {
  TempDir dir;
  const auto path = dir / "spinrok.sqlite";
  {
    RawDb db(path);
    migrate_to(db, 12);
    db.exec("INSERT INTO tournaments (id, name) VALUES ('t', 'Cup')");
  }
  // Opened as a bare connection, without the store, so that no migration runs and step 13 can be
  // tried alone between the two column checks.
  auto connection = Connection::open(path.string());
  ASSERT_TRUE(connection.has_value());
  EXPECT_EQ(has_cover_column(*connection), false);
  ASSERT_TRUE(run_migration_step(*connection, 13).has_value());
  EXPECT_EQ(has_cover_column(*connection), true);
  // The tournament that was there before the step has no cover: the new column is NULL for old
  // rows. A second connection reads it, so the step has been committed.
  EXPECT_EQ(RawDb(path).scalar("SELECT ifnull(cover, 'none') FROM tournaments"), "none");
}

TEST(StoreOpen, Version17RunsOnlyTheLastStep) {
  TempDir dir;
  const auto path = dir / "spinrok.sqlite";
  migrate_to(path, 17);
  auto connection = Connection::open(path.string());
  ASSERT_TRUE(connection.has_value());
  std::vector<std::string> statements;
  // The hook sees each statement before it runs; returning false lets it go ahead, so this one
  // only records.
  set_statement_hook(*connection, [&](std::uint64_t, std::string_view sql) {
    // Keeps the first line of each statement. The step texts end their lines with CRLF, and a
    // statement without a line break is kept whole, because a failed find gives the largest
    // length.
    statements.emplace_back(sql.substr(0, sql.find('\r')));
    return false;
  });
  auto migrated = migrate(std::move(*connection));
  ASSERT_TRUE(migrated.has_value()) << migrated.error().message;
  // The indexes below need at least four statements; stopping here avoids reading past the end of
  // a short list.
  ASSERT_GE(statements.size(), 4u);
  // Two statements come before the transaction. The first one inside it is already the table of
  // the last step, which shows that no earlier step was run again.
  EXPECT_EQ(statements[2], "BEGIN DEFERRED");
  EXPECT_EQ(statements[3], "CREATE TABLE tournament_scheduling (");
  EXPECT_EQ(statements.back(), "COMMIT");
  expect_fully_migrated(path);
}

TEST(StoreOpen, ANewerFileIsRefusedUntouchedAndUncopied) {
  for (int version : {19, 1000}) {
    TempDir dir;
    const auto path = dir / "spinrok.sqlite";
    {
      RawDb db(path);
      migrate_to(db, 18);
      // The schema is the current, valid one and only the number is higher, so the version alone
      // must cause the refusal.
      db.exec("PRAGMA user_version = " + std::to_string(version));
    }
    const auto before = file_bytes(path);
    EXPECT_FALSE(Store::open(path, counting_uuids()).has_value());
    EXPECT_EQ(file_bytes(path), before);
    // The refusal comes before the safety copy; otherwise every attempt to open a newer file would
    // leave another copy in the folder.
    EXPECT_EQ(dir.file_names(), std::vector<std::string>{"spinrok.sqlite"});
  }
}

TEST(StoreOpen, ANegativeVersionIsRefusedUntouched) {
  TempDir dir;
  const auto path = dir / "spinrok.sqlite";
  // The temporary connection closes at the end of this statement, so the bytes read next are
  // final. A negative version must not be taken for a new file, or the steps would run over tables
  // that are not the store's.
  RawDb(path).exec("CREATE TABLE mystery (x); PRAGMA user_version = -3;");
  const auto before = file_bytes(path);
  EXPECT_FALSE(Store::open(path, counting_uuids()).has_value());
  EXPECT_EQ(file_bytes(path), before);
}

TEST(StoreOpen, FailsForPathsAndFilesItCannotUse) {
  TempDir dir;
  // A missing folder is not created along the way.
  EXPECT_FALSE(Store::open(dir / "missing-folder" / "spinrok.sqlite").has_value());
  // The length 15 is given because the name has a zero byte after "spin"; without it the string
  // would end there. SQLite takes names as C strings, so a path passed on unchecked would open a
  // file called "spin".
  EXPECT_FALSE(Store::open(fs::path(std::string("spin\0rok.sqlite", 15))).has_value());
  {
    std::ofstream garbage(dir / "garbage.sqlite", std::ios::binary);
    // As long as a database page, but without the SQLite header, so the file is refused for its
    // content and not for its size.
    garbage << std::string(4096, 'x');
  }
  EXPECT_FALSE(Store::open(dir / "garbage.sqlite").has_value());
}

TEST(StoreOpen, FailsWhenTheSafetyCopyCannotBeWritten) {
  TempDir dir;
  const auto path = dir / "spinrok.sqlite";
  // Version 5 is old enough to need a safety copy, which is what fails here.
  migrate_to(path, 5);
  {
    // The copy's name is taken by a file that VACUUM INTO will not overwrite.
    std::ofstream taken(dir / kFirstCopy, std::ios::binary);
    taken << "not a database";
  }
  const auto before = file_bytes(path);
  EXPECT_FALSE(Store::open(path, counting_uuids()).has_value());
  // Without the copy no step may run: the file is still the version 5 file, byte for byte.
  EXPECT_EQ(file_bytes(path), before);
}

TEST(StoreOpen, AcceptsUriFileNames) {
  TempDir dir;
  // mode=rwc lets SQLite create the file, so this also shows that the part after the question mark
  // is read as parameters and not as part of the name.
  auto connection = Connection::open("file:" + (dir / "uri.sqlite").string() + "?mode=rwc");
  ASSERT_TRUE(connection.has_value()) << connection.error().message;
  ASSERT_TRUE(migrate(std::move(*connection)).has_value());
  expect_fully_migrated(dir / "uri.sqlite");
}

// ---------------------------------------------------------------------------
// Step 8 runs with enforcement off and must turn it back on whatever happens;
// when even that fails, that failure is the one reported.

struct Step8Case {
  const char* what;
  bool dangling_entry;     // the rebuild's foreign-key check fails
  bool pragma_on_refused;  // turning enforcement back on fails
  // SQLITE_OK stands for a step that succeeds; the test turns a result without an error into that
  // code to compare both kinds in one line.
  int expected_code;
};

TEST(Step8, ReportsTheEnforcementPragmaFirstThenTheRebuild) {
  const Step8Case cases[] = {
      {"clean", false, false, SQLITE_OK},
      {"dangling entry", true, false, SQLITE_CONSTRAINT_FOREIGNKEY},
      {"pragma refused", false, true, SQLITE_AUTH},
      {"both", true, true, SQLITE_AUTH},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const auto path = dir / "spinrok.sqlite";
    make_version7_with_data(path);
    if (c.dangling_entry) {
      // Added through a connection of its own that closes at once, before the connection under
      // test opens the file.
      RawDb(path).exec("INSERT INTO entries (id, category_id) VALUES ('orphan', 'none')");
    }
    auto connection = Connection::open(path.string());
    ASSERT_TRUE(connection.has_value());
    set_statement_hook(*connection, [&](std::uint64_t, std::string_view sql) {
      return c.pragma_on_refused && sql == "PRAGMA foreign_keys = ON;";
    });
    const auto result = run_migration_step(*connection, 8);
    EXPECT_EQ(result.has_value() ? SQLITE_OK : result.error().code, c.expected_code);
    EXPECT_FALSE(connection->in_transaction());
    EXPECT_EQ(RawDb(path).integer("PRAGMA user_version"), c.dangling_entry ? 7 : 8);
    if (!c.pragma_on_refused) {
      set_statement_hook(*connection, nullptr);
      sqlite3_stmt* statement = nullptr;
      sqlite3_prepare_v2(connection->handle(), "PRAGMA foreign_keys", -1, &statement, nullptr);
      ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
      EXPECT_EQ(sqlite3_column_int(statement, 0), 1) << "enforcement is back on";
      sqlite3_finalize(statement);
    }
  }
}

// ---------------------------------------------------------------------------
// A migration broken at any statement leaves a file at the last committed
// version with exactly that version's schema and all its data; the next open
// resumes from there.

void break_migration_at_every_statement(const fs::path& fixture, bool with_data) {
  // One schema for each version from 0 on, so that the version found in a broken file can be used
  // directly as the index. They are built once, since the loop needs them for every statement.
  std::vector<std::vector<std::string>> schemas;
  for (int v = 0; v <= SCHEMA_VERSION; ++v) schemas.push_back(schema_at_version(v));
  const auto data_before = with_data ? version7_data(fixture) : std::string();

  // There is no upper bound here: each round breaks statement n on a fresh copy of the fixture,
  // and the loop ends in the round where the migration finishes before reaching n.
  for (std::uint64_t n = 1;; ++n) {
    SCOPED_TRACE("statement " + std::to_string(n));
    TempDir dir;
    const auto path = dir / "spinrok.sqlite";
    fs::copy_file(fixture, path);
    auto connection = Connection::open(path.string());
    ASSERT_TRUE(connection.has_value());
    bool fired = false;
    set_statement_hook(*connection, [&](std::uint64_t number, std::string_view) {
      // Only statement n fails. Those after it, such as a rollback, run normally, while fired
      // remembers that the failure did happen.
      fired = fired || number == n;
      return number == n;
    });
    const auto migrated = migrate(std::move(*connection));
    // The hook never fired, so n is past the last statement and the migration ran undisturbed. It
    // must have succeeded, and the test is done.
    if (!fired) {
      ASSERT_TRUE(migrated.has_value()) << migrated.error().message;
      // If the hook were not attached, the first round would end here with n = 1 and the test
      // would pass without breaking anything; the floor of 40 rules that out.
      ASSERT_GT(n, 40u) << "the hook never saw the statements";
      return;
    }
    ASSERT_FALSE(migrated.has_value());
    int version = 0;
    {
      RawDb db(path);
      EXPECT_EQ(db.scalar("PRAGMA quick_check"), "ok");
      // The scope closes this connection before the file is opened again further down.
      version = static_cast<int>(db.integer("PRAGMA user_version"));
    }
    ASSERT_GE(version, 0);
    // Whichever statement fails, the file stays below the current version, because the last step's
    // number is committed only together with the step.
    ASSERT_LT(version, SCHEMA_VERSION);
    // The schema must be exactly that of the version the file claims; a step applied halfway would
    // match none of them.
    EXPECT_EQ(schema_of(path), schemas[static_cast<std::size_t>(version)]);
    if (with_data) {
      // Compared before the file is opened again, so a loss in the broken run cannot be put down
      // to the second one.
      EXPECT_EQ(version7_data(path), data_before);
    }

    // The second open starts from the version the broken run left and has no hook, so it runs only
    // the remaining steps.
    ASSERT_TRUE(Store::open(path, counting_uuids()).has_value());
    expect_fully_migrated(path);
    if (with_data) {
      EXPECT_EQ(version7_data(path), data_before);
    }
    // The broken run called migrate directly and made no copy, so this one comes from the second
    // open. A file still at version 0 gets none.
    EXPECT_EQ(fs::exists(dir / kFirstCopy), version >= 1);
  }
}

TEST(MigrationFaults, AFreshFileResumesAfterAFailureAtAnyStatement) {
  TempDir dir;
  // Running a statement makes SQLite create the file, which the copying in the loop needs; it
  // holds no tables and stays at version 0.
  RawDb(dir / "empty.sqlite").exec("PRAGMA user_version = 0");
  break_migration_at_every_statement(dir / "empty.sqlite", false);
}

TEST(MigrationFaults, AVersion7FileResumesAfterAFailureAtAnyStatement) {
  TempDir dir;
  // Starting at version 7 puts the rebuild of the categories table in step 8 among the statements
  // that get broken, this time with rows that could be lost.
  make_version7_with_data(dir / "v7.sqlite");
  break_migration_at_every_statement(dir / "v7.sqlite", true);
}

// ---------------------------------------------------------------------------
// An old file typed afresh from the format's tables, not from the migration
// texts: its tables as a build at version 7 created them. Migrating it must
// give exactly the fresh schema, which checks the first seven step texts
// against an independent reading of the format.

struct OldTable {
  const char* name;
  std::vector<const char*> created;  // columns, then table constraints
  std::vector<const char*> added;    // later ALTER TABLE ... ADD COLUMN
};

// Builds the SQL of a version 7 file from the tables below. SQLite keeps the text of CREATE TABLE
// as it was written and ADD COLUMN extends that text, so columns added later are listed apart and
// added with ALTER TABLE; putting them in the CREATE would give the same columns but another
// schema text.
std::string typed_version7() {
  const std::vector<OldTable> tables = {
      {"tournaments",
       {"id TEXT PRIMARY KEY NOT NULL",
        "name TEXT NOT NULL CHECK (length(trim(name)) BETWEEN 1 AND 120)"},
       {}},
      {"categories",
       {"id TEXT PRIMARY KEY NOT NULL", "tournament_id TEXT NOT NULL REFERENCES tournaments(id)",
        "name TEXT NOT NULL CHECK (length(trim(name)) BETWEEN 1 AND 120)", "name_key TEXT NOT NULL",
        "discipline TEXT NOT NULL CHECK (discipline IN ('singles', 'doubles'))",
        "format TEXT NOT NULL CHECK (format IN ('knockout', 'groups_knockout'))",
        "UNIQUE (tournament_id, name_key)"},
       {"fee_minor INTEGER NOT NULL DEFAULT 0 CHECK(fee_minor BETWEEN 0 AND 1000000000)",
        "archived INTEGER NOT NULL DEFAULT 0 CHECK(archived IN (0,1))"}},
      {"players",
       {"id TEXT PRIMARY KEY NOT NULL",
        "name TEXT NOT NULL CHECK (length(trim(name)) BETWEEN 1 AND 120)",
        "club TEXT NOT NULL CHECK (length(club) <= 120)"},
       {"birth_year INTEGER CHECK (birth_year BETWEEN 1900 AND 2100)",
        "city TEXT NOT NULL DEFAULT ''", "country TEXT NOT NULL DEFAULT ''",
        "email TEXT NOT NULL DEFAULT ''", "phone TEXT NOT NULL DEFAULT ''",
        "notes TEXT NOT NULL DEFAULT ''", "photo TEXT"}},
      {"entries",
       {"id TEXT PRIMARY KEY NOT NULL", "category_id TEXT NOT NULL REFERENCES categories(id)",
        "UNIQUE (id, category_id)"},
       {"status TEXT NOT NULL DEFAULT 'registered' CHECK (status IN ('registered', "
        "'withdrawn'))"}},
      {"entry_members",
       {"entry_id TEXT NOT NULL", "category_id TEXT NOT NULL",
        "player_id TEXT NOT NULL REFERENCES players(id)",
        "position INTEGER NOT NULL CHECK (position IN (1, 2))", "name_snapshot TEXT NOT NULL",
        "club_snapshot TEXT NOT NULL",
        "FOREIGN KEY (entry_id, category_id) REFERENCES entries(id, category_id)",
        "PRIMARY KEY (entry_id, position)", "UNIQUE (category_id, player_id)"},
       {}},
      {"player_attendance",
       {"tournament_id TEXT NOT NULL REFERENCES tournaments(id)",
        "player_id TEXT NOT NULL REFERENCES players(id)",
        "checked_in INTEGER NOT NULL CHECK (checked_in IN (0, 1))",
        "updated_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))",
        "PRIMARY KEY (tournament_id, player_id)"},
       {}},
      {"cash_records",
       {"id TEXT PRIMARY KEY NOT NULL", "entry_id TEXT NOT NULL REFERENCES entries(id)",
        "kind TEXT NOT NULL CHECK(kind IN ('charge','discount','payment','refund'))",
        "amount_minor INTEGER NOT NULL CHECK(amount_minor BETWEEN 1 AND 1000000000)",
        "note TEXT NOT NULL",
        "created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now'))"},
       {}},
  };
  std::string sql;
  for (const auto& table : tables) {
    sql += std::string("CREATE TABLE ") + table.name + " (";
    // The comma goes before every part but the first, and each part starts on a new line with four
    // spaces. The line breaks are CRLF, as in the step texts, since they become part of the stored
    // schema.
    for (std::size_t i = 0; i < table.created.size(); ++i) {
      sql += std::string(i == 0 ? "" : ",") + "\r\n    " + table.created[i];
    }
    sql += "\r\n);\r\n";
    // Follows its own CREATE TABLE directly. The order in the list counts, because each column is
    // appended after those already there.
    for (const char* column : table.added) {
      sql += std::string("ALTER TABLE ") + table.name + " ADD COLUMN " + column + ";\r\n";
    }
  }
  sql += "CREATE INDEX cash_records_entry ON cash_records(entry_id);\r\n";
  // One trigger for each event, cash_no_update and cash_no_delete; together they stop any change
  // to a cash record once it is written.
  for (const char* event : {"UPDATE", "DELETE"}) {
    sql += std::string("CREATE TRIGGER cash_no_") + (event[0] == 'U' ? "update" : "delete") +
           " BEFORE " + event +
           " ON cash_records BEGIN SELECT RAISE(ABORT,'Cash records are immutable'); END;\r\n";
  }
  // The version comes last, after all the tables, so a script that stops early does not leave a
  // file claiming to be version 7.
  return sql + "PRAGMA user_version = 7;\r\n";
}

TEST(StoreOpen, AnIndependentlyTypedVersion7FileMigratesToTheFreshSchema) {
  TempDir dir;
  const auto path = dir / "spinrok.sqlite";
  {
    RawDb db(path);
    db.exec(typed_version7());
    db.exec(kVersion7Data);
  }
  // Checked before the migration, so a difference between the typed tables and the step texts
  // shows up here and is not blurred by the later steps.
  EXPECT_EQ(schema_of(path), schema_at_version(7));
  const auto before = version7_data(path);
  ASSERT_TRUE(Store::open(path, counting_uuids()).has_value());
  expect_fully_migrated(path);
  // The rows went into the typed tables and not into migrated ones, and they come through the
  // later steps unchanged all the same.
  EXPECT_EQ(version7_data(path), before);
}

}  // namespace
}  // namespace spinrok
