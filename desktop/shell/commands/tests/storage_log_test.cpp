// What a `storage` answer leaves in the log: the command and SQLite's reason,
// once, and nothing the organiser typed.
#include <sqlite3.h>

#include <cerrno>
#include <span>
#include <string>
#include <vector>

#include "logged_command_test.hpp"
#include "spinrok/common/base64.hpp"
#include "spinrok/storage/file_failure.hpp"

namespace spinrok {
namespace {

using testing_support::read_file;
using testing_support::rejected;
using testing_support::resolved;
using testing_support::write_file;

class StorageLog : public testing_support::LoggedCommandTest {
 protected:
  // A second connection gives every new player row an orphan that a deferred
  // foreign key only notices at COMMIT: the write's statements all succeed
  // and its commit is refused by SQLite itself.
  void refuse_player_commits() {
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((root / "spinrok.sqlite").c_str(), &other), SQLITE_OK);
    const char* sql =
        "CREATE TABLE test_parent(id INTEGER PRIMARY KEY);"
        "CREATE TABLE test_orphan(parent INTEGER REFERENCES test_parent(id) DEFERRABLE INITIALLY DEFERRED);"
        "CREATE TRIGGER test_orphan_player AFTER INSERT ON players BEGIN INSERT INTO test_orphan VALUES (7); "
        "END;";
    EXPECT_EQ(sqlite3_exec(other, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(other);
    sqlite3_close(other);
  }
};

constexpr const char* kPlayer =
    R"({"requestId":"7a000000-0000-4000-8000-000000000031","playerId":"7a000000-0000-4000-8000-000000000030",)"
    R"("name":"Zorana Vukadinovic","club":"STK Krusik","profile":{"birth_year":2001,"city":"Valjevo",)"
    R"("email":"zorana@example.org"}})";

TEST_F(StorageLog, AFailedCommitLeavesOneLineWithTheCommandAndSqlitesReasonAndNoPersonalData) {
  refuse_player_commits();
  EXPECT_EQ(call("save_player_checked", kPlayer), rejected("storage"));
  EXPECT_EQ(call("get_player", R"({"id":"7a000000-0000-4000-8000-000000000030"})"), rejected("not_found"));

  ASSERT_EQ(lines.size(), 1u);
  const std::string& line = lines.front();
  EXPECT_NE(line.find("save_player_checked"), std::string::npos) << line;
  EXPECT_NE(line.find("SQLite error 787"), std::string::npos) << line;  // SQLITE_CONSTRAINT_FOREIGNKEY
  EXPECT_NE(line.find("FOREIGN KEY constraint failed"), std::string::npos) << line;
  for (const char* personal : {"Zorana", "Vukadinovic", "Krusik", "Valjevo", "example.org", "2001",
                               "7a000000-0000-4000-8000-00000000003"}) {
    EXPECT_EQ(line.find(personal), std::string::npos) << personal << " in " << line;
  }
}

TEST_F(StorageLog, OnlyStorageAnswersAreLoggedAndEachWithItsOwnReason) {
  // Answers that are the organiser's business, not the maintainer's.
  EXPECT_EQ(call("get_player", R"({"id":"x"})"), rejected("not_found"));
  EXPECT_EQ(call("list_players"), resolved("[]"));
  EXPECT_TRUE(lines.empty()) << lines.front();

  // A failure already reported is not reported again by a later answer.
  refuse_player_commits();
  EXPECT_EQ(call("save_player_checked", kPlayer), rejected("storage"));
  poison_database();
  EXPECT_EQ(call("list_players"), rejected("storage"));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[1].find("list_players"), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find("ended abnormally"), std::string::npos) << lines[1];
  EXPECT_EQ(lines[1].find("FOREIGN KEY"), std::string::npos) << lines[1];
}

// A full disk and a folder without the right to write leave different lines,
// each with the system's reason and neither with a path or a name.
TEST_F(StorageLog, FileFailuresLeaveTheSystemsReasonForEachCommand) {
  const Answer made = call("create_backup");
  ASSERT_TRUE(made.resolved) << made.json;
  const std::string backup = nlohmann::json::parse(made.json)["name"];
  // An upload that passes the header check and is written out before it is judged.
  std::vector<std::uint8_t> upload(64, 0);
  const std::string_view header("SQLite format 3\0", 16);
  std::copy(header.begin(), header.end(), upload.begin());
  const std::string encoded = base64_encode(upload);
  const struct {
    const char* command;
    std::string arguments;
  } commands[] = {
      {"save_report", R"({"kind":"draw","format":"html","content":"<p>Zorana Vukadinovic</p>"})"},
      {"export_backup", R"({"name":")" + backup + R"("})"},
      {"import_backup", R"({"encoded":")" + encoded + R"("})"},
      {"restore_backup", R"({"name":")" + backup + R"("})"},
  };
  const struct {
    const char* system_call;
    int error;
    const char* reason;
  } faults[] = {{"write", ENOSPC, "No space left on device"}, {"open", EACCES, "Permission denied"}};
  for (const auto& fault : faults) {
    set_system_call_fault(
        [&](std::string_view system_call) { return system_call == fault.system_call ? fault.error : 0; });
    for (const auto& command : commands) {
      SCOPED_TRACE(std::string(command.command) + " " + fault.reason);
      lines.clear();
      EXPECT_EQ(call(command.command, command.arguments), rejected("storage"));
      ASSERT_EQ(lines.size(), 1u);
      const std::string& line = lines.front();
      EXPECT_TRUE(line.starts_with(std::string(command.command) + " answered storage: cannot ")) << line;
      EXPECT_TRUE(line.ends_with(std::string(": ") + fault.reason)) << line;
      for (const std::string& personal : {std::string("Zorana"), root.path().string(), backup}) {
        EXPECT_EQ(line.find(personal), std::string::npos) << personal << " in " << line;
      }
    }
    set_system_call_fault({});
  }

  // A folder that cannot be made says why, and a failure already reported is
  // not told again by a later answer that has no reason of its own.
  std::filesystem::remove_all(root / "exports");
  write_file(root / "exports", "a file where the export folder should be");
  lines.clear();
  EXPECT_EQ(call("save_report", R"({"kind":"draw","format":"html","content":"x"})"), rejected("storage"));
  EXPECT_EQ(call("open_data_folder", R"({"kind":"exports"})"), rejected("storage"));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "save_report answered storage: cannot create a folder: Not a directory");
  EXPECT_EQ(lines[1], "open_data_folder answered storage: cannot create a folder: Not a directory");
  shell.refuse_folders = true;
  EXPECT_EQ(call("open_data_folder", R"({"kind":"backups"})"), rejected("storage"));
  EXPECT_EQ(lines.back(), "open_data_folder answered storage: a file or folder operation failed");
}

// A restore that another program keeps out of the live file says why: what
// SQLite answered, not only that a file could not be used.
TEST_F(StorageLog, ARestoreThatAnotherProgramKeepsOutLeavesSqlitesReason) {
  const Answer made = call("create_backup");
  ASSERT_TRUE(made.resolved) << made.json;
  const std::string backup = nlohmann::json::parse(made.json)["name"];
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((root / "spinrok.sqlite").c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; DELETE FROM players;", nullptr, nullptr, nullptr),
            SQLITE_OK);
  lines.clear();
  EXPECT_EQ(call("restore_backup", R"({"name":")" + backup + R"("})"), rejected("storage"));
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_EQ(lines,
            std::vector<std::string>{"restore_backup answered storage: cannot copy a backup into the live "
                                     "database: SQLite error 5: database is locked"});
}

// A refused backup leaves one line that says which check refused it, and
// nothing of what the file holds: a maintainer tells a version from a
// damaged file, an upload from a name, or a log beside the file, without
// seeing a name.
TEST_F(StorageLog, AnInvalidBackupAnswerSaysWhichCheckRefusedItAndNothingOfTheFile) {
  ASSERT_TRUE(call("create_tournament_with_cover",
                   R"({"id":"7a000000-0000-4000-8000-000000000001","name":"Zorana Vukadinovic Open"})")
                  .resolved);
  const Answer made = call("create_backup");
  ASSERT_TRUE(made.resolved) << made.json;
  const std::string backup = nlohmann::json::parse(made.json)["name"];
  const std::string file = read_file(root / "backups" / backup);
  const auto encoded = [](const std::string& bytes) {
    return nlohmann::json{
        {"encoded",
         base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))}}
        .dump();
  };
  std::string newer = file;
  newer[63] = 19;  // the header's user_version, big-endian in bytes 60 to 63
  // A listed backup that a tool has open in WAL mode, with a commit of its
  // own in the -wal beside it.
  const std::string listed = "spinrok-manual-1-7a000000-0000-4000-8000-000000000077.sqlite";
  write_file(root / "backups" / listed, file);
  sqlite3* tool = nullptr;
  ASSERT_EQ(sqlite3_open((root / "backups" / listed).c_str(), &tool), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(tool,
                         "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0; INSERT INTO tournaments "
                         "(id, name) VALUES ('7a000000-0000-4000-8000-000000000002', 'Mirko Kup');",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  const struct {
    const char* command;
    std::string arguments;
    std::string line;
  } cases[] = {
      {"import_backup", encoded(newer),
       "import_backup answered invalid_backup: refused by the schema version check"},
      {"import_backup", encoded(file.substr(0, 100)),
       "import_backup answered invalid_backup: refused by the schema version check: "
       "SQLite error 11: database disk image is malformed"},
      {"import_backup", encoded(file.substr(0, 15)),
       "import_backup answered invalid_backup: refused by the upload's size check"},
      {"import_backup", R"({"encoded":"AA"})",
       "import_backup answered invalid_backup: refused by the upload text's base64 check"},
      {"restore_backup", R"({"name":"spinrok-missing.sqlite"})",
       "restore_backup answered invalid_backup: refused by the check for a listed regular file"},
      {"export_backup", R"({"name":"../spinrok.sqlite"})",
       "export_backup answered invalid_backup: refused by the name check"},
      {"restore_backup", R"({"name":")" + listed + R"("})",
       "restore_backup answered invalid_backup: refused by the check for commits in the -wal beside "
       "the backup"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    lines.clear();
    EXPECT_EQ(call(c.command, c.arguments), rejected("invalid_backup"));
    EXPECT_EQ(lines, std::vector<std::string>{c.line});
    for (const std::string& personal :
         {std::string("Zorana"), std::string("Mirko"), root.path().string(), backup, listed}) {
      for (const auto& line : lines) {
        EXPECT_EQ(line.find(personal), std::string::npos) << personal << " in " << line;
      }
    }
  }
  sqlite3_close(tool);
  const auto tournaments = nlohmann::json::parse(call("list_tournaments").json);
  ASSERT_EQ(tournaments.size(), 1u);
  EXPECT_EQ(tournaments[0]["name"], "Zorana Vukadinovic Open");
}

}  // namespace
}  // namespace spinrok
