#include "boundary_scenarios.hpp"

#include <X11/keysym.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "page_driver.hpp"
#include "page_pointer.hpp"
#include "spinrok/commands/print_reports.hpp"

namespace spinrok::probe {

namespace {

const std::string entry_page = "spinrok://app/index.html";

// A fixed element of the probe's own over the page, at a known place.
void place_element(WebKitWebView* view, const std::string& html) {
  resolved(view,
           "const holder = document.createElement('div'); holder.innerHTML = " + json(html).dump() +
               ";"
               "document.body.append(holder.firstElementChild); return null;",
           "place an element");
}

// Moves a window of the program, with no window manager to place it, and
// waits until it is there.
void move_to(GtkWindow* window, int x, int y) {
  gtk_window_move(window, x, y);
  wait_until(
      [&] {
        const Frame at = frame_of(window);
        return at.x == x && at.y == y;
      },
      kWindowSeconds);
}

void mark_page(WebKitWebView* view) {
  resolved(view, "window.__probeMark = 1; return null;", "mark the page");
}

// The marked page is still the one shown: nothing replaced it.
bool page_kept(WebKitWebView* view) {
  const auto result = run_script(view, "return window.__probeMark === 1;");
  const char* uri = webkit_web_view_get_uri(view);
  return result.ok && result.value == true && uri != nullptr && std::string(uri) == entry_page;
}

// Brings the program's page back after a case that replaced it, so that the
// next case starts from it: the page marked is the one loaded anew.
void restore_page(Application& app, WebKitWebView* view) {
  if (page_kept(view)) return;
  bool finished = false;
  const gulong watch = g_signal_connect(view, "load-changed",
                                        G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
                                          if (event == WEBKIT_LOAD_FINISHED) *static_cast<bool*>(data) = true;
                                        }),
                                        &finished);
  webkit_web_view_load_uri(view, entry_page.c_str());
  const Deadline deadline(kPageLoadSeconds);
  wait_until([&] { return finished; }, deadline.left());
  g_signal_handler_disconnect(view, watch);
  wait_for_page(app, "main", deadline.left());
  mark_page(view);
}

// --- Drops ------------------------------------------------------------------

struct DragOffer {
  std::string what;
  std::vector<std::string> targets;  // the types offered, such as "text/uri-list"
  std::string data;                  // the URIs (one per line) or the text
};

void give_drag_data(GtkWidget*, GdkDragContext*, GtkSelectionData* selection, guint, guint, gpointer data) {
  const auto* offer = static_cast<const DragOffer*>(data);
  const std::string target = gdk_atom_name(gtk_selection_data_get_target(selection));
  if (target == "text/uri-list") {
    std::vector<gchar*> uris;
    std::istringstream lines(offer->data);
    std::vector<std::string> kept;
    for (std::string line; std::getline(lines, line);) kept.push_back(line);
    for (auto& line : kept) uris.push_back(line.data());
    uris.push_back(nullptr);
    gtk_selection_data_set_uris(selection, uris.data());
  } else {
    gtk_selection_data_set(selection, gtk_selection_data_get_target(selection), 8,
                           reinterpret_cast<const guchar*>(offer->data.data()),
                           static_cast<gint>(offer->data.size()));
  }
}

