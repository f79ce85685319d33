// What every real-window scenario of spinrok-window-probe uses: checks that
// count failures, waiting while the program's loop runs, scripts evaluated
// in a page, screenshots and the X pointer.
#pragma once

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "spinrok/program/program.hpp"

namespace spinrok::probe {

using nlohmann::json;

// Failed checks so far; the probe's exit code depends on it.
extern int failures;

void check(bool ok, const std::string& what);

template <class A, class B>
void check_eq(const A& actual, const B& expected, const std::string& what) {
  const bool same = actual == expected;
  if (!same)
    std::cerr << "      got " << json(actual).dump() << ", expected " << json(expected).dump() << std::endl;
  check(same, what);
}

// --- How long the probe waits -------------------------------------------------
//
// A wait's bound ends a check whose program hangs; it times nothing. Each is
// sized by the work it waits for as that work goes on a loaded machine: the
// test run beside builds and journeys, where each core has six or more
// processes to run and small work takes ten times as long as on an idle
// machine, or longer. A bound leaves room for that and not much more, so that
// a hang still ends its check soon; work that grows with the data has an
// allowance for each piece of it.

// The toolkit, the X server and a window manager at work on a window: one
// mapped, moved, resized, maximized, iconified, focused or closed.
inline constexpr double kWindowSeconds = 10;
// A script's round trip with little work in it: a read or a change of the
// page, a command over a few rows. An event of the pointer or the keyboard
// reaches the page behind the same work, and is waited for as long; so is
// the toolkit's file chooser, which lists its folder as it opens.
inline constexpr double kScriptSeconds = 20;
// A state that the page reaches by itself after a step: a screen whose module
// has come and whose reads are answered, a save written and its list read
// again, a dialog opened.
inline constexpr double kPageStateSeconds = 20;
// A page loaded afresh (a web process started for it, the front end's scripts
// compiled and run, its first reads answered), and likewise a start of the
// program.
inline constexpr double kPageLoadSeconds = 60;
// Each record that a page script makes through the commands, one after
// another: a player saved, an entry registered, a match drawn.
inline constexpr double kRecordSeconds = 0.1;
// Each MiB carried between a file, the page and the program: read, encoded,
// sent, checked, stored and read back.
inline constexpr double kSecondsPerMiB = 2;
// Each page of a report laid out and printed to a PDF, or read back from one.
inline constexpr double kPrintedPageSeconds = 10;

// A round trip that carries `bytes` between the page and the program.
double seconds_for_bytes(double bytes);
// A page script that makes `records` records through the commands.
double seconds_for_records(int records);
// A script that waits in the page for `states` states in a row, each within
// kPageStateSeconds: its own bound never ends it before one of them, which
// then names what did not come.
double seconds_for_states(int states);

// Where a wait of several steps ends.
class Deadline {
 public:
  explicit Deadline(double seconds);
  // The seconds left, none once it has passed.
  double left() const;
  bool passed() const { return left() <= 0; }

