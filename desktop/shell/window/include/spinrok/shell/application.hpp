#pragma once
// The window shell: GTK 3 windows, each holding one WebKitGTK web view that
// shows a page of the asset store, and the event loop that serves them.
//
// It owns the loop and its run events, the windows by label, the events sent
// to every page, the shared state by type and the bridge between a page and
// the native side: a page's message is either a command, handed to the
// command handler with the label of the window it came from, or one of the
// shell's built-in window operations, checked against the permission table.
// Everything runs on the thread that calls run(), one handler at a time.

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>

#include "spinrok/commands/dispatcher.hpp"
#include "spinrok/config/app_config.hpp"
#include "spinrok/shell/run_event.hpp"

typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;

namespace spinrok {

// The origin of every page the shell serves from the asset store.
inline constexpr std::string_view page_origin = "spinrok://app";

// The heading of the dialog that tells why a start ends.
inline constexpr std::string_view start_failure_title = "Spinrok cannot open its data";

// Tells why a start cannot go on in a plain message dialog over `parent`
// (which may be null), with one button to close it, and returns once it is
// closed. Does nothing without a display.
void show_start_failure(GtkWindow* parent, const std::string& detail);

class Application final : public RunLoop {
 public:
  // Hands a command message to the program: true when a handler took it
  // (and answers it), false for a name without a handler.
  using CommandHandler = std::function<bool(CommandMessage&)>;
  // The set-up step: runs once, after the configured windows exist and the
  // first of them is on screen, and before the first command is served;
  // commands that come earlier wait for it. A failure ends the program.
  using SetupStep = std::function<std::expected<void, std::string>(Application&)>;
  using RunEventHandler = std::function<void(Application&, RunEvent&)>;

  // Opens the display and prepares the web views' shared context, whose
  // website data is kept under the data folder. The description of the
  // failure when the display cannot be opened.
  static std::expected<std::unique_ptr<Application>, std::string> build(AppConfig config, SetupStep setup,
                                                                        CommandHandler commands);
  ~Application() override;

  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Runs the loop until an exit goes through and answers the exit code.
  // Creates the configured windows (windows_created), runs the set-up step
  // once the first is on screen and delivers ready; a failure of either is
  // told on standard error and in a dialog, and answers 1.
  int run(RunEventHandler handler);

  // For a step of the set-up that waits (the pause between the steps of the
  // day's backup): the loop's other work goes on for `duration` (the windows
  // are drawn, their pages served, their window operations run), while every
  // command waits for the set-up step to end. Everything stays on the window
  // thread.
  void serve_meanwhile(std::chrono::milliseconds duration);

  const AppConfig& config() const;

  // The application data folder: the user data folder (XDG) joined with the
  // application identifier. Not created here.
  std::optional<std::filesystem::path> data_folder() const;

  // RunLoop
  bool has_window(std::string_view label) const override;
  bool emit(std::string_view event, std::string_view payload_json) override;

  // Asks the loop to end with `exit_code`: the request reaches the run-event
  // handler, and when it is not held back the windows close and run()
  // answers the code. Outside the loop the process ends at once.
  void request_exit(int exit_code);
  // The shell's own request to end, without a code, as when the last window
  // has gone.
  void request_exit_without_code();

  // Builds and shows a window on a page of the asset store ("index.html?x=y")
  // with the toolkit's defaults (native frame included). `on_destroyed` runs
  // once when the window is destroyed. False when the label is taken or the
  // window cannot be built.
  bool open_window(const WindowSpec& spec, std::function<void()> on_destroyed);

  // Opens the print dialog of the window's web view from an idle callback,
  // so that the command that asked has answered first. False when no window
  // has the label. A print started from the dialog that fails is logged with
  // the toolkit's reason and runs `on_failed`, unless the window has gone.
  bool print_window(std::string_view label, std::function<void()> on_failed);

  // Sends a named event with a JSON payload to the page of the window
  // `label` alone. False when there is no such window or its page is down.
  bool send_event(std::string_view label, std::string_view event, std::string_view payload_json);

  // Brings the window forward as the desktop's own request would: shown,
  // raised and given the focus. False when no window has the label.
  bool present_window(std::string_view label);

  // The native window and web view of a label (for the program's own probes);
  // null when there is none.
  GtkWindow* native_window(std::string_view label) const;
  WebKitWebView* web_view(std::string_view label) const;

  // Shared state by type: registered once, kept until the application ends.
  template <class T>
  void manage(std::unique_ptr<T> state) {
    manage_erased(typeid(T), std::shared_ptr<void>(std::move(state)));
  }
  // The registered state of a type; null before it is registered.
  template <class T>
  T* state() const {
    return static_cast<T*>(find_state(typeid(T)));
  }

  struct Impl;

 private:
  explicit Application(std::unique_ptr<Impl> impl);
  void manage_erased(std::type_index type, std::shared_ptr<void> state);
  void* find_state(std::type_index type) const;

  std::unique_ptr<Impl> impl_;
};

}  // namespace spinrok