// A small window of the probe's own, beside the main window, that offers
// `offer` when dragged; the press on it, the drag to the screen point and
// the release are the X pointer's.
void drag_onto(const DragOffer& offer, Pointer& pointer, int to_x, int to_y) {
  GtkWidget* source = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(source), 200, 200);
  gtk_window_move(GTK_WINDOW(source), 1300, 100);
  GtkWidget* area = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(source), area);
  std::vector<GtkTargetEntry> entries;
  for (const auto& target : offer.targets) {
    entries.push_back(GtkTargetEntry{const_cast<gchar*>(target.c_str()), 0, 0});
  }
  gtk_drag_source_set(area, GDK_BUTTON1_MASK, entries.data(), static_cast<gint>(entries.size()),
                      static_cast<GdkDragAction>(GDK_ACTION_COPY | GDK_ACTION_MOVE | GDK_ACTION_LINK));
  g_signal_connect(area, "drag-data-get", G_CALLBACK(give_drag_data), const_cast<DragOffer*>(&offer));
  bool began = false;
  bool ended = false;
  const auto flag = +[](GtkWidget*, GdkDragContext*, gpointer data) { *static_cast<bool*>(data) = true; };
  g_signal_connect(area, "drag-begin", G_CALLBACK(flag), &began);
  g_signal_connect(area, "drag-end", G_CALLBACK(flag), &ended);
  gtk_widget_show_all(source);

  // The press comes once the window is the one under the pointer: the icon
  // of the drag before, which flies back to where that drag began, may still
  // lie there. The press and the drag go at a hand's pace, and the hand lets
  // go once the drag has begun: the window takes the pointer for the drag
  // then, and a release that came before would be lost to it. The drop is
  // over once that window has been told so; what it does in the page is
  // waited for by the caller.
  pointer.move(1400, 200);
  GdkDevice* device = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
  check(wait_until(
            [&] {
              return gdk_device_get_window_at_position(device, nullptr, nullptr) ==
                     gtk_widget_get_window(area);
            },
            kWindowSeconds),
        offer.what + ": the pointer is on the window it drags from");
  pointer.button(true);
  for (int step = 1; step <= 12; ++step) {
    pointer.move(1400 + (to_x - 1400) * step / 12, 200 + (to_y - 200) * step / 12);
    settle(0.05);
  }
  check(wait_until([&] { return began; }, kWindowSeconds), offer.what + ": the drag begins");
  pointer.move(to_x + 1, to_y);
  pointer.move(to_x, to_y);
  settle(0.3);
  pointer.button(false);
  check(wait_until([&] { return ended; }, kScriptSeconds), offer.what + ": the drag ends");
  gtk_widget_destroy(source);
}

// --- Standard error -----------------------------------------------------------

// Exactly one line of `text` holds `part`, and it holds `also` as well.
void one_line(const std::string& text, const std::string& part, const std::string& also,
              const std::string& what) {
  const auto found = lines_with(text, part);
  check_eq(found.size(), std::size_t{1}, "one line on standard error for " + what);
  if (found.size() == 1) check(found.front().find(also) != std::string::npos, what + ": " + also);
}

std::size_t lines_ending_in(const std::string& text, const std::string& address) {
  std::size_t count = 0;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.ends_with(" " + address)) ++count;
  }
  return count;
}

// --- Context menus --------------------------------------------------------------

// The items of the web view's own menus that got as far as being shown. The
// probe's handler runs after every handler of the program and shows nothing
// itself.
struct ShownMenus {
  std::vector<std::vector<std::string>> menus;
};

std::string action_name(WebKitContextMenuAction action) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
      return "cut";
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
      return "copy";
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
      return "paste";
    case WEBKIT_CONTEXT_MENU_ACTION_GO_BACK:
      return "back";
    case WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD:
      return "forward";
    case WEBKIT_CONTEXT_MENU_ACTION_STOP:
      return "stop";
    case WEBKIT_CONTEXT_MENU_ACTION_RELOAD:
      return "reload";
    case WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION:
      return "separator";
    default:
      return "action " + std::to_string(static_cast<int>(action));
  }
}

gboolean record_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                     gpointer data) {
  std::vector<std::string> items;
  for (GList* item = webkit_context_menu_get_items(menu); item != nullptr; item = item->next) {
    items.push_back(action_name(
        webkit_context_menu_item_get_stock_action(static_cast<WebKitContextMenuItem*>(item->data))));
  }
  static_cast<ShownMenus*>(data)->menus.push_back(items);
  return TRUE;
}

// A right click that the page has had: its menu, had the web view one to
// show, would be shown right after, within a moment.
void right_click(GtkWindow* window, WebKitWebView* view, Pointer& pointer, double x, double y) {
  const json before = resolved(view,
                               "if (!window.__probeMenus) { window.__probeMenus = { count: 0 };"
                               "  addEventListener('contextmenu', () => window.__probeMenus.count++, true); }"
                               "return window.__probeMenus.count;",
                               "count the right clicks");
  const auto [screen_x, screen_y] = screen_point(window, view, x, y);
  pointer.move(screen_x, screen_y);
  pointer.button(true, 3);
  pointer.button(false, 3);
  if (before.is_number()) {
    check(wait_for_script(view, "window.__probeMenus.count > " + before.dump(), kScriptSeconds),
          "the page has the right click");
  }
  settle(0.5);
}

