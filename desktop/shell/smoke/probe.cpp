// spinrok-window-probe SCENARIO [SCREENSHOT.png | PICTURE FOLDER | FORMAT]
//
// The desktop program exactly as `spinrok` runs it (same start-up, set-up,
// shell and asset store), with a probe that runs once the program is ready:
// it drives the real windows, evaluates scripts in their pages and checks
// what it sees. Each failed check is one line on standard error; the probe
// ends with 0 when all held. Scenarios that end the program through the
// program itself (exit_application, a page that died twice) end with the
// program's own exit code, or 3 when the program did not end.
//
// Run under X11 (Xvfb in CI): every window operation is the real one.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "boundary_scenarios.hpp"
#include "dialog_scenario.hpp"
#include "frame_scenarios.hpp"
#include "page_driver.hpp"
#include "page_pointer.hpp"
#include "probe_support.hpp"
#include "select_scenario.hpp"
#include "spinrok/commands/print_reports.hpp"
#include "start_scenario.hpp"
#include "stop_scenario.hpp"
#include "tournament_scenario.hpp"

namespace spinrok {
namespace {

using namespace probe;

// A JavaScript expression, not the text itself: pasted into a script, it lets the page build
// 400,000 characters from a few. The brackets balance, so the text is well-formed JSON nested
// 200,000 arrays deep and depth is what there is to refuse. The byte count 2 * 200000 passed with
// it in main_window has to follow any change here.
const std::string kDeepArguments = "'['.repeat(200000) + ']'.repeat(200000)";

// The pictures of the program icon a taskbar or window switcher chooses from.
const std::vector<std::pair<long, long>> program_icon_sizes = {{16, 16}, {24, 24}, {32, 32},
                                                               {48, 48}, {64, 64}, {256, 256}};

// What a window of each kind reads of itself.
struct WindowReads {
  // The label names the window in the check texts and must also turn up in the list of windows
  // that the page reads.
  std::string label;
  std::string title;
  // Compared three times: exactly with innerSize, exactly with the size of the web view, and as
  // the lower bound of outerSize.
  std::pair<int, int> inner_size;
  bool decorated = false;
  // Written without a closing slash, since "/backups" is appended to it before the comparison.
  std::string data_folder;
};

// The object test comes first because value() with a key throws on anything else. A missing key
// gives a null, which is no integer, and the size test refuses extra keys: {"x": 10, "y": 20}
// passes, while {"x": 10.5, "y": 20} and {"x": 10} do not.
bool is_point(const json& value) {
  return value.is_object() && value.size() == 2 && value.value("x", json()).is_number_integer() &&
         value.value("y", json()).is_number_integer();
}

// Every read operation of the default grant, called from the page of one
// window: each answers, with a value of its shape.
void check_window_reads(WebKitWebView* view, const WindowReads& expected) {
  // One script calls the operations one after the other and stores each answer under the
  // operation's own name, so the checks below can look it up by that name. The two calls of
  // monitorFromPoint take arguments and therefore stand outside the loop. One rejected call ends
  // the script before it returns the object.
  const json reads =
      resolved(view,
               "const w = __SPINROK__.window; const reads = {};"
               "for (const name of ['scaleFactor', 'innerPosition', 'outerPosition', 'innerSize',"
               "  'outerSize', 'isFullscreen', 'isMinimized', 'isMaximized', 'isFocused',"
               "  'isDecorated', 'isResizable', 'isMaximizable', 'isMinimizable', 'isClosable',"
               "  'isVisible', 'isEnabled', 'isAlwaysOnTop', 'isAlwaysOnBottom',"
               "  'isVisibleOnAllWorkspaces', 'title', 'theme', 'currentMonitor',"
               "  'primaryMonitor', 'availableMonitors', 'cursorPosition', 'list'])"
               "  reads[name] = await w[name]();"
               "reads.monitorAtOrigin = await w.monitorFromPoint(10, 10);"
               "reads.monitorFarAway = await w.monitorFromPoint(-100000, -100000);"
               "return reads;",
               "the window reads of " + expected.label);
  // Looking up a key in a JSON value that is not an object throws, so without the answers the
  // remaining checks are left out.
  if (!reads.is_object()) return;
  const std::string of = " (" + expected.label + ")";
  // With a scale of 1 the logical and physical sizes are the same numbers, which the size
  // comparisons below count on.
  check_eq(reads["scaleFactor"], json(1), "scale factor" + of);
  for (const char* name : {"innerPosition", "outerPosition", "cursorPosition"}) {
    check(is_point(reads[name]), std::string(name) + " is a point" + of);
  }
  check_eq(reads["innerSize"],
           json{{"width", expected.inner_size.first}, {"height", expected.inner_size.second}},
           "inner size" + of);
  const json& outer = reads["outerSize"];
  // A lower bound and not an equality, because a native frame may add to the inner size, while a
  // window without one may be exactly as large. A missing width or height counts as 0 and fails.
  check(outer.is_object() && outer.value("width", 0) >= expected.inner_size.first &&
            outer.value("height", 0) >= expected.inner_size.second,
        "the outer size holds the inner size" + of);
  // Both kinds of window checked here share these values except for isDecorated, which is taken
  // from the caller. They describe a window that nobody has maximized, minimized or made
  // fullscreen, so the reads have to come before a scenario changes such a state.
  const std::pair<const char*, bool> flags[] = {
      {"isFullscreen", false},
      {"isMinimized", false},
      {"isMaximized", false},
      {"isDecorated", expected.decorated},
      {"isResizable", true},
      {"isMaximizable", true},
      {"isMinimizable", true},
      {"isClosable", true},
      {"isVisible", true},
      {"isEnabled", true},
      {"isAlwaysOnTop", false},
      {"isAlwaysOnBottom", false},
      {"isVisibleOnAllWorkspaces", false},
  };
  for (const auto& [name, value] : flags) check_eq(reads[name], json(value), std::string(name) + of);
  // Whether the window has the focus is left open: the answer has to be a boolean, but either
  // value passes.
  check(reads["isFocused"].is_boolean(), "isFocused is a flag" + of);
  check_eq(reads["title"], json(expected.title), "title" + of);
  check(reads["theme"] == "light" || reads["theme"] == "dark", "theme" + of);
  // Xvfb's one screen.
  const json screen = {
      {"name", reads["currentMonitor"].value("name", json())},
      {"position", {{"x", 0}, {"y", 0}}},
      {"size", {{"width", 1600}, {"height", 1200}}},
      {"work_area", {{"position", {{"x", 0}, {"y", 0}}}, {"size", {{"width", 1600}, {"height", 1200}}}}},
      {"scale_factor", 1}};
  // The name in the expected value was copied from this same answer, so this line proves the
  // position, size, work area and scale. The name itself is put to use in the next checks, where
  // the other ways of asking must give the same one.
  check_eq(reads["currentMonitor"], screen, "the current monitor" + of);
  // X11 may have no monitor marked as primary, so a null is accepted beside the one screen.
  check(reads["primaryMonitor"].is_null() || reads["primaryMonitor"] == screen, "the primary monitor" + of);
  check_eq(reads["availableMonitors"], json::array({screen}), "the monitors" + of);
  check_eq(reads["monitorAtOrigin"], screen, "the monitor at a point" + of);
  // The point (-100000, -100000) lies outside the 1600 x 1200 screen. The answer has to be null
  // and not the nearest monitor.
  check_eq(reads["monitorFarAway"], json(nullptr), "no monitor far off the screen" + of);
  const json& list = reads["list"];
  // Both the window's own label and "main" are looked for, in whatever order. For the main window
  // the two searches are the same; for a print window the second shows that it sees more than
  // itself.
  check(list.is_array() && std::find(list.begin(), list.end(), json(expected.label)) != list.end() &&
            std::find(list.begin(), list.end(), json("main")) != list.end(),
        "the window list" + of);

  // The reads of the other groups the default grant holds.
  const json others =
      resolved(view,
               "const a = __SPINROK__.app; const v = __SPINROK__.webview;"
               "const p = __SPINROK__.path;"
               "return {"
               "  app: [await a.name(), await a.version(), await a.identifier(),"
               "    await a.shellVersion(), await a.packageType(), await a.supportsMultipleWindows()],"
               "  webviews: await v.list(), position: await v.position(), size: await v.size(),"
               "  paths: [await p.join('a', 'b/../c'), await p.basename('/x/y.txt', '.txt'),"
               "    await p.dirname('/x/y'), await p.extname('y.tar.gz'), await p.isAbsolute('y'),"
               "    await p.normalize('a//b/./c/..'), await p.resolve('/x', 'y')],"
               "  backups: await p.resolveDirectory('app_data', 'backups'),"
               "  toggle: await __SPINROK__.window.internalToggleMaximize(),"
               "};",
               "the reads of the other groups in " + expected.label);
  // As with the first group, a failed script leaves nothing to look up.
  if (!others.is_object()) return;
  const json app = others["app"];
  // The length is tested first because the fourth item of a shorter constant array may not be
  // read. The version only has to be a text with a dot in it, so a new shell version does not
  // break the check.
  check(app.size() == 6 && app[3].is_string() && app[3].get<std::string>().find('.') != std::string::npos,
        "the shell's version" + of);
  // The shell version is compared with itself, which leaves the other five items to be proven. If
  // the length is wrong a null stands in for it, and the comparison fails without reading past the
  // end.
  check_eq(app,
           json::array({"Spinrok", "0.1.0-beta.1", "org.spinrok.Spinrok", app.size() == 6 ? app[3] : json(),
                        nullptr, true}),
           "the application's name, version, identifier, packaging and windows" + of);
  // The whole arrays are compared, so the web views must carry the same labels as the windows and
  // come in the same order.
  check_eq(others["webviews"], list, "the web views are those of the windows" + of);
  check_eq(others["position"], json{{"x", 0}, {"y", 0}}, "the web view fills its window" + of);
  check_eq(others["size"], json{{"width", expected.inner_size.first}, {"height", expected.inner_size.second}},
           "the web view's size" + of);
  // In 'a' joined with 'b/../c' the b is cancelled by the two dots, giving a/c. The name y.txt
  // loses the given ending .txt, y.tar.gz has only its last ending .gz, and 'a//b/./c/..' drops
  // the double slash, the single dot and the c, giving a/b. Joining y onto /x gives an absolute
  // path.
  check_eq(others["paths"], json::array({"a/c", "y", "/x", ".gz", false, "a/b", "/x/y"}),
           "the path texts" + of);
  check_eq(others["backups"], json(expected.data_folder + "/backups"), "a folder by its name" + of);
  // Just the null answer is checked here. That the toggle really maximizes and restores is checked
  // in window_manager, where there is a window manager to carry it out.
  check_eq(others["toggle"], json(nullptr), "the shell's own maximize toggle answers" + of);
}

// --- Scenarios --------------------------------------------------------------

void main_window(Application& app, const std::string& screenshot_path) {
  // The order of the steps matters: the first reads expect a freshly started window with an empty
  // database, the file-size limit is set and lifted again in the middle, and the resizing comes
  // last because the earlier checks expect 1200 x 800.
  GtkWindow* window = app.native_window("main");
  WebKitWebView* view = app.web_view("main");
  check(window != nullptr && view != nullptr, "the main window exists at ready");
  // The steps that follow use the window directly, so the scenario ends here when there is none.
  if (window == nullptr) return;
  check(wait_for_page(app, "main"), "the entry page loads with the script interface");
  // The page is drawn a little after it has loaded; the first frame of a
  // fresh page is still part of its load.
  check(wait_until([&] { return screenshot(window, screenshot_path); }, kPageLoadSeconds),
        "the screenshot of the main window is not blank");

  check_eq(std::string(gtk_window_get_title(window)), std::string("Spinrok"), "title");
  check_eq(window_size(window), std::pair{1200, 800}, "inner size 1200 x 800");
  check(!gtk_window_get_decorated(window), "no native frame (toolkit)");
  // A window without the property gives no value, which is turned into -1 so that it cannot pass
  // for 0, the value that asks the window manager for no decorations.
  check_eq(motif_decorations(window).value_or(-1), 0L, "no native frame (_MOTIF_WM_HINTS)");
  check_eq(icon_sizes(window), program_icon_sizes, "the program icon at the usual sizes (_NET_WM_ICON)");
  check_eq(resolved(view, "return await __SPINROK__.window.innerSize();", "innerSize"),
           json{{"width", 1200}, {"height", 800}}, "innerSize from the page");
  check_eq(resolved(view, "return await __SPINROK__.window.isMaximized();", "isMaximized"), json(false),
           "isMaximized");
  check_eq(resolved(view, "return await __SPINROK__.window.isFullscreen();", "isFullscreen"), json(false),
           "isFullscreen");
  check_window_reads(view, WindowReads{"main", "Spinrok", {1200, 800}, false, app.data_folder()->string()});
  check_eq(resolved(view, "return __SPINROK__.inApp;", "inApp"), json(true), "the in-program marker");

  // Data folder, database and the first automatic backup.
  const auto folder = app.data_folder();
  // The folder is optional, so it is tested before it is dereferenced, here and in the block
  // below.
  check(folder && std::filesystem::is_directory(*folder), "the data folder exists");
  if (folder) {
    check(std::filesystem::is_regular_file(*folder / "spinrok.sqlite"), "the database exists");
    int automatic = 0;
    // Iterating over a missing folder throws. With this test the count stays 0 instead, and the
    // check below reports it as a failed check.
    if (std::filesystem::is_directory(*folder / "backups")) {
      for (const auto& file : std::filesystem::directory_iterator(*folder / "backups")) {
        if (file.path().filename().string().starts_with("spinrok-auto-")) ++automatic;
      }
    }
    // Exactly one, so the scenario needs a data folder without automatic backups from an earlier
    // start: a second such file fails it just as none does.
    check_eq(automatic, 1, "one automatic backup after the first start");
  }

  // Commands.
  check_eq(resolved(view, "return await __SPINROK__.invoke('list_tournaments', {});", "list_tournaments"),
           json::array(), "a real command round-trips");
  // The rejection is the bare code as a text, not an object or a sentence. That is the shape the
  // other checks of refused commands compare with as well.
  check_eq(rejected(view, "return await __SPINROK__.invoke('get_player', {id: 'nobody'});", "get_player"),
           json("not_found"), "a real error code comes back as the rejection");
  check_eq(rejected(view, "return await __SPINROK__.invoke('no_such_command', {});", "unknown"),
           json("Command no_such_command not found"), "an unknown command is refused by the bridge");
  check_eq(
      rejected(view, "return await __SPINROK__.invoke('get_player', {});", "missing argument").is_string(),
      true, "a missing argument is refused with a text");

  // Hostile messages: exactly one answer each, and the program goes on.
  // Each is waited for as long as its bytes take to reach the program.
  const auto deep = run_script(view,
                               "let answers = 0; let value;"
                               "try { value = await window.webkit.messageHandlers.spinrok.postMessage("
                               "{kind: 'command', name: 'list_tournaments', args: " +
                                   kDeepArguments +
                                   "}); }"
                                   "catch (e) { value = 'threw ' + e; }"
                                   "return value;",
                               seconds_for_bytes(2 * 200000));
  // The script itself must succeed: the refusal travels as an ordinary reply whose text begins
  // with an err key. A rejected message would give a text that begins with "threw" and fail here.
  check(deep.ok && deep.value.is_string() && deep.value.get<std::string>().starts_with("{\"err\":"),
        "arguments nested too deeply are refused with one answer");
  // The name is read first: an unknown command, or an operation the window
  // may not run, is refused before its arguments are looked at, and
  // arguments longer than their command takes before they are copied.
  const auto raw = [&](const std::string& message, double bytes = 0) {
    // The message goes straight to the handler, past the page's script interface, so shapes that
    // the interface would not build can be sent. The waiting time is derived from the bytes to
    // carry, 0 when the caller gives none.
    const auto r = run_script(view,
                              "const reply = await window.webkit.messageHandlers.spinrok.postMessage(" +
                                  message + "); return JSON.parse(reply);",
                              seconds_for_bytes(bytes));
    // A script that failed gives the text "threw", which equals none of the expected objects, so
    // the caller's comparison reports it.
    return r.ok ? r.value : json("threw");
  };
  check_eq(raw("{kind: 'command', name: 'no_such_command'}"),
           json{{"err", "Command no_such_command not found"}},
           "an unknown command is refused by its name alone");
  // 64 << 20 is 67,108,864, the same number as the repeat count in the message. That is also above
  // the 16,777,216 bytes that list_tournaments takes below, so an answer about the name and not
  // about the length shows which is looked at first.
  check_eq(raw("{kind: 'command', name: 'no_such_command', args: 'x'.repeat(64 * 1024 * 1024)}", 64 << 20),
           json{{"err", "Command no_such_command not found"}}, "and so with 64 MiB of arguments");
  // The arguments are an object here where other messages send text. The refusal still speaks of
  // the operation, so the form of the arguments was not what decided it.
  check_eq(raw("{kind: 'window', op: 'set_title', args: {}}"),
           json{{"err", "window.set_title not allowed on window main"}},
           "a refused window operation is refused by its name alone");
  // The x characters alone come to 17 * 1,048,576 = 17,825,792 bytes, one MiB above the limit of
  // 16,777,216 named in the answer. The command is a known one, so the length is what is left to
  // refuse.
  check_eq(
      raw("{kind: 'command', name: 'list_tournaments', args: JSON.stringify({x: 'x'.repeat(17 * 1024 * "
          "1024)})}",
          17 << 20),
      json{
          {"err",
           "invalid args for command `list_tournaments`: the arguments are longer than the 16777216 bytes it "
           "takes"}},
      "arguments longer than their command takes are refused");
  // Argument text may come in pieces, a message each, joined in order; a
  // piece of another stream drops what came before it.
  check_eq(
      rejected(view, "return await __SPINROK__.invokeText('get_player', ['{\"id\":', '\"nob', 'ody\"}']);",
               "invokeText"),
      json("not_found"), "argument text sent in pieces is joined in order");
  // Leaves an unfinished text waiting on stream a. The null answer means that the piece was
  // accepted, not that the command has run.
  check_eq(raw("{kind: 'command', name: 'get_player', args: '{\"id\":', stream: 'a', last: false}"),
           json{{"ok", nullptr}}, "a piece is taken");
  // Had the piece of stream a been kept, the joined text would be '{"id":{}', which is not JSON.
  // The answer about a missing id shows that '{}' was read by itself.
  check_eq(
      raw("{kind: 'command', name: 'get_player', args: '{}', stream: 'b', last: true}"),
      json{{"err", "invalid args `id` for command `get_player`: command get_player missing required key id"}},
      "a piece of another stream starts anew");
  const auto shapeless =
      run_script(view, "return await window.webkit.messageHandlers.spinrok.postMessage(42);");
  // A number has neither a kind nor a name to read. It still has to get a reply in the err form,
  // since a page waiting on the promise would otherwise hang.
  check(shapeless.ok && shapeless.value.is_string() &&
            shapeless.value.get<std::string>().starts_with("{\"err\":"),
        "a message of no known shape is refused");
  check_eq(
      resolved(view, "return await __SPINROK__.invoke('list_tournaments', {});", "after hostile messages"),
      json::array(), "commands still work after hostile messages");

  // Under a file-size limit, a report past it fails as on a full disk: the
  // command answers storage and the program goes on, where the system would
  // have ended it with SIGXFSZ. The limit is the program's own, not that of
  // the web view's processes, which were started before it.
  rlimit before_limit{};
  // The limit is read before it is changed because both the hard limit below and the later
  // restoring need the old values.
  check(getrlimit(RLIMIT_FSIZE, &before_limit) == 0, "the file-size limit is read");
  // Only the soft limit is lowered, to 1,048,576 bytes. The hard limit stays as it was, because a
  // process without privileges may raise its soft limit again up to the hard one but cannot raise
  // a lowered hard one.
  const rlimit limited{rlim_t{1} << 20, before_limit.rlim_max};
  check(setrlimit(RLIMIT_FSIZE, &limited) == 0, "the program's files may not grow past 1 MiB");
  // The report holds 4 << 20 = 4,194,304 characters, four times the limit, so the write cannot fit
  // whatever the command adds around it.
  check_eq(rejected(view,
                    "return await __SPINROK__.invoke('save_report', "
                    "{kind: 'draw', format: 'html', content: 'a'.repeat(4 << 20)});",
                    "a report of 4 MiB", seconds_for_bytes(4 << 20)),
           json("storage"), "a report past the file-size limit answers storage");
  // An answer at this point is the proof that the program survived the failed write. The limit is
  // still in force while it is given.
  check_eq(resolved(view, "return await __SPINROK__.invoke('list_tournaments', {});", "after the limit"),
           json::array(), "the program goes on to answer the next command");
  // Lifted before the scenario goes on, since the limit holds for the whole process and for files
  // written by later steps too.
  check(setrlimit(RLIMIT_FSIZE, &before_limit) == 0, "the file-size limit is lifted again");

  // Window operations the main window may run, and one nobody may.
  check_eq(resolved(view, "return await __SPINROK__.window.startDragging();", "startDragging"), json(nullptr),
           "main may start a move drag");
  // A message sent straight to the handler resolves even when it is refused, with the reason in
  // the err key of the reply. The script throws that reason so that it arrives as the rejection
  // this check looks for.
  check_eq(
      rejected(view,
               "return await window.webkit.messageHandlers.spinrok.postMessage("
               "{kind: 'window', op: 'set_title', args: '{}'}).then((t) => { throw JSON.parse(t).err; });",
               "set_title"),
      json("window.set_title not allowed on window main"), "set_title is refused for every window");
  // Only the kind of the answer is checked, a text, and not its wording.
  check(rejected(view, "return await __SPINROK__.window.startResizeDragging('up');", "unknown direction")
            .is_string(),
        "an unknown resize direction is refused");

  // The policy of the served page.
  check_eq(
      resolved(
          view,
          "const s = document.createElement('script'); s.textContent = 'window.__inlineRan = true;';"
          "document.body.append(s);"
          "const d = document.createElement('div'); d.innerHTML = "
          "'<p id=\"styled\" style=\"color: rgb(1, 2, 3)\">x</p><style>#styled{font-size: 31px}</style>';"
          "document.body.append(d);"
          "await new Promise((r) => setTimeout(r, 100));"
          "const p = getComputedStyle(document.getElementById('styled'));"
          "return [window.__inlineRan === true, p.color, p.fontSize];",
          "inline script and style"),
      json::array({false, "rgb(1, 2, 3)", "31px"}), "an inline script does not run; inline styles apply");
  // The page's commands travel as script messages: no address is open to its
  // fetches, the local loopback names included.
  for (const std::string address : {"http://127.0.0.1:9/", "http://ipc.localhost/", "http://localhost/"}) {
    // A fetch also fails when nobody listens at the address, so a refusal alone would prove
    // little. The violation event names the directive that stopped it, and the short wait gives
    // that event time to arrive. Each round adds a listener of its own with its own variable, so
    // an earlier address cannot answer for a later one.
    check_eq(resolved(view,
                      "let violated = '';"
                      "document.addEventListener('securitypolicyviolation', (e) => { violated = "
                      "e.violatedDirective; });"
                      "let outcome = 'fetched';"
                      "try { await fetch('" +
                          address +
                          "', {method: 'POST', body: 'x'}); } catch (e) { outcome = 'refused'; }"
                          "await new Promise((r) => setTimeout(r, 100));"
                          "return [outcome, violated];",
                      "fetch " + address),
             json::array({"refused", "connect-src"}), "a fetch to " + address + " is refused by the policy");
  }
  // Browsers offer randomUUID in secure contexts only, so its presence shows that the program's
  // own address scheme counts as one. The pattern also asks for the form of a random UUID: a 4 at
  // the start of the third group and 8, 9, a or b at the start of the fourth.
  check_eq(resolved(view,
                    "return typeof crypto.randomUUID === 'function' && "
                    "/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/"
                    ".test(crypto.randomUUID());",
                    "randomUUID"),
           json(true), "crypto.randomUUID exists (secure origin)");

  // Size limits and the resize event.
  resolved(view,
           "window.__sizes = []; __SPINROK__.window.onResized((s) => window.__sizes.push(s)); return null;",
           "onResized");
  // The listener is in place before this call; the other way round the event could pass unheard.
  gtk_window_resize(window, 900, 700);
  check(wait_until(
            [&] {
              // The resize is carried out by the X server some time after the call, so the size is
              // asked for until it fits.
              return window_size(window) == std::pair{900, 700};
            },
            kWindowSeconds),
        "the window resizes to 900 x 700");
  // The last reported size is taken because sizes on the way there may be reported first. While
  // the list is empty the script gives null, which does not match, and the polling goes on.
  check(poll_script(view, "return window.__sizes.at(-1) || null;", kScriptSeconds,
                    [](const json& size) {
                      return size == json{{"width", 900}, {"height", 700}};
                    }),
        "the page is told the new size");
  // Both numbers lie below the limits of 760 and 560, so width and height are tested at once.
  gtk_window_resize(window, 500, 400);
  // A refused size has no event to wait for, hence the fixed pause before the window is measured.
  settle(0.5);
  const auto [w, h] = window_size(window);
  check(w >= 760 && h >= 560, "the window cannot shrink below 760 x 560 (is " + std::to_string(w) + " x " +
                                  std::to_string(h) + ")");
}

// The window is opened by the command that the page uses, while its token is looked up in the
// program's own store. The first report is used to check what the window may read and do, until
// the window destroys itself. The second one is opened to have its web process killed three times.
// Between the two the store has to be empty, because both lookups count on finding exactly one
// report.
void print_window(Application& app) {
  WebKitWebView* main_view = app.web_view("main");
  check(wait_for_page(app, "main"), "the entry page loads");
  // The style and the script are markers: the colour must turn up on the heading later, and the
  // variable must stay unset.
  const std::string report =
      "<h1 id=\"title\" style=\"color: rgb(4, 5, 6)\">Report</h1><script>window.__reportRan = true;</script>";
  // Dumping the report as JSON gives a quoted text that is also a valid JavaScript literal, with
  // the double quotes of the HTML escaped. Pasted in plainly, they would end the literal early.
  check_eq(resolved(main_view,
                    "return await __SPINROK__.invoke('open_print_report', {content: " + json(report).dump() +
                        "});",
                    "open_print_report"),
           json(nullptr), "open_print_report answers null");
  auto* reports = app.state<PrintReports>();
  // Stays empty unless the store holds exactly one report, so none or several are caught by the
  // length check below.
  std::string token;
  (void)reports->with([&](PrintReportMap& pages) -> std::expected<void, ErrorCode> {
    if (pages.size() == 1) token = pages.begin()->first;
    return {};
  });
  check(token.size() == 36, "the report is stored under a token");
  const std::string label = "report-" + token;
  GtkWindow* window = app.native_window(label);
  check(window != nullptr, "a print window opens labelled report-<token>");
  // Everything after this needs the window, and a missing one has been reported already.
  if (window == nullptr) return;
  check(wait_for_page(app, label), "the print window loads the entry page");
  WebKitWebView* view = app.web_view(label);
  check_eq(std::string(gtk_window_get_title(window)), std::string("Spinrok — Print"), "print window title");
  check_eq(window_size(window), std::pair{1000, 800}, "print window inner size 1000 x 800");
  check(gtk_window_get_decorated(window), "the print window keeps the native frame");
  check_eq(icon_sizes(window), program_icon_sizes, "the print window shows the program icon (_NET_WM_ICON)");
  // The print window loads the same entry page as the main window. The token in the query tells
  // the page which report it has to ask for.
  check_eq(std::string(webkit_web_view_get_uri(view)), "spinrok://app/index.html?print=" + token,
           "the print window's page");

  const std::string get =
      "return await __SPINROK__.invoke('get_print_report', {token: " + json(token).dump() + "});";
  // Reading the report does not use it up: the second call must give the same text, or a reloaded
  // print page would be left without its report.
  check_eq(resolved(view, get, "get_print_report"), json(report), "the print window gets its report");
  check_eq(resolved(view, get, "get_print_report again"), json(report), "and again (a reload)");
  // The same script with the right token, sent from the main window. The answer therefore depends
  // on which window asks, and knowing the token is not enough. It is the same code as for
  // something that does not exist.
  check_eq(rejected(main_view, get, "get_print_report from main"), json("not_found"),
           "main cannot read the report");
  check_eq(
      rejected(main_view, "return await __SPINROK__.invoke('print_report', {});", "print_report from main"),
      json("not_found"), "main cannot print as a print window");

  // The report shown in the page: its inline style applies, its script never runs.
  check_eq(resolved(view,
                    "const holder = document.createElement('div');"
                    "holder.innerHTML = await __SPINROK__.invoke('get_print_report', {token: " +
                        json(token).dump() +
                        "});"
                        "document.body.append(holder);"
                        "for (const old of holder.querySelectorAll('script')) {"
                        "  const s = document.createElement('script'); s.textContent = old.textContent; "
                        "old.replaceWith(s); }"
                        "await new Promise((r) => setTimeout(r, 100));"
                        "return [window.__reportRan === true, "
                        "getComputedStyle(document.getElementById('title')).color];",
                    "report shown"),
           json::array({false, "rgb(4, 5, 6)"}),
           "report HTML: inline script does not run, inline style applies");

  // What a print window may do to itself.
  for (const std::string op : {"minimize()", "toggleMaximize()", "close()", "startResizeDragging('east')"}) {
    // The operation is pasted in as a call with its arguments. The refusals of close and minimize
    // matter to what follows too, since the later reads need the window open and in its first
    // state.
    check_eq(rejected(view, "return await __SPINROK__.window." + op + ";", op).is_string(), true,
             "a print window may not " + op);
  }
  check_window_reads(view,
                     WindowReads{label, "Spinrok — Print", {1000, 800}, true, app.data_folder()->string()});
  // Asked after the refused toggleMaximize, so it also shows that the refusal left the window as
  // it was.
  check_eq(resolved(view, "return await __SPINROK__.window.isMaximized();", "isMaximized in print"),
           json(false), "a print window may read its state");
  check_eq(resolved(view, "return await __SPINROK__.window.startDragging();", "startDragging in print"),
           json(nullptr), "a print window may start a move drag");

  // The call is not awaited: the page goes down with its window, so the answer might not find a
  // script to return to. The script ends at once, and the result is looked for from outside.
  resolved(view, "__SPINROK__.window.destroy(); return null;", "destroy");
  check(wait_until([&] { return !app.has_window(label); }, kWindowSeconds),
        "the print window destroys itself");
  // Starts at a number other than 0, so that a callback that was not run cannot pass for an empty
  // store.
  std::size_t left = 99;
  (void)reports->with([&](PrintReportMap& pages) -> std::expected<void, ErrorCode> {
    left = pages.size();
    return {};
  });
  check_eq(left, std::size_t{0}, "its report is gone with it");
  check(app.has_window("main"), "main stays open");

  // A print window whose page keeps dying is closed; the program runs on.
  // Its web process is the one that none of the earlier pages had.
  const auto earlier = web_processes();
  // Holds the web process of the main window and, if it has not ended yet, that of the print
  // window just destroyed. A process outside this set then belongs to the new print window.
  std::set<pid_t> known(earlier.begin(), earlier.end());
  check_eq(
      resolved(main_view, "return await __SPINROK__.invoke('open_print_report', {content: '<p>Again</p>'});",
               "open_print_report"),
      json(nullptr), "another print window opens");
  // Filled as the first token was, but with the label prefix already on it. The earlier report
  // must have left the store, or the count would be two and the label would stay empty.
  std::string again;
  (void)reports->with([&](PrintReportMap& pages) -> std::expected<void, ErrorCode> {
    if (pages.size() == 1) again = "report-" + pages.begin()->first;
    return {};
  });
  check(wait_for_page(app, again), "its page loads");
  // Gives the first web process that is not yet known, or 0 when there is none. It asks for the
  // list anew each time, since a page that is loaded again gets a new process.
  const auto print_process = [&]() -> pid_t {
    for (const pid_t pid : web_processes()) {
      if (!known.contains(pid)) return pid;
    }
    return 0;
  };
  // The window should outlast the first two deaths. Should it close sooner, the loop ends early,
  // and the check for the page that was to come back has failed by then.
  for (int death = 1; death <= 3 && app.has_window(again); ++death) {
    const pid_t pid = print_process();
    check(pid != 0, "the print window has a web process of its own");
    // Leaving the loop is necessary here: kill with a process number of 0 signals the whole
    // process group, the probe included.
    if (pid == 0) break;
    kill(pid, SIGKILL);
    // The killed process may stay in the list for a moment. Once it is known, the next round picks
    // the process that replaced it.
    known.insert(pid);
    // After the third death no page is expected, so that round goes straight on to waiting for the
    // window to close.
    if (death < 3) check(wait_for_page(app, again), "a print page that died is loaded again");
  }
  check(wait_until([&] { return !app.has_window(again); }, kWindowSeconds),
        "a print page that died three times within a minute closes its window");
  // The main window had a web process of its own throughout, so its page must still be the loaded
  // one and not just its window be open.
  check(app.has_window("main") && page_ready(main_view), "the main window runs on");
  std::size_t kept = 99;
  (void)reports->with([&](PrintReportMap& pages) -> std::expected<void, ErrorCode> {
    kept = pages.size();
    return {};
  });
  check_eq(kept, std::size_t{0}, "its report is gone with it");
}

// The requests and the close events are counted inside the page. Each step raises a counter by one
// and waits for it, so the expected numbers run on from step to step and a new step in between
// changes those after it.
void exit_request(Application& app) {
  WebKitWebView* view = app.web_view("main");
  check(wait_for_page(app, "main"), "the entry page loads");
  // The work-tab frame answers an exit request by ending the program when
  // nothing is unsaved; the print view of the same page leaves the event to
  // the probe's own listener.
  webkit_web_view_load_uri(view, "spinrok://app/index.html?print=probe");
  // The address is part of the condition because the page that is being left has the script
  // interface as well and would satisfy the second half alone.
  check(poll_script(view, "return location.search === '?print=probe' && !!window.__SPINROK__;",
                    kPageLoadSeconds, [](const json& loaded) { return loaded == true; }),
        "the print view of the page loads in main");
  resolved(
      view,
      "window.__requests = []; __SPINROK__.listen('spinrok-exit-request', (p) => window.__requests.push(p));"
      "return null;",
      "listen");
  // Each event is waited for; a moment more shows whether another follows it.
  app.request_exit_without_code();
  wait_for_script(view, "window.__requests.length >= 1", kScriptSeconds);
  // The wait above ends with the first event. This pause is what would let a second, unwanted one
  // show up in the comparison of the whole list.
  settle(0.5);
  check_eq(resolved(view, "return window.__requests;", "requests"), json::array({nullptr}),
           "one request without a code sends exactly one event with payload null");
  check(app.has_window("main"), "and the program stays");
  app.request_exit_without_code();
  wait_for_script(view, "window.__requests.length >= 2", kScriptSeconds);
  settle(0.5);
  // The list was not cleared, so 2 means the one from before and one for this request.
  check_eq(resolved(view, "return window.__requests.length;", "requests"), json(2), "one event per request");
  // The main window closed by its user: the close request reaches the page,
  // which may hold it back.
  resolved(view,
           "window.__closes = 0; __SPINROK__.window.onCloseRequested((r) => { window.__closes++; "
           "r.preventDefault(); });"
           "return null;",
           "onCloseRequested");
  // Sends the window the same request as its close button would. The listener has called
  // preventDefault by the time the count is 1, so the window must still be there.
  gtk_window_close(app.native_window("main"));
  wait_for_script(view, "window.__closes >= 1", kScriptSeconds);
  settle(0.5);
  check_eq(resolved(view, "return window.__closes;", "closes"), json(1), "a close request reaches the page");
  check(app.has_window("main"), "and the page may cancel it");
  // Not awaited, since the listener holds this close back too and only the count matters. It
  // reaches 2 when closing from the page goes through the same question.
  resolved(view, "__SPINROK__.window.close(); return null;", "close from the page");
  wait_for_script(view, "window.__closes >= 2", kScriptSeconds);
  settle(0.5);
  check_eq(resolved(view, "return window.__closes;", "closes"), json(2), "the page's own close asks it too");
}

// The answer to the command is not waited for inside the page, because the program may be gone
// before it arrives. main lists this scenario among those that end by themselves and waits there
// for the exit event.
void exit_application(Application& app) {
  check(wait_for_page(app, "main"), "the entry page loads");
  run_script(app.web_view("main"), "__SPINROK__.invoke('exit_application', {}); return null;");
}

// The first half of a pair: storage_read, in a later run of the program with the same data folder,
// expects this very key and value.
void storage_write(Application& app) {
  check(wait_for_page(app, "main"), "the entry page loads");
  check_eq(resolved(app.web_view("main"), "localStorage.setItem('spinrok.probe', 'kept'); return true;",
                    "setItem"),
           json(true), "local storage is written");
}

// Needs a run of storage_write before it. With a fresh data folder the item is null and the check
// fails.
void storage_read(Application& app) {
  check(wait_for_page(app, "main"), "the entry page loads");
  check_eq(resolved(app.web_view("main"), "return localStorage.getItem('spinrok.probe');", "getItem"),
           json("kept"), "local storage survives a restart");
}

// The notice that follows a restart of the page, in the page's language.
bool restart_notice_shown(WebKitWebView* view, const std::string& language) {
  // Every language other than "sr" is taken as English. The texts are compared whole, so a change
  // in the page's wording has to be made here too.
  const std::string expected =
      language == "sr" ? "Ekran je ponovo pokrenut posle greške. Nesačuvani unos je možda izgubljen."
                       : "The screen was restarted after an error. Unsaved input may have been lost.";
  // While there is no notice the left side is undefined, which equals no text, so the wait goes on
  // until it appears or the time is up.
  return wait_for_script(view,
                         "document.querySelector('.restart-notice[role=\"status\"] span')?.textContent === " +
                             json(expected).dump());
}

// The element is found by a waiting expression, as the notice may still be on its way when the
// button is to be pressed.
void dismiss_restart_notice(PageDriver& page) {
  page.press("d.until(() => document.querySelector('.restart-notice button'), 'the notice')",
             "dismiss the notice");
  check(wait_for_script(page.view(), "!document.querySelector('.restart-notice')"),
        "its button dismisses the notice");
}

// Kills the page's web process; true once the page has been loaded again.
bool kill_page(Application& app, WebKitWebView* view) {
  // A variable on the window object does not outlive its page. That makes it the sign by which the
  // old page and the one loaded after the death are told apart.
  resolved(view, "window.__probeMark = 1; return null;", "mark the page");
  const auto processes = web_processes();
  check(processes.size() == 1, "one web process for the one window");
  // An empty list has no first entry to kill, and a page that was not killed would not come back.
  if (processes.empty()) return false;
  kill(processes.front(), SIGKILL);
  // The page counts as loaded again once the mark is gone, the script interface is there and the
  // document is complete. Without the first condition the old page could answer before its process
  // has died.
  return poll_script(view,
                     "return window.__probeMark === undefined && !!window.__SPINROK__ && "
                     "document.readyState === 'complete';",
                     kPageLoadSeconds,
                     [&](const json& loaded) { return loaded == true && app.has_window("main"); });
}

// The page's web process killed again and again: the page comes back each
// time and tells the organiser so; the third death within a minute ends the
// program (exit code 1, the reason on standard error, which run_probe.sh
// checks). Pictures of the notice go into `folder`.
void dead_page(Application& app, const std::filesystem::path& folder) {
  // The notice is first checked four times without a death, by putting the mark on the address by
  // hand. The pictures are all taken in that part, because the three kills that follow have to
  // fall within one minute and slow work between them would use it up.
  WebKitWebView* view = app.web_view("main");
  GtkWindow* window = app.native_window("main");
  check(wait_for_page(app, "main"), "the entry page loads");
  PageDriver page(app, "main");

  // The notice in both languages and themes, on a page loaded with the mark
  // the shell puts on the address of a page it loads again.
  for (const auto& [language, theme] : {std::pair{"sr", "light"}, std::pair{"sr", "dark"},
                                        std::pair{"en", "light"}, std::pair{"en", "dark"}}) {
    check(reload_with(view, language, theme), std::string("the page in ") + language + ", " + theme);
    check_eq(resolved(view, "return !!document.querySelector('.restart-notice');", "notice"), json(false),
             "an ordinary load shows no notice");
    // replaceState changes the address without loading anything. The reload that follows then
    // starts from the marked address, as after a real death.
    resolved(view, "history.replaceState(null, '', 'index.html#restarted'); return null;",
             "mark the address");
    check(reload_with(view, language, theme), "the marked page loads");
    check(restart_notice_shown(view, language), std::string("the notice in ") + language);
    // If the mark stayed on the address, an ordinary reload later would show the notice again.
    check_eq(resolved(view, "return location.href;", "address"), json("spinrok://app/index.html"),
             "the mark is taken off the address");
    // main passes an empty path when no folder was given. The notice is then checked all the same,
    // just without pictures.
    if (!folder.empty()) {
      for (const auto& [width, height] : {std::pair{1200, 800}, std::pair{760, 560}}) {
        const std::string shot = "restart-notice-" + std::string(language) + "-" + theme + "-" +
                                 std::to_string(width) + "x" + std::to_string(height);
        check(resize_to(window, view, width, height), shot + ": the window takes the size");
        check(window_picture(window, folder / (shot + ".png")), "picture " + shot);
      }
      // The next round and the steps after the loop start from the usual size again.
      check(resize_to(window, view, 1200, 800), "the window is 1200 x 800 again");
    }
    dismiss_restart_notice(page);
  }

  check(kill_page(app, view), "a page that died is loaded again");
  // The last round of the loop left the page in English, so English is expected here and after the
  // second death. Another order of the pairs would change that.
  check(restart_notice_shown(view, "en"), "and tells the organiser that the screen was restarted");
  check_eq(resolved(view, "return await __SPINROK__.invoke('list_tournaments', {});", "after reload"),
           json::array(), "and serves commands");

  check(kill_page(app, view), "a page that died a second time is loaded again");
  check(restart_notice_shown(view, "en"), "and tells it again");
  check_eq(resolved(view, "return await __SPINROK__.invoke('list_tournaments', {});", "after reload"),
           json::array(), "and serves commands");
  // A new page starts without listeners, so the counter and the listener are set up here. The
  // listener holds the close back, as the window is still needed for the third death.
  resolved(view,
           "window.__closes = 0; __SPINROK__.window.onCloseRequested((r) => { window.__closes++; "
           "r.preventDefault(); }); return null;",
           "onCloseRequested");
  gtk_window_close(window);
  check(wait_for_script(view, "window.__closes === 1", kScriptSeconds),
        "a close request reaches the page again");
  check(app.has_window("main"), "which may hold it back");

  // The third death within the minute: the program gives up and ends.
  const auto processes = web_processes();
  // kill_page is not used for this death because it waits for the page to come back. Here the
  // program is to end instead, and main waits for that.
  check(processes.size() == 1, "one web process for the one window");
  if (!processes.empty()) kill(processes.front(), SIGKILL);
}

// Two barriers are checked one after the other: the guard on navigation, and behind it the bridge,
// which can be reached only once the guard's signal handlers are held back. The foreign page stays
// in the window at the end, so this has to be the last use of it.
void foreign_page(Application& app) {
  WebKitWebView* view = app.web_view("main");
  check(wait_for_page(app, "main"), "the entry page loads");
  resolved(view, "window.__probeMark = 1; return null;", "mark the page");
  webkit_web_view_load_html(view, "<p>not ours</p>", "http://127.0.0.1/");
  settle(1);
  // The old address alone could also come from a reload. The mark shows that the page itself was
  // left untouched.
  check_eq(resolved(view, "return [location.href, window.__probeMark];", "still ours"),
           json::array({"spinrok://app/index.html", 1}), "a page from another origin is not shown");

  // Behind the navigation guard the bridge refuses such a page as well.
  const guint decide = g_signal_lookup("decide-policy", WEBKIT_TYPE_WEB_VIEW);
  // Remembers the blocked handlers, since each of them needs its own unblocking afterwards.
  std::vector<gulong> held;
  // The search matches only handlers that are not blocked. Each round blocks the one it found, so
  // the next round finds another, and the loop ends when none is left. Without that flag it would
  // find the same handler again and again.
  while (const gulong handler = g_signal_handler_find(
             view, static_cast<GSignalMatchType>(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_UNBLOCKED), decide, 0,
             nullptr, nullptr, nullptr)) {
    g_signal_handler_block(view, handler);
    held.push_back(handler);
  }
  webkit_web_view_load_html(view, "<p>not ours</p>", "http://127.0.0.1/");
  check(poll_script(view, "return location.origin;", kPageLoadSeconds,
                    [](const json& origin) { return origin == "http://127.0.0.1"; }),
        "with the guard held back, a page from another origin is shown");
  // The guard is put back once the foreign page is shown. That page is already loaded, so the
  // checks below can still use it.
  for (const gulong handler : held) g_signal_handler_unblock(view, handler);
  // The handler for raw messages is there even so, which is why the messages below are posted to
  // it directly.
  check_eq(resolved(view, "return typeof window.__SPINROK__;", "interface"), json("undefined"),
           "it gets no script interface");
  for (const std::string message :
       {"{kind: 'command', name: 'list_tournaments', args: '{}'}",
        "{kind: 'window', op: 'is_maximized', args: '{}'}", "{kind: 'window', op: 'destroy', args: '{}'}"}) {
    // All three get the same answer about the page, though they ask for a command, a read and a
    // change. So the origin of the page decides before the message is looked at further.
    check_eq(resolved(view,
                      "return JSON.parse(await window.webkit.messageHandlers.spinrok.postMessage(" + message +
                          "));",
                      message),
             json{{"err", "Spinrok: this page may not call the program"}}, "refused: " + message);
  }
  // The last message asked to destroy the window. That it is still open shows the refusal was more
  // than an answer.
  check(app.has_window("main"), "nothing was done for it");
}

// Under a window manager: the operations of the custom frame really change
// the window.
void window_manager(Application& app) {
  // The toggles come first, then the drags, and minimizing last, because a minimized window cannot
  // be dragged.
  GtkWindow* window = app.native_window("main");
  WebKitWebView* view = app.web_view("main");
  check(wait_for_page(app, "main"), "the entry page loads");
  // Moves the window away from the corner of the screen, so that the drags to the north and west,
  // up to 40 pixels, have room.
  gtk_window_move(window, 100, 100);
  settle(0.5);

  resolved(view, "await __SPINROK__.window.toggleMaximize(); return null;", "toggleMaximize");
  // The window manager carries out the change after the call has been answered, so the toolkit's
  // state is waited for before the page is asked.
  check(wait_until([&] { return gtk_window_is_maximized(window); }, kWindowSeconds),
        "toggleMaximize maximizes");
  check_eq(resolved(view, "return await __SPINROK__.window.isMaximized();", "isMaximized"), json(true),
           "the page reads it as maximized");
  resolved(view, "await __SPINROK__.window.toggleMaximize(); return null;", "toggleMaximize");
  check(wait_until([&] { return !gtk_window_is_maximized(window); }, kWindowSeconds),
        "toggleMaximize restores");
  settle(0.5);
  // The shell's own toggle, for a double click on a drag region, does the same.
  resolved(view, "await __SPINROK__.window.internalToggleMaximize(); return null;", "internalToggleMaximize");
  check(wait_until([&] { return gtk_window_is_maximized(window); }, kWindowSeconds),
        "internalToggleMaximize maximizes");
  resolved(view, "await __SPINROK__.window.internalToggleMaximize(); return null;", "internalToggleMaximize");
  check(wait_until([&] { return !gtk_window_is_maximized(window); }, kWindowSeconds),
        "internalToggleMaximize restores");
  settle(0.5);

  // Drags start while the button is down in the page, as the frame's
  // mousedown handlers start them.
  Pointer pointer;
  // Presses the button in the middle of the window, asks the page for the drag, moves the pointer
  // and lets go. The frames from before and after are returned for the caller to compare. The edge
  // to be dragged comes from the call and not from where the pointer is, so the middle serves for
  // every direction.
  const auto drag = [&](const std::string& call, int dx, int dy) {
    const Frame before = frame_of(window);
    const int start_x = before.x + before.width / 2;
    const int start_y = before.y + before.height / 2;
    pointer.move(start_x, start_y);
    pointer.button(true);
    // Waits for the page's answer, so the drag has been asked for while the button is still down
    // and before the pointer moves.
    resolved(view, "return await __SPINROK__.window." + call + ";", call);
    settle(0.2);
    // Four steps instead of one jump, as a hand would move. Multiplying before dividing keeps the
    // last step exact: for dx = -30 the steps are -7, -15, -22 and -30.
    for (int step = 1; step <= 4; ++step) pointer.move(start_x + dx * step / 4, start_y + dy * step / 4);
    pointer.button(false);
    settle(0.5);
    return std::pair{before, frame_of(window)};
  };
  {
    // The window follows the pointer by the full motion and keeps its size.
    const auto [before, after] = drag("startDragging()", 60, 40);
    check_eq(text(after), text(Frame{before.x + 60, before.y + 40, before.width, before.height}),
             "startDragging moves the window with the pointer");
  }
  // A drag the page asks for once the press has already ended (a busy
  // machine) begins nothing: the window stays where it is as the pointer
  // moves on with no button held.
  for (const char* call : {"startDragging()", "startResizeDragging('south-east')"}) {
    const Frame before = frame_of(window);
    const int start_x = before.x + before.width / 2;
    const int start_y = before.y + before.height / 2;
    pointer.move(start_x, start_y);
    // Presses and releases in one go, so no button is held when the call is made.
    pointer.click();
    settle(0.2);
    check_eq(resolved(view, std::string("return await __SPINROK__.window.") + call + ";", call),
             json(nullptr), std::string(call) + " after the press has ended is answered");
    // Moves the pointer by up to 60 across and 40 down, enough for a drag or a resize to be seen
    // if one had begun.
    for (int step = 1; step <= 4; ++step) pointer.move(start_x + 15 * step, start_y + 10 * step);
    settle(0.5);
    check_eq(text(frame_of(window)), text(before),
             std::string(call) + " after the press has ended leaves the window where it is");
    // Ends a drag the window manager may have begun, so the next case starts
    // from a still window.
    pointer.click();
    settle(0.3);
    // Puts position and size back even if the check failed, so that one failure does not carry
    // over into the next case.
    gtk_window_move(window, before.x, before.y);
    gtk_window_resize(window, before.width, before.height);
    settle(0.5);
  }
  // The four factors say which edges go along with the pointer: 1 takes the full motion, 0 stays.
  // This lets one calculation serve all eight directions.
  struct EdgeCase {
    const char* direction;
    int dx, dy;     // pointer motion
    int left, top;  // how the window's left and top edges follow it (0 or 1)
    int right, bottom;
  };
  // In the north-west case, with a motion of (-40, -30), left and top have the factor 1. The
  // window's corner moves by that much, and it grows by 40 in width and 30 in height, while the
  // right and bottom edges stay.
  const EdgeCase edges[] = {
      {"north", 0, -30, 0, 1, 0, 0},       {"south", 0, 30, 0, 0, 0, 1},
      {"east", 40, 0, 0, 0, 1, 0},         {"west", -40, 0, 1, 0, 0, 0},
      {"north-east", 40, -30, 0, 1, 1, 0}, {"north-west", -40, -30, 1, 1, 0, 0},
      {"south-east", 40, 30, 0, 0, 1, 1},  {"south-west", -40, 30, 1, 0, 0, 1},
  };
  // The window is not put back between the cases. Each one reads the frame anew before its drag,
  // so it builds on what the last one left.
  for (const EdgeCase& edge : edges) {
    const auto [before, after] =
        drag(std::string("startResizeDragging('") + edge.direction + "')", edge.dx, edge.dy);
    // The edges are worked out first and the size from them. For west with dx = -40 the left edge
    // moves to x - 40 and the right one stays at x + width, so the new width is right - left =
    // width + 40.
    const int left = before.x + edge.left * edge.dx;
    const int top = before.y + edge.top * edge.dy;
    const int right = before.x + before.width + edge.right * edge.dx;
    const int bottom = before.y + before.height + edge.bottom * edge.dy;
    check_eq(text(after), text(Frame{left, top, right - left, bottom - top}),
             std::string("resize drag from ") + edge.direction);
  }

  resolved(view, "await __SPINROK__.window.minimize(); return null;", "minimize");
  check(wait_until(
            [&] {
              // The state is asked of the underlying GDK window, as a set of flags from which the
              // one for minimized is picked out.
              return (gdk_window_get_state(gtk_widget_get_window(GTK_WIDGET(window))) &
                      GDK_WINDOW_STATE_ICONIFIED) != 0;
            },
            kWindowSeconds),
        "minimize iconifies the window");
  check_eq(resolved(view, "return await __SPINROK__.window.isMinimized();", "isMinimized"), json(true),
           "the page reads it as minimized");
}

// For the start benchmark, from the moment the windows exist: once the entry
// page has loaded, its first command goes out, and "answered" is printed when
// the answer is back in the page, however long the set-up step keeps it
// waiting. The program then idles until it is killed.
void first_answer(Application& app) {
  // Connected while the entry page is still to finish loading, or the signal would be missed. The
  // lambda captures nothing, and the plus sign turns it into the plain function pointer that the
  // signal needs.
  g_signal_connect(app.web_view("main"), "load-changed",
                   G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer) {
                     // The signal comes for several stages of a load; the command goes out at the
                     // last of them.
                     if (event != WEBKIT_LOAD_FINISHED) return;
                     const char* body = "return await __SPINROK__.invoke('list_tournaments', {});";
                     webkit_web_view_call_async_javascript_function(
                         view, body, -1, nullptr, nullptr, nullptr, nullptr,
                         [](GObject*, GAsyncResult*, gpointer) {
                           std::printf("answered\n");
                           // Output to a pipe is held in a buffer. Without flushing, the benchmark
                           // would not see the line at the moment it was printed.
                           std::fflush(stdout);
                         },
                         nullptr);
                   }),
                   nullptr);
}

