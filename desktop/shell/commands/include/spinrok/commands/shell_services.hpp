#pragma once
// What the command layer needs of the desktop around it: the two folders,
// windows, printing, the file manager and the end of the program. The desktop
// shell implements it over its window toolkit; spinrok-invoke has a headless
// one of its own, and the tests a fake (FakeShellServices).

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "spinrok/common/uuid.hpp"

namespace spinrok {

// A window opened at run time. Every setting not named here is the toolkit's
// default, native frame and title bar included; the window is shown at once.
struct WindowSpec {
  std::string label;  // unique among the program's windows
  std::string page;   // a page of the program's own front end
  std::string title;
  int width = 0;  // inner size, device-independent pixels
  int height = 0;
  friend bool operator==(const WindowSpec&, const WindowSpec&) = default;
};

class ShellServices {
 public:
  virtual ~ShellServices() = default;

  // The application data folder (it holds the database and "backups"); none
  // when the system cannot say where it is. Not created here.
  virtual std::optional<std::filesystem::path> data_folder() = 0;

  // The folder for saved reports and exported backups; none when it cannot be
  // resolved. Not created here: the commands create it on every use.
  virtual std::optional<std::filesystem::path> export_folder() = 0;

  // Builds and shows a window. `on_destroyed` runs once, on the window thread,
  // when the window is destroyed. False when the window could not be built;
  // `on_destroyed` then never runs.
  virtual bool open_window(const WindowSpec& spec, std::function<void()> on_destroyed) = 0;

  // Hands a print request to the web view of the window `label` (its own
  // print dialog takes over) without waiting. False when it cannot be handed
  // over. A print that the user starts from the dialog and that then fails
  // (a file that cannot be written, a full disk) runs `on_failed` once, later,
  // on the window thread; a cancelled dialog is no failure, and nothing runs
  // once the window is destroyed.
  virtual bool print_window(std::string_view label, std::function<void()> on_failed) = 0;

  // Sends the event `event` with its JSON payload to the page of the window
  // `label` alone. False when it reaches no page.
  virtual bool send_event(std::string_view label, std::string_view event, std::string_view payload_json) = 0;

  // Shows `folder` in the system's file manager without waiting for it. False
  // when the file manager cannot be started.
  virtual bool open_folder(const std::filesystem::path& folder) = 0;

  // Asks the event loop to end with `exit_code`. When the loop can no longer
  // take the request, the shell ends the process at once with that code.
  virtual void request_exit(int exit_code) = 0;
};

// The application handle a command receives: the desktop's services and the
// source of the fresh identifiers that name files and print tokens.
struct App {
  ShellServices& shell;
  UuidSource new_id;
};

// The window whose web view sent a command. Its label is the one the shell
// knows for that web view; nothing the page sends can choose it.
struct CallingWindow {
  std::string label;
  ShellServices& shell;
};

}  // namespace spinrok
