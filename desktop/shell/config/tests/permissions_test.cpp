/*
 * Checks which window labels may call which operations, using the real table from create_context.
 * The tests first prove the table's order, on which the binary search in operation_permitted
 * relies, then try operations, labels and group names from both the granted and the refused side.
 * Names are put together by window_operation and table_operation, so their "group:operation" form
 * is covered too.
 */
#include <algorithm>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "spinrok/config/app_config.hpp"

namespace spinrok {
namespace {

// The test framework makes a new fixture for each test, so each one builds its own configuration.
class Permissions : public ::testing::Test {
 protected:
  const AppConfig config = create_context();
};

TEST_F(Permissions, TableHasOneSortedRowPerOperation) {
  const auto table = config.permissions;
  // Adding or removing a row means changing this count as well as the static assertion beside the
  // table.
  EXPECT_EQ(table.size(), 98u);
  // Looks for a neighbouring pair that is not strictly ascending, so it catches a repeated
  // operation as well as a misplaced one.
  EXPECT_TRUE(
      std::adjacent_find(table.begin(), table.end(), [](const PermissionRow& a, const PermissionRow& b) {
        return !(a.operation < b.operation);
      }) == table.end());
  // Only the two added window operations reach print windows beyond the
  // default grants; the four frame operations are the main window's.
  const auto main_only =
      std::count_if(table.begin(), table.end(), [](const PermissionRow& r) { return !r.report_windows; });
  EXPECT_EQ(main_only, 4);
}

TEST_F(Permissions, LabelsByOperation) {
  // The operations the page calls, under the names interface.js sends them.
  struct Case {
    std::string_view page_operation;
    bool main;
    bool report;
  };
  // Three groups: rows open to both kinds of window, rows for the main window only, and operations
  // without a row, which even the main window is refused. The empty name becomes "window:", which
  // has no row either.
  const Case cases[] = {
      {"is_maximized", true, true},
      {"is_fullscreen", true, true},
      {"inner_size", true, true},
      {"start_dragging", true, true},
      {"destroy", true, true},
      {"minimize", true, false},
      {"toggle_maximize", true, false},
      {"close", true, false},
      {"start_resize_dragging", true, false},
      {"set_title", false, false},
      {"set_size", false, false},
      {"maximize", false, false},
      {"unmaximize", false, false},
      {"show", false, false},
      {"hide", false, false},
      {"center", false, false},
      {"set_min_size", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    const auto operation = window_operation(c.page_operation);
    EXPECT_EQ(operation_permitted(config, operation, "main"), c.main) << operation;
    EXPECT_EQ(operation_permitted(config, operation, "report-1f0c"), c.report) << operation;
    // The prefix alone is enough for a match; nothing has to follow the dash.
    EXPECT_EQ(operation_permitted(config, operation, "report-"), c.report)
        << operation << " with an empty token";
  }
}

// "main" must match whole, while "report-" need only begin the label. So "mainx" and "report" are
// refused but "report-report-" is granted. Both operations used here are open to print windows,
// which leaves the label as the only reason for a refusal.
TEST_F(Permissions, LabelsMatchExactlyAndByCase) {
  struct Case {
    std::string_view label;
    bool granted;
  };
  const Case cases[] = {
      {"main", true},    {"report-", true},   {"report-x", true},  {"report-report-", true},
      {"Main", false},   {"MAIN", false},     {"main ", false},    {"mainx", false},
      {"report", false}, {"Report-x", false}, {"REPORT-x", false}, {"xreport-x", false},
      {"", false},       {"other", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(operation_permitted(config, "window:destroy", c.label), c.granted) << '"' << c.label << '"';
    EXPECT_EQ(operation_permitted(config, "event:listen", c.label), c.granted) << '"' << c.label << '"';
  }
}

// Uses the main window, which may call any operation that has a row, so each refusal comes from
// the name alone.
TEST_F(Permissions, OperationNamesMatchExactly) {
  for (const auto operation : {"window:Minimize", "Window:minimize", "window:minimize ", "minimize",
                               "window:", "window:minimize/"}) {
    EXPECT_FALSE(operation_permitted(config, operation, "main")) << operation;
  }
  // "window:minimize" has 15 characters; the length of 16 takes in the zero byte. Without it the
  // view would end at that byte and the name would be granted.
  EXPECT_FALSE(operation_permitted(config, std::string_view("window:minimize\0", 16), "main"));
}

// Takes one operation from each of the nine groups.
TEST_F(Permissions, EveryOperationGroupReadsInBothKindsOfWindow) {
  for (const auto operation : {"app:version", "event:emit", "image:size", "menu:items", "path:join",
                               "resources:close", "tray:get_by_id", "webview:list", "window:scale_factor"}) {
    EXPECT_TRUE(operation_permitted(config, operation, "main")) << operation;
    EXPECT_TRUE(operation_permitted(config, operation, "report-a")) << operation;
  }
}

TEST_F(Permissions, OperationGroupsAreThoseOfTheTable) {
  for (const auto group :
       {"app", "event", "image", "menu", "path", "resources", "tray", "webview", "window"}) {
    EXPECT_TRUE(is_operation_group(config, group)) << group;
  }
  // "win" begins "window" but is not followed by a colon there, and "app:name" is as long as its
  // row, so neither counts as a group.
  for (const auto kind : {"", "command", "console", "win", "windows", "Window", "window:", "app:name", ":"}) {
    EXPECT_FALSE(is_operation_group(config, kind)) << '"' << kind << '"';
  }
  EXPECT_EQ(table_operation("path", "join"), "path:join");
  // A joined name must be usable for the lookup as it stands.
  EXPECT_TRUE(operation_permitted(config, table_operation("window", "internal_toggle_maximize"), "report-a"));
}

}  // namespace
}  // namespace spinrok
