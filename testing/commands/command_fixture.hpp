#pragma once
// Commands sent the way the shell sends them: a name, a JSON argument text
// and the calling window, over a real database in a temporary folder and a
// desktop that only records what it is asked to do.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "answer_printer.hpp"
#include "spinrok/commands/dispatcher.hpp"
#include "spinrok/commands/fake_shell_services.hpp"
#include "test_support.hpp"

namespace spinrok::testing_support {

inline Answer resolved(std::string json_text) { return Answer{true, std::move(json_text)}; }
inline Answer rejected(const std::string& text) { return Answer{false, nlohmann::json(text).dump()}; }

class CommandTest : public testing::Test {
 protected:
  // The one answer of a message whose name is known.
  Answer invoke(const std::string& name, Payload payload,
                std::optional<std::string> window = std::string("main")) {
    std::vector<Answer> answers;
    CommandMessage message{name, std::move(payload), std::move(window),
                           [&](Answer answer) { answers.push_back(std::move(answer)); }};
    EXPECT_TRUE(invoke_handler(message, state, app)) << name;
    EXPECT_EQ(answers.size(), 1u) << name;
    return answers.empty() ? Answer{} : answers.front();
  }

  // The same with the arguments as the JSON text the front end sends, read
  // as every host hands it over.
  Answer call(const std::string& name, std::string_view arguments = "{}") {
    return invoke(name, ArgumentText{arguments});
  }

  void save_players(std::uint64_t first, std::uint64_t last) {
    EXPECT_TRUE(database
                    .with([&](OpenDatabase& db) -> std::expected<void, ErrorCode> {
                      save_test_players(db.store, first, last);
                      return {};
                    })
                    .has_value());
  }

  // Ends a holder of the database lock abnormally, as a failing body would.
  void poison_database() {
    EXPECT_THROW((void)database.with([](OpenDatabase&) -> std::expected<void, ErrorCode> {
      throw std::runtime_error("a body ended abnormally");
    }),
                 std::runtime_error);
  }

  TempFolder root;  // the data folder: spinrok.sqlite and backups
  FakeShellServices shell{root.path(), root / "exports"};
  App app{shell, counting_ids(900'000)};
  // The real time at the start, since backups are also aged by their files'
  // own times; tests move it forward.
  std::chrono::system_clock::time_point now = std::chrono::system_clock::now();
  Database database{OpenDatabase{open_test_store(root), counting_ids(500), [this] { return now; }}};
  PrintReports reports;
  SharedState state{&database, &reports};
};

}  // namespace spinrok::testing_support
