// What a `storage` answer leaves in the log: the command and SQLite's reason,
// once, and nothing the organiser typed.
#include <sqlite3.h>

#include <string>
#include <vector>

#include "logged_command_test.hpp"

namespace spinrok {
namespace {

using testing_support::rejected;
using testing_support::resolved;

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

}  // namespace
}  // namespace spinrok
