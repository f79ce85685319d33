// The start of the program with a set-up step that takes long, as a first
// start of the day does while it copies the database: the window shell with
// the program's own configuration and page, and a set-up step and command
// handler of the probe's own, so that what happens meanwhile is seen exactly.

#include <chrono>

#include "probe_support.hpp"
#include "start_scenario.hpp"

namespace spinrok::probe {

int setup_serves_page() {
  auto config = create_context();
  for (WindowRecord& window : config.windows) window.decorations = false;

  bool setting_up = false;
  int handled = 0;
  int handled_while_setting_up = 0;
  const auto setup = [&](Application& app) -> std::expected<void, std::string> {
    setting_up = true;
    // The set-up step waits as the day's backup waits between its steps: the
    // window is served meanwhile.
    WebKitWebView* view = app.web_view("main");
    check(wait_until([&] { return page_ready(view); }, 60), "the page loads while the set-up step runs");
    check(wait_until([&] { return screenshot(app.native_window("main"), ""); }, 30),
          "and is drawn on screen");
    // A command the page sends now waits for the set-up step.
    check_eq(run_script(view,
                        "window.__first = __SPINROK__.invoke('list_tournaments', {})"
                        ".then((answer) => ({answer}), (failure) => ({failure}));"
                        "return true;")
                 .value,
             json(true), "the page sends its first command before the set-up step has ended");
    settle(0.5);
    handled_while_setting_up = handled;
    setting_up = false;
    return {};
  };
  const auto commands = [&](CommandMessage& message) {
    ++handled;
    if (message.name != "list_tournaments") return false;
    message.reply(Answer{true, setting_up ? "\"too early\"" : "\"after the set-up step\""});
    return true;
  };
  auto built = Application::build(std::move(config), setup, commands);
  if (!built) {
    check(false, "the window shell starts: " + built.error());
    return 1;
  }
  Application& app = **built;
  int ready = 0;
  const int code = app.run([&](Application& running, RunEvent& event) {
    if (event.kind() != RunEventKind::ready) return;
    ++ready;
    check_eq(handled_while_setting_up, 0, "no command reaches its handler while the set-up step runs");
    const auto first = run_script(running.web_view("main"), "return await window.__first;");
    check_eq(first.value, json{{"answer", "after the set-up step"}},
             "the command that came first is answered once the set-up step has ended");
    running.request_exit(failures == 0 ? 0 : 1);
  });
  check_eq(ready, 1, "ready is delivered once, after the set-up step");
  std::cout << "exit code " << code << std::endl;
  return failures == 0 && code == 0 ? 0 : 1;
}

}  // namespace spinrok::probe
