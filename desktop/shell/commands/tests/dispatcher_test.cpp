/*
 * Checks the path of a command message through `invoke_handler`: matching the name, identifying
 * the window, finding shared state, decoding arguments and running the body. An unknown name
 * returns false without a reply; a known one returns true and gets one Answer, whether it
 * succeeds, is refused or throws. Several tests break more than one stage at once to prove which
 * refusal comes first. Tests change `state` directly and read the effects from `shell` and from
 * files under `root`.
 */
#include "spinrok/commands/dispatcher.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "command_fixture.hpp"

namespace spinrok {
namespace {

using nlohmann::json;
using namespace testing_support;

class Dispatcher : public testing_support::CommandTest {};

TEST_F(Dispatcher, NamesMatchExactlyOrNotAtAll) {
  // Names are neither trimmed nor case-folded, and a prefix such as "save" does not match.
  for (const std::string name : {"Save_report", "save_report ", " save_report", "save", "", "save_report\n",
                                 "SAVE_REPORT", "savereport"}) {
    bool answered = false;
    CommandMessage message{name, json::object(), "main", [&](Answer) { answered = true; }};
    EXPECT_FALSE(invoke_handler(message, state, app)) << name;
    EXPECT_FALSE(answered) << name;
  }
  // The name is repeated exactly as received, so its trailing space yields two spaces before "not
  // found".
  EXPECT_EQ(unknown_command_text("List_cash "), "Command List_cash  not found");
}

TEST_F(Dispatcher, EveryCommandIsServedAndAnsweredOnce) {
  // Adding or removing a command means changing this number too.
  ASSERT_EQ(command_names().size(), 50u);
  for (auto name : command_names()) {
    int answers = 0;
    // Commands that need arguments are refused with this empty object, but a refusal counts as an
    // answer as well. The test is about one reply per message, not about success.
    CommandMessage message{std::string(name), json::object(), "main", [&](Answer) { ++answers; }};
    EXPECT_TRUE(invoke_handler(message, state, app)) << name;
    EXPECT_EQ(answers, 1) << name;
  }
}

TEST_F(Dispatcher, ArgumentRefusalsNameTheFirstFailingKeyAndTheCommand) {
  const std::string prefix = "invalid args `kind` for command `save_report`: ";
  const std::string missing = prefix + "command save_report missing required key kind";
  // Arrays and strings hold no keys, so they give the same text as an empty object, while a bytes
  // payload has its own. The "number" row also lacks `format` and `content`, yet only `kind` is
  // reported because it is read first.
  const struct {
    const char* name;
    Payload payload;
    std::string rejection;
  } cases[] = {
      {"empty_object", json::object(), missing},
      {"array_holds_no_keys", json::array({"draw", "html", "x"}), missing},
      {"string_holds_no_keys", json("kind"), missing},
      {"other_case_key", json{{"Kind", "draw"}, {"format", "html"}, {"content", "x"}}, missing},
      {"bytes", BytesPayload{{1, 2, 3}},
       prefix + "command save_report expected a value for key kind but the IPC call used a bytes payload"},
      {"number", json{{"kind", 5}}, prefix + "invalid type: integer `5`, expected a string"},
      {"null_is_a_wrong_type", json{{"kind", nullptr}}, prefix + "invalid type: null, expected a string"},
      {"later_key_missing", json{{"kind", "draw"}, {"content", "x"}},
       "invalid args `format` for command `save_report`: command save_report missing required key format"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(invoke("save_report", c.payload), rejected(c.rejection)) << c.name;
  }
  // None of the refused calls got as far as creating the export folder.
  EXPECT_FALSE(std::filesystem::exists(root / "exports"));
}

TEST_F(Dispatcher, ExtraKeysChangeNothing) {
  const auto answer = invoke("save_report", json{{"kind", "draw"},
                                                 {"format", "html"},
                                                 {"content", "<p>x</p>"},
                                                 {"path", "/etc/passwd"},
                                                 {"kind2", 1}});
  // Ids come from a counter in these tests, so the file name can be worked out in advance. The
  // `path` key sent above has no influence on it.
  const std::string path =
      (root / "exports" / ("spinrok-draw-" + counting_id_text(900'000) + ".html")).string();
  EXPECT_EQ(answer, resolved(json(path).dump()));
}

TEST_F(Dispatcher, BodyCodesAreAnsweredAsTheirBareWireNames) {
  EXPECT_EQ(invoke("save_report", json{{"kind", "summary"}, {"format", "html"}, {"content", ""}}),
            rejected("invalid_result"));
  // "Backups" is a valid string, so decoding accepts it and the body refuses it: folder kinds are
  // case-sensitive.
  EXPECT_EQ(invoke("open_data_folder", json{{"kind", "Backups"}}), rejected("not_found"));
  EXPECT_EQ(invoke("open_data_folder", json{{"kind", "backups"}}), resolved("null"));
}

TEST_F(Dispatcher, SharedStateIsLookedUpForEveryMessage) {
  state.reports = nullptr;
  // The application handle comes first and cannot fail; the missing state
  // is refused before the argument after it is read.
  EXPECT_EQ(invoke("open_print_report", json::object()),
            rejected("state not registered for key `reports` on command `open_print_report`: "
                     "the shell has not finished setting up"));
  EXPECT_TRUE(shell.opened_windows().empty());
  state.reports = &reports;
  EXPECT_EQ(invoke("open_print_report", json{{"content", "<p>x</p>"}}), resolved("null"));
}

TEST_F(Dispatcher, PrintCommandsActForTheWindowTheShellNames) {
  ASSERT_EQ(invoke("open_print_report", json{{"content", "\"A\"\n\u0160"}}), resolved("null"));
  // The report window's label is "report-" followed by the token, which is the first id handed
  // out. Later calls pass this label as the sending window.
  const std::string token = counting_id_text(900'000);
  const std::string label = "report-" + token;

  EXPECT_EQ(invoke("get_print_report", json{{"token", token}}, label),
            resolved(json("\"A\"\n\u0160").dump()));
  // Whatever the page claims about itself does not count.
  EXPECT_EQ(invoke("get_print_report", json{{"token", token}, {"window", label}, {"label", label}}, "main"),
            rejected("not_found"));
  // No token is sent here; the report is found through the sending window, and "main" has none.
  EXPECT_EQ(invoke("print_report", json{{"window", label}}, "main"), rejected("not_found"));
  EXPECT_TRUE(shell.printed_windows().empty());
  EXPECT_EQ(invoke("print_report", json::object(), label), resolved("null"));
  EXPECT_EQ(shell.printed_windows(), std::vector<std::string>{label});

  const std::string shared =
      "command `get_print_report` came from a web view that is not the only web "
      "view of its window";
  // `std::nullopt` stands for a sender that is not its window's only web view.
  EXPECT_EQ(invoke("get_print_report", json{{"token", token}}, std::nullopt), rejected(shared));
  // The window is the first parameter, so it is refused before anything else.
  state.reports = nullptr;
  // The window, the state and the payload are all unusable here, and the window's refusal wins.
  EXPECT_EQ(invoke("get_print_report", BytesPayload{}, std::nullopt), rejected(shared));
}

TEST_F(Dispatcher, ExitAnswersNullAndAsksTheShellToEndWithCodeZero) {
  // The command reads no keys, so even a bytes payload is accepted.
  EXPECT_EQ(invoke("exit_application", BytesPayload{}), resolved("null"));
  EXPECT_EQ(shell.exit_code(), 0);
}

// A desktop whose export folder lookup fails abnormally.
class BrokenShell final : public ShellServices {
 public:
  std::optional<std::filesystem::path> data_folder() override { return std::nullopt; }
  std::optional<std::filesystem::path> export_folder() override {
    throw std::runtime_error("the desktop went away");
  }
  bool open_window(const WindowSpec&, std::function<void()>) override { return false; }
  bool print_window(std::string_view, std::function<void()>) override { return false; }
  bool send_event(std::string_view, std::string_view, std::string_view) override { return false; }
  bool open_folder(const std::filesystem::path&) override { return false; }
  void request_exit(int) override {}
};

TEST_F(Dispatcher, AnAbnormalEndIsAnsweredOnceAndGoesNoFurther) {
  BrokenShell broken;
  const App broken_app{broken, counting_ids()};
  std::vector<Answer> answers;
  // The arguments are valid, so the command gets as far as `export_folder()`, which throws.
  // Answers are collected in a vector so that a second reply would be noticed.
  CommandMessage message{"save_report", json{{"kind", "draw"}, {"format", "csv"}, {"content", ""}}, "main",
                         [&](Answer answer) { answers.push_back(std::move(answer)); }};
  // The exception does not reach the caller: the name was known, so the result is true, and the
  // failure is answered as `storage`.
  EXPECT_TRUE(invoke_handler(message, state, broken_app));
  EXPECT_EQ(answers, std::vector<Answer>{rejected("storage")});
}

}  // namespace
}  // namespace spinrok