 private:
  std::chrono::steady_clock::time_point end_;
};

// Serves the loop until `done` holds; false after `seconds` (a bound for a
// failure, not a measurement).
bool wait_until(const std::function<bool()>& done, double seconds);
void settle(double seconds);

// A line of standard input (without its end), serving the program's loop
// while none is there; false at the end of the input.
bool read_input_line(std::string& line);

// `body` with every `name` in it replaced by `value`: how a scenario fills
// the placeholders of its page scripts.
std::string replaced(std::string body, const std::string& name, const std::string& value);

// The outcome of a script run in a page: the JSON of its value, or the JSON
// of what it threw.
struct ScriptResult {
  bool done = false;
  bool ok = false;
  json value;
};

// Runs `body` as the body of an async function in the page and waits for its
// promise.
ScriptResult run_script(WebKitWebView* view, const std::string& body, double seconds = kScriptSeconds);
// The value of a script that must resolve, or must reject (each is a check).
json resolved(WebKitWebView* view, const std::string& body, const std::string& what,
              double seconds = kScriptSeconds);
json rejected(WebKitWebView* view, const std::string& body, const std::string& what,
              double seconds = kScriptSeconds);
// Runs `body` in the page again and again until `seen` takes what it answers;
// false once `seconds` have gone by. One run at a time: a page slow to answer
// is waited for within the bound, not asked again beside itself, and a run
// that a page loaded meanwhile drops is made again in the new one.
bool poll_script(WebKitWebView* view, const std::string& body, double seconds,
                 const std::function<bool(const json&)>& seen);

// The page has loaded with its script interface.
bool page_ready(WebKitWebView* view);

// The last shown toplevel window of `type` (a dialog the web view opened), or
// null while none is on screen.
GtkWidget* shown_toplevel(GType type);
bool wait_for_page(Application& app, const std::string& label, double seconds = kPageLoadSeconds);

// Watches for the dialog that tells why a start ends, checks what it says,
// and closes it with its one button, as a person would.
struct FailureDialog {
  std::string expected_detail;
  bool seen = false;

  // From now on, on the main context: the dialog's loop serves it too.
  void watch();
};

// How long the benchmarks' scenarios wait for their page and for each step of
// their set-up. A test run has the benchmarks at the highest nice value beside
// the rest, where a page can wait a long while for a processor; the steps they
// time do not include these waits.
inline constexpr double kSpareTimePatience = 300;

// The window manager's decorations flag from _MOTIF_WM_HINTS, when set.
std::optional<long> motif_decorations(GtkWindow* window);
std::pair<int, int> window_size(GtkWindow* window);
// The sizes of the pictures in the window's _NET_WM_ICON, as the taskbar
// reads them; empty when the property is not set.
std::vector<std::pair<long, long>> icon_sizes(GtkWindow* window);

// A screenshot of the whole screen, as a person would see it; true when it
// shows more than one colour inside the main window.
bool screenshot(GtkWindow* window, const std::string& path);

// The processes this process started, with their short names.
struct Child {
  pid_t pid = 0;
  std::string name;
};
std::vector<Child> child_processes();
// The web processes among them.
std::vector<pid_t> web_processes();

// The pointer as a person moves it: X's test extension, so the window
// manager sees ordinary presses and motion.
struct Pointer {
  Display* display = gdk_x11_get_default_xdisplay();
  void move(int x, int y);
  // Button 1 is the primary button, 3 the secondary (a right click).
  void button(bool down, unsigned number = 1);
  // Presses and releases the primary button where the pointer is, `times`
  // in a row (2: a double click).
  void click(int times = 1);
};

// The keyboard as a person types: X's test extension, so the key goes to
// whichever window has the focus.
struct Keyboard {
  Display* display = gdk_x11_get_default_xdisplay();
  // Presses and releases the key.
  void tap(KeySym key);
  // Presses and releases the key while `modifiers` are held, pressed in
  // their order (Shift+Tab, Ctrl+Shift+Tab).
  void tap(KeySym key, std::initializer_list<KeySym> modifiers);
};

struct Frame {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const Frame&, const Frame&) = default;
};

Frame frame_of(GtkWindow* window);
std::string text(const Frame& f);

// What the program writes to standard error while it lives, kept in a file
// and shown on standard output afterwards.
class ErrorCapture {
 public:
  ErrorCapture();
  ~ErrorCapture();
  ErrorCapture(const ErrorCapture&) = delete;
  ErrorCapture& operator=(const ErrorCapture&) = delete;

  // Everything written so far.
  std::string text();
  // Standard error goes where it went before; what was kept is shown.
  void restore();

 private:
  int saved_ = -1;
  std::FILE* file_ = nullptr;
};

// The lines of `text` that hold `part`.
std::vector<std::string> lines_with(const std::string& text, const std::string& part);

}  // namespace spinrok::probe
