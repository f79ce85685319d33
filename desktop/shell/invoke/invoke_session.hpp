#pragma once
// The line protocol of spinrok-invoke. Each line of input is one command
// message, {"command": NAME, "args": {...}, "window": LABEL}, and is answered
// by one line: {"ok": VALUE} with the JSON the command resolved with, or
// {"err": VALUE} with the JSON value it was rejected with. "args" may be any
// JSON value and defaults to {}; "window" names the calling window, "main"
// unless given, and must be a window that is open. The tool stands where the
// desktop shell stands, so the window is its to name: nothing inside "args"
// can choose it.

#include <optional>
#include <string>
#include <string_view>

#include "headless_shell.hpp"
#include "spinrok/commands/dispatcher.hpp"

namespace spinrok {

class InvokeSession {
 public:
  InvokeSession(SharedState state, HeadlessShell& shell, UuidSource new_id)
      : state_(state), shell_(shell), app_{shell, std::move(new_id)} {}

  // The answer line of one input line; none for a blank line.
  std::optional<std::string> handle_line(std::string_view line);

  // True once exit_application has been answered: the tool then stops.
  bool exit_requested() const { return shell_.exit_code().has_value(); }

 private:
  SharedState state_;
  HeadlessShell& shell_;
  App app_;
};

}  // namespace spinrok
