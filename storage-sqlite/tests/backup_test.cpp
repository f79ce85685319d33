// Backups: names, listing, the automatic backup and its pruning, the online
// copy and its bound on a busy file, import, and restore through a checked
// stage, including a restore killed in the middle of replacing the live file.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "backup_internal.hpp"
#include "competition_builders.hpp"
#include "crash_image.hpp"
#include "failing_disk.hpp"
#include "fault_harness.hpp"
#include "file_size_limit.hpp"
#include "folder_names.hpp"
#include "schedule_builders.hpp"
#include "spinrok/records/json.hpp"
#include "spinrok/storage/backup.hpp"
#include "spinrok/storage/file_failure.hpp"
#include "spinrok/storage/schema.hpp"
#include "storage_builders.hpp"
#include "store_test_support.hpp"

namespace spinrok {

// Failure messages show a refusal as its texts.
inline void PrintTo(const BackupRefusal& refusal, std::ostream* os) {
  *os << '{' << refusal.check << " | " << refusal.reason << '}';
}

namespace {

namespace fs = std::filesystem;
using namespace testing_support;
using namespace std::chrono_literals;

constexpr std::int64_t kNow = 1'700'000'000;

SystemClock at(std::int64_t seconds) {
  return [seconds] { return std::chrono::system_clock::time_point(std::chrono::seconds(seconds)); };
}

void set_modified(const fs::path& path, std::int64_t seconds) {
  const auto time = std::chrono::file_clock::from_sys(
      std::chrono::system_clock::time_point(std::chrono::seconds(seconds)));
  fs::last_write_time(path, time);
}

void write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> bytes_of(const fs::path& path) {
  const auto text = file_bytes(path);
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

std::vector<std::string> names_of(const std::vector<BackupFile>& files) {
  std::vector<std::string> names;
  for (const auto& file : files) names.push_back(file.name);
  return names;
}

std::string dump_of(const fs::path& path) {
  RawDb db(path);
  return dump(db.handle());
}

// The check that a refusal at `step` names for the log.
std::string check_of(RestoreStep step) {
  using enum RestoreStep;
  switch (step) {
    case check_version:
      return "the schema version check";
    case check_application_id:
      return "the application id check";
    case quick_check:
      return "SQLite's quick check";
    case check_encoding:
      return "the text encoding check";
    case check_core_columns:
      return "the core columns check";
    case copy_to_stage:
      return "the copy into the stage";
    case write_stage:
      return "the trial write into the stage";
    case migrate_stage:
      return "the migration of an older schema";
    case compare_schemas:
      return "the schema comparison";
    case check_foreign_keys:
      return "the foreign key check";
    case read_stage_tournaments:
      return "the read of the tournament list";
    case read_stage_values:
      return "the read of every stored value";
    default:
      ADD_FAILURE() << "no check named for step " << static_cast<int>(step);
      return "";
  }
}

// An environment at kNow whose restore notes in `reached` each step it
// comes to, and fails a step where `fails` says so.
BackupEnvironment noting_steps(std::vector<RestoreStep>& reached,
                               std::function<bool(RestoreStep)> fails = {}) {
  BackupEnvironment environment;
  environment.now = at(kNow);
  environment.fail_step = [&reached, fails = std::move(fails)](RestoreStep step) {
    reached.push_back(step);
    return fails && fails(step);
  };
  return environment;
}

// Runs `sql` on the file at `path` as a hand edit would run it: past the
// triggers that keep history and closed competitions unchanged, which are
// then put back with their own texts.
void edit_past_triggers(const fs::path& path, const std::string& sql) {
  RawDb db(path);
  const auto drops = db.scalar(
      "SELECT group_concat('DROP TRIGGER ' || name, ';') FROM sqlite_schema WHERE type = "
      "'trigger'");
  const auto triggers =
      db.scalar("SELECT group_concat(sql, ';') FROM sqlite_schema WHERE type = 'trigger'");
  db.exec(drops + ";" + sql + ";" + triggers + ";");
}

// Moves the row of `table` with the row id `which` ("min" or "max") to `id`.
std::string moved(const std::string& table, const std::string& which, std::int64_t id) {
  return "UPDATE " + table + " SET rowid = " + std::to_string(id) + " WHERE rowid = (SELECT " +
         which + "(rowid) FROM " + table + ")";
}

// Every table's rows in the order of their row ids, without the row ids, and
// without a column that is the row id under another name (an INTEGER
// PRIMARY KEY): what two files hold alike when only their row ids differ.
std::string rows_in_order(sqlite3* db) {
  std::string out;
  const auto tables = scalar(db,
                             "SELECT group_concat(name, ' ' ORDER BY name) FROM sqlite_schema "
                             "WHERE type = 'table' AND name NOT GLOB 'sqlite_*'");
  std::istringstream words(tables);
  for (std::string table; words >> table;) {
    const auto columns =
        scalar(db,
               "SELECT group_concat('quote(' || name || ')', ' || '' | '' || ' ORDER BY cid) "
               "FROM pragma_table_info('" +
                   table + "') WHERE NOT (pk = 1 AND type = 'INTEGER')");
    out += "-- " + table + "\n" +
           scalar(db, "SELECT ifnull(group_concat(" + columns +
                          ", char(10) ORDER BY rowid), '') "
                          "FROM " +
                          table) +
           "\n";
  }
  return out;
}

// A store with some content of every kind that a restore must carry, and the
// backups folder beside it.
class Backups : public StoreFixture {
 protected:
  explicit Backups(TempPlace place = TempPlace::temporary) : StoreFixture(place) {}
  void SetUp() override {
    StoreFixture::SetUp();
    fill(1, "Spring Open");
    // Backup, import and stage names take the next ids from here.
    StoreTestAccess::set_uuid_source(store(), counting_uuids(5000));
  }

  // A tournament with a category, a player and an entry with its fee charge.
  void fill(std::uint32_t n, const std::string& name) {
    ASSERT_TRUE(store().insert_tournament(tournament(n, name)).has_value());
    ASSERT_TRUE(store()
                    .add_category(test_uuid(n), category(100 + n, "Men", Discipline::singles,
                                                         CompetitionFormat::knockout, 1500))
                    .has_value());
    exec("INSERT INTO players (id, name, club) VALUES ('" + test_id(200 + n) +
         "', 'Ana', 'Zvezda')");
    ASSERT_TRUE(store()
                    .insert_entries({entry(300 + n, 100 + n, {player(200 + n, "Ana", "Zvezda")})})
                    .has_value());
  }

  // Grows the database by about `megabytes` of player notes, so that copies
  // take many steps.
  void grow(int megabytes) {
    exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
         std::to_string(megabytes * 256) +
         ") INSERT INTO players (id, name, club, notes) SELECT "
         "printf('00000000-0000-4000-8000-%012d', "
         "100000 + i), 'Bulk', '', hex(randomblob(2000)) FROM n");
  }

  // Writes the live database under `name` into a folder of candidates, with
  // `sql` run on the copy (foreign keys off, as a hand-edited file would be).
  fs::path candidate(const std::string& name, std::string_view sql = "") {
    fs::create_directories(candidates_);
    const auto path = candidates_ / name;
    fs::remove(path);
    exec("VACUUM INTO '" + path.string() + "'");
    if (!sql.empty()) {
      RawDb db(path);
      db.exec(sql);
    }
    return path;
  }

  // The step of a restore of `path` that refuses it with invalid_backup.
  RestoreStep refusing_step(const fs::path& path) {
    std::vector<RestoreStep> reached;
    const auto restored =
        validate_and_restore_backup(store(), folder_, path, noting_steps(reached));
    EXPECT_FALSE(restored.has_value());
    if (!restored) {
      EXPECT_EQ(restored.error(), ErrorCode::invalid_backup);
    }
    return reached.back();
  }

  // Offers the file at `path` as an upload and as a listed backup: each is
  // refused with invalid_backup, a restore of it at `step`, which each names
  // for the log.
  void expect_refused_as_upload_and_as_listed_backup(const fs::path& path, RestoreStep step) {
    EXPECT_EQ(static_cast<int>(refusing_step(path)), static_cast<int>(step));
    (void)take_backup_refusal();
    EXPECT_EQ(import_backup_bytes(store(), folder_, bytes_of(path), at(kNow)),
              std::unexpected(ErrorCode::invalid_backup));
    EXPECT_EQ(take_backup_refusal().value_or(BackupRefusal{}).check, check_of(step));
    const std::string listed = "spinrok-manual-1-" + test_id(77) + ".sqlite";
    fs::copy_file(path, folder_ / listed);
    EXPECT_EQ(restore_listed_backup(store(), folder_, listed, at(kNow)),
              std::unexpected(ErrorCode::invalid_backup));
    EXPECT_EQ(take_backup_refusal().value_or(BackupRefusal{}).check, check_of(step));
    fs::remove(folder_ / listed);
  }

  // After a restore of "upload.sqlite" in the folder that failed at `step`:
  // the live database holds `before`, out of any transaction, and the folder
  // only the upload, besides the before-restore backup once it was made
  // (which is deleted here).
  void expect_only_the_upload_left(const std::string& before, RestoreStep step) {
    EXPECT_EQ(dump(), before);
    EXPECT_FALSE(db().in_transaction());
    auto names = folder_names(folder_);
    if (step == RestoreStep::copy_to_live) {
      ASSERT_EQ(names.size(), 2u);
      EXPECT_TRUE(names[0].starts_with("spinrok-before-restore-"));
      fs::remove(folder_ / names[0]);
      names.erase(names.begin());
    }
    EXPECT_EQ(names, std::vector<std::string>{"upload.sqlite"});
  }

  // Every row of the live schema, SQLite's own included.
  std::string whole_schema() {
    return scalar(
        "SELECT group_concat(type || ' ' || name || ' ' || ifnull(sql, ''), char(10)) FROM "
        "(SELECT * FROM sqlite_schema ORDER BY type, name)");
  }

  fs::path folder_ = dir_ / "backups";
  fs::path candidates_ = dir_ / "candidates";
};

// A restore killed while it copies into the live file and an import cut off
// as on a full disk are questions about the files on the disk.
class BackupsOnDisk : public Backups {
 protected:
  BackupsOnDisk() : Backups(TempPlace::disk) {}
};

// ---------------------------------------------------------------------------
// Names and listings

TEST(BackupNames, TheNameRuleAndWhatIsAListedBackup) {
  const struct {
    std::string name;
    bool valid;
  } cases[] = {
      {".sqlite", true},  // 7 bytes: passes the rule, but is no listed backup
      {"a.sqlite", true},
      {"spinrok-manual-1700000000-" + test_id(1) + ".sqlite", true},
      {"spinrok-A_b-9.sqlite", true},
      {std::string(153, 'a') + ".sqlite", true},   // 160 bytes
      {std::string(154, 'a') + ".sqlite", false},  // 161 bytes
      {"sqlite", false},
      {"", false},
      {"spinrok-x.SQLITE", false},
      {"spinrok-x.Sqlite", false},
      {"spinrok-a b.sqlite", false},
      {"spinrok-a..b.sqlite", false},
      {"spinrok-..sqlite", false},
      {"spinrok-a/b.sqlite", false},
      {"spinrok-\xc3\xa9.sqlite", false},
      {std::string("spinrok-a\0b.sqlite", 18), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = is_valid_backup_name(c.name);
    EXPECT_EQ(result.has_value(), c.valid);
    if (!result) {
      EXPECT_EQ(result.error(), ErrorCode::invalid_backup);
    }
  }
}

TEST(BackupListing, AFolderThatDoesNotExistListsAsEmpty) {
  TempDir dir;
  EXPECT_EQ(list_backup_files(dir / "missing"), std::vector<BackupFile>{});
  EXPECT_EQ(list_backup_files(dir / "missing" / "deeper"), std::vector<BackupFile>{});
}

TEST(BackupListing, ListsRegularBackupFilesNewestFirstWithGreaterNamesFirstOnTies) {
  TempDir dir;
  const auto folder = dir / "backups";
  fs::create_directories(folder);
  const struct {
    std::string name;
    std::int64_t modified;
  } files[] = {
      {"spinrok-manual-1.sqlite", 1'000},
      {"spinrok-auto-2.sqlite", 3'000},
      {"spinrok-auto-3.sqlite", 2'000},
      {"spinrok-b.sqlite", 2'000},
      {"spinrok-bb.sqlite", 2'000},
      {"spinrok-old.sqlite", -5'000},  // before 1970
      // Not backups: another prefix, the transient files, names the rule refuses.
      {"a.sqlite", 9'000},
      {"import-1.sqlite", 9'000},
      {"stage-1.sqlite", 9'000},
      {"pending-spinrok-manual-9.sqlite", 9'000},
      {"spinrok-x.SQLITE", 9'000},
      {"spinrok-.sqlite-journal", 9'000},
  };
  for (const auto& f : files) {
    write_file(folder / f.name, f.name);
    set_modified(folder / f.name, f.modified);
  }
  fs::create_directory(folder / "spinrok-folder.sqlite");
  fs::create_symlink(folder / "spinrok-auto-2.sqlite", folder / "spinrok-link.sqlite");

  const auto listed = list_backup_files(folder);
  ASSERT_TRUE(listed.has_value());
  EXPECT_EQ(*listed, (std::vector<BackupFile>{
                         {"spinrok-auto-2.sqlite", 21, 3'000},
                         {"spinrok-bb.sqlite", 17, 2'000},
                         {"spinrok-b.sqlite", 16, 2'000},
                         {"spinrok-auto-3.sqlite", 21, 2'000},
                         {"spinrok-manual-1.sqlite", 23, 1'000},
                         {"spinrok-old.sqlite", 18, 0},
                     }));
}

TEST(BackupListing, AFolderThatCannotBeListedIsStorage) {
  TempDir dir;
  write_file(dir / "backups", "a file where the folder should be");
  EXPECT_EQ(list_backup_files(dir / "backups"), std::unexpected(ErrorCode::storage));
}

TEST(BackupListing, ResolvesOnlyListedBackups) {
  TempDir dir;
  const auto folder = dir.path();
  write_file(folder / "spinrok-manual-1.sqlite", "x");
  write_file(folder / "a.sqlite", "x");
  write_file(folder / "import-1.sqlite", "x");
  fs::create_directory(folder / "spinrok-folder.sqlite");
  fs::create_symlink(folder / "spinrok-manual-1.sqlite", folder / "spinrok-link.sqlite");
  fs::create_symlink(folder / "missing", folder / "spinrok-dangling.sqlite");

  EXPECT_EQ(resolve_backup_path(folder, "spinrok-manual-1.sqlite"),
            folder / "spinrok-manual-1.sqlite");
  for (const char* name :
       {"a.sqlite", "import-1.sqlite", "spinrok-folder.sqlite", "spinrok-link.sqlite",
        "spinrok-dangling.sqlite", "spinrok-missing.sqlite", "../backups/spinrok-manual-1.sqlite",
        "spinrok-manual-1.SQLITE", ".sqlite"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(resolve_backup_path(folder, name), std::unexpected(ErrorCode::invalid_backup));
  }
}

// ---------------------------------------------------------------------------
// Making backups

TEST_F(Backups, AManualBackupIsAWholeCopyUnderItsFinalNameOnly) {
  const auto made = create_backup_file(store(), folder_ / "nested", kManualBackup, at(kNow));
  ASSERT_TRUE(made.has_value());
  const std::string name = "spinrok-manual-1700000000-" + test_id(5000) + ".sqlite";
  EXPECT_EQ(made->name, name);
  EXPECT_EQ(made->modified, static_cast<std::uint64_t>(kNow));
  EXPECT_EQ(made->size, fs::file_size(folder_ / "nested" / name));
  EXPECT_EQ(folder_names(folder_ / "nested"), std::vector<std::string>{name});
  EXPECT_EQ(dump_of(folder_ / "nested" / name), dump());
  RawDb copy(folder_ / "nested" / name);
  EXPECT_EQ(copy.scalar("PRAGMA quick_check"), "ok");
}

TEST_F(Backups, ABackupIsWrittenUnderATransientNameThatNoListingShows) {
  grow(3);
  std::vector<std::string> seen_during_copy;
  std::optional<std::vector<BackupFile>> listed_during_copy;
  BackupEnvironment environment;
  environment.now = at(kNow);
  environment.pacing.after_step = [&](Connection&) {
    if (listed_during_copy) return;
    seen_during_copy = folder_names(folder_);
    listed_during_copy = list_backup_files(folder_).value();
  };
  const auto made = create_backup_file(store(), folder_, kManualBackup, environment);
  ASSERT_TRUE(made.has_value());
  ASSERT_TRUE(listed_during_copy.has_value()) << "the copy must take several steps";
  // The copy's file, and SQLite's journal of it, under the transient name.
  ASSERT_FALSE(seen_during_copy.empty());
  EXPECT_EQ(seen_during_copy[0], "pending-" + made->name);
  for (const auto& name : seen_during_copy) EXPECT_TRUE(name.starts_with("pending-")) << name;
  EXPECT_EQ(*listed_during_copy, std::vector<BackupFile>{});
  EXPECT_EQ(names_of(list_backup_files(folder_).value()), std::vector<std::string>{made->name});
}

TEST_F(Backups, AFailedCopyLeavesNoFileBehind) {
  grow(2);
  // Another program holds the live file exclusively: the copy cannot read it.
  RawDb other(path());
  other.exec("BEGIN EXCLUSIVE");
  sqlite3_busy_timeout(db().handle(), 0);
  BackupEnvironment environment;
  environment.now = at(kNow);
  environment.pacing.busy_limit = 50ms;
  EXPECT_EQ(create_backup_file(store(), folder_, kManualBackup, environment),
            std::unexpected(ErrorCode::storage));
  EXPECT_EQ(folder_names(folder_), std::vector<std::string>{});
  other.exec("ROLLBACK");
}

// Only the kinds the program makes: a pending file of another kind would be
// a name that no sweep takes.
TEST_F(Backups, AKindThatTheProgramDoesNotMakeMakesNoBackup) {
  for (const char* kind : {"weekly", "Manual", "auto-", ""}) {
    EXPECT_EQ(create_backup_file(store(), folder_, kind, at(kNow)),
              std::unexpected(ErrorCode::invalid_backup))
        << kind;
  }
  EXPECT_EQ(folder_names(folder_), std::vector<std::string>{});
}

TEST_F(Backups, AClockBefore1970MakesNoBackup) {
  EXPECT_EQ(create_backup_file(store(), folder_, kManualBackup, at(-1)),
            std::unexpected(ErrorCode::storage));
  EXPECT_EQ(run_automatic_backup(store(), folder_, at(-1)), std::unexpected(ErrorCode::storage));
  EXPECT_EQ(folder_names(folder_), std::vector<std::string>{});
}

TEST_F(Backups, AFolderThatCannotBeCreatedIsStorage) {
  write_file(folder_, "a file where the folder should be");
  EXPECT_EQ(create_backup_file(store(), folder_ / "inner", kManualBackup, at(kNow)),
            std::unexpected(ErrorCode::storage));
  EXPECT_EQ(import_backup_bytes(store(), folder_ / "inner", bytes_of(path()), at(kNow)),
            std::unexpected(ErrorCode::storage));
}

// ---------------------------------------------------------------------------
// The online copy

TEST_F(Backups, ACopyIntoAFileThatAReaderHoldsGivesUpAfterItsBoundAndKeepsTheTarget) {
  grow(2);
  const auto target_path = dir_ / "target.sqlite";
  {
    RawDb target(target_path);
    target.exec("CREATE TABLE kept(x); INSERT INTO kept VALUES (42);");
  }
  const auto before = dump_of(target_path);
  auto target = Connection::open(target_path.string());
  ASSERT_TRUE(target.has_value());
  sqlite3_busy_timeout(target->handle(), 0);
  RawDb viewer(target_path);
  viewer.exec("BEGIN; SELECT * FROM kept;");

  CopyPacing pacing;
  pacing.busy_limit = 200ms;
  const auto started = std::chrono::steady_clock::now();
  const auto copied = copy_database(db(), *target, pacing);
  const auto waited = std::chrono::steady_clock::now() - started;
  ASSERT_FALSE(copied.has_value());
  EXPECT_EQ(copied.error().code & 0xff, SQLITE_BUSY);
  EXPECT_GE(waited, 200ms);

  viewer.exec("COMMIT");
  EXPECT_FALSE(target->in_transaction());
  target = std::unexpected(SqliteError{});
  EXPECT_EQ(dump_of(target_path), before);
  // Once the reader has gone, the same copy goes through.
  auto again = Connection::open(target_path.string());
  ASSERT_TRUE(again.has_value());
  ASSERT_TRUE(copy_database(db(), *again).has_value());
  EXPECT_EQ(testing_support::dump(*again), dump());
}

// ---------------------------------------------------------------------------
// The automatic backup

TEST_F(Backups, TheFirstStartMakesTheFolderAndOneAutomaticBackup) {
  ASSERT_TRUE(run_automatic_backup(store(), folder_, at(kNow)).has_value());
  EXPECT_EQ(folder_names(folder_),
            std::vector<std::string>{"spinrok-auto-1700000000-" + test_id(5000) + ".sqlite"});
}

// A caller with other work for the pauses between the copy's steps is given
// each of them in place of a sleep, and the backup is whole all the same.
TEST_F(Backups, TheAutomaticBackupHandsItsPausesToTheCaller) {
  fill(2, "Summer Cup");
  grow(4);
  std::vector<std::chrono::milliseconds> pauses;
  ASSERT_TRUE(
      run_automatic_backup(store(), folder_, at(kNow), [&](std::chrono::milliseconds pause) {
        pauses.push_back(pause);
      }).has_value());
  // 4 MiB is some 1,000 pages of 4 KiB: four steps of 256 pages at least.
  EXPECT_GE(pauses.size(), 3u);
  EXPECT_TRUE(
      std::all_of(pauses.begin(), pauses.end(), [](auto pause) { return pause.count() == 10; }));
  const auto names = folder_names(folder_);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(dump_of(folder_ / names[0]), dump());
}

TEST_F(Backups, AnAutomaticBackupIsMadeOnceTheNewestIsADayOld) {
  fs::create_directories(folder_);
  const auto existing = folder_ / "spinrok-auto-1.sqlite";
  write_file(existing, "older automatic backup");
  const struct {
    std::int64_t age;
    bool makes_one;
  } cases[] = {
      {86'399, false},
      {0, false},
      {-100'000, false},  // dated in the future: counts as new until it ages
      {86'400, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.age);
    set_modified(existing, kNow - c.age);
    ASSERT_TRUE(run_automatic_backup(store(), folder_, at(kNow)).has_value());
    EXPECT_EQ(folder_names(folder_).size(), c.makes_one ? 2u : 1u);
  }
}

TEST_F(Backups, OnlyRecentManualBackupsDoNotStopTheAutomaticOne) {
  fs::create_directories(folder_);
  write_file(folder_ / "spinrok-manual-1.sqlite", "x");
  set_modified(folder_ / "spinrok-manual-1.sqlite", kNow);
  ASSERT_TRUE(run_automatic_backup(store(), folder_, at(kNow)).has_value());
  EXPECT_EQ(folder_names(folder_).size(), 2u);
}

TEST_F(Backups, TheFourteenNewestAutomaticBackupsAreKeptAndOthersNeverDeleted) {
  fs::create_directories(folder_);
  std::vector<std::string> autos;
  for (int day = 1; day <= 14; ++day) {
    autos.push_back("spinrok-auto-" + std::to_string(day) + ".sqlite");
    write_file(folder_ / autos.back(), "x");
    set_modified(folder_ / autos.back(), kNow - day * 86'400);
  }
  for (const char* other :
       {"spinrok-manual-1.sqlite", "spinrok-before-restore-1.sqlite", "spinrok-autumn.sqlite"}) {
    write_file(folder_ / other, "x");
    set_modified(folder_ / other, 1'000);
  }
  ASSERT_TRUE(run_automatic_backup(store(), folder_, at(kNow)).has_value());
  // The new one makes 15: the oldest automatic backup goes, nothing else.
  auto expected = autos;
  expected.pop_back();
  expected.push_back("spinrok-auto-1700000000-" + test_id(5000) + ".sqlite");
  expected.insert(expected.end(), {"spinrok-autumn.sqlite", "spinrok-before-restore-1.sqlite",
                                   "spinrok-manual-1.sqlite"});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(folder_names(folder_), expected);
}

TEST_F(Backups, PruningAlsoRunsWhenNoBackupIsMade) {
  fs::create_directories(folder_);
  for (int n = 0; n < 16; ++n) {
    const auto name = "spinrok-auto-" + std::to_string(n) + ".sqlite";
    write_file(folder_ / name, "x");
    set_modified(folder_ / name, kNow - n);
  }
  ASSERT_TRUE(run_automatic_backup(store(), folder_, at(kNow)).has_value());
  EXPECT_EQ(folder_names(folder_).size(), 14u);
  EXPECT_FALSE(fs::exists(folder_ / "spinrok-auto-15.sqlite"));
  EXPECT_FALSE(fs::exists(folder_ / "spinrok-auto-14.sqlite"));
}

// ---------------------------------------------------------------------------
// Restore

TEST_F(Backups, ARestoreBringsBackTheBackupAndKeepsABackupOfWhatItReplaced) {
  const auto made = create_backup_file(store(), folder_, kManualBackup, at(kNow));
  ASSERT_TRUE(made.has_value());
  const auto backed_up = dump();
  fill(2, "Summer Cup");
  const auto replaced = dump();

  ASSERT_TRUE(restore_listed_backup(store(), folder_, made->name, at(kNow + 60)).has_value());
  EXPECT_EQ(dump_difference(backed_up, dump()), "");
  const auto restored = store().list_tournaments();
  ASSERT_TRUE(restored.has_value());
  EXPECT_EQ(restored->size(), 1u);
  EXPECT_EQ(integer("PRAGMA foreign_keys"), 1);

  // Exactly one new file: the backup of the replaced content.
  const auto names = folder_names(folder_);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_TRUE(names[0].starts_with("spinrok-before-restore-1700000060-"));
  EXPECT_EQ(names[1], made->name);
  EXPECT_EQ(names_of(list_backup_files(folder_).value()).size(), 2u);
  EXPECT_EQ(dump_difference(replaced, dump_of(folder_ / names[0])), "");

  // The store keeps working on the restored content.
  fill(3, "Autumn Cup");
  const auto filled = store().list_tournaments();
  ASSERT_TRUE(filled.has_value());
  EXPECT_EQ(filled->size(), 2u);
}

TEST_F(Backups, AnUnlistedNameRestoresNothing) {
  fs::create_directories(folder_);
  exec("VACUUM INTO '" + (folder_ / "a.sqlite").string() + "'");
  const auto before = dump();
  for (const char* name : {"a.sqlite", "spinrok-missing.sqlite", "../spinrok.sqlite"}) {
    EXPECT_EQ(restore_listed_backup(store(), folder_, name, at(kNow)),
              std::unexpected(ErrorCode::invalid_backup));
  }
  EXPECT_EQ(dump(), before);
  EXPECT_EQ(folder_names(folder_), std::vector<std::string>{"a.sqlite"});
}

TEST_F(Backups, ImportedBytesRestoreAndLeaveOnlyTheBeforeRestoreBackup) {
  fill(2, "Summer Cup");
  const auto upload = candidate("upload.sqlite");
  const auto uploaded = dump_of(upload);
  exec("INSERT INTO tournaments (id, name) VALUES ('" + test_id(9) + "', 'Later')");

  ASSERT_TRUE(import_backup_bytes(store(), folder_, bytes_of(upload), at(kNow)).has_value());
  EXPECT_EQ(dump_difference(uploaded, dump()), "");
  const auto names = folder_names(folder_);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_TRUE(names[0].starts_with("spinrok-before-restore-1700000000-"));
}

// An import read piece by piece asks for no piece larger than its bound, so
// it never needs the whole file in memory, and restores what it was given.
TEST_F(Backups, AnImportReadPieceByPieceNeverAsksForMoreThanAPiece) {
  fill(2, "Summer Cup");
  grow(4);
  const auto upload_path = candidate("upload.sqlite");
  const auto upload = bytes_of(upload_path);
  ASSERT_GT(upload.size(), 3 * kImportPieceBytes);
  const auto uploaded = dump_of(upload_path);
  exec("INSERT INTO tournaments (id, name) VALUES ('" + test_id(9) + "', 'Later')");

  std::size_t handed = 0;
  std::size_t largest = 0;
  const ImportSource source{upload.size(), [&](std::span<std::uint8_t> into) {
                              largest = std::max(largest, into.size());
                              std::copy_n(upload.begin() + static_cast<std::ptrdiff_t>(handed),
                                          into.size(), into.begin());
                              handed += into.size();
                            }};
  ASSERT_TRUE(import_backup_source(store(), folder_, source, at(kNow)).has_value());
  EXPECT_EQ(handed, upload.size());
  EXPECT_EQ(largest, kImportPieceBytes);
  EXPECT_EQ(dump_difference(uploaded, dump()), "");
}

// The header is judged on the first piece: nothing else is read or written.
TEST_F(Backups, AnImportWhoseFirstPieceIsNoDatabaseReadsNoMore) {
  const auto before = dump();
  std::size_t reads = 0;
  const ImportSource source{kMaxImportBytes, [&](std::span<std::uint8_t> into) {
                              ++reads;
                              std::fill(into.begin(), into.end(), std::uint8_t{'x'});
                            }};
  EXPECT_EQ(import_backup_source(store(), folder_, source, at(kNow)),
            std::unexpected(ErrorCode::invalid_backup));
  EXPECT_EQ(reads, 1u);
  EXPECT_FALSE(fs::exists(folder_));
  EXPECT_EQ(dump(), before);
}

TEST_F(Backups, ImportedBytesOfTheWrongSizeOrHeaderTouchNothing) {
  const auto before = dump();
  const std::string header("SQLite format 3\0", 16);
  const std::vector<std::string> refused = {
      header.substr(0, 15),
      "SQLite format 3 ",
      std::string("SQLite format 4\0", 16) + std::string(100, '\0'),
      std::string(4096, '\0'),
  };
  for (const auto& bytes : refused) {
    SCOPED_TRACE(bytes.size());
    const std::vector<std::uint8_t> upload(bytes.begin(), bytes.end());
    EXPECT_EQ(import_backup_bytes(store(), folder_, upload, at(kNow)),
              std::unexpected(ErrorCode::invalid_backup));
  }
  // One byte over the limit; the pages are never touched, so they cost nothing.
  const std::size_t too_many = kMaxImportBytes + 1;
  void* pages = mmap(nullptr, too_many, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(pages, MAP_FAILED);
  EXPECT_EQ(
      import_backup_bytes(store(), folder_,
                          std::span(static_cast<const std::uint8_t*>(pages), too_many), at(kNow)),
      std::unexpected(ErrorCode::invalid_backup));
  munmap(pages, too_many);
  EXPECT_FALSE(fs::exists(folder_));
  EXPECT_EQ(dump(), before);
}

TEST_F(BackupsOnDisk, AnImportWhoseWriteFailsDeletesItsPartialFile) {
  grow(2);
  const auto upload = bytes_of(candidate("upload.sqlite"));
  fs::create_directories(folder_);
  // The write is cut off after 64 KiB, as a full disk would cut it off.
  EXPECT_TRUE(passes_with_file_size_limit(65'536, [&] {
    auto store = Store::open(path(), counting_uuids(1000));
    if (!store) return false;
    const auto imported = import_backup_bytes(*store, folder_, upload, at(kNow));
    return !imported && imported.error() == ErrorCode::storage;
  })) << "the import must fail with storage";
  EXPECT_EQ(folder_names(folder_), std::vector<std::string>{});
}

// Candidates that must each be refused with invalid_backup, leaving the live
// database, the store and the backups folder as they were.
struct CraftedCandidate {
  std::string name;
  RestoreStep refused_at;
  std::string sql;                                // run on a copy of the live database
  std::function<std::string(std::string)> bytes;  // or: bytes made from that copy
};

TEST_F(Backups, CraftedCandidatesAreRefusedWithoutASideEffect) {
  fill(2, "Summer Cup");
  grow(1);
  const std::string one_char_off_trigger =
      "DROP TRIGGER cash_no_update; CREATE TRIGGER cash_no_update BEFORE UPDATE ON cash_records "
      "BEGIN SELECT RAISE(ABORT,'Cash records are immutable.'); END;";
  using enum RestoreStep;
  const std::vector<CraftedCandidate> cases = {
      {"version 0", check_version, "PRAGMA user_version = 0;", {}},
      {"version 19", check_version, "PRAGMA user_version = 19;", {}},
      {"negative version", check_version, "PRAGMA user_version = -1;", {}},
      {"foreign application id", check_application_id, "PRAGMA application_id = 1096045650;", {}},
      {"truncated file", check_version, "",
       [](std::string bytes) { return bytes.substr(0, bytes.size() / 2); }},
      {"valid header followed by garbage", quick_check, "",
       [](std::string bytes) {
         std::string garbage = bytes.substr(0, 100);
         while (garbage.size() < bytes.size()) {
           garbage.push_back(static_cast<char>((garbage.size() * 7919) >> 3));
         }
         return garbage;
       }},
      {"the header alone", check_version, "",
       [](std::string bytes) { return bytes.substr(0, 100); }},
      {"a missing table", compare_schemas, "DROP TABLE schedule_writes;", {}},
      {"no categories table",
       check_core_columns,
       "PRAGMA foreign_keys = OFF; DROP TABLE categories;",
       {}},
      {"a trigger text one character off", compare_schemas, one_char_off_trigger, {}},
      {"a table text one character off",
       compare_schemas,
       "PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = replace(sql, 'club TEXT NOT "
       "NULL', 'club  TEXT NOT NULL') WHERE name = 'players'; PRAGMA writable_schema = OFF;",
       {}},
      {"an extra index", compare_schemas, "CREATE INDEX players_by_name ON players(name);", {}},
      {"an extra trigger",
       compare_schemas,
       "CREATE TRIGGER players_audit AFTER INSERT ON players BEGIN SELECT 1; END;",
       {}},
      {"an extra table", compare_schemas, "CREATE TABLE notes (text TEXT);", {}},
      {"a missing trigger", compare_schemas, "DROP TRIGGER cash_no_delete;", {}},
      // Rows under SQLite's own prefix are compared like any other.
      {"a trigger planted under SQLite's prefix",
       compare_schemas,
       "PRAGMA writable_schema = ON; INSERT INTO sqlite_schema (type, name, tbl_name, rootpage, "
       "sql) VALUES ('trigger', 'sqlite_planted', 'players', 0, 'CREATE TRIGGER sqlite_planted "
       "AFTER INSERT ON players BEGIN UPDATE players SET name = ''PWNED'' WHERE id = new.id; "
       "END'); PRAGMA writable_schema = OFF;",
       {}},
      // SQLite's statistics are dropped, but never with what was planted on
      // them, and a table that only bears their name is not theirs.
      {"an index planted on SQLite's statistics",
       compare_schemas,
       "ANALYZE; PRAGMA writable_schema = ON; UPDATE sqlite_schema SET name = 'stat', tbl_name = "
       "'stat', sql = 'CREATE TABLE stat(tbl,idx,stat)' WHERE name = 'sqlite_stat1'; PRAGMA "
       "writable_schema = RESET; CREATE INDEX stat_by_table ON stat(tbl); PRAGMA writable_schema = "
       "ON; UPDATE sqlite_schema SET tbl_name = 'sqlite_stat1', sql = 'CREATE INDEX stat_by_table "
       "ON sqlite_stat1(tbl)' WHERE name = 'stat_by_table'; UPDATE sqlite_schema SET name = "
       "'sqlite_stat1', tbl_name = 'sqlite_stat1', sql = 'CREATE TABLE sqlite_stat1(tbl,idx,stat)' "
       "WHERE name = 'stat'; PRAGMA writable_schema = OFF;",
       {}},
      {"a trigger planted on SQLite's statistics",
       quick_check,
       "ANALYZE; PRAGMA writable_schema = ON; INSERT INTO sqlite_schema (type, name, tbl_name, "
       "rootpage, sql) VALUES ('trigger', 'stat_planted', 'sqlite_stat1', 0, 'CREATE TRIGGER "
       "stat_planted AFTER INSERT ON sqlite_stat1 BEGIN DELETE FROM players; END'); PRAGMA "
       "writable_schema = OFF;",
       {}},
      {"statistics of another shape",
       compare_schemas,
       "CREATE TABLE stat(tbl,idx); PRAGMA writable_schema = ON; UPDATE sqlite_schema SET name = "
       "'sqlite_stat1', tbl_name = 'sqlite_stat1', sql = 'CREATE TABLE sqlite_stat1(tbl,idx)' "
       "WHERE name = 'stat'; PRAGMA writable_schema = OFF;",
       {}},
      {"a foreign-key violation",
       check_foreign_keys,
       "INSERT INTO entries (id, category_id) VALUES ('" + test_id(999) + "', '" + test_id(998) +
           "');",
       {}},
      {"an unreadable tournament",
       read_stage_tournaments,
       "INSERT INTO tournaments (id, name) VALUES ('t-1', 'Cup');",
       {}},
  };
  fs::create_directories(folder_);
  ASSERT_TRUE(create_backup_file(store(), folder_, kManualBackup, at(kNow)).has_value());
  const auto folder_before = folder_names(folder_);
  const auto before = dump();
  const auto schema_before = whole_schema();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = candidate("candidate.sqlite", c.sql);
    if (c.bytes) write_file(path, c.bytes(file_bytes(path)));
    (void)take_backup_refusal();
    EXPECT_EQ(import_backup_bytes(store(), folder_, bytes_of(path), at(kNow)),
              std::unexpected(ErrorCode::invalid_backup));
    const auto refusal = take_backup_refusal();
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->check, check_of(c.refused_at));
    EXPECT_EQ(static_cast<int>(refusing_step(path)), static_cast<int>(c.refused_at));
    EXPECT_EQ(folder_names(folder_), folder_before);
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(dump_difference(schema_before, whole_schema()), "");
    EXPECT_FALSE(db().in_transaction());
  }
  // The store still writes, and what it writes is what it was given.
  fill(3, "Autumn Cup");
  EXPECT_EQ(scalar("SELECT group_concat(name) FROM players WHERE id = '" + test_id(203) + "'"),
            "Ana");
}

// A table under a statistics name planted the way an old SQLite made it.
std::string planted_statistics(const std::string& name, const std::string& columns) {
  return "CREATE TABLE stat(" + columns + "); INSERT INTO stat (tbl) VALUES ('players'); PRAGMA " +
         "writable_schema = ON; UPDATE sqlite_schema SET name = '" + name + "', tbl_name = '" +
         name + "', sql = 'CREATE TABLE " + name + "(" + columns +
         ")' WHERE name = 'stat'; PRAGMA writable_schema = OFF;";
}

// The statistics that ANALYZE or PRAGMA optimize leave (and the ones older
// SQLite versions left) carry no code: the file restores, and they stay out
// of the live file.
TEST_F(Backups, SqlitesStatisticsInABackupAreDroppedNotRefused) {
  fill(2, "Summer Cup");
  const auto content = dump();
  const struct {
    std::string name;
    std::string sql;
  } cases[] = {
      {"ANALYZE", "ANALYZE;"},
      {"PRAGMA optimize", "PRAGMA optimize = 0x10002;"},
      {"an old SQLite's second statistics",
       planted_statistics("sqlite_stat2", "tbl,idx,sampleno,sample")},
      {"an old SQLite's third statistics",
       planted_statistics("sqlite_stat3", "tbl,idx,neq,nlt,ndlt,sample")},
      {"the fourth statistics", planted_statistics("sqlite_stat4", "tbl,idx,neq,nlt,ndlt,sample")},
      {"all of them",
       "ANALYZE;" + planted_statistics("sqlite_stat4", "tbl,idx,neq,nlt,ndlt,sample")},
  };
  const std::string statistics =
      "SELECT count(*) FROM sqlite_schema WHERE name GLOB 'sqlite_stat*'";
  fs::create_directories(folder_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = candidate("analysed.sqlite", c.sql);
    {
      RawDb check(path);
      ASSERT_GT(check.integer(statistics), 0);
      ASSERT_EQ(check.scalar("PRAGMA quick_check"), "ok");
    }
    exec("INSERT INTO tournaments (id, name) VALUES ('" + test_id(9) + "', 'Later')");
    ASSERT_TRUE(import_backup_bytes(store(), folder_, bytes_of(path), at(kNow)).has_value());
    EXPECT_EQ(integer(statistics), 0);
    EXPECT_EQ(dump_difference(content, dump()), "");
    EXPECT_EQ(scalar("PRAGMA quick_check"), "ok");
  }
}

// The organiser's case: a tool analysed the live file, and from then on
// every backup the program made was refused. Each kind restores now.
TEST_F(Backups, EveryBackupOfALiveFileThatAToolAnalysedRestores) {
  const auto content = dump();
  {
    RawDb tool(path());
    tool.exec("ANALYZE;");
  }
  const auto manual = create_backup_file(store(), folder_, kManualBackup, at(kNow));
  ASSERT_TRUE(manual.has_value());
  ASSERT_TRUE(run_automatic_backup(store(), folder_, at(kNow)).has_value());
  const auto listed = [&](const std::string& prefix) {
    const auto files = list_backup_files(folder_);
    for (const auto& file : files.value()) {
      if (file.name.starts_with(prefix)) return file.name;
    }
    ADD_FAILURE() << "no backup begins " << prefix;
    return std::string();
  };
  const auto automatic = listed("spinrok-auto-");

  const std::string statistics = "SELECT count(*) FROM sqlite_schema WHERE name = 'sqlite_stat1'";
  ASSERT_TRUE(restore_listed_backup(store(), folder_, manual->name, at(kNow + 1)).has_value());
  EXPECT_EQ(integer(statistics), 0);
  EXPECT_EQ(dump_difference(content, dump()), "");
  ASSERT_TRUE(restore_listed_backup(store(), folder_, automatic, at(kNow + 2)).has_value());
  EXPECT_EQ(dump_difference(content, dump()), "");
  // The backup made before the first restore holds the tool's statistics.
  const auto before_restore = listed("spinrok-before-restore-" + std::to_string(kNow + 1));
  {
    RawDb check(folder_ / before_restore);
    ASSERT_EQ(check.integer(statistics), 1);
  }
  ASSERT_TRUE(restore_listed_backup(store(), folder_, before_restore, at(kNow + 3)).has_value());
  EXPECT_EQ(integer(statistics), 0);
  EXPECT_EQ(dump_difference(content, dump()), "");
}

// A file in another text encoding cannot share the live connection with the
// live file: restored, it left every later command failing until the
// program started again. It is refused before anything is staged, and the
// store goes on as it was.
TEST_F(Backups, ABackupWhoseTextIsNotUtf8IsRefusedAndTheStoreGoesOn) {
  const auto earlier = create_backup_file(store(), folder_, kManualBackup, at(kNow));
  ASSERT_TRUE(earlier.has_value());
  const auto before = dump();
  const auto folder_before = folder_names(folder_);
  fs::create_directories(candidates_);
  for (const std::string encoding : {"UTF-16le", "UTF-16be"}) {
    SCOPED_TRACE(encoding);
    // Made as a tool that rebuilds a backup in that encoding would make it.
    const auto path = candidates_ / "recoded.sqlite";
    fs::remove(path);
    {
      RawDb recoded(path);
      recoded.exec("PRAGMA encoding = '" + encoding + "';");
      migrate_to(recoded, SCHEMA_VERSION);
      recoded.exec("INSERT INTO tournaments (id, name) VALUES ('" + test_id(9) + "', 'Kup');");
      ASSERT_EQ(recoded.scalar("PRAGMA encoding"), encoding);
      ASSERT_EQ(recoded.scalar("PRAGMA quick_check"), "ok");
    }
    expect_refused_as_upload_and_as_listed_backup(path, RestoreStep::check_encoding);
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(folder_names(folder_), folder_before);
  }
  ASSERT_TRUE(
      store()
          .save_player_checked(test_uuid(0x601), player(0x600, "Mara", "Spin"), std::nullopt)
          .has_value());
  EXPECT_EQ(store().list_players().value().size(), 2u);
  ASSERT_TRUE(create_backup_file(store(), folder_, kManualBackup, at(kNow + 1)).has_value());
  ASSERT_TRUE(restore_listed_backup(store(), folder_, earlier->name, at(kNow + 2)).has_value());
  EXPECT_EQ(dump_difference(before, dump()), "");
}

// One edit of a backup's file header: `bytes` written at `offset`.
struct HeaderEdit {
  std::string name;
  std::size_t offset;
  std::vector<std::uint8_t> bytes;
  // The check that refuses the file, or none for a file that restores.
  std::optional<RestoreStep> refused_at;
};

// A restore answers ok only for a file that then serves as the live file:
// it takes saves, its backups restore, and so does the backup made before
// it, also after a restart. Any other file is refused with the live file
// untouched, down to its bytes. A header that made the live file read-only,
// or gave it a text encoding that the live connection refuses, once passed
// every check and left each later save answering storage; a WAL header that
// forbids writing was answered storage itself, as if trying again could help.
TEST_F(Backups, AHeaderThatTheLiveFileCouldNotServeWithIsRefusedAndTheRestRestoreForGood) {
  using enum RestoreStep;
  const std::vector<HeaderEdit> cases = {
      {"write version 3", 18, {3}, write_stage},
      {"write version 255", 18, {255}, write_stage},
      {"read version 3", 19, {3}, check_version},
      {"text encoding 0", 56, {0, 0, 0, 0}, std::nullopt},
      {"text encoding 4", 56, {0, 0, 0, 4}, copy_to_stage},
      {"a WAL header", 18, {2, 2}, std::nullopt},
      {"a WAL header with write version 3", 18, {3, 2}, copy_to_stage},
      {"a WAL header with write version 0x82", 18, {0x82, 2}, copy_to_stage},
      {"a WAL header with write version 255", 18, {255, 2}, copy_to_stage},
      {"a page count of 0", 28, {0, 0, 0, 0}, std::nullopt},
  };
  const auto good = create_backup_file(store(), folder_, kManualBackup, at(kNow));
  ASSERT_TRUE(good.has_value());
  const auto good_content = dump();
  std::uint32_t saved = 0;
  const auto save = [&] {
    ++saved;
    const auto player_id = 0x700 + saved;
    ASSERT_TRUE(store()
                    .save_player_checked(test_uuid(0x800 + saved),
                                         player(player_id, "Mara", "Spin"), std::nullopt)
                    .has_value());
    EXPECT_EQ(scalar("SELECT name FROM players WHERE id = '" + test_id(player_id) + "'"), "Mara");
  };
  const auto restore_good = [&] {
    ASSERT_TRUE(restore_listed_backup(store(), folder_, good->name, at(kNow)).has_value());
    EXPECT_EQ(dump_difference(good_content, dump()), "");
  };
  for (const auto& c : cases) {
    for (const bool listed : {true, false}) {
      SCOPED_TRACE(c.name + (listed ? ", restored from the folder" : ", imported"));
      restore_good();
      auto bytes = file_bytes(candidate("edited.sqlite"));
      std::copy(c.bytes.begin(), c.bytes.end(),
                bytes.begin() + static_cast<std::ptrdiff_t>(c.offset));
      const std::string name = "spinrok-manual-2-" + test_id(78) + ".sqlite";
      write_file(folder_ / name, bytes);
      const auto live_bytes = file_bytes(path());
      const auto folder_before = folder_names(folder_);
      (void)take_backup_refusal();
      const auto restored =
          listed ? restore_listed_backup(store(), folder_, name, at(kNow))
                 : import_backup_bytes(store(), folder_,
                                       std::vector<std::uint8_t>(bytes.begin(), bytes.end()),
                                       at(kNow));
      const auto folder_after = folder_names(folder_);
      fs::remove(folder_ / name);
      if (c.refused_at) {
        ASSERT_FALSE(restored.has_value());
        EXPECT_EQ(restored.error(), ErrorCode::invalid_backup);
        EXPECT_EQ(take_backup_refusal().value_or(BackupRefusal{}).check, check_of(*c.refused_at));
        EXPECT_TRUE(file_bytes(path()) == live_bytes) << "the live file changed";
        EXPECT_EQ(folder_after, folder_before);
        save();
        continue;
      }
      ASSERT_TRUE(restored.has_value()) << static_cast<int>(restored.error());
      EXPECT_EQ(dump_difference(good_content, dump()), "");
      save();
      const auto again = create_backup_file(store(), folder_, kManualBackup, at(kNow));
      ASSERT_TRUE(again.has_value());
      const auto with_save = dump();
      restore_good();
      ASSERT_TRUE(restore_listed_backup(store(), folder_, again->name, at(kNow)).has_value());
      EXPECT_EQ(dump_difference(with_save, dump()), "");
      save();
      // A new connection reads the file as it was left.
      store_.reset();
      auto reopened = Store::open(path(), counting_uuids(6000 + 100 * saved));
      ASSERT_TRUE(reopened.has_value());
      store_.emplace(std::move(*reopened));
      save();
      ASSERT_TRUE(restore_listed_backup(store(), folder_, again->name, at(kNow)).has_value());
      save();
      restore_good();
      save();
    }
  }
}

TEST_F(Backups, AVersion7BackupIsMigratedOnTheStage) {
  const auto path = candidates_ / "version7.sqlite";
  fs::create_directories(candidates_);
  {
    RawDb old(path);
    migrate_to(old, 7);
    old.exec("INSERT INTO tournaments (id, name) VALUES ('" + test_id(1) +
             "', 'Old Cup');"
             "INSERT INTO categories (id, tournament_id, name, name_key, discipline, format, "
             "fee_minor) VALUES ('" +
             test_id(11) + "', '" + test_id(1) +
             "', 'Men', 'men', 'singles', 'knockout', 500), ('" + test_id(12) + "', '" +
             test_id(1) + "', 'Women', 'women', 'singles', 'knockout', 0);");
  }
  fs::create_directories(folder_);
  ASSERT_TRUE(validate_and_restore_backup(store(), folder_, path, at(kNow)).has_value());
  EXPECT_EQ(integer("PRAGMA user_version"), SCHEMA_VERSION);
  EXPECT_EQ(integer("PRAGMA application_id"), APPLICATION_ID);
  EXPECT_EQ(schema_rows(db().handle()), golden_schema_rows());
  const auto tournaments = store().list_tournaments();
  ASSERT_TRUE(tournaments.has_value());
  ASSERT_EQ(tournaments->size(), 1u);
  EXPECT_EQ((*tournaments)[0].name, "Old Cup");
  ASSERT_EQ((*tournaments)[0].categories.size(), 2u);
  EXPECT_EQ((*tournaments)[0].categories[0].fee_minor, 500);
  EXPECT_EQ(scalar("SELECT group_concat(category_id || ':' || revision, ',') FROM "
                   "category_configurations"),
            test_id(11) + ":1," + test_id(12) + ":1");
  // The candidate itself is never written.
  RawDb old(path);
  EXPECT_EQ(old.integer("PRAGMA user_version"), 7);
}

// A backup of any earlier version, migrated on the stage, ends with exactly
// the rows of a fresh file, SQLite's automatic indexes included.
class RestoreFromVersion : public Backups, public ::testing::WithParamInterface<int> {};

TEST_P(RestoreFromVersion, EndsWithEveryRowOfAFreshSchema) {
  const auto path = candidates_ / "old.sqlite";
  fs::create_directories(candidates_);
  {
    RawDb old(path);
    migrate_to(old, GetParam());
  }
  fs::create_directories(folder_);
  const auto fresh = whole_schema();
  ASSERT_TRUE(validate_and_restore_backup(store(), folder_, path, at(kNow)).has_value());
  EXPECT_EQ(whole_schema(), fresh);
}

INSTANTIATE_TEST_SUITE_P(EarlierVersions, RestoreFromVersion,
                         ::testing::Range(1, static_cast<int>(SCHEMA_VERSION) + 1));

TEST_F(Backups, AVersion7BackupThatBreaksAForeignKeyFailsItsMigration) {
  const auto path = candidates_ / "version7.sqlite";
  fs::create_directories(candidates_);
  fs::create_directories(folder_);
  {
    RawDb old(path);
    migrate_to(old, 7);
    old.exec("INSERT INTO tournaments (id, name) VALUES ('" + test_id(1) +
             "', 'Old Cup');"
             "INSERT INTO entries (id, category_id) VALUES ('" +
             test_id(2) + "', '" + test_id(3) + "');");
  }
  const auto before = dump();
  EXPECT_EQ(validate_and_restore_backup(store(), folder_, path, at(kNow)),
            std::unexpected(ErrorCode::invalid_backup));
  EXPECT_EQ(dump(), before);
  EXPECT_EQ(folder_names(folder_), std::vector<std::string>{});
}

TEST_F(Backups, ABackupInAnotherPageSizeRestores) {
  fill(2, "Summer Cup");
  std::uint32_t later = 9;
  for (const int page_size : {512, 1024, 65536}) {
    SCOPED_TRACE(page_size);
    const auto path =
        candidate("pages.sqlite", "PRAGMA page_size = " + std::to_string(page_size) + "; VACUUM;");
    {
      RawDb check(path);
      ASSERT_EQ(check.integer("PRAGMA page_size"), page_size);
    }
    const auto expected = dump_of(path);
    exec("INSERT INTO tournaments (id, name) VALUES ('" + test_id(later++) + "', 'Later')");
    ASSERT_TRUE(import_backup_bytes(store(), folder_, bytes_of(path), at(kNow)).has_value());
    EXPECT_EQ(dump_difference(expected, dump()), "");
    EXPECT_EQ(integer("PRAGMA page_size"), page_size);
    EXPECT_EQ(scalar("PRAGMA quick_check"), "ok");
  }
  fill(3, "Autumn Cup");
}

// The live file keeps its own journal mode: a WAL candidate with large pages
// restores, and the organiser's earlier backups still restore after it.
TEST_F(Backups, AWalBackupLeavesTheLiveFileInItsOwnModeAndLaterRestoresWork) {
  const auto earlier = create_backup_file(store(), folder_, kManualBackup, at(kNow));
  ASSERT_TRUE(earlier.has_value());
  const auto earlier_content = dump();
  fill(2, "Summer Cup");
  const auto wal =
      candidate("wal.sqlite", "PRAGMA page_size = 65536; VACUUM; PRAGMA journal_mode = WAL;");
  {
    RawDb check(wal);
    ASSERT_EQ(check.scalar("PRAGMA journal_mode"), "wal");
    ASSERT_EQ(check.integer("PRAGMA page_size"), 65536);
  }
  const auto wal_content = dump_of(wal);

  ASSERT_TRUE(import_backup_bytes(store(), folder_, bytes_of(wal), at(kNow + 60)).has_value());
  EXPECT_EQ(dump_difference(wal_content, dump()), "");
  EXPECT_EQ(scalar("PRAGMA journal_mode"), "delete");
  EXPECT_FALSE(fs::exists(path().string() + "-wal"));
  // No sidecar of the upload or the stage stays behind either.
  for (const auto& name : folder_names(folder_)) EXPECT_TRUE(name.starts_with("spinrok-")) << name;

  ASSERT_TRUE(restore_listed_backup(store(), folder_, earlier->name, at(kNow + 120)).has_value());
  EXPECT_EQ(dump_difference(earlier_content, dump()), "");
  EXPECT_EQ(scalar("PRAGMA journal_mode"), "delete");
  EXPECT_EQ(scalar("PRAGMA quick_check"), "ok");
  // The earlier backup and one before-restore backup of each restore.
  const auto listed = list_backup_files(folder_);
  ASSERT_TRUE(listed.has_value());
  EXPECT_EQ(listed->size(), 3u);
  fill(3, "Autumn Cup");
}

// A live file that another tool left in WAL mode keeps recent writes beside
// it, in its log; the backup made before a restore still holds them.
TEST_F(Backups, TheBackupBeforeARestoreOfALiveFileInWalModeHoldsItsLog) {
  const auto upload = candidate("upload.sqlite");
  ASSERT_EQ(scalar("PRAGMA journal_mode = WAL"), "wal");
  fill(2, "Summer Cup");
  const auto before = dump();
  fs::create_directories(folder_);
  ASSERT_TRUE(validate_and_restore_backup(store(), folder_, upload, at(kNow)).has_value());
  EXPECT_EQ(scalar("PRAGMA journal_mode"), "delete");
  const auto names = folder_names(folder_);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(dump_difference(before, dump_of(folder_ / names[0])), "");
}

// Bytes 18 and 19 of a database's header: 1 and 1 in rollback-journal mode,
// 2 and 2 in WAL mode.
bool has_rollback_header(const fs::path& path) {
  const auto bytes = file_bytes(path);
  return bytes.size() >= 100 && bytes[18] == 1 && bytes[19] == 1;
}

// A live file that another tool switched to WAL mode: every backup the
// program writes of it is still a file in rollback-journal mode, whole
// without any side file.
TEST_F(Backups, EveryBackupOfALiveFileInWalModeIsInRollbackMode) {
  {
    RawDb tool(path());
    ASSERT_EQ(tool.scalar("PRAGMA journal_mode = WAL"), "wal");
  }
  fill(2, "Summer Cup");
  const auto content = dump();
  const auto manual = create_backup_file(store(), folder_, kManualBackup, at(kNow));
  ASSERT_TRUE(manual.has_value());
  ASSERT_TRUE(run_automatic_backup(store(), folder_, at(kNow)).has_value());
  ASSERT_TRUE(restore_listed_backup(store(), folder_, manual->name, at(kNow + 1)).has_value());
  const auto names = folder_names(folder_);
  ASSERT_EQ(names.size(), 3u);
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(has_rollback_header(folder_ / name));
    EXPECT_EQ(dump_difference(content, dump_of(folder_ / name)), "");
  }
}

// A backup left in WAL mode, listed or uploaded, restores and leaves exactly
// one new file in the folder: the backup of what it replaced. The side files
// of a tool that has the listed backup open are the tool's, and stay.
TEST_F(Backups, ARestoreOfABackupInWalModeLeavesOnlyTheBackupOfWhatItReplaced) {
  fill(2, "Summer Cup");
  const auto wal = candidate("wal.sqlite", "PRAGMA journal_mode = WAL;");
  ASSERT_FALSE(has_rollback_header(wal));
  const auto wal_content = dump_of(wal);
  fs::create_directories(folder_);
  const std::string listed = "spinrok-manual-1-" + test_id(77) + ".sqlite";
  fs::copy_file(wal, folder_ / listed);
  const auto new_names = [&](const std::vector<std::string>& before) {
    std::vector<std::string> added;
    for (const auto& name : folder_names(folder_)) {
      if (std::find(before.begin(), before.end(), name) == before.end()) added.push_back(name);
    }
    return added;
  };
  const struct {
    std::string name;
    std::function<std::expected<void, ErrorCode>()> restore;
  } cases[] = {
      {"listed", [&] { return restore_listed_backup(store(), folder_, listed, at(kNow)); }},
      {"uploaded", [&] { return import_backup_bytes(store(), folder_, bytes_of(wal), at(kNow)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    exec("INSERT INTO tournaments (id, name) VALUES ('" + test_id(9) + "', 'Later')");
    const auto before = folder_names(folder_);
    ASSERT_TRUE(c.restore().has_value());
    EXPECT_EQ(dump_difference(wal_content, dump()), "");
    const auto added = new_names(before);
    ASSERT_EQ(added.size(), 1u) << testing::PrintToString(added);
    EXPECT_TRUE(added[0].starts_with("spinrok-before-restore-")) << added[0];
  }

  // A tool that has the backup open commits to it: its commit is in the -wal
  // beside the file, and every tool shows it. The file alone lacks it, so the
  // restore refuses the file, says why, and leaves the tool's files alone.
  RawDb tool(folder_ / listed);
  tool.exec("PRAGMA wal_autocheckpoint = 0; INSERT INTO tournaments (id, name) VALUES ('" +
            test_id(10) + "', 'Tool');");
  const auto wal_file = folder_ / (listed + "-wal");
  const auto log = file_bytes(wal_file);
  ASSERT_FALSE(log.empty());
  {
    RawDb viewer(folder_ / listed);
    ASSERT_EQ(viewer.integer("SELECT count(*) FROM tournaments WHERE name = 'Tool'"), 1);
  }
  const auto live = dump();
  const auto before = folder_names(folder_);
  (void)take_backup_refusal();
  EXPECT_EQ(restore_listed_backup(store(), folder_, listed, at(kNow + 1)),
            std::unexpected(ErrorCode::invalid_backup));
  EXPECT_EQ(take_backup_refusal(),
            (BackupRefusal{"the check for commits in the -wal beside the backup", ""}));
  EXPECT_EQ(dump(), live);
  EXPECT_EQ(folder_names(folder_), before);
  EXPECT_EQ(file_bytes(wal_file), log);
  EXPECT_TRUE(fs::exists(folder_ / (listed + "-shm")));
  EXPECT_EQ(tool.integer("SELECT count(*) FROM tournaments WHERE name = 'Tool'"), 1);

  // Once the tool has folded its log into the file, the file is whole again
  // and restores, the tool's commit with it.
  ASSERT_EQ(tool.scalar("PRAGMA wal_checkpoint(TRUNCATE)"), "0");
  ASSERT_EQ(fs::file_size(wal_file), 0u);
  ASSERT_TRUE(restore_listed_backup(store(), folder_, listed, at(kNow + 2)).has_value());
  EXPECT_EQ(new_names(before).size(), 1u);
  EXPECT_EQ(integer("SELECT count(*) FROM tournaments WHERE name = 'Tool'"), 1);
  EXPECT_TRUE(fs::exists(wal_file));
  EXPECT_EQ(tool.integer("SELECT count(*) FROM tournaments WHERE name = 'Tool'"), 1);
}

// What lies under a journal's name beside a listed backup. SQLite reads the
// file together with a hot journal, which takes back the pages of a
// transaction that never committed, so every tool shows the file without
// them; the restore copies the file alone, and once took them in: a row that
// was never saved, or half of a transaction. A backup with a hot journal is
// refused and left as it lies, journal and all; what a transaction that
// ended leaves beside a file is no reason to refuse it.
TEST_F(Backups, AListedBackupIsNeverRestoredWithoutItsHotJournal) {
  const std::string hot_check = "the check for a hot journal beside the backup";
  const auto hot =
      crash_image(candidate("hot.sqlite"), "INSERT INTO tournaments (id, name) VALUES ('" +
                                               test_id(40) + "', 'Never Saved Open')");
  // A transaction over two tables, of which only the tournament's page had
  // reached the file.
  const auto torn = torn_crash_image(
      candidate("torn.sqlite"),
      "UPDATE tournaments SET name = 'Torn Open'; UPDATE players SET name = 'Torn'", "tournaments");
  const auto truncated = committed_image(
      candidate("truncated.sqlite"),
      "INSERT INTO tournaments (id, name) VALUES ('" + test_id(41) + "', 'Truncated Open')",
      "TRUNCATE");
  const auto persisted = committed_image(
      candidate("persisted.sqlite"),
      "INSERT INTO tournaments (id, name) VALUES ('" + test_id(42) + "', 'Persisted Open')",
      "PERSIST");
  const auto plain = file_bytes(candidate("plain.sqlite"));

  // The fixtures are what they claim: alone, each hot file passes SQLite's
  // quick check and shows what never committed; with its journal beside it,
  // SQLite shows none of it. What the commits left beside theirs is not hot.
  const std::string never_saved =
      "SELECT count(*) FROM tournaments WHERE name = 'Never Saved Open'";
  EXPECT_EQ(shown(candidates_, hot.file, std::nullopt, "PRAGMA quick_check"), "ok");
  EXPECT_EQ(shown(candidates_, hot.file, std::nullopt, never_saved), "1");
  EXPECT_EQ(shown(candidates_, hot.file, hot.journal, never_saved), "0");
  const std::string torn_rows =
      "SELECT (SELECT count(*) FROM tournaments WHERE name = 'Torn Open') || ' ' || (SELECT "
      "count(*) FROM players WHERE name = 'Torn') || ' ' || (SELECT count(*) FROM players)";
  EXPECT_EQ(shown(candidates_, torn.file, std::nullopt, "PRAGMA quick_check"), "ok");
  EXPECT_EQ(shown(candidates_, torn.file, std::nullopt, torn_rows), "1 0 1");
  EXPECT_EQ(shown(candidates_, torn.file, torn.journal, torn_rows), "0 0 1");
  EXPECT_EQ(truncated.journal, "");
  ASSERT_FALSE(persisted.journal.empty());
  EXPECT_EQ(persisted.journal[0], '\0');

  const struct {
    std::string name;
    std::string file;                    // the listed backup
    std::optional<std::string> journal;  // the -journal; none: a folder under its name
    std::optional<std::string> refused_by;
  } cases[] = {
      {"a hot journal that takes back a row", hot.file, hot.journal, hot_check},
      {"a hot journal beside a torn file", torn.file, torn.journal, hot_check},
      {"a folder under the journal's name", plain, std::nullopt, hot_check},
      // SQLite deletes a journal beside an empty file instead of playing it
      // back; the empty file is refused by its own check.
      {"a hot journal beside an empty file", "", hot.journal, "the schema version check"},
      {"an empty journal, as a commit in TRUNCATE mode leaves it", truncated.file,
       truncated.journal, std::nullopt},
      {"a journal whose header is zeroed, as a commit in PERSIST mode leaves it", persisted.file,
       persisted.journal, std::nullopt},
  };
  fs::create_directories(folder_);
  const std::string listed = "spinrok-manual-1-" + test_id(77) + ".sqlite";
  const auto listed_path = folder_ / listed;
  const auto journal_path = folder_ / (listed + "-journal");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(listed_path, c.file);
    if (c.journal) {
      write_file(journal_path, *c.journal);
    } else {
      fs::create_directory(journal_path);
    }
    const auto live_bytes = file_bytes(path());
    const auto folder_before = folder_names(folder_);
    (void)take_backup_refusal();
    const auto restored = restore_listed_backup(store(), folder_, listed, at(kNow));
    // The backup and what lies beside it stay as they were, whatever the answer.
    EXPECT_TRUE(file_bytes(listed_path) == c.file) << "the backup changed";
    if (c.journal) {
      EXPECT_TRUE(file_bytes(journal_path) == *c.journal) << "the journal changed";
    } else {
      EXPECT_TRUE(fs::is_directory(journal_path));
      EXPECT_TRUE(fs::is_empty(journal_path));
    }
    if (c.refused_by) {
      EXPECT_FALSE(restored.has_value()) << "restored";
      if (!restored) {
        EXPECT_EQ(restored.error(), ErrorCode::invalid_backup);
      }
      EXPECT_EQ(take_backup_refusal().value_or(BackupRefusal{}).check, *c.refused_by);
      EXPECT_TRUE(file_bytes(path()) == live_bytes) << "the live file changed";
      EXPECT_EQ(folder_names(folder_), folder_before);
    } else {
      EXPECT_TRUE(restored.has_value()) << static_cast<int>(restored.error());
      const auto alone = candidates_ / "alone.sqlite";
      write_file(alone, c.file);
      EXPECT_EQ(dump_difference(dump_of(alone), dump()), "");
    }
    fs::remove(listed_path);
    fs::remove_all(journal_path);
  }
}

// A text the file holds that is not UTF-8 makes its row unreadable, so no
// answer can carry it: the read is storage, like any other unreadable row.
// A restore reads every text of the stage before it replaces anything, so
// such a text refuses the backup, wherever it stands.
TEST_F(Backups, ARestoredTextThatIsNotUtf8RefusesTheBackup) {
  fill(2, "Summer Cup");
  const auto before = dump();
  const auto bad_name = candidate(
      "name.sqlite", "UPDATE tournaments SET name = CAST(x'5370726f6e67ff4f70656e' AS TEXT);");
  EXPECT_EQ(import_backup_bytes(store(), folder_, bytes_of(bad_name), at(kNow)),
            std::unexpected(ErrorCode::invalid_backup));
  EXPECT_EQ(dump(), before);

  // A player's club, which no tournament read meets.
  const auto bad_club =
      candidate("club.sqlite",
                "UPDATE players SET club = CAST(x'5a76657a6461c0af' AS TEXT) WHERE name = 'Ana';");
  {
    RawDb check(bad_club);
    ASSERT_EQ(check.scalar("PRAGMA quick_check"), "ok");
  }
  EXPECT_EQ(import_backup_bytes(store(), folder_, bytes_of(bad_club), at(kNow + 60)),
            std::unexpected(ErrorCode::invalid_backup));
  EXPECT_EQ(dump(), before);
  EXPECT_TRUE(store().list_players().has_value());
  EXPECT_EQ(folder_names(folder_), std::vector<std::string>{});
}

// A file that holds a value of every kind the program reads out of a payload,
// a text or an image column, each written by the store's own writes where one
// makes it: a completed knockout category (its snapshot, its history row and
// the completion's answer), a played groups category with a result, a manual
// group order, fillers and a match on a table, a player with a photo saved
// through the replayable save, and a tournament with a cover.
class StoredValues : public Backups {
 protected:
  void SetUp() override {
    Backups::SetUp();
    Competition c(store());
    c.category(11, CompetitionFormat::knockout, knockout_rules(), 2);
    c.save(c.knockout_draw(11, 1, {1, 2}));
    c.play_knockout(11);
    const auto results = store().get_category_results(tournament_uuid(), category_uuid(11));
    ASSERT_TRUE(results.has_value());
    ASSERT_TRUE(store()
                    .change_completion({c.next_request_id(), tournament_uuid(), category_uuid(11),
                                        results->completion.revision, results->version, true})
                    .has_value());

    c.played_groups_of_four(12);
    ASSERT_TRUE(store()
                    .save_group_order(
                        c.group_order_request(12, 0,
                                              std::vector{entry_uuid(12, 2), entry_uuid(12, 1),
                                                          entry_uuid(12, 4), entry_uuid(12, 3)}))
                    .has_value());
    exec("INSERT INTO knockout_fillers (draw_id, revision, payload) VALUES (" +
         quoted(draw_uuid(12, 1).to_string()) + ", 1, " +
         quoted(to_json(FillersMap{{3, FillerChoice::bye()}})) + ")");
    Scheduler tables(c);
    tables.changed(assign(12, "ko:0:0", 1));

    Player mara = player(0x500, "Mara", "Spin");
    mara.profile.birth_year = 1990;
    mara.profile.photo = kCover;
    ASSERT_TRUE(store().save_player_checked(c.next_request_id(), mara, std::nullopt).has_value());
    exec("UPDATE tournaments SET cover = " + quoted(kCover));
    // The program never reads a tournament's frozen progress back, but the
    // column holds one once the tournament is completed.
    const auto progress = store().get_tournament_progress(tournament_uuid());
    ASSERT_TRUE(progress.has_value());
    exec("UPDATE tournaments SET completion_snapshot = " + quoted(to_json(*progress)));
  }

  static std::string quoted(std::string_view text) {
    std::string sql = "'";
    for (const char c : text) sql += c == '\'' ? std::string("''") : std::string(1, c);
    return sql + "'";
  }

  // A copy of the live database with `sql` run on it as a hand edit would
  // run it (edit_past_triggers).
  fs::path edited_candidate(const std::string& sql) {
    const auto path = candidate("edited.sqlite");
    edit_past_triggers(path, sql);
    return path;
  }
};

TEST_F(StoredValues, AFileWithAValueOfEveryKindRestoresAndReads) {
  // Every column the restore reads as more than a text holds a value here.
  for (const auto& [table, column] : std::vector<std::pair<std::string, std::string>>{
           {"tournaments", "cover"},
           {"tournaments", "completion_snapshot"},
           {"categories", "completion_snapshot"},
           {"category_configurations", "payload"},
           {"category_draws", "payload"},
           {"completion_history", "payload"},
           {"group_orders", "payload"},
           {"knockout_fillers", "payload"},
           {"match_assignments", "payload"},
           {"match_results", "payload"},
           {"player_writes", "result_payload"},
           {"players", "photo"},
           {"schedule_writes", "result_payload"},
       }) {
    EXPECT_NE(scalar("SELECT count(*) FROM " + table + " WHERE " + column + " IS NOT NULL"), "0")
        << table << "." << column;
  }
  for (const char* kind : {"{%", "[\"group_order\",%", "[\"completion\",%"}) {
    EXPECT_NE(scalar("SELECT count(*) FROM match_writes WHERE request_payload LIKE '" +
                     std::string(kind) + "'"),
              "0")
        << kind;
  }
  const auto upload = candidate("upload.sqlite");
  const auto uploaded = dump_of(upload);
  fill(2, "Summer Cup");
  ASSERT_TRUE(import_backup_bytes(store(), folder_, bytes_of(upload), at(kNow)).has_value());
  EXPECT_EQ(dump_difference(uploaded, dump()), "");
  EXPECT_TRUE(store().get_competition_state(tournament_uuid(), category_uuid(12)).has_value());
  EXPECT_TRUE(store().get_category_results(tournament_uuid(), category_uuid(11)).has_value());
  EXPECT_TRUE(store().get_schedule(tournament_uuid()).has_value());
  EXPECT_TRUE(store().list_players().has_value());
}

// Each edit leaves a file that SQLite, the schema comparison, the foreign keys
// and the tournament list all accept, but that holds one value the program
// cannot read back. Both an upload and a listed backup are refused before the
// live database is touched.
TEST_F(StoredValues, AValueTheProgramCannotReadRefusesTheBackup) {
  const std::string svg =
      "data:image/svg+xml;base64,PHN2ZyB4bWxucz0iaHR0cDovL3d3dy53My5vcmcvMjAw"
      "MC9zdmciPjxzY3JpcHQ+YWxlcnQoMSk8L3NjcmlwdD48L3N2Zz4=";
  const struct {
    std::string name;
    std::string sql;
  } cases[] = {
      {"rules that are not JSON", "UPDATE category_configurations SET payload = '{not json'"},
      {"a draw of garbage", "UPDATE category_draws SET payload = 'garbage' WHERE category_id = " +
                                quoted(category_uuid(12).to_string())},
      {"a result without its fields",
       "UPDATE match_results SET payload = '{\"winner\":null}' WHERE id = (SELECT max(id) FROM "
       "match_results)"},
      {"an earlier result revision that is not UTF-8",
       "UPDATE match_results SET payload = CAST(x'7b22ff227d' AS TEXT) WHERE id = (SELECT min(id) "
       "FROM match_results)"},
      {"a group order of no ids", "UPDATE group_orders SET payload = '[\"first\"]'"},
      {"a filler of no kind", "UPDATE knockout_fillers SET payload = '{\"3\":{\"kind\":\"cup\"}}'"},
      {"a category's frozen results",
       "UPDATE categories SET completion_snapshot = '{}' WHERE "
       "completion_snapshot IS NOT NULL"},
      {"a tournament's frozen progress", "UPDATE tournaments SET completion_snapshot = '[]'"},
      {"a completion history row", "UPDATE completion_history SET payload = 'null'"},
      {"a match result's answer",
       "UPDATE match_writes SET result_payload = '{}' WHERE request_payload LIKE '{%'"},
      // The answer of another kind of write: the reader follows the request.
      {"a group order answered with a match",
       "UPDATE match_writes SET result_payload = (SELECT result_payload FROM match_writes WHERE "
       "request_payload LIKE '{%' LIMIT 1) WHERE request_payload LIKE '[\"group_order\",%'"},
      {"a completion answered with a competition state",
       "UPDATE match_writes SET result_payload = (SELECT result_payload FROM match_writes WHERE "
       "request_payload LIKE '[\"group_order\",%') WHERE request_payload LIKE "
       "'[\"completion\",%'"},
      {"a table change's answer", "UPDATE schedule_writes SET result_payload = '{}'"},
      {"a match on a table", "UPDATE match_assignments SET payload = 'null'"},
      {"a player save's answer", "UPDATE player_writes SET result_payload = '[]'"},
      {"a script as a replayed player's photo",
       "UPDATE player_writes SET result_payload = replace(result_payload, " + quoted(kCover) +
           ", 'javascript:alert(1)')"},
      {"an empty photo of a replayed player who has none now",
       "UPDATE players SET photo = NULL; UPDATE player_writes SET result_payload = "
       "replace(result_payload, " +
           quoted(kCover) + ", '')"},
      {"a script as a photo",
       "UPDATE players SET photo = 'javascript:alert(1)' WHERE photo IS NOT NULL"},
      {"an SVG cover with a script", "UPDATE tournaments SET cover = " + quoted(svg)},
      {"a cover cut short",
       "UPDATE tournaments SET cover = substr(cover, 1, 199) || substr(cover, -8)"},
      {"a club that is not UTF-8",
       "UPDATE players SET club = CAST(x'5a76657a6461c0af' AS TEXT) WHERE name = 'Ana'"},
      {"bytes where a text belongs", "UPDATE players SET city = x'5a' WHERE name = 'Ana'"},
      {"a stored request that is not UTF-8",
       "UPDATE schedule_writes SET request_payload = CAST(x'5bff5d' AS TEXT)"},
  };
  fs::create_directories(folder_);
  const auto before = dump();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = edited_candidate(c.sql);
    expect_refused_as_upload_and_as_listed_backup(path, RestoreStep::read_stage_values);

    EXPECT_EQ(folder_names(folder_), std::vector<std::string>{});
    EXPECT_EQ(dump(), before);
    EXPECT_FALSE(db().in_transaction());
  }
}

// A row id near the end of SQLite's range, in any table: once a table holds
// the largest one, SQLite gives new rows random, lower ids, and a new
// tournament, category, entry or cash record would be listed among the old
// ones. Such tables are staged under fresh ids, from 1 up in the order of the
// old ones, so the lists keep their order and new rows come after the old.
TEST_F(StoredValues, RowIdsNearTheEndOfTheRangeAreGivenAnewInTheirOrder) {
  // A row in each table that has none yet.
  exec("INSERT INTO player_attendance (tournament_id, player_id, checked_in) VALUES ('" +
       test_id(1) + "', '" + test_id(201) + "', 1)");
  exec("INSERT INTO cash_allocations (record_id, player_id, amount_minor) SELECT id, '" +
       test_id(201) + "', 100 FROM cash_records LIMIT 1");
  exec("INSERT INTO cash_settlements (id, tournament_id, player_id, entry_keys, paid) VALUES ('" +
       test_id(0x600) + "', '" + test_id(1) + "', '" + test_id(201) + "', '[]', 1)");
  const std::vector<std::string> tables = [&] {
    std::vector<std::string> names;
    std::istringstream words(
        scalar("SELECT group_concat(name, ' ') FROM (SELECT name FROM sqlite_schema WHERE type = "
               "'table' AND name NOT GLOB 'sqlite_*' ORDER BY name)"));
    for (std::string name; words >> name;) names.push_back(name);
    return names;
  }();
  ASSERT_EQ(tables.size(), 20u);
  // In every table the first row goes to the very end of the range, and in
  // tables of more rows the last one to the bound; the file's order is then
  // no longer the order the rows were made in, and the restore must keep it.
  std::string edits;
  for (const auto& table : tables) {
    ASSERT_NE(scalar("SELECT count(*) FROM " + table), "0") << table;
    edits += moved(table, "min", std::numeric_limits<std::int64_t>::max()) + ";";
    if (scalar("SELECT count(*) > 1 FROM " + table) == "1") {
      edits += "UPDATE " + table + " SET rowid = " + std::to_string(kRowIdLimit) +
               " WHERE rowid = (SELECT max(rowid) FROM " + table + " WHERE rowid < " +
               std::to_string(std::numeric_limits<std::int64_t>::max()) + ");";
    }
  }
  const auto path = edited_candidate(edits);
  std::string expected;
  {
    RawDb edited(path);
    ASSERT_EQ(edited.scalar("PRAGMA quick_check"), "ok");
    ASSERT_EQ(edited.scalar("SELECT group_concat(name, ',' ORDER BY rowid) FROM categories"),
              "Category 11,Category 12,Men");
    expected = rows_in_order(edited.handle());
  }
  fill(2, "Summer Cup");
  ASSERT_TRUE(import_backup_bytes(store(), folder_, bytes_of(path), at(kNow)).has_value());
  EXPECT_EQ(dump_difference(expected, rows_in_order(db().handle())), "");
  for (const auto& table : tables) {
    EXPECT_EQ(scalar("SELECT min(rowid) || '..' || max(rowid) || ' of ' || count(*) FROM " + table),
              "1.." + scalar("SELECT count(*) FROM " + table) + " of " +
                  scalar("SELECT count(*) FROM " + table))
        << table;
  }
  EXPECT_EQ(scalar("PRAGMA quick_check"), "ok");
  EXPECT_EQ(scalar("SELECT count(*) FROM pragma_foreign_key_check"), "0");
  EXPECT_EQ(integer("PRAGMA foreign_keys"), 1);
  EXPECT_EQ(schema_rows(db().handle()), golden_schema_rows());

  // The lists show the file's order, and what is added next comes last.
  ASSERT_TRUE(store()
                  .add_category(test_uuid(1), category(150, "Veterans", Discipline::singles,
                                                       CompetitionFormat::knockout, 0))
                  .has_value());
  fill(3, "Autumn Cup");
  const auto tournaments = store().list_tournaments();
  ASSERT_TRUE(tournaments.has_value());
  ASSERT_EQ(tournaments->size(), 2u);
  EXPECT_EQ((*tournaments)[0].name, "Autumn Cup");
  std::vector<std::string> categories;
  for (const auto& category : (*tournaments)[1].categories) categories.push_back(category.name);
  EXPECT_EQ(categories,
            (std::vector<std::string>{"Category 11", "Category 12", "Men", "Veterans"}));
}

// What the organiser sees of the file, list by list: tournaments newest
// first with their categories, each category's entries, each tournament's
// cash records, and the final's result with its revision.
std::string lists(Store& store, Competition& competition) {
  std::string out;
  const auto tournaments = store.list_tournaments();
  EXPECT_TRUE(tournaments.has_value());
  for (const auto& tournament : tournaments.value_or(std::vector<TournamentSummary>{})) {
    out += "tournament " + tournament.name + "\n";
    for (const auto& category : tournament.categories) {
      out += " category " + category.name + ":";
      const auto entries = store.list_entries(category.id);
      EXPECT_TRUE(entries.has_value());
      for (const auto& entry : entries.value_or(std::vector<Entry>{})) {
        out += " " + entry.id.to_string();
      }
      out += "\n";
    }
    const auto records = store.list_cash(tournament.id);
    EXPECT_TRUE(records.has_value());
    for (const auto& record : records.value_or(std::vector<CashRecord>{})) {
      out += " cash " + record.id.to_string() + "\n";
    }
  }
  const auto final = competition.match(11, "ko:0:0");
  out += "final " + (final.result ? final.result->winner.to_string() : std::string("none")) +
         " revision " + std::to_string(final.revision) + "\n";
  return out;
}

// The organiser's case: a tool set a result's row id, and the last row id of
// each list, just below the bound that restores refused, the restore took
// the file, and the next saves went over the bound. From then on every
// backup the program made was refused. Each kind restores now, with every
// list in the order it had, and what is added next comes after it.
TEST_F(Backups, EveryBackupOfAFileWhoseRowIdsWentOverTheOldBoundRestoresInOrder) {
  Competition c(store());
  c.category(11, CompetitionFormat::knockout, knockout_rules(), 2);
  c.save(c.knockout_draw(11, 1, {1, 2}));
  c.play(11, "ko:0:0", true);
  fill(2, "Summer Cup");
  const auto made = create_backup_file(store(), folder_, kManualBackup, at(kNow));
  ASSERT_TRUE(made.has_value());
  const std::int64_t below = kRowIdLimit - 1;
  edit_past_triggers(folder_ / made->name,
                     "UPDATE match_results SET id = " + std::to_string(below) + ";" +
                         moved("tournaments", "max", below) + ";" +
                         moved("categories", "max", below) + ";" + moved("entries", "max", below) +
                         ";" + moved("cash_records", "max", below));
  const auto edited = lists(store(), c);

  ASSERT_TRUE(restore_listed_backup(store(), folder_, made->name, at(kNow + 1)).has_value());
  EXPECT_EQ(lists(store(), c), edited);
  ASSERT_EQ(integer("SELECT max(id) FROM match_results"), below);
  // The result corrected, and a tournament with a category, an entry and its
  // fee added: each gets the next row id, over the bound.
  c.play(11, "ko:0:0", false);
  fill(3, "Autumn Cup");
  ASSERT_EQ(integer("SELECT max(id) FROM match_results"), kRowIdLimit);
  for (const char* table : {"tournaments", "categories", "entries", "cash_records"}) {
    ASSERT_EQ(integer(std::string("SELECT max(rowid) FROM ") + table), kRowIdLimit) << table;
  }
  const auto corrected = lists(store(), c);

  const auto manual = create_backup_file(store(), folder_, kManualBackup, at(kNow + 2));
  ASSERT_TRUE(manual.has_value());
  ASSERT_TRUE(run_automatic_backup(store(), folder_, at(kNow + 2)).has_value());
  std::string automatic;
  const auto listed = list_backup_files(folder_);
  ASSERT_TRUE(listed.has_value());
  for (const auto& file : *listed) {
    if (file.name.starts_with("spinrok-auto-")) automatic = file.name;
  }
  ASSERT_FALSE(automatic.empty());
  const auto exported = bytes_of(folder_ / manual->name);
  const struct {
    std::string name;
    std::function<std::expected<void, ErrorCode>()> restore;
  } restores[] = {
      {"the manual backup",
       [&] { return restore_listed_backup(store(), folder_, manual->name, at(kNow + 3)); }},
      {"its exported copy",
       [&] { return import_backup_bytes(store(), folder_, exported, at(kNow + 4)); }},
      {"the automatic backup",
       [&] { return restore_listed_backup(store(), folder_, automatic, at(kNow + 5)); }},
  };
  for (const auto& r : restores) {
    SCOPED_TRACE(r.name);
    fill(4, "Winter Cup");
    ASSERT_TRUE(r.restore().has_value());
    EXPECT_EQ(lists(store(), c), corrected);
    EXPECT_LT(integer("SELECT max(id) FROM match_results"), kRowIdLimit);
    EXPECT_EQ(scalar("PRAGMA quick_check"), "ok");
  }
  // The next rows are listed after the old ones again.
  fill(4, "Winter Cup");
  ASSERT_TRUE(store()
                  .add_category(test_uuid(1), category(150, "Veterans", Discipline::singles,
                                                       CompetitionFormat::knockout, 0))
                  .has_value());
  const auto tournaments = store().list_tournaments().value();
  ASSERT_EQ(tournaments.size(), 4u);
  EXPECT_EQ(tournaments.front().name, "Winter Cup");
  const auto& spring = tournaments.back();
  ASSERT_EQ(spring.name, "Spring Open");
  EXPECT_EQ(spring.categories.back().name, "Veterans");
}

// What a backup, import or restore killed half way leaves, and what it must
// not take with it.
TEST_F(Backups, LeftoversOfInterruptedCopiesAreSweptWithTheirSidecars) {
  const auto kept = create_backup_file(store(), folder_, kManualBackup, at(kNow));
  ASSERT_TRUE(kept.has_value());
  const std::vector<std::string> leftovers = {
      "pending-spinrok-auto-1700000000-" + test_id(1) + ".sqlite",
      "pending-spinrok-auto-1700000000-" + test_id(1) + ".sqlite-journal",
      "import-" + test_id(2) + ".sqlite",
      "import-" + test_id(2) + ".sqlite-wal",
      "import-" + test_id(2) + ".sqlite-shm",
      "stage-" + test_id(3) + ".sqlite",
      "stage-" + test_id(3) + ".sqlite-journal",
  };
  // The person's files: only the exact names the program makes are swept.
  const std::vector<std::string> others = {
      "import-notes.txt",
      "my-stage-1.sqlite",
      "pending.sqlite",
      "spinrok-manual-1.sqlite-wal",
      "import-mine.sqlite",
      "pending-notes.sqlite",
      "stage-x.sqlite-wal",
      "stage-" + test_id(3) + ".sqlite.txt",
      "import-" + test_id(2) + ".sqlite-wal-shm",
      "import-00000000-0000-4000-8000-00000000000A.sqlite",
      "pending-spinrok-weekly-1700000000-" + test_id(1) + ".sqlite",
      "pending-spinrok-auto-01700000000-" + test_id(1) + ".sqlite",
      "pending-spinrok-auto-1700000000-" + test_id(1) + ".sqlite-journal-wal",
  };
  for (const auto& name : leftovers) write_file(folder_ / name, "x");
  for (const auto& name : others) write_file(folder_ / name, "x");
  // Named as the program names its files, but no file of the program's.
  const std::vector<std::string> not_files = {"stage-" + test_id(4) + ".sqlite",
                                              "stage-" + test_id(5) + ".sqlite",
                                              "import-" + test_id(6) + ".sqlite-wal"};
  fs::create_directory(folder_ / not_files[0]);
  ASSERT_EQ(::mkfifo((folder_ / not_files[1]).c_str(), 0644), 0);
  fs::create_symlink(folder_ / kept->name, folder_ / not_files[2]);

  ASSERT_TRUE(sweep_backup_leftovers(folder_).has_value());
  std::vector<std::string> expected = others;
  expected.push_back(kept->name);
  expected.insert(expected.end(), not_files.begin(), not_files.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(folder_names(folder_), expected);
  EXPECT_EQ(dump_of(folder_ / kept->name), dump());

  EXPECT_TRUE(sweep_backup_leftovers(dir_ / "missing").has_value());
}

// Runs `work` in a child process that stops once, where it calls
// `pause_here`, until the parent has run `at_pause`; answers the child's
// wait status.
template <class Work, class AtPause>
int run_child_with_pause(Work&& work, AtPause&& at_pause) {
  int to_parent[2];
  int to_child[2];
  if (pipe(to_parent) != 0 || pipe(to_child) != 0) {
    ADD_FAILURE() << "cannot make the pipes";
    return -1;
  }
  const pid_t child = fork();
  if (child < 0) {
    ADD_FAILURE() << "cannot fork";
    return -1;
  }
  if (child == 0) {
    close(to_parent[0]);
    close(to_child[1]);
    bool paused = false;
    const std::function<void()> pause_here = [&] {
      if (paused) return;
      paused = true;
      char signal = 'p';
      if (::write(to_parent[1], &signal, 1) != 1 || ::read(to_child[0], &signal, 1) != 1) {
        _exit(3);
      }
    };
    _exit(work(pause_here));
  }
  close(to_parent[1]);
  close(to_child[0]);
  char signal = 0;
  const bool paused = ::read(to_parent[0], &signal, 1) == 1;
  EXPECT_TRUE(paused) << "the child never reached its pause";
  if (paused) at_pause();
  signal = 'g';
  EXPECT_EQ(::write(to_child[1], &signal, 1), 1);
  close(to_parent[0]);
  close(to_child[1]);
  int status = 0;
  EXPECT_EQ(waitpid(child, &status, 0), child);
  return status;
}

// Two programs on one data folder: one starts, and sweeps the folder, while
// the other is half way through a backup or an import. The files in use stay
// and the operation goes through; once the process that held them has died,
// they are leftovers and go.
TEST_F(Backups, AStartUpSweepLeavesTheFilesOfAnotherProcessAtWork) {
  grow(3);
  const auto upload = bytes_of(candidate("upload.sqlite"));
  fill(2, "Summer Cup");
  store_.reset();
  fs::create_directories(folder_);
  const auto transient_names = [&] {
    std::vector<std::string> names;
    for (const auto& name : folder_names(folder_)) {
      if (!name.starts_with("spinrok-")) names.push_back(name);
    }
    return names;
  };
  const auto in_child = [&](const std::function<bool(Store&, BackupEnvironment&)>& operation) {
    return [&, operation](const std::function<void()>& stop) {
      auto store = Store::open(path(), counting_uuids(1000));
      if (!store) return 2;
      BackupEnvironment environment;
      environment.now = at(kNow);
      environment.pacing.after_step = [&](Connection&) { stop(); };
      return operation(*store, environment) ? 0 : 4;
    };
  };
  const auto backup = [&](Store& store, BackupEnvironment& environment) {
    return create_backup_file(store, folder_, kManualBackup, environment).has_value();
  };
  const auto import = [&](Store& store, BackupEnvironment& environment) {
    return import_backup_bytes(store, folder_, upload, environment).has_value();
  };
  const struct {
    std::string name;
    std::function<bool(Store&, BackupEnvironment&)> operation;
    std::vector<std::string> held;  // the prefixes of the files in use at the pause
  } cases[] = {
      {"a backup", backup, {"pending-spinrok-manual-"}},
      {"an import", import, {"import-", "stage-"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int status = run_child_with_pause(in_child(c.operation), [&] {
      const auto in_use = transient_names();
      for (const auto& prefix : c.held) {
        EXPECT_TRUE(std::any_of(in_use.begin(), in_use.end(), [&](const std::string& name) {
          return name.starts_with(prefix);
        })) << prefix;
      }
      EXPECT_TRUE(sweep_backup_leftovers(folder_).has_value());
      EXPECT_EQ(transient_names(), in_use);
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the operation failed";
    EXPECT_EQ(transient_names(), std::vector<std::string>{});
  }
  const auto listed = list_backup_files(folder_);
  ASSERT_TRUE(listed.has_value());
  EXPECT_EQ(listed->size(), 2u);

  // An import killed half way: its files stay while it lives, and go after.
  std::vector<std::string> left;
  const auto run = run_child_until_stopped(in_child(import), [&] {
    left = transient_names();
    EXPECT_TRUE(sweep_backup_leftovers(folder_).has_value());
    EXPECT_EQ(transient_names(), left);
  });
  ASSERT_TRUE(run.stopped);
  EXPECT_FALSE(left.empty());
  EXPECT_EQ(transient_names(), left);
  EXPECT_TRUE(sweep_backup_leftovers(folder_).has_value());
  EXPECT_EQ(transient_names(), std::vector<std::string>{});
}

// A restore broken at each step before it replaces the live content.
TEST_F(Backups, AFailureAtAnyStepLeavesTheLiveDatabaseAndNoTransientFile) {
  fill(2, "Summer Cup");
  const auto upload = bytes_of(candidate("upload.sqlite"));
  exec("INSERT INTO tournaments (id, name) VALUES ('" + test_id(9) + "', 'Later')");
  const auto before = dump();
  using enum RestoreStep;
  const struct {
    RestoreStep step;
    ErrorCode code;
  } cases[] = {
      // The steps that judge what the file holds refuse it; those that work
      // on the program's own files alone fail as the system would.
      {open_candidate, ErrorCode::invalid_backup},
      {distrust_candidate_schema, ErrorCode::storage},
      {check_version, ErrorCode::invalid_backup},
      {check_application_id, ErrorCode::invalid_backup},
      {quick_check, ErrorCode::invalid_backup},
      {check_encoding, ErrorCode::invalid_backup},
      {check_core_columns, ErrorCode::invalid_backup},
      {open_stage, ErrorCode::storage},
      {distrust_stage_schema, ErrorCode::storage},
      {copy_to_stage, ErrorCode::invalid_backup},
      {write_stage, ErrorCode::invalid_backup},
      {drop_stage_statistics, ErrorCode::invalid_backup},
      {migrate_stage, ErrorCode::invalid_backup},
      {open_fresh, ErrorCode::storage},
      {migrate_fresh, ErrorCode::storage},
      {read_stage_schema, ErrorCode::invalid_backup},
      {read_fresh_schema, ErrorCode::storage},
      {compare_schemas, ErrorCode::invalid_backup},
      {renumber_stage_rows, ErrorCode::invalid_backup},
      {check_foreign_keys, ErrorCode::invalid_backup},
      {read_stage_tournaments, ErrorCode::invalid_backup},
      {read_stage_values, ErrorCode::invalid_backup},
      {backup_live, ErrorCode::storage},
      {copy_to_live, ErrorCode::storage},
  };
  fs::create_directories(folder_);
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.step));
    const auto path = folder_ / "upload.sqlite";
    write_file(path, std::string(upload.begin(), upload.end()));
    std::vector<RestoreStep> reached;
    const auto environment =
        noting_steps(reached, [&](RestoreStep step) { return step == c.step; });
    (void)take_backup_refusal();
    (void)take_file_failure();
    EXPECT_EQ(validate_and_restore_backup(store(), folder_, path, environment),
              std::unexpected(c.code));
    EXPECT_EQ(reached.back(), c.step);
    // Each failure leaves its reason for the log, and only the one its code calls for.
    const auto refusal = take_backup_refusal();
    const auto failure = take_file_failure();
    EXPECT_EQ(refusal.has_value(), c.code == ErrorCode::invalid_backup);
    EXPECT_EQ(failure.has_value(), c.code == ErrorCode::storage);
    if (refusal) {
      EXPECT_FALSE(refusal->check.empty());
    }
    expect_only_the_upload_left(before, c.step);
  }
}

TEST_F(Backups, ARestoreIntoAFileThatAViewerReadsGivesUpAndKeepsTheLiveContent) {
  fill(2, "Summer Cup");
  const auto upload = bytes_of(candidate("upload.sqlite"));
  exec("INSERT INTO tournaments (id, name) VALUES ('" + test_id(9) + "', 'Later')");
  const auto before = dump();
  RawDb viewer(path());
  viewer.exec("BEGIN; SELECT count(*) FROM tournaments;");
  // With the viewer's read open, the live file cannot be locked; the restore
  // waits out its bound instead of hanging the program. Nothing was replaced,
  // so no before-restore backup was made either.
  (void)take_file_failure();
  EXPECT_EQ(import_backup_bytes(store(), folder_, upload, at(kNow)),
            std::unexpected(ErrorCode::storage));
  const auto failure = take_file_failure();
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->operation, "copy a backup into the live database");
  viewer.exec("COMMIT");
  EXPECT_FALSE(db().in_transaction());
  EXPECT_EQ(dump(), before);
  EXPECT_EQ(folder_names(folder_), std::vector<std::string>{});
}

// Another program writes to the live file: the restore answers storage, and
// what SQLite said is noted for the log line beside that answer.
TEST_F(Backups, ARestoreKeptOutOfTheLiveFileNotesSqlitesReason) {
  grow(2);
  const auto upload = bytes_of(candidate("upload.sqlite"));
  exec("INSERT INTO tournaments (id, name) VALUES ('" + test_id(9) + "', 'Later')");
  const auto before = dump();
  sqlite3_busy_timeout(db().handle(), 0);
  RawDb other(path());
  other.exec("BEGIN IMMEDIATE; DELETE FROM players WHERE name = 'Bulk';");
  BackupEnvironment environment;
  environment.now = at(kNow);
  environment.pacing.busy_limit = 50ms;
  (void)take_file_failure();
  EXPECT_EQ(import_backup_bytes(store(), folder_, upload, environment),
            std::unexpected(ErrorCode::storage));
  EXPECT_EQ(take_file_failure(), (FileFailure{"copy a backup into the live database",
                                              "SQLite error 5: database is locked"}));
  other.exec("ROLLBACK");
  EXPECT_EQ(dump(), before);
  EXPECT_EQ(folder_names(folder_), std::vector<std::string>{});
}

// The backup of the live file, made under its lock right before the restore
// replaces it, cannot be written: its own reason is what the log gets.
TEST_F(Backups, ABackupBeforeARestoreThatCannotBeWrittenKeepsTheSystemsReason) {
  const auto upload = candidate("upload.sqlite");
  fill(2, "Summer Cup");
  const auto before = dump();
  fs::create_directories(folder_);
  set_system_call_fault([](std::string_view call) { return call == "write" ? ENOSPC : 0; });
  (void)take_file_failure();
  EXPECT_EQ(validate_and_restore_backup(store(), folder_, upload, at(kNow)),
            std::unexpected(ErrorCode::storage));
  set_system_call_fault({});
  EXPECT_EQ(take_file_failure(), (FileFailure{"write a file", "No space left on device"}));
  EXPECT_EQ(dump(), before);
  EXPECT_EQ(folder_names(folder_), std::vector<std::string>{});
}

// The disk fills while a restore stages its candidate: storage, with
// SQLite's reason noted for the log, and nothing left behind.
TEST_F(BackupsOnDisk, ARestoreThatFillsTheDiskNotesSqlitesReason) {
  grow(2);
  const auto upload = candidate("upload.sqlite");
  store_.reset();
  fs::create_directories(folder_);
  EXPECT_TRUE(passes_with_file_size_limit(65'536, [&] {
    auto store = Store::open(path(), counting_uuids(1000));
    if (!store) return false;
    (void)take_file_failure();
    const auto restored = validate_and_restore_backup(*store, folder_, upload, at(kNow));
    const auto failure = take_file_failure();
    return !restored && restored.error() == ErrorCode::storage && failure &&
           failure->operation == "copy a backup into its stage" &&
           failure->reason.starts_with("SQLite error ");
  })) << "the restore must fail with storage and note SQLite's reason";
  EXPECT_EQ(folder_names(folder_), std::vector<std::string>{});
}

// A restore whose files, the live one included, are opened on a disk that
// fills or fails on command.
class BackupsOnFailingDisk : public Backups {
 protected:
  void SetUp() override {
    disk_.emplace();  // before the store opens the live file
    Backups::SetUp();
  }
  void TearDown() override {
    store_.reset();
    disk_.reset();
  }

  // A valid backup that every step of a restore writes for: an older schema
  // to migrate, SQLite's statistics to drop, and a row id at the end of the
  // range to renumber.
  fs::path older_analysed_candidate() {
    fs::create_directories(candidates_);
    const auto path = candidates_ / "older.sqlite";
    RawDb old(path);
    migrate_to(old, 17);
    old.exec("INSERT INTO tournaments (id, name) VALUES ('" + test_id(1) + "', 'Old Cup'), ('" +
             test_id(2) + "', 'Old Open'); INSERT INTO players (id, name, club) VALUES ('" +
             test_id(3) + "', 'Ana', 'Zvezda'); ANALYZE; " +
             moved("tournaments", "min", std::numeric_limits<std::int64_t>::max()));
    EXPECT_GT(old.integer("SELECT count(*) FROM sqlite_stat1"), 0);
    return path;
  }

  std::optional<FailingDisk> disk_;
};

// A disk that fills or fails at any step that reads or writes a file: the
// answer is storage, with SQLite's or the system's reason noted for the log,
// never invalid_backup; the live database keeps its content and no
// transient file stays. A full disk while an older schema is migrated, or
// while SQLite's statistics are dropped, once made a good backup look
// invalid.
TEST_F(BackupsOnFailingDisk, AFullOrFailingDiskAtAnyStepIsStorageWithItsReason) {
  const auto upload = file_bytes(older_analysed_candidate());
  fill(2, "Summer Cup");
  const auto before = dump();
  using enum RestoreStep;
  const struct {
    RestoreStep step;
    DiskFault fault;
    int code;  // SQLite's, or with DiskFault::none the system's for a write
  } cases[] = {
      {check_version, DiskFault::read_error, SQLITE_IOERR_READ},
      {check_application_id, DiskFault::read_error, SQLITE_IOERR_READ},
      {quick_check, DiskFault::read_error, SQLITE_IOERR_READ},
      {check_core_columns, DiskFault::read_error, SQLITE_IOERR_READ},
      {copy_to_stage, DiskFault::full, SQLITE_FULL},
      {copy_to_stage, DiskFault::write_error, SQLITE_IOERR_WRITE},
      {copy_to_stage, DiskFault::read_error, SQLITE_IOERR_READ},
      {write_stage, DiskFault::full, SQLITE_FULL},
      {write_stage, DiskFault::write_error, SQLITE_IOERR_WRITE},
      {write_stage, DiskFault::read_error, SQLITE_IOERR_READ},
      {drop_stage_statistics, DiskFault::full, SQLITE_FULL},
      {drop_stage_statistics, DiskFault::write_error, SQLITE_IOERR_WRITE},
      {drop_stage_statistics, DiskFault::read_error, SQLITE_IOERR_READ},
      {migrate_stage, DiskFault::full, SQLITE_FULL},
      {migrate_stage, DiskFault::write_error, SQLITE_IOERR_WRITE},
      {migrate_stage, DiskFault::read_error, SQLITE_IOERR_READ},
      {read_stage_schema, DiskFault::read_error, SQLITE_IOERR_READ},
      {renumber_stage_rows, DiskFault::full, SQLITE_FULL},
      {renumber_stage_rows, DiskFault::write_error, SQLITE_IOERR_WRITE},
      {renumber_stage_rows, DiskFault::read_error, SQLITE_IOERR_READ},
      {check_foreign_keys, DiskFault::read_error, SQLITE_IOERR_READ},
      {read_stage_tournaments, DiskFault::read_error, SQLITE_IOERR_READ},
      {read_stage_values, DiskFault::read_error, SQLITE_IOERR_READ},
      {backup_live, DiskFault::none, ENOSPC},
      {backup_live, DiskFault::none, EIO},
      {backup_live, DiskFault::read_error, SQLITE_IOERR_READ},
      {copy_to_live, DiskFault::full, SQLITE_FULL},
      {copy_to_live, DiskFault::write_error, SQLITE_IOERR_WRITE},
      {copy_to_live, DiskFault::read_error, SQLITE_IOERR_READ},
  };
  fs::create_directories(folder_);
  const auto path = folder_ / "upload.sqlite";
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.step)) + " fault " +
                 std::to_string(static_cast<int>(c.fault)) + " code " + std::to_string(c.code));
    write_file(path, upload);
    std::vector<RestoreStep> reached;
    const auto environment = noting_steps(reached, [&](RestoreStep step) {
      if (step != c.step) return false;
      if (c.fault != DiskFault::none) {
        disk_->set(c.fault);
      } else {
        set_system_call_fault([&](std::string_view call) { return call == "write" ? c.code : 0; });
      }
      return false;
    });
    (void)take_file_failure();
    (void)take_backup_refusal();
    const auto restored = validate_and_restore_backup(store(), folder_, path, environment);
    const bool faulted = c.fault == DiskFault::none || disk_->failed_calls() > 0;
    disk_->set(DiskFault::none);
    set_system_call_fault({});
    ASSERT_TRUE(faulted) << "nothing failed";
    ASSERT_FALSE(restored.has_value());
    EXPECT_EQ(restored.error(), ErrorCode::storage);
    EXPECT_EQ(reached.back(), c.step);
    EXPECT_EQ(take_backup_refusal(), std::nullopt);
    const auto failure = take_file_failure();
    ASSERT_TRUE(failure.has_value());
    if (c.fault == DiskFault::none) {
      EXPECT_EQ(failure->reason, std::error_code(c.code, std::generic_category()).message());
    } else {
      EXPECT_TRUE(failure->reason.starts_with("SQLite error " + std::to_string(c.code) + ": "))
          << failure->operation << ": " << failure->reason;
    }
    expect_only_the_upload_left(before, c.step);
  }

  // The disk has room again: the same backup restores, migrated, its
  // statistics dropped and its row ids given anew.
  write_file(path, upload);
  ASSERT_TRUE(validate_and_restore_backup(store(), folder_, path, at(kNow)).has_value());
  EXPECT_EQ(integer("PRAGMA user_version"), SCHEMA_VERSION);
  EXPECT_EQ(integer("SELECT count(*) FROM sqlite_schema WHERE name GLOB 'sqlite_stat*'"), 0);
  EXPECT_EQ(
      scalar("SELECT group_concat(rowid || ' ' || name, ', ' ORDER BY rowid) FROM tournaments"),
      "1 Old Open, 2 Old Cup");
}

// A stage that is moved away while a restore writes it can no longer be
// written: SQLite answers read-only, with the code that names a moved file.
// Only the bare read-only code, which the header that a copy brings makes,
// is the file's; what the system makes read-only stays storage at every step
// that writes the stage.
TEST_F(BackupsOnFailingDisk, AStageThatTheSystemMakesReadOnlyIsStorageAtEveryStep) {
  const auto upload = file_bytes(older_analysed_candidate());
  fill(2, "Summer Cup");
  const auto before = dump();
  fs::create_directories(folder_);
  const auto path = folder_ / "upload.sqlite";
  const auto moved_stage = candidates_ / "moved-stage.sqlite";
  using enum RestoreStep;
  for (const RestoreStep step :
       {copy_to_stage, write_stage, drop_stage_statistics, migrate_stage, renumber_stage_rows}) {
    SCOPED_TRACE(static_cast<int>(step));
    write_file(path, upload);
    std::vector<RestoreStep> reached;
    const auto environment = noting_steps(reached, [&](RestoreStep at_step) {
      if (at_step != step) return false;
      for (const auto& name : folder_names(folder_)) {
        if (name.starts_with("stage-")) fs::rename(folder_ / name, moved_stage);
      }
      return false;
    });
    (void)take_file_failure();
    (void)take_backup_refusal();
    const auto restored = validate_and_restore_backup(store(), folder_, path, environment);
    ASSERT_TRUE(fs::exists(moved_stage)) << "the stage was not moved";
    fs::remove(moved_stage);
    ASSERT_FALSE(restored.has_value());
    EXPECT_EQ(restored.error(), ErrorCode::storage);
    EXPECT_EQ(reached.back(), step);
    EXPECT_EQ(take_backup_refusal(), std::nullopt);
    const auto failure = take_file_failure();
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->reason.starts_with("SQLite error " +
                                            std::to_string(SQLITE_READONLY_DBMOVED) + ": "))
        << failure->operation << ": " << failure->reason;
    expect_only_the_upload_left(before, step);
  }
}

// Another program on the same file saves a tournament at every point of a
// restore where it could get in. Whatever it was told is saved must be in
// the before-restore backup or, failing that, in the live file afterwards.
TEST_F(Backups, AWriteAnotherProgramCommitsDuringARestoreIsNeverLost) {
  grow(2);
  const auto upload = candidate("upload.sqlite");
  fs::create_directories(folder_);
  RawDb other(path());
  std::vector<std::string> saved;
  int attempts = 0;
  const auto try_to_save = [&] {
    const auto id = test_id(7000 + ++attempts);
    if (other.try_exec("INSERT INTO tournaments (id, name) VALUES ('" + id + "', 'Other')") ==
        SQLITE_OK) {
      saved.push_back(id);
    }
  };
  BackupEnvironment environment;
  environment.now = at(kNow);
  environment.fail_step = [&](RestoreStep step) {
    if (step == RestoreStep::backup_live || step == RestoreStep::copy_to_live) try_to_save();
    return false;
  };
  environment.pacing.after_step = [&](Connection&) { try_to_save(); };
  ASSERT_TRUE(validate_and_restore_backup(store(), folder_, upload, environment).has_value());

  const auto names = folder_names(folder_);
  ASSERT_EQ(names.size(), 1u);
  RawDb before_restore(folder_ / names[0]);
  for (const auto& id : saved) {
    SCOPED_TRACE(id);
    const std::string count = "SELECT count(*) FROM tournaments WHERE id = '" + id + "'";
    EXPECT_EQ(before_restore.integer(count) + integer(count), 1);
  }
  // The program could get in before the live file was locked, and was kept
  // out from then on.
  EXPECT_FALSE(saved.empty());
  EXPECT_LT(saved.size(), static_cast<std::size_t>(attempts));
}

// Another program that saves between every two steps of a backup sends the
// copy back to its start each time. The copy still ends, soon, and holds
// every save it was told of.
TEST_F(Backups, ABackupFinishesWhileAnotherProgramKeepsWriting) {
  grow(2);
  RawDb other(path());
  constexpr int kGiveUpAfter = 50;
  std::vector<std::string> saved;
  BackupEnvironment environment;
  environment.now = at(kNow);
  environment.pacing.after_step = [&](Connection&) {
    if (saved.size() >= kGiveUpAfter) return;
    const auto id = test_id(7000 + static_cast<std::uint32_t>(saved.size()));
    other.exec("INSERT INTO tournaments (id, name) VALUES ('" + id + "', 'Other')");
    saved.push_back(id);
  };
  const auto made = create_backup_file(store(), folder_, kManualBackup, environment);
  ASSERT_TRUE(made.has_value());
  EXPECT_LE(saved.size(), static_cast<std::size_t>(kRestartsBeforeHold));
  RawDb backup(folder_ / made->name);
  EXPECT_EQ(backup.scalar("PRAGMA quick_check"), "ok");
  for (const auto& id : saved) {
    EXPECT_EQ(backup.integer("SELECT count(*) FROM tournaments WHERE id = '" + id + "'"), 1) << id;
  }
  // Once the copy is done, the other program writes again.
  EXPECT_EQ(other.try_exec("INSERT INTO tournaments (id, name) VALUES ('" + test_id(7999) +
                           "', 'After')"),
            SQLITE_OK);
}

TEST_F(BackupsOnDisk, ARestoreKilledWhileCopyingIntoTheLiveFileLeavesItAsItWas) {
  // A backup large enough that replacing the live file takes many steps.
  grow(8);
  const auto upload = candidate("upload.sqlite");
  exec("DELETE FROM players WHERE name = 'Bulk'; VACUUM;");
  fill(2, "Summer Cup");
  const auto before = dump();
  const auto live_bytes = file_bytes(path());
  store_.reset();
  fs::create_directories(folder_);

  const auto run = run_child_until_stopped(
      [&](const std::function<void()>& stop_here) {
        auto store = Store::open(path(), counting_uuids(1000));
        if (!store) return 2;
        sqlite3* live = StoreTestAccess::connection(*store).handle();
        int steps_into_live = 0;
        BackupEnvironment environment;
        environment.now = at(kNow);
        environment.pacing.after_step = [&](Connection& target) {
          if (target.handle() == live && ++steps_into_live == 5) stop_here();
        };
        (void)validate_and_restore_backup(*store, folder_, upload, environment);
        return 4;
      },
      [&] {
        // The copy has begun to overwrite the live file, with its journal beside it.
        EXPECT_TRUE(fs::exists(fs::path(path().string() + "-journal")));
        EXPECT_NE(file_bytes(path()), live_bytes);
      });
  ASSERT_TRUE(run.stopped) << "the restore never reached the copy into the live file";
  ASSERT_TRUE(WIFSIGNALED(run.status));

  auto reopened = Store::open(path(), counting_uuids(2000));
  ASSERT_TRUE(reopened.has_value());
  RawDb check(path());
  EXPECT_EQ(check.scalar("PRAGMA quick_check"), "ok");
  EXPECT_EQ(dump_difference(before, testing_support::dump(StoreTestAccess::connection(*reopened))),
            "");
}

}  // namespace
}  // namespace spinrok