std::string items_text(const std::vector<std::string>& items) {
  std::string text;
  for (const auto& item : items) text += (text.empty() ? "" : " ") + item;
  return text;
}

}  // namespace

void file_drop(Application& app) {
  GtkWindow* window = app.native_window("main");
  WebKitWebView* view = app.web_view("main");
  check(wait_for_page(app, "main"), "the entry page loads");
  move_to(window, 0, 0);
  mark_page(view);

  const auto folder = std::filesystem::temp_directory_path() / ("spinrok-drop-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  {
    // A page of its own with a script, as a saved report might be.
    std::ofstream(folder / "report.html") << "<title>dropped</title><script>window.__dropped = 1;</script>"
                                             "<h1>Dropped</h1>";
    std::ofstream(folder / "notes.txt") << "notes\n";
  }
  const auto file_uri = [&](const char* name) { return "file://" + (folder / name).string(); };
  const auto [x, y] = screen_point(window, view, 600, 400);

  Pointer pointer;
  const DragOffer navigating[] = {
      {"an HTML file", {"text/uri-list"}, file_uri("report.html")},
      {"a text file", {"text/uri-list"}, file_uri("notes.txt")},
      {"two files", {"text/uri-list"}, file_uri("notes.txt") + "\n" + file_uri("report.html")},
      {"a link to the program's own page", {"_NETSCAPE_URL", "text/uri-list"}, entry_page},
      {"a link to a web page", {"text/x-moz-url", "text/uri-list"}, "http://127.0.0.1:9/"},
      // Text is let through to the page, and text is never loaded.
      {"the program's address as text", {"text/plain;charset=utf-8", "UTF8_STRING"}, entry_page},
  };
  for (const auto& offer : navigating) {
    drag_onto(offer, pointer, x, y);
    check(page_kept(view), offer.what + " dropped on the window leaves the page in place");
    restore_page(app, view);
  }

  // Plain text is no address: it still drops into a field.
  place_element(view,
                "<input id=\"probe-drop\" style=\"position: fixed; left: 300px; top: 300px; width: 300px;"
                " height: 40px; z-index: 99999\">");
  const auto [field_x, field_y] = screen_point(window, view, 450, 320);
  drag_onto(DragOffer{"text", {"text/plain;charset=utf-8", "UTF8_STRING"}, "Mika Mikić"}, pointer, field_x,
            field_y);
  wait_for_script(view, "document.getElementById('probe-drop').value !== ''", kScriptSeconds);
  check_eq(resolved(view, "return document.getElementById('probe-drop').value;", "dropped text"),
           json("Mika Mikić"), "text dragged onto a field lands in it");
  check(page_kept(view), "and the page stays");
  std::filesystem::remove_all(folder);
}

