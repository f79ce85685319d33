#pragma once
// Commands sent as the shell sends them, with every line they leave in the
// program's log (GLib's domain "spinrok") caught instead of written.

#include <glib.h>

#include <string>
#include <vector>

#include "command_fixture.hpp"

namespace spinrok::testing_support {

class LoggedCommandTest : public CommandTest {
 protected:
  void SetUp() override {
    handler_ = g_log_set_handler("spinrok", static_cast<GLogLevelFlags>(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL),
                                 &LoggedCommandTest::capture, &lines);
  }
  void TearDown() override { g_log_remove_handler("spinrok", handler_); }

  std::vector<std::string> lines;  // the messages, in the order logged

 private:
  static void capture(const gchar*, GLogLevelFlags, const gchar* message, gpointer lines) {
    static_cast<std::vector<std::string>*>(lines)->push_back(message);
  }

  guint handler_ = 0;
};

}  // namespace spinrok::testing_support