// --- Starts that fail ---------------------------------------------------------

// Another process holds the database: a write lock over the whole file, as a
// program with the file open in an exclusive transaction holds SQLite's lock
// bytes. The holder lives until it is killed.
pid_t hold_database_locked() {
  // The folder is made here because opening the file creates the file but no folders above it, and
  // the program has not yet run to create it.
  const std::filesystem::path folder =
      std::filesystem::path(g_get_user_data_dir()) / create_context().identifier;
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "spinrok.sqlite").string();
  // The pipe tells the parent when the lock is held. Starting the program before that would be a
  // race between the two processes.
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t holder = fork();
  // The child takes the lock itself, since locks of this kind belong to a process and are not
  // inherited over a fork. It leaves with _exit when something fails, so that the parent's exit
  // handlers and buffered output are not run twice.
  if (holder == 0) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0644);
    // The empty braces set start and length to 0. Counted from the beginning of the file, a length
    // of 0 means up to its end, however far it grows, so an empty new file is covered too.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // F_SETLK does not wait: if another process has a lock already, the child ends at once and the
    // parent learns of it through the pipe.
    if (fd < 0 || fcntl(fd, F_SETLK, &lock) != 0) _exit(1);
    if (write(ready[1], "x", 1) != 1) _exit(1);
    // The lock is dropped when the process ends or closes the file, so the child keeps both alive
    // and sleeps on through signals.
    for (;;) pause();
  }
  // Closing the parent's own writing end matters: if the child ends without writing, the read
  // below then returns 0 instead of waiting forever. A failed fork ends the same way, and the
  // function returns -1.
  close(ready[1]);
  char byte = 0;
  const bool holding = read(ready[0], &byte, 1) == 1;
  close(ready[0]);
  return holding ? holder : -1;
}

