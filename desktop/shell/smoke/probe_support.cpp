/*
 * Test support that drives the running application from inside its own process and records what it
 * sees. Scripts sent to a web view and simulated X11 input both finish through the GLib main loop,
 * so waits here go through wait_until, which keeps that loop turning. The script helpers build on
 * run_script: resolved and rejected turn its outcome into a check, and poll_script repeats it
 * until a deadline. Checks print one line and count failures in a shared total instead of stopping
 * the run. The remaining helpers read window properties, pixels, child processes and captured
 * stderr for callers to judge.
 */
#include "probe_support.hpp"

#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

namespace spinrok::probe {

using nlohmann::json;

// Grows by one per failed check and is not reset here, so it covers the whole run.
int failures = 0;

void check(bool ok, const std::string& what) {
  if (ok) {
    std::cout << "ok    " << what << std::endl;
  } else {
    std::cerr << "FAIL  " << what << std::endl;
    ++failures;
  }
}

// A fixed allowance plus a share proportional to size: 512 KiB adds half of kSecondsPerMiB, 2 MiB
// adds it twice.
double seconds_for_bytes(double bytes) { return kScriptSeconds + bytes / (1024 * 1024) * kSecondsPerMiB; }

double seconds_for_records(int records) { return kScriptSeconds + records * kRecordSeconds; }

double seconds_for_states(int states) { return kScriptSeconds + states * kPageStateSeconds; }

Deadline::Deadline(double seconds)
    : end_(std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                  std::chrono::duration<double>(seconds))) {}

// Clamped at zero, so an expired deadline can be handed on as a timeout without going negative.
double Deadline::left() const {
  return std::max(0.0, std::chrono::duration<double>(end_ - std::chrono::steady_clock::now()).count());
}

// The condition is tested before the clock, so something already true succeeds even with zero
// seconds. Must run on the thread that owns the default main context, because callbacks are
// dispatched from inside this loop.
bool wait_until(const std::function<bool()>& done, double seconds) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    // FALSE keeps the iteration from blocking when no event is pending; otherwise a quiet loop
    // could sleep past the limit.
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(1000);
  }
  return true;
}

// Waits the full time on a condition that never holds, so the application goes on handling events,
// which a plain sleep would prevent.
void settle(double seconds) {
  wait_until([] { return false; }, seconds);
}

// Waits up to 600 seconds for each character, not for the whole line, while the windows stay
// responsive. On timeout or end of input it returns false and line keeps what had arrived so far.
bool read_input_line(std::string& line) {
  line.clear();
  for (;;) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (!wait_until([&] { return poll(&input, 1, 0) > 0; }, 600)) return false;
    char c = 0;
    // One byte per read, straight from the descriptor, so nothing after the newline is taken from
    // the next call and poll is not misled by a stdio buffer.
    if (read(STDIN_FILENO, &c, 1) != 1) return false;
    if (c == '\n') return true;
    line.push_back(c);
  }
}

// The search resumes after the inserted text, so a value that contains the name is not expanded
// again: replacing "a" by "aa" in "aba" gives "aabaa". The name must not be empty, since an empty
// one matches at every position.
std::string replaced(std::string body, const std::string& name, const std::string& value) {
  for (auto at = body.find(name); at != std::string::npos; at = body.find(name, at + value.size())) {
    body.replace(at, name.size(), value);
  }
  return body;
}

// Runs body as an async function, so it may use await and return. The outcome comes back as JSON
// text with an ok flag, which lets a thrown value travel the same way as a returned one. The
// result is on the heap because the callback can still fire after a timeout has returned.
ScriptResult run_script(WebKitWebView* view, const std::string& body, double seconds) {
  auto* result = new ScriptResult();
  // Error objects become strings because JSON.stringify would reduce them to {}; other thrown
  // values keep their structure. The closing braces follow body on the same line, so body must not
  // end in a // comment.
  const std::string wrapped = "try { return JSON.stringify({ok: true, value: await (async () => {" + body +
                              "})()}); } catch (e) { return JSON.stringify({ok: false, value: (e instanceof "
                              "Error) ? String(e) : e}); }";
  webkit_web_view_call_async_javascript_function(
      view, wrapped.c_str(), static_cast<gssize>(wrapped.size()), nullptr, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* async, gpointer data) {
        auto* out = static_cast<ScriptResult*>(data);
        GError* error = nullptr;
        JSCValue* value =
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), async, &error);
        out->done = true;
        // No value means the wrapper itself did not run to its end, for instance because body has
        // a syntax error that its catch cannot see.
        if (value == nullptr) {
          out->value = std::string("script error: ") + (error ? error->message : "?");
          if (error) g_error_free(error);
          return;
        }
        char* text = jsc_value_to_string(value);
        // With exceptions off, bad JSON yields a discarded value that is not an object, so nothing
        // is thrown through the C callback.
        const auto parsed = json::parse(text ? text : "null", nullptr, false);
        g_free(text);
        g_object_unref(value);
        if (parsed.is_object()) {
          out->ok = parsed.value("ok", false);
          // JSON.stringify drops an undefined value, so a body that returns nothing leaves no
          // "value" key and gives null here.
          out->value = parsed.contains("value") ? parsed["value"] : json();
        }
      },
      result);
  if (!wait_until([&] { return result->done; }, seconds)) {
    // The callback still owns the result; leave it to it.
    return ScriptResult{false, false, "timed out"};
  }
  ScriptResult copy = *result;
  delete result;
  return copy;
}

