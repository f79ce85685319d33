// The start of the program with a set-up step that takes long, as a first
// start of the day does while it copies the database: the window shell with
// the program's own configuration and page, and a set-up step and command
// handler of the probe's own, so that what happens meanwhile is seen exactly.

#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <map>

#include "probe_support.hpp"
#include "start_scenario.hpp"

extern char** environ;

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
    check(wait_for_page(app, "main"), "the page loads while the set-up step runs");
    check(wait_until([&] { return screenshot(app.native_window("main"), ""); }, kPageLoadSeconds),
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

namespace {

namespace fs = std::filesystem;

// What the data folder holds, the web view's own storage left out (the first
// program's page may write there at any time): each file with its size and
// time of last change.
std::map<std::string, std::string> folder_state(const fs::path& folder) {
  std::map<std::string, std::string> state;
  for (auto entry = fs::recursive_directory_iterator(folder); entry != fs::recursive_directory_iterator();
       ++entry) {
    const fs::path relative = fs::relative(entry->path(), folder);
    if (relative == "webview") {
      entry.disable_recursion_pending();
      continue;
    }
    std::string value = "folder";
    if (entry->is_regular_file()) {
      value = std::to_string(entry->file_size()) + " bytes, changed " +
              std::to_string(entry->last_write_time().time_since_epoch().count());
    }
    state[relative.string()] = value;
  }
  return state;
}

// A small window of the probe's own that takes the focus away from the main
// window.
GtkWidget* take_focus_away() {
  GtkWidget* other = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(other), 200, 200);
  gtk_window_move(GTK_WINDOW(other), 1300, 100);
  gtk_widget_show_all(other);
  wait_until([&] { return gtk_widget_get_mapped(other); }, kWindowSeconds);
  gtk_window_present_with_time(GTK_WINDOW(other), gdk_x11_get_server_time(gtk_widget_get_window(other)));
  return other;
}

}  // namespace

void second_start(Application& app, bool bus) {
  GtkWindow* window = app.native_window("main");
  WebKitWebView* view = app.web_view("main");
  check(wait_for_page(app, "main"), "the entry page loads");
  const auto folder = app.data_folder();
  check(folder.has_value(), "the program has a data folder");
  if (!folder) return;
  const auto before = folder_state(*folder);
  check(before.contains("spinrok.sqlite"), "the database is in the data folder");

  GtkWidget* other = nullptr;
  if (bus) {
    other = take_focus_away();
    check(wait_until([&] { return gtk_window_is_active(GTK_WINDOW(other)) && !gtk_window_is_active(window); },
                     kWindowSeconds),
          "another window has the focus");
  }

  // The second copy is this probe again, started as the program starts.
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string expected = bus ? "handed-over" : "refused";
  char* arguments[] = {const_cast<char*>(self.c_str()), const_cast<char*>("second-copy"),
                       const_cast<char*>(expected.c_str()), nullptr};
  pid_t second = 0;
  check(posix_spawn(&second, self.c_str(), nullptr, nullptr, arguments, environ) == 0,
        "a second copy starts on the same data folder");
  int status = 0;
  // Meanwhile this program's loop runs: the second copy's request reaches it.
  // It starts as the program does, and ends before it would load a page.
  const bool ended =
      second > 0 && wait_until([&] { return waitpid(second, &status, WNOHANG) == second; }, kPageLoadSeconds);
  check(ended, "the second copy ends by itself");
  if (!ended && second > 0) {
    kill(second, SIGKILL);
    waitpid(second, nullptr, 0);
  }
  check(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0, "the second copy's own checks held");

  if (bus) {
    check(wait_until([&] { return gtk_window_is_active(window); }, kWindowSeconds),
          "the running program's main window is brought forward and has the focus");
    gtk_widget_destroy(other);
  }
  check(app.has_window("main") && page_ready(view), "the running program keeps its window and page");
  check_eq(resolved(view, "return await __SPINROK__.invoke('list_tournaments', {});", "list_tournaments"),
           json::array(), "and serves its commands");
  check_eq(folder_state(*folder), before, "nothing in the data folder changed");
}

int second_copy(const std::string& expected) {
  const bool refused = expected == "refused";
  FailureDialog dialog{"Spinrok is already running on the data folder"};
  dialog.watch();
  RunObserver observer;
  observer.on_run_event = [](Application& app, RunEvent& event) {
    if (event.kind() != RunEventKind::windows_created) return;
    check(false, "the second copy opens no window of its own");
    app.request_exit(1);
  };
  const int code = run_program(observer);
  check_eq(dialog.seen, refused, refused ? "a dialog tells why the second copy ends" : "no dialog is shown");
  check_eq(code, refused ? 101 : 0, "the second copy's exit code");
  std::cout << "second copy: exit code " << code << std::endl;
  return failures == 0 ? 0 : 1;
}

}  // namespace spinrok::probe