// The program must not get as far as ready; once its dialog is closed it ends
// with the code of a failed start, 1.
int failing_start(const std::string& expected_detail, bool locked) {
  // 0 stands for no holder being needed and passes the check below; -1 means that the lock could
  // not be set up.
  const pid_t holder = locked ? hold_database_locked() : 0;
  check(holder >= 0, "another process holds the database");
  FailureDialog dialog{expected_detail};
  // Has to come before run_program, because the dialog opens while that call is running and
  // nothing after it could close it.
  dialog.watch();
  RunObserver observer;
  observer.on_run_event = [](Application&, RunEvent& event) {
    check(event.kind() != RunEventKind::ready, "the program does not get as far as ready");
  };
  const int code = run_program(observer);
  // Tested for being above 0, since kill with 0 or -1 would reach a whole group of processes.
  // waitpid then collects the ended child.
  if (holder > 0) {
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
  }
  check(dialog.seen, "a dialog tells why the program cannot start");
  check_eq(code, 1, "the program ends with the code of a failed start");
  std::cout << "exit code " << code << std::endl;
  // The program's own code is expected to be 1, so it is printed but not passed on. The probe
  // returns 0 when every check held, even though the program it started has failed.
  return failures == 0 ? 0 : 1;
}

}  // namespace
}  // namespace spinrok