json resolved(WebKitWebView* view, const std::string& body, const std::string& what, double seconds) {
  const auto result = run_script(view, body, seconds);
  if (!result.ok) std::cerr << "      " << what << " threw " << result.value.dump() << std::endl;
  check(result.ok, what + " resolves");
  return result.value;
}

json rejected(WebKitWebView* view, const std::string& body, const std::string& what, double seconds) {
  const auto result = run_script(view, body, seconds);
  // A timeout also has ok false; done tells it apart, so a script that hangs does not count as a
  // rejection.
  check(result.done && !result.ok, what + " rejects");
  return result.value;
}

// One deadline spans all attempts, each getting only the time still left. A script that throws
// counts as not there yet and is tried again.
bool poll_script(WebKitWebView* view, const std::string& body, double seconds,
                 const std::function<bool(const json&)>& seen) {
  const Deadline deadline(seconds);
  for (;;) {
    const auto result = run_script(view, body, deadline.left());
    if (result.ok && seen(result.value)) return true;
    if (deadline.passed()) return false;
    settle(0.02);
  }
}

// Accepts subclasses of type and skips windows that are not mapped. If several match, the last in
// GTK's list wins. The caller gets a borrowed pointer, since only the list itself is freed.
GtkWidget* shown_toplevel(GType type) {
  GtkWidget* found = nullptr;
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item != nullptr; item = item->next) {
    if (G_TYPE_CHECK_INSTANCE_TYPE(item->data, type) && gtk_widget_get_mapped(GTK_WIDGET(item->data))) {
      found = GTK_WIDGET(item->data);
    }
  }
  g_list_free(windows);
  return found;
}

// Polls from a timer, so it still runs while a dialog spins its own main loop and blocks the code
// that opened it. The timer keeps this pointer until a dialog turns up, so the object must live
// that long. expected_detail is read when the dialog appears, not when watch is called.
void FailureDialog::watch() {
  g_timeout_add(
      100,
      [](gpointer data) -> gboolean {
        auto* self = static_cast<FailureDialog*>(data);
        GtkWidget* dialog = shown_toplevel(GTK_TYPE_MESSAGE_DIALOG);
        if (dialog == nullptr) return G_SOURCE_CONTINUE;
        self->seen = true;
        g_autofree gchar* heading = nullptr;
        g_autofree gchar* detail = nullptr;
        g_object_get(dialog, "text", &heading, "secondary-text", &detail, nullptr);
        check_eq(std::string(heading ? heading : ""), std::string("Spinrok cannot open its data"),
                 "the dialog says the program cannot open its data");
        const std::string shown = detail ? detail : "";
        check(shown.find(self->expected_detail) != std::string::npos,
              "the dialog gives the reason (" + shown + ")");
        GtkWidget* close = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_CLOSE);
        check(close != nullptr, "the dialog has a button to close it");
        // Clicking the real button sends the close response, which lets a caller blocked on the
        // dialog continue.
        if (close != nullptr) gtk_button_clicked(GTK_BUTTON(close));
        return G_SOURCE_REMOVE;
      },
      this);
}

namespace {
// Needs both a finished load and the page's global object; !! turns that object into a plain
// boolean that compares with true after the JSON trip.
const char* const kPageReady = "return document.readyState === 'complete' && !!window.__SPINROK__;";
}

bool page_ready(WebKitWebView* view) {
  const auto result = run_script(view, kPageReady);
  return result.ok && result.value == true;
}