void navigation(Application& app) {
  WebKitWebView* view = app.web_view("main");
  check(wait_for_page(app, "main"), "the entry page loads");
  mark_page(view);

  {
    ErrorCapture errors;
    const std::string refused[] = {"http://127.0.0.1:9787/", "file:///etc/hostname",
                                   "data:text/html,<p>x</p>", "spinrok://elsewhere/index.html",
                                   "about:blank"};
    for (const auto& address : refused) {
      resolved(view, "location.href = " + json(address).dump() + "; return null;", "go to " + address);
      settle(0.7);
      check(page_kept(view), "the page cannot go to " + address);
      restore_page(app, view);
    }
    resolved(view,
             "const form = document.createElement('form'); form.method = 'post';"
             "form.action = 'http://127.0.0.1:9787/submit'; document.body.append(form); form.submit();"
             "return null;",
             "submit a form");
    settle(0.7);
    check(page_kept(view), "a form cannot be sent to another address");
    const std::string seen = errors.text();
    errors.restore();
    // (WebKit itself keeps the page from local files.)
    for (const std::string address : {"http://127.0.0.1:9787/", "http://127.0.0.1:9787/submit"}) {
      check_eq(lines_ending_in(seen, address), std::size_t{1}, "one line on standard error for " + address);
    }
  }

  check_eq(resolved(view,
                    "return [window.open('http://127.0.0.1:9787/'), window.open('index.html'),"
                    " window.open('')];",
                    "window.open"),
           json::array({nullptr, nullptr, nullptr}), "window.open opens nothing");
  check(page_kept(view), "and leaves the page");

  // The program's own pages stay reachable: the reload after a restore.
  resolved(view, "setTimeout(() => location.reload()); return null;", "reload");
  check(wait_for_script(view,
                        "window.__probeMark === undefined && !!window.__SPINROK__ && "
                        "document.readyState === 'complete'",
                        kPageLoadSeconds),
        "the page may reload itself");
  check_eq(std::string(webkit_web_view_get_uri(view)), entry_page, "on the entry page");
  mark_page(view);

  // A link to the outside world, clicked, goes to the system's opener; the
  // opener here writes down what it was given.
  const auto folder = std::filesystem::temp_directory_path() / ("spinrok-open-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const auto opened = folder / "opened";
  {
    std::ofstream opener(folder / "xdg-open");
    opener << "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" << opened.string() << "'\n";
  }
  std::filesystem::permissions(folder / "xdg-open", std::filesystem::perms::owner_all);
  const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "/usr/bin:/bin";
  setenv("PATH", (folder.string() + ":" + path).c_str(), 1);
  const auto opened_text = [&] {
    std::ifstream in(opened);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };

  place_element(view,
                "<div style=\"position: fixed; left: 300px; top: 300px; z-index: 99999; background: #fff\">"
                "<a id=\"probe-out\" href=\"https://example.org/spinrok?a=1&amp;b=2\">out</a> "
                "<a id=\"probe-blank\" target=\"_blank\" href=\"http://example.org/blank\">blank</a> "
                "<a id=\"probe-file\" href=\"file:///etc/hostname\">file</a></div>");
  // Scripts the probe runs count as the user's gestures, and so do timers
  // they start for up to a second: this click comes later. (What a script's
  // click does is what is checked here, so it is not a press of the pointer.)
  resolved(view, "setTimeout(() => document.getElementById('probe-out').click(), 1500); return null;",
           "a link clicked by a script");
  settle(2.5);
  check(page_kept(view) && opened_text().empty(), "a link clicked by a script opens nothing");

  PageDriver page(app, "main");
  page.press("document.getElementById('probe-out')", "the outside link");
  check(wait_until([&] { return !opened_text().empty(); }, kScriptSeconds),
        "a link clicked by the user reaches the opener");
  check_eq(opened_text(), std::string("https://example.org/spinrok?a=1&b=2\n"), "with its address alone");
  check(page_kept(view), "and the page stays");

  page.press("document.getElementById('probe-blank')", "the new-window link");
  check(wait_until([&] { return opened_text().find("blank") != std::string::npos; }, kScriptSeconds),
        "a link for a new window goes to the opener too");
  page.press("document.getElementById('probe-file')", "the file link");
  settle(1.0);
  check(page_kept(view), "a link to a local file opens nothing in the window");
  check_eq(opened_text(), std::string("https://example.org/spinrok?a=1&b=2\nhttp://example.org/blank\n"),
           "nor in the opener");
  setenv("PATH", path.c_str(), 1);
  std::filesystem::remove_all(folder);
}

void context_menu(Application& app) {
  GtkWindow* window = app.native_window("main");
  WebKitWebView* view = app.web_view("main");
  check(wait_for_page(app, "main"), "the entry page loads");
  ShownMenus shown;
  g_signal_connect_after(view, "context-menu", G_CALLBACK(record_menu), &shown);
  Pointer pointer;

  // The dashboard's empty space and the title bar's drag area: nothing.
  right_click(window, view, pointer, 700, 700);
  right_click(window, view, pointer, 6, 20);
  check_eq(shown.menus.size(), std::size_t{0}, "a right click on the page shows no menu of the web view");
  shown.menus.clear();

  place_element(view,
                "<input id=\"probe-field\" value=\"Mika\" style=\"position: fixed; left: 300px; top: 300px;"
                " width: 300px; height: 40px; z-index: 99999\">");
  resolved(view, "document.getElementById('probe-field').select(); return null;", "select the field");
  right_click(window, view, pointer, 450, 320);
  wait_until([&] { return !shown.menus.empty(); }, kScriptSeconds);
  check_eq(shown.menus.size(), std::size_t{1}, "a right click in a field shows a menu");
  if (shown.menus.size() == 1) {
    check_eq(items_text(shown.menus.front()), std::string("cut copy paste"),
             "with Cut, Copy and Paste alone");
  }
  shown.menus.clear();

  // The page's own menu, on an element that opens a route.
  const auto box = element_box(view, "document.querySelector('[data-open-tab]:not([disabled])')");
  check(box.has_value(), "the dashboard has an element that opens a route");
  if (box) {
    right_click(window, view, pointer, box->x + box->width / 2, box->y + box->height / 2);
    check(wait_for_script(view, "document.querySelector('.context-menu [role=\"menuitem\"]')"),
          "the page shows its own menu there");
    check_eq(shown.menus.size(), std::size_t{0}, "and the web view none");
    resolved(
        view,
        "document.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape', bubbles: true})); return null;",
        "Escape");
  }

  // A print window: its report, too, has no menu of the web view.
  check_eq(resolved(view, "return await __SPINROK__.invoke('open_print_report', {content: '<p>Report</p>'});",
                    "open_print_report"),
           json(nullptr), "a print window opens");
  std::string label;
  (void)app.state<PrintReports>()->with([&](PrintReportMap& pages) -> std::expected<void, ErrorCode> {
    if (pages.size() == 1) label = "report-" + pages.begin()->first;
    return {};
  });
  if (!wait_for_page(app, label)) return check(false, "the print window loads");
  GtkWindow* print = app.native_window(label);
  WebKitWebView* print_view = app.web_view(label);
  g_signal_connect_after(print_view, "context-menu", G_CALLBACK(record_menu), &shown);
  move_to(print, 100, 100);
  right_click(print, print_view, pointer, 300, 300);
  check_eq(shown.menus.size(), std::size_t{0},
           "a right click in a print window shows no menu of the web view");
}

void page_log(Application& app) {
  WebKitWebView* view = app.web_view("main");
  check(wait_for_page(app, "main"), "the entry page loads");
  ErrorCapture errors;

  // The console: warnings and errors reach standard error, a line each, and
  // nothing else the page writes there does.
  resolved(view,
           "console.error('probe-error two\\nlines', {seen: 1});"
           "console.warn('probe-warning');"
           "console.log('probe-log'); console.info('probe-info');"
           "console.error('probe-long ' + 'x'.repeat(100000));"
           "setTimeout(() => { throw new Error('probe-uncaught'); });"
           "Promise.reject(new Error('probe-rejected'));"
           "return null;",
           "write to the console");

  // Refusals, each told once with its reason and nothing of what was sent.
  const auto post = [&](const json& message) {
    return "await window.webkit.messageHandlers.spinrok.postMessage(" + message.dump() + ");";
  };
  resolved(view,
           post({{"kind", "probe-kind"}}) +
               post({{"kind", "command"}, {"name", "probe_command"}, {"args", "{}"}}) +
               post({{"kind", "command"}, {"name", "get_player"}, {"args", "{}"}}) +
               post({{"kind", "command"},
                     {"name", "get_tournament_progress"},
                     {"args", R"({"tournamentId":"Zorana Vukadinovic"})"}}) +
               "return null;",
           "send messages that are refused");
  // Each line is waited for; a moment more shows whether another follows it.
  const auto heard = [&](std::initializer_list<const char*> parts) {
    wait_until(
        [&] {
          const std::string text = errors.text();
          for (const char* part : parts)
            if (text.find(part) == std::string::npos) return false;
          return true;
        },
        kScriptSeconds);
    settle(0.5);
  };
  heard({"probe-error", "probe-warning", "probe-long", "probe-uncaught", "probe-rejected",
         "refused a message", "refused the command probe_command", "refused the command get_player",
         "refused the command get_tournament_progress"});

  // A print window's page is heard as well, and its refused operations.
  resolved(view, "return await __SPINROK__.invoke('open_print_report', {content: '<p>x</p>'});",
           "open_print_report");
  std::string label;
  wait_until(
      [&] {
        auto* reports = app.state<PrintReports>();
        (void)reports->with([&](PrintReportMap& pages) -> std::expected<void, ErrorCode> {
          if (pages.size() == 1) label = "report-" + pages.begin()->first;
          return {};
        });
        return !label.empty() && app.web_view(label) != nullptr;
      },
      kWindowSeconds);
  if (!label.empty() && wait_for_page(app, label)) {
    WebKitWebView* print_view = app.web_view(label);
    resolved(print_view, "console.error('probe-print'); return null;", "write to the print window's console");
    rejected(print_view, "return await __SPINROK__.window.minimize();", "minimize the print window");
    heard({"probe-print", "refused the window operation minimize"});
  } else {
    check(false, "a print window opens");
  }

  const std::string seen = errors.text();
  errors.restore();
  one_line(seen, "probe-error", "window main: console.error: probe-error two lines {\"seen\":1}",
           "console.error");
  one_line(seen, "probe-warning", "window main: console.warn: probe-warning", "console.warn");
  check(lines_with(seen, "probe-log").empty() && lines_with(seen, "probe-info").empty(),
        "console.log and console.info stay in the page");
  one_line(seen, "probe-long", "…", "a long console.error, cut short");
  for (const auto& line : lines_with(seen, "probe-long")) {
    check(line.size() < 2200,
          "the long line is cut to the line's length (" + std::to_string(line.size()) + ")");
  }
  one_line(seen, "probe-uncaught", "console.error: Uncaught Error: probe-uncaught",
           "an exception never caught");
  one_line(seen, "probe-rejected", "console.error: Unhandled rejection: Error: probe-rejected",
           "a rejection never handled");

  one_line(seen, "refused a message", "its kind is none of command, console and the operation groups",
           "a message of no kind");
  one_line(seen, "refused the command probe_command", "no command has this name", "an unknown command");
  one_line(seen, "refused the command get_player", "the argument `id` is missing", "a missing argument");
  one_line(seen, "refused the command get_tournament_progress",
           "the argument `tournamentId` cannot be read from the string sent", "an unreadable argument");
  check(seen.find("Zorana") == std::string::npos, "no argument's value is written");

  if (!label.empty()) {
    one_line(seen, "probe-print", "window " + label + ": console.error: probe-print",
             "the print window's console");
    one_line(seen, "window " + label + " refused the window operation minimize", "the window may not run it",
             "a refused window operation");
  }
}

namespace {

// The chooser's list of files: the tree view on screen with a row selected.
GtkTreeView* selected_file_list(GtkWidget* widget) {
  if (GTK_IS_TREE_VIEW(widget) && gtk_widget_get_mapped(widget)) {
    GList* rows =
        gtk_tree_selection_get_selected_rows(gtk_tree_view_get_selection(GTK_TREE_VIEW(widget)), nullptr);
    const bool selected = rows != nullptr;
    g_list_free_full(rows, reinterpret_cast<GDestroyNotify>(gtk_tree_path_free));
    if (selected) return GTK_TREE_VIEW(widget);
  }
  GtkTreeView* found = nullptr;
  if (GTK_IS_CONTAINER(widget)) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* child = children; child != nullptr && found == nullptr; child = child->next) {
      found = selected_file_list(GTK_WIDGET(child->data));
    }
    g_list_free(children);
  }
  return found;
}

