// What a refused message leaves in the log: one line, naming the window, the
// command and why, and nothing of what the page sent under a key.
#include <string>
#include <vector>

#include "logged_command_test.hpp"
#include "spinrok/commands/log.hpp"

namespace spinrok {
namespace {

using testing_support::rejected;

using RefusalLog = testing_support::LoggedCommandTest;

std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST_F(RefusalLog, EachRefusalLeavesOneLineWithItsReasonAndNoneOfTheValuesSent) {
  struct Case {
    std::string command;
    std::string arguments;
    std::string reason;               // in the line after the command
    std::vector<std::string> absent;  // what the page sent, never in the line
  };
  const Case cases[] = {
      {"list_cash", "{}", "the argument `tournamentId` is missing", {}},
      {"get_tournament_progress",
       R"({"tournamentId":2001})",
       "the argument `tournamentId` cannot be read from the number sent",
       {"2001"}},
      {"get_tournament_progress",
       R"({"tournamentId":"Vukadinovic"})",
       "the argument `tournamentId` cannot be read from the string sent",
       {"Vukadinovic", "`V`"}},
      {"add_category",
       R"({"tournamentId":"x","name":"Kup","discipline":"Zorana","format":"knockout","feeMinor":0})",
       "the argument `discipline` cannot be read from the string sent",
       {"Zorana", "Kup"}},
      {"list_tournaments", "{\"name\":\"Zorana\"", "the arguments are not JSON text", {"Zorana"}},
      {"list_tournaments", nested(65), "the arguments nest deeper than 64 levels", {}},
  };
  for (const auto& c : cases) {
    lines.clear();
    const Answer answer = call(c.command, c.arguments);
    EXPECT_FALSE(answer.resolved) << c.command;
    ASSERT_EQ(lines.size(), 1u) << c.command << " " << c.arguments;
    const std::string& line = lines.front();
    EXPECT_TRUE(line.starts_with("window main refused the command " + c.command + ": ")) << line;
    EXPECT_NE(line.find(c.reason), std::string::npos) << line;
    for (const auto& sent : c.absent) EXPECT_EQ(line.find(sent), std::string::npos) << sent << " in " << line;
  }
}

TEST_F(RefusalLog, RefusalsOfTheStateTheWindowAndTheWholeTextAreLoggedToo) {
  // A message longer than its command takes: refused by its length alone.
  lines.clear();
  EXPECT_FALSE(call("list_players", std::string(16 * 1024 * 1024 + 1, ' ')).resolved);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines.front().find("the arguments are longer than the 16777216 bytes it takes"),
            std::string::npos)
      << lines.front();

  lines.clear();
  EXPECT_FALSE(invoke("list_cash", BytesPayload{{1, 2, 3}}).resolved);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines.front().find("the argument `tournamentId`: "), std::string::npos) << lines.front();
  EXPECT_NE(lines.front().find("bytes payload"), std::string::npos) << lines.front();

  // A web view that shares its window: no label to name.
  lines.clear();
  EXPECT_FALSE(invoke("get_print_report", ArgumentText{R"({"token":"x"})"}, std::nullopt).resolved);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines.front(),
            "refused the command get_print_report: its web view is not the only one of its window");

  lines.clear();
  state.database = nullptr;
  EXPECT_FALSE(call("list_players").resolved);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines.front(),
            "window main refused the command list_players: the state `database` is not registered yet");
}

TEST_F(RefusalLog, ACommandsOwnAnswerIsNoRefusal) {
  EXPECT_EQ(call("get_player", R"({"id":"Zorana"})"), rejected("not_found"));
  EXPECT_TRUE(call("list_players").resolved);
  // A name without a handler is its host's to refuse, and to log.
  CommandMessage unknown{"List_players", ArgumentText{"{}"}, std::string("main"), [](Answer) {}};
  EXPECT_FALSE(invoke_handler(unknown, state, app));
  EXPECT_TRUE(lines.empty()) << lines.front();
}

TEST(OneLogLine, KeepsALineOnItsOwnAndShort) {
  struct Case {
    std::string text;
    std::size_t limit;
    std::string line;
  };
  const Case cases[] = {
      {"plain", 10, "plain"},
      {"two\nlines\r\tand\x7f", 40, "two lines  and "},
      {"0123456789", 10, "0123456789"},
      {"0123456789A", 10, "0123456…"},
      // The cut never splits a character: "č" is two bytes, "…" three.
      {"abcdčččč", 10, "abcdč…"},
      {"ččččč", 6, "č…"},
      {"abc", 2, "ab"},
  };
  for (const auto& c : cases) EXPECT_EQ(one_log_line(c.text, c.limit), c.line) << c.text;
}

}  // namespace
}  // namespace spinrok