// The view may not exist yet, so it is awaited first and the page gets the rest: of 10 seconds, a
// view that appears after 3 leaves 7.
bool wait_for_page(Application& app, const std::string& label, double seconds) {
  const Deadline deadline(seconds);
  WebKitWebView* view = nullptr;
  if (!wait_until([&] { return (view = app.web_view(label)) != nullptr; }, deadline.left())) return false;
  return poll_script(view, kPageReady, deadline.left(), [](const json& ready) { return ready == true; });
}

// The X11 property the window manager reads for the frame: decorations are
// the third of its longs, valid when bit 1 of the first is set.
std::optional<long> motif_decorations(GtkWindow* window) {
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  Display* display = GDK_WINDOW_XDISPLAY(gdk_window);
  // True asks only for an existing atom; None means no client on this display has ever named the
  // property, so this window cannot have it.
  Atom hints = XInternAtom(display, "_MOTIF_WM_HINTS", True);
  if (hints == None) return std::nullopt;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, GDK_WINDOW_XID(gdk_window), hints, 0, 5, False, AnyPropertyType, &type,
                         &format, &count, &after, &data) != Success ||
      data == nullptr) {
    return std::nullopt;
  }
  // Xlib hands back 32-bit properties as an array of C longs, even where a long has 64 bits.
  const long* values = reinterpret_cast<const long*>(data);
  std::optional<long> decorations;
  // Flags 2 with a third value of 0 returns 0, an explicit request for no decorations, which
  // differs from nullopt, where the window states nothing.
  if (count >= 3 && (values[0] & 2) != 0) decorations = values[2];
  XFree(data);
  return decorations;
}

std::vector<std::pair<long, long>> icon_sizes(GtkWindow* window) {
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  Display* display = GDK_WINDOW_XDISPLAY(gdk_window);
  const Atom icon = XInternAtom(display, "_NET_WM_ICON", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  std::vector<std::pair<long, long>> sizes;
  // Each picture is its width, its height and one long per pixel.
  if (XGetWindowProperty(display, GDK_WINDOW_XID(gdk_window), icon, 0, 1L << 24, False, XA_CARDINAL, &type,
                         &format, &count, &after, &data) != Success ||
      data == nullptr) {
    return sizes;
  }
  const long* values = reinterpret_cast<const long*>(data);
  // Steps from header to header: a 16x16 picture takes 2 + 256 longs, so the next one starts at
  // 258. A size of zero or less ends the walk, as no next header could be located from it.
  for (unsigned long at = 0; at + 2 <= count;) {
    const long width = values[at];
    const long height = values[at + 1];
    if (width <= 0 || height <= 0) break;
    sizes.emplace_back(width, height);
    at += 2 + static_cast<unsigned long>(width * height);
  }
  XFree(data);
  return sizes;
}

std::pair<int, int> window_size(GtkWindow* window) {
  int width = 0;
  int height = 0;
  gtk_window_get_size(window, &width, &height);
  return {width, height};
}

// Captures the whole screen, so anything covering the window is counted too. Returns true when the
// window's area shows more than one colour, as a blank window would show just one. An empty path
// skips saving the picture.
bool screenshot(GtkWindow* window, const std::string& path) {
  GdkWindow* root = gdk_get_default_root_window();
  const int width = gdk_window_get_width(root);
  const int height = gdk_window_get_height(root);
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(root, 0, 0, width, height);
  if (shot == nullptr) return false;
  if (!path.empty()) gdk_pixbuf_save(shot, path.c_str(), "png", nullptr, nullptr);
  int x = 0;
  int y = 0;
  gtk_window_get_position(window, &x, &y);
  const auto [w, h] = window_size(window);
  const int channels = gdk_pixbuf_get_n_channels(shot);
  const int stride = gdk_pixbuf_get_rowstride(shot);
  const guchar* pixels = gdk_pixbuf_get_pixels(shot);
  std::set<std::uint32_t> colours;
  // Samples every third pixel in both directions, clamped to the screen because a window may hang
  // over its edge and the buffer holds nothing beyond it.
  for (int row = std::max(0, y); row < std::min(height, y + h); row += 3) {
    for (int column = std::max(0, x); column < std::min(width, x + w); column += 3) {
      const guchar* p = pixels + row * stride + column * channels;
      // Packs red, green and blue into one number, so 255, 128, 0 becomes 0xFF8000; alpha is
      // ignored.
      colours.insert((p[0] << 16) | (p[1] << 8) | p[2]);
    }
  }
  g_object_unref(shot);
  std::cout << "      screenshot: " << colours.size() << " colours in the main window" << std::endl;
  return colours.size() > 1;
}

// Lists direct children only, by comparing the parent id in each /proc stat file with this
// process.
std::vector<Child> child_processes() {
  std::vector<Child> found;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    // The name sits in parentheses and may itself hold spaces or parentheses, hence the first "("
    // and the last ")". From "42 (a) b) S 7" come the name "a) b", state S and parent 7. A process
    // that ended meanwhile gives an empty line and is skipped.
    const auto open = line.find('(');
    const auto close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    if (parent == getpid()) found.push_back({std::stoi(name), line.substr(open + 1, close - open - 1)});
  }
  return found;
}