// The scenarios of failing or special starts return early with a result of their own. The others
// are looked up by name before the program is started, and then run from its event for being
// ready. An unknown name or a missing one gives 2.
int main(int argc, char** argv) {
  using namespace spinrok;
  if (argc < 2) {
    std::cerr << "usage: spinrok-window-probe SCENARIO [SCREENSHOT.png]\n";
    return 2;
  }
  const std::string scenario = argv[1];
  // Left empty when it is not given. Each scenario that takes it receives the same argument, be it
  // a picture, a folder or another word.
  const std::string screenshot_path = argc > 2 ? argv[2] : "";
  // These scenarios are run outside the observer below, since for them reaching the ready event is
  // either wrong or not what is being looked at.
  if (scenario == "locked-database") return failing_start("database is locked", true);
  if (scenario == "setup-serves-page") return probe::setup_serves_page();
  if (scenario == "second-copy") return probe::second_copy(screenshot_path);
  if (scenario == "unwritable-data-folder") return failing_start("cannot create the data folder", false);
  const std::map<std::string, std::function<void(Application&)>> scenarios = {
      {"main-window", [&](Application& app) { main_window(app, screenshot_path); }},
      {"print-window", print_window},
      {"exit-request", exit_request},
      {"exit-application", exit_application},
      {"storage-write", storage_write},
      {"storage-read", storage_read},
      {"dead-page", [&](Application& app) { dead_page(app, screenshot_path); }},
      {"foreign-page", foreign_page},
      {"file-drop", probe::file_drop},
      {"file-chooser", probe::file_chooser},
      {"navigation", probe::navigation},
      {"context-menu", probe::context_menu},
      {"page-log", probe::page_log},
      {"second-start", [](Application& app) { probe::second_start(app, false); }},
      {"second-start-bus", [](Application& app) { probe::second_start(app, true); }},
      {"window-manager", window_manager},
      {"window-frame", window_frame},
      {"backup-import", backup_import},
      {"frame-screenshots", [&](Application& app) { frame_screenshots(app, screenshot_path); }},
      {"tournament-sr", [&](Application& app) { probe::whole_tournament(app, "sr", screenshot_path); }},
      {"tournament-en", [&](Application& app) { probe::whole_tournament(app, "en", screenshot_path); }},
      {"save-timing", [&](Application& app) { probe::save_timing(app, screenshot_path); }},
      {"screen-timing", [&](Application& app) { probe::screen_timing(app, screenshot_path); }},
      {"cash-desk", [&](Application& app) { probe::cash_desk(app, screenshot_path); }},
      {"registrations", [&](Application& app) { probe::registrations(app, screenshot_path); }},
      {"control-look", [&](Application& app) { probe::control_look(app, screenshot_path); }},
      {"focus-after-press", [&](Application& app) { probe::focus_after_press(app, screenshot_path); }},
      {"paper", [&](Application& app) { probe::paper(app, screenshot_path); }},
      {"print-failure",
       [&](Application& app) {
         // The places start at the fourth argument. Taking the smaller of argc and 3 keeps the
         // range valid when fewer are given: with argc = 2 it runs from argv + 2 to argv + 2 and
         // is empty, with argc = 5 it holds argv[3] and argv[4].
         probe::print_failure(app, screenshot_path,
                              std::vector<std::filesystem::path>(argv + std::min(argc, 3), argv + argc));
       }},
      {"result-dialog", [&](Application& app) { probe::result_dialog(app, screenshot_path); }},
      {"dialog-keys", [&](Application& app) { probe::dialog_keys(app, screenshot_path); }},
      {"selects", [&](Application& app) { probe::selects(app, screenshot_path); }},
      {"question-focus", [&](Application& app) { probe::question_focus(app, screenshot_path); }},
      {"whole-in-sight", [&](Application& app) { probe::whole_in_sight(app, screenshot_path); }},
  };
  // Scenarios after which the program ends by itself.
  const std::set<std::string> ending = {"exit-application", "dead-page", "window-frame"};
  const auto found = scenarios.find(scenario);
  // first-answer has no entry in the map because it starts at an earlier event than the others.
  // For it, found is the end of the map and must not be followed, which the early return in the
  // observer takes care of.
  if (found == scenarios.end() && scenario != "first-answer") {
    std::cerr << "unknown scenario " << scenario << "\n";
    return 2;
  }

  // Set by the exit event, which arrives while the handler of the ready event is still waiting
  // further below. Both calls share this variable by reference.
  bool exiting = false;
  RunObserver observer;
  observer.on_run_event = [&](Application& app, RunEvent& event) {
    if (event.kind() == RunEventKind::exit) exiting = true;
    if (scenario == "first-answer") {
      // The windows exist at this event but the ready event is still to come, so the load of the
      // page can be caught however long the set-up takes.
      if (event.kind() == RunEventKind::windows_created) first_answer(app);
      return;
    }
    if (event.kind() != RunEventKind::ready) return;
    found->second(app);
    // Here the probe ends the program itself, and the result of the checks becomes the exit code
    // that is asked for.
    if (!ending.contains(scenario)) return app.request_exit(failures == 0 ? 0 : 1);
    // The program must now end by itself, with its own exit code.
    if (failures != 0 || !wait_until([&] { return exiting; }, kScriptSeconds)) {
      // Also reached when a check has failed, and then without waiting, so that the program's own
      // exit code cannot hide the failure. _Exit leaves at once, without the clean-up that a
      // program still running might hold up.
      std::cerr << "FAIL  the program did not end" << std::endl;
      std::_Exit(3);
    }
  };
  // For the scenarios that end by themselves this is the program's own code, such as 1 after a
  // page that died too often, so the caller has to know which one to expect.
  const int code = run_program(observer);
  std::cout << "exit code " << code << std::endl;
  return code;
}
