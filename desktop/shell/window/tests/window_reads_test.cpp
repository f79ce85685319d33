/*
 * Checks the answers of read_window and read_webview that can be had without a window or view,
 * which is why nullptr is passed throughout. An empty optional means the name is no read;
 * otherwise the answer holds a json value or an error text. The lists come from the labels passed
 * in, in their order.
 */
#include "window_reads.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace spinrok {
namespace {

using nlohmann::json;

// What needs no window: operations that are no reads fall through to the
// shell's changes of the window, and arguments are checked before anything
// is read.
TEST(WindowReads, ChangesAreNoReadsAndArgumentsAreCheckedFirst) {
  const std::vector<std::string> labels = {"main", "report-1"};
  for (const char* change : {"minimize", "toggle_maximize", "close", "destroy", "start_dragging",
                             "start_resize_dragging", "set_title", "internal_toggle_maximize", ""}) {
    EXPECT_FALSE(read_window(change, nullptr, json::object(), labels)) << change;
  }
  EXPECT_EQ(read_window("list", nullptr, json::object(), labels), json::array({"main", "report-1"}));

  // 1e300 is a json number but is refused with the same text as a missing or null coordinate, so
  // being a number is not enough.
  for (const json& args :
       {json::object(), json{{"x", 1}}, json{{"x", "1"}, {"y", 2}}, json{{"x", 1}, {"y", nullptr}},
        json{{"x", 1e300}, {"y", 0}}, json::array({1, 2}), json("x")}) {
    const auto answer = read_window("monitor_from_point", nullptr, args, labels);
    // Stops the test before *answer is read from an empty optional.
    ASSERT_TRUE(answer) << args;
    EXPECT_EQ(*answer, std::unexpected(std::string("window.monitor_from_point: x and y must be numbers")))
        << args;
  }
}

TEST(WebviewReads, TheListNeedsNoViewAndChangesAreNoReads) {
  const std::vector<std::string> labels = {"main", "report-1"};
  EXPECT_EQ(read_webview("list", nullptr, labels), json::array({"main", "report-1"}));
  for (const char* change : {"internal_toggle_devtools", "navigate", "set_zoom", "close", "print", ""}) {
    EXPECT_FALSE(read_webview(change, nullptr, labels)) << change;
  }
}

}  // namespace
}  // namespace spinrok
