#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "spinrok/program/program.hpp"

namespace spinrok {
namespace {

// A loop with a set of windows that records every event sent to the pages,
// and ends when an exit request is not held back.
class FakeLoop final : public RunLoop {
 public:
  bool has_window(std::string_view label) const override { return windows.contains(std::string(label)); }
  bool emit(std::string_view event, std::string_view payload) override {
    sent.emplace_back(std::string(event) + " " + std::string(payload));
    return !windows.empty();
  }

  // Raises an exit request as the shell does; true when the loop ended.
  bool request_exit(std::optional<int> code) {
    RunEvent event(RunEventKind::exit_requested, code);
    handle_run_event(*this, event);
    if (!event.exit_cancelled()) ended = true;
    return ended;
  }

  std::set<std::string> windows;
  std::vector<std::string> sent;
  bool ended = false;
};

TEST(ExitRule, RequestWithoutCodeIsHeldBackWhileTheMainWindowExists) {
  FakeLoop loop;
  loop.windows = {"main", "report-1"};
  EXPECT_FALSE(loop.request_exit(std::nullopt));
  EXPECT_EQ(loop.sent, (std::vector<std::string>{"spinrok-exit-request null"}));
  EXPECT_FALSE(loop.request_exit(std::nullopt));
  EXPECT_EQ(loop.sent.size(), 2u) << "one event for each request";
}

TEST(ExitRule, RequestsThatGoThrough) {
  struct Case {
    const char* name;
    std::set<std::string> windows;
    std::optional<int> code;
  };
  const Case cases[] = {
      {"a code, main open", {"main"}, 0},
      {"a code, while held back before", {"main", "report-a"}, 0},
      {"no code, only print windows", {"report-a"}, std::nullopt},
      {"no code, no window", {}, std::nullopt},
      {"no code, a window that only resembles main", {"Main", "main2"}, std::nullopt},
  };
  for (const Case& c : cases) {
    FakeLoop loop;
    loop.windows = c.windows;
    EXPECT_TRUE(loop.request_exit(c.code)) << c.name;
    EXPECT_TRUE(loop.sent.empty()) << c.name;
  }
}

TEST(ExitRule, AFailedSendStillHoldsTheExitBack) {
  FakeLoop loop;
  loop.windows = {"main"};
  // The page of main cannot be reached: emit answers false for no window.
  struct Unreachable final : RunLoop {
    bool has_window(std::string_view label) const override { return label == "main"; }
    bool emit(std::string_view, std::string_view) override { return false; }
  } unreachable;
  RunEvent event(RunEventKind::exit_requested);
  handle_run_event(unreachable, event);
  EXPECT_TRUE(event.exit_cancelled());
}

TEST(ExitRule, OtherRunEventsPassWithoutEffect) {
  for (const RunEventKind kind : {RunEventKind::ready, RunEventKind::exit}) {
    FakeLoop loop;
    loop.windows = {"main"};
    RunEvent event(kind);
    handle_run_event(loop, event);
    EXPECT_FALSE(event.exit_cancelled());
    EXPECT_TRUE(loop.sent.empty());
  }
}

}  // namespace
}  // namespace spinrok