// Double-clicks the selected row of the chooser's file list, on its name,
// once the list shows that row where the pointer goes.
bool double_click_selected_row(GtkFileChooser* chooser, Pointer& pointer) {
  GtkTreeView* list = nullptr;
  int x = 0;
  int y = 0;
  const bool placed = wait_until(
      [&] {
        list = selected_file_list(GTK_WIDGET(chooser));
        if (list == nullptr) return false;
        GList* rows = gtk_tree_selection_get_selected_rows(gtk_tree_view_get_selection(list), nullptr);
        GtkTreePath* selected = static_cast<GtkTreePath*>(rows->data);
        GdkRectangle cell{};
        gtk_tree_view_get_cell_area(list, selected, nullptr, &cell);
        x = cell.x + 60;
        y = cell.y + cell.height / 2;
        GtkTreePath* under = nullptr;
        const bool there = cell.height > 0 &&
                           gtk_tree_view_get_path_at_pos(list, x, y, &under, nullptr, nullptr, nullptr) &&
                           gtk_tree_path_compare(under, selected) == 0;
        gtk_tree_path_free(under);
        g_list_free_full(rows, reinterpret_cast<GDestroyNotify>(gtk_tree_path_free));
        return there;
      },
      kScriptSeconds);
  if (!placed) return false;
  int widget_x = 0;
  int widget_y = 0;
  gtk_tree_view_convert_bin_window_to_widget_coords(list, x, y, &widget_x, &widget_y);
  GtkAllocation box{};
  gtk_widget_get_allocation(GTK_WIDGET(list), &box);
  int origin_x = 0;
  int origin_y = 0;
  gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(list)), &origin_x, &origin_y);
  pointer.move(origin_x + box.x + widget_x, origin_y + box.y + widget_y);
  pointer.click(2);
  return true;
}

}  // namespace