// The web processes this process started (WebKit names them so).
std::vector<pid_t> web_processes() {
  std::vector<pid_t> found;
  for (const Child& child : child_processes()) {
    // The kernel keeps 15 characters of a process name, so the final "s" is cut off.
    if (child.name.starts_with("WebKitWebProces")) found.push_back(child.pid);
  }
  return found;
}

// Coordinates are absolute on the screen. The flush sends the event at once and the pause lets the
// application react before the next step.
void Pointer::move(int x, int y) {
  XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
  XFlush(display);
  settle(0.05);
}

void Pointer::button(bool down, unsigned number) {
  XTestFakeButtonEvent(display, number, down ? True : False, CurrentTime);
  XFlush(display);
  settle(0.1);
}

// A KeySym is mapped to a physical key without its shift state, so a capital letter needs Shift
// among the modifiers of the other overload.
void Keyboard::tap(KeySym key) {
  const KeyCode code = XKeysymToKeycode(display, key);
  XTestFakeKeyEvent(display, code, True, CurrentTime);
  XTestFakeKeyEvent(display, code, False, CurrentTime);
  XFlush(display);
  settle(0.2);
}

void Keyboard::tap(KeySym key, std::initializer_list<KeySym> modifiers) {
  for (const KeySym modifier : modifiers)
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, modifier), True, CurrentTime);
  XFlush(display);
  // This tap settles before returning, so the application handles the key while the modifiers are
  // still held.
  tap(key);
  for (const KeySym modifier : modifiers)
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, modifier), False, CurrentTime);
  XFlush(display);
  settle(0.05);
}

// Each press and release settles for 0.1 seconds, so presses start about 0.2 seconds apart, within
// GTK's default double-click time of 0.4.
void Pointer::click(int times) {
  for (int click = 0; click < times; ++click) {
    button(true);
    button(false);
  }
}

// The position is that of the window manager's frame, while the size is the window's own, without
// that frame.
Frame frame_of(GtkWindow* window) {
  Frame frame;
  gdk_window_get_root_origin(gtk_widget_get_window(GTK_WIDGET(window)), &frame.x, &frame.y);
  gtk_window_get_size(window, &frame.width, &frame.height);
  return frame;
}

std::string text(const Frame& f) {
  return std::to_string(f.width) + "x" + std::to_string(f.height) + "+" + std::to_string(f.x) + "+" +
         std::to_string(f.y);
}

// Redirects descriptor 2 itself, so output from C libraries and from children started meanwhile is
// caught too. Flushing first sends earlier text to the real stderr.
ErrorCapture::ErrorCapture() {
  std::cerr.flush();
  std::fflush(stderr);
  saved_ = dup(2);
  file_ = std::tmpfile();
  dup2(fileno(file_), 2);
}

ErrorCapture::~ErrorCapture() {
  restore();
  std::fclose(file_);
}

// Can be called repeatedly during a capture: the descriptor shares its offset with file_, and
// reading to the end puts later writes after the existing text.
std::string ErrorCapture::text() {
  std::cerr.flush();
  std::fflush(stderr);
  std::string read;
  std::rewind(file_);
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file_)) > 0;) read.append(buffer, n);
  return read;
}

// Runs once; saved_ at -1 marks it done, so the destructor may follow an explicit call. The text
// is read before descriptor 2 is switched back, so buffered output still lands in the file. It is
// then replayed on stdout, including FAIL lines printed during the capture.
void ErrorCapture::restore() {
  if (saved_ < 0) return;
  const std::string seen = text();
  dup2(saved_, 2);
  close(saved_);
  saved_ = -1;
  std::istringstream lines(seen);
  for (std::string line; std::getline(lines, line);) std::cout << "      stderr: " << line << std::endl;
}

// A line that holds part several times is listed once, and an empty part matches every line.
std::vector<std::string> lines_with(const std::string& text, const std::string& part) {
  std::vector<std::string> found;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(part) != std::string::npos) found.push_back(line);
  }
  return found;
}

}  // namespace spinrok::probe