void file_chooser(Application& app) {
  WebKitWebView* view = app.web_view("main");
  check(wait_for_page(app, "main"), "the entry page loads");
  const auto folder = std::filesystem::temp_directory_path() / ("spinrok-choose-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  for (const char* name : {"first.sqlite", "second.sqlite"}) std::ofstream(folder / name) << "backup\n";
  // As the backups panel asks for a backup file.
  place_element(view,
                "<input type=\"file\" accept=\".sqlite,.db\" id=\"probe-file\" style=\"position: fixed;"
                " left: 300px; top: 300px; width: 300px; height: 40px; z-index: 99999\">");
  const std::string has_file = "document.getElementById('probe-file').files[0]?.name === ";
  Pointer pointer;
  PageDriver page(app, "main");
  const auto open_chooser = [&] {
    page.press("document.getElementById('probe-file')", "the file field");
    GtkFileChooser* chooser = wait_for_file_chooser();
    check(chooser != nullptr, "a click on the file field opens the file chooser");
    return chooser;
  };
  const auto closed = [] {
    return wait_until([] { return shown_file_chooser() == nullptr; }, kScriptSeconds);
  };

  if (open_chooser()) check(choose_file(folder / "first.sqlite"), "a file is chosen and Open clicked");
  check(wait_for_script(view, has_file + "'first.sqlite'"), "the page has the file chosen with Open");

  if (GtkFileChooser* chooser = open_chooser()) {
    gtk_file_chooser_set_filename(chooser, (folder / "second.sqlite").c_str());
    check(wait_until(
              [&] {
                g_autofree gchar* chosen = gtk_file_chooser_get_filename(chooser);
                return chosen != nullptr && folder / "second.sqlite" == chosen;
              },
              kScriptSeconds),
          "the second file is selected");
    check(double_click_selected_row(chooser, pointer) && closed(), "a double click on its row chooses it");
  }
  check(wait_for_script(view, has_file + "'second.sqlite'"),
        "the page has the file chosen by a double click");

  if (open_chooser()) {
    // The keys a person holds for capitals, shortcuts and mnemonics.
    Keyboard keyboard;
    for (const KeySym key : {XK_Shift_L, XK_Control_L, XK_Alt_L}) keyboard.tap(key);
    keyboard.tap(XK_Escape);
    check(closed(), "Escape closes the file chooser");
  }
  check(wait_for_script(view, has_file + "'second.sqlite'"), "and the page keeps the file it had");
  std::filesystem::remove_all(folder);
}

}  // namespace spinrok::probe
