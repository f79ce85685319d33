#include "frame_scenarios.hpp"

#include <X11/keysym.h>

#include <filesystem>

#include "page_driver.hpp"
#include "page_pointer.hpp"

namespace spinrok::probe {

namespace {

bool iconified(GtkWindow* window) {
  return (gdk_window_get_state(gtk_widget_get_window(GTK_WIDGET(window))) & GDK_WINDOW_STATE_ICONIFIED) != 0;
}

std::string window_button(int index) {
  return "document.querySelectorAll('.titlebar .controls button')[" + std::to_string(index) + "]";
}

std::string label_of(WebKitWebView* view, const std::string& element) {
  const auto result = run_script(view, "return " + element + "?.getAttribute('aria-label') ?? null;");
  return result.ok && result.value.is_string() ? result.value.get<std::string>() : "";
}

// A press on the element, a move of the pointer while the button is held,
// and the release: the window's frame before and after.
std::pair<Frame, Frame> drag_element(GtkWindow* window, WebKitWebView* view, Pointer& pointer,
                                     const std::string& element, int dx, int dy) {
  const Frame before = frame_of(window);
  const auto box = element_box(view, element);
  if (!box) {
    check(false, element + " is on screen");
    return {before, before};
  }
  const auto [x, y] = screen_point(window, view, box->x + box->width / 2, box->y + box->height / 2);
  // The page asks the shell to start the drag while the button is down, and
  // the shell tells the page of the press's end once the window manager has
  // the pointer: the motion waits for that, however busy the machine.
  run_script(
      view,
      "window.probeDragBegun = false;"
      "addEventListener('pointerup', () => { window.probeDragBegun = true; }, {capture: true, once: true});"
      "return true;");
  pointer.move(x, y);
  pointer.button(true);
  check(wait_for_script(view, "window.probeDragBegun === true", kScriptSeconds),
        "the drag begins while the button is down");
  for (int step = 1; step <= 4; ++step) pointer.move(x + dx * step / 4, y + dy * step / 4);
  pointer.button(false);
  settle(0.5);
  // The page must know the button is up again: moving over it selects
  // nothing.
  const Frame after = frame_of(window);
  pointer.move(after.x + after.width / 4, after.y + after.height / 3);
  pointer.move(after.x + after.width * 3 / 4, after.y + after.height * 2 / 3);
  settle(0.2);
  check_eq(resolved(view, "return String(getSelection());", "selection").get<std::string>(), std::string(),
           "after the drag a move over the page selects nothing");
  return {before, after};
}

void window_buttons(PageDriver& page, GtkWindow* window, WebKitWebView* view) {
  page.press(window_button(0), "minimize", false);
  check(wait_until([&] { return iconified(window); }, kWindowSeconds),
        "the page's minimize button iconifies the window");
  gtk_window_deiconify(window);
  gtk_window_present(window);
  check(wait_until([&] { return !iconified(window); }, kWindowSeconds), "the window comes back");
  settle(0.5);

  check_eq(label_of(view, window_button(1)), std::string("Maximize window"), "the second button maximizes");
  page.press(window_button(1), "maximize", false);
  check(wait_until([&] { return gtk_window_is_maximized(window); }, kWindowSeconds),
        "the page's maximize button maximizes");
  check(wait_for_script(view, window_button(1) + ".getAttribute('aria-label') === 'Restore window'"),
        "the same button now offers to restore");
  check(
      wait_for_script(view,
                      "document.documentElement.classList.contains('window-flush') && "
                      "!document.querySelector('.outline') && !document.querySelector('[data-resize-edge]')"),
      "a maximized window has no outline and no resize edges");
  settle(0.3);
  page.press(window_button(1), "restore", false);
  check(wait_until([&] { return !gtk_window_is_maximized(window); }, kWindowSeconds),
        "the same button restores the window");
  check(wait_for_script(view, window_button(1) +
                                  ".getAttribute('aria-label') === 'Maximize window' && "
                                  "!document.documentElement.classList.contains('window-flush') && "
                                  "document.querySelector('.outline') && "
                                  "document.querySelectorAll('[data-resize-edge]').length === 8"),
        "the restored window has its outline and resize edges again");
  settle(0.5);
}

void drags_and_edges(GtkWindow* window, WebKitWebView* view, Pointer& pointer) {
  for (const char* area : {".titlebar .drag.first", ".titlebar .drag.rest"}) {
    const auto [before, after] =
        drag_element(window, view, pointer, std::string("document.querySelector('") + area + "')", 60, 40);
    check_eq(text(after), text(Frame{before.x + 60, before.y + 40, before.width, before.height}),
             std::string("a press and drag on ") + area + " moves the window with the pointer");
  }

  // The second press of a double click maximizes instead, and restores.
  for (const bool maximized : {true, false}) {
    const auto box = element_box(view, "document.querySelector('.titlebar .drag.rest')");
    if (!box) break;
    const auto [x, y] = screen_point(window, view, box->x + box->width / 2, box->y + box->height / 2);
    pointer.move(x, y);
    for (int click = 0; click < 2; ++click) {
      pointer.button(true);
      pointer.button(false);
    }
    check(wait_until([&] { return gtk_window_is_maximized(window) == maximized; }, kWindowSeconds),
          maximized ? "a double click on the title bar maximizes" : "and a second one restores");
    // The title bar is pressed again where the page has drawn it anew, and
    // a moment later, so that the presses make no triple click.
    wait_for_script(view, std::string(maximized ? "" : "!") +
                              "document.documentElement.classList.contains('window-flush')");
    settle(0.5);
  }
  check(wait_for_script(view, "document.querySelectorAll('[data-resize-edge]').length === 8"),
        "the restored window has its resize edges again");

  // Each edge named in the direction follows the pointer; the others stay.
  for (const std::string direction :
       {"north", "south", "east", "west", "north-east", "north-west", "south-east", "south-west"}) {
    const bool north = direction.starts_with("north");
    const bool south = direction.starts_with("south");
    const bool east = direction.ends_with("east");
    const bool west = direction.ends_with("west");
    const int dx = east ? 40 : west ? -40 : 0;
    const int dy = south ? 30 : north ? -30 : 0;
    const auto [before, after] = drag_element(
        window, view, pointer, "document.querySelector('[data-resize-edge=\"" + direction + "\"]')", dx, dy);
    const int left = before.x + (west ? dx : 0);
    const int top = before.y + (north ? dy : 0);
    const int right = before.x + before.width + (east ? dx : 0);
    const int bottom = before.y + before.height + (south ? dy : 0);
    check_eq(text(after), text(Frame{left, top, right - left, bottom - top}),
             "the page's " + direction + " resize edge resizes the window");
  }
}

// The home tab's panel, as a script expression.
const std::string home_panel = "document.getElementById('work-panel-home')";

// The tournament list on the home tab, from its dashboard.
void open_home_list(PageDriver& page, const std::string& what) {
  page.press("d.until(() => " + home_panel + ".querySelector('.mode[data-open-tab]'), 'the dashboard')",
             what + ": open the tournament list");
}

// Types `value` into the field captioned `caption` of the shown tab (the
// input the editor's own field listens to), and waits until the tab's entry
// marks it unsaved.
void type_unsaved(PageDriver& page, const std::string& caption, const std::string& value,
                  const std::string& what) {
  page.step(
      "const input = await d.until(() => [...d.panel().querySelectorAll('label')].find("
      "  (l) => l.textContent.includes(" +
          js(caption) +
          "))?.querySelector('input'), 'the name field');"
          "input.value = " +
          js(value) +
          ";"
          "input.dispatchEvent(new Event('input', {bubbles: true}));"
          "await d.until(() => document.querySelector('[role=tab][aria-selected=true] .dot'), "
          "'the unsaved mark');"
          "return true;",
      what);
}

// The tournament editor in a new work tab, from the home tab's list, with
// `name` typed into its name field.
void open_dirty_editor(PageDriver& page, const std::string& name_label, const std::string& name) {
  open_home_list(page, "the editor");
  page.open_tab("d.until(() => " + home_panel + ".querySelector('.heading > button.primary'), 'the list')",
                "open the tournament editor");
  type_unsaved(page, name_label, name, "an editor holds unsaved input");
}

// Closes the work tab that holds unsaved input, through its entry's close
// button and the question's "discard".
void close_dirty_tab(PageDriver& page, const std::string& what) {
  page.press(
      "d.until(() => document.querySelector('[role=tab] .dot')).then((dot) => "
      "document.querySelector(`[data-close-tab=\"${dot.closest('[role=tab]').dataset.duplicateTab}\"]`))",
      what + ": close the tab");
  page.press("d.until(() => document.querySelector('dialog[open] button.primary'), 'the question')",
             what + ": discard and close");
  page.step(
      "await d.until(() => !document.querySelector('[role=tab] .dot'), 'the tab to close'); return true;",
      what + ": the tab closes");
}

const std::string discard_question =
    "document.querySelector('dialog[open][aria-labelledby=\"discard-changes-title\"]')";

void close_through_the_page(Application& app, GtkWindow* window, WebKitWebView* view, Pointer& pointer) {
  PageDriver page(app, "main");
  open_dirty_editor(page, "Tournament name", "Probe Open");
  page.press(window_button(2), "close", false);
  check(wait_for_script(view, discard_question),
        "the close button asks whether to discard the unsaved input");
  settle(1);
  check(app.has_window("main"), "the window stays while the question waits");
  page.press(discard_question + ".querySelector('button.secondary')", "Stay");
  check(wait_for_script(view, "!document.querySelector('dialog[open]')"), "Stay closes the question");
  settle(0.5);
  check(app.has_window("main"), "Stay keeps the window");
  check_eq(resolved(view,
                    page_helpers +
                        "return [...panel().querySelectorAll('label')].find("
                        "(l) => l.textContent.includes('Tournament name')).querySelector('input').value;",
                    "the name field")
               .get<std::string>(),
           std::string("Probe Open"), "Stay keeps the input");
  // Throw the input away with its tab; nothing unsaved is left.
  close_dirty_tab(page, "the dirty tab is closed");
  check(wait_for_script(view, "document.querySelectorAll('[role=tab]').length === 0"), "no work tab is left");
  // The press that closes the window takes its page with it: there is no
  // page left to read what it had of the press, and the window's end is
  // what is checked.
  click_element(window, view, pointer, window_button(2), "close");
  check(wait_until([&] { return !app.has_window("main"); }, kWindowSeconds),
        "with nothing unsaved the close button closes the window");
}

// What is wrong with the frame's layout as drawn now: title-bar items that
// overlap or leave the bar, and content that no longer fits the window.
const std::string layout_problems = R"js(
const problems = [];
const width = innerWidth;
const box = (e) => e.getBoundingClientRect();
const shown = (e) => box(e).width > 0 && box(e).height > 0;
const nameOf = (e) => e.getAttribute('aria-label') || e.className.split(' ')[0] || e.tagName;
let right = -Infinity;
let before = '';
for (const item of [...document.querySelector('.titlebar').children].filter(shown)) {
  const r = box(item);
  if (r.left < right - 0.5) problems.push(`${nameOf(item)} overlaps ${before}`);
  if (r.left < -0.5 || r.right > width + 0.5 || r.top < -0.5 || r.bottom > 48.5) problems.push(`${nameOf(item)} leaves the title bar`);
  right = r.right;
  before = nameOf(item);
}
for (const button of document.querySelectorAll('.titlebar > button, .titlebar .controls button')) {
  const r = box(button);
  if (r.left < -0.5 || r.right > width + 0.5) problems.push(`${nameOf(button)} is cut off`);
}
const active = document.querySelector('.titlebar [role=tab][aria-selected=true]');
if (active) {
  const strip = box(active.closest('.strip'));
  const entry = box(active);
  if (entry.left < strip.left - 0.5 || entry.right > strip.right + 0.5) problems.push(`the active tab is cut off: strip ${strip.left}-${strip.right}, entry ${entry.left}-${entry.right}`);
}
if (document.documentElement.scrollWidth > width + 1) problems.push('the page is wider than the window');
const shownPanel = panel();
const scroller = shownPanel.querySelector('.workspace-scroll');
if (scroller && scroller.scrollWidth > scroller.clientWidth + 1) problems.push('the tab scrolls sideways');
const header = shownPanel.querySelector('.workspace-header');
if (header) {
  const edge = box(header).right;
  for (const item of header.querySelectorAll('button, select, .preference')) {
    if (shown(item) && box(item).right > edge + 0.5) problems.push(`${nameOf(item)} leaves the header`);
  }
}
return problems;
)js";

struct Look {
  std::string language, theme, name_label;
};

// Work tabs on the players, the backups and a tournament editor with a long
// unsaved name, which stays the active tab.
void open_work_tabs(PageDriver& page, const Look& look) {
  const std::string name = look.language + "-" + look.theme;
  for (const int entry : {1, 2}) {
    open_home_list(page, name);
    page.open_tab("d.until(() => " + home_panel + ".querySelectorAll('.sidebar-nav button')[" +
                      std::to_string(entry) + "], 'the sidebar')",
                  name + ": open a work tab from the sidebar");
    // The home button brings the home tab back to the dashboard; it is
    // locked while the new tab loads.
    page.press("d.unlocked().then(() => document.getElementById('work-tab-home'))",
               name + ": back to the home tab");
    page.step("await d.until(() => d.panel() === " + home_panel + ", 'the home tab'); return null;",
              name + ": the home tab shows");
  }
  open_home_list(page, name);
  page.open_tab("d.until(() => " + home_panel + ".querySelector('.heading > button.primary'), 'the list')",
                name + ": open the tournament editor");
  type_unsaved(page, look.name_label, "Memorijalni turnir Dragutina Šurbeka — otvoreno prvenstvo Vojvodine",
               name + ": the editor holds unsaved input");
}

// Without a window manager the keys go to the window under the pointer,
// which is brought to rest on the free part of the title bar.
void pointer_on_title_bar(GtkWindow* window, WebKitWebView* view) {
  if (const auto bar = element_box(view, "document.querySelector('.titlebar .drag.rest')")) {
    const auto [x, y] = screen_point(window, view, bar->x + bar->width / 2, bar->y + bar->height / 2);
    Pointer().move(x, y);
  }
}

// The tab shown, as the id of its entry (the home button's for the home
// tab), and whether the focus is in the page.
const char* const kShownTab = R"js(
const shownTab = () => (document.querySelector('#work-tab-home[aria-pressed="true"]') ??
  document.querySelector('[role=tab][aria-selected=true]'))?.id ?? null;
const frameIdle = () => [...document.querySelectorAll('.titlebar button')].every((b) => !b.disabled);
// Each Ctrl+Tab that reaches the page: whether the frame was idle then.
if (!window.__ctrlTabs) {
  window.__ctrlTabs = [];
  addEventListener('keydown', (e) => { if (e.ctrlKey && e.code === 'Tab') window.__ctrlTabs.push(frameIdle()); }, true);
}
)js";

// Ctrl+Tab, or with `back` Ctrl+Shift+Tab, from the real keyboard, pressed
// once the frame is idle, and again while it came to a frame that was
// locked meanwhile (which lets it pass). Answers the tab shown then, with
// its panel and where the focus is.
json cycle_tabs(GtkWindow* window, WebKitWebView* view, bool back, const std::string& what) {
  pointer_on_title_bar(window, view);
  Keyboard keyboard;
  bool taken = false;
  for (int press = 0; press < 5 && !taken; ++press) {
    resolved(view,
             page_helpers + kShownTab +
                 "await until(frameIdle, 'the frame idle'); window.__ctrlTabs = []; return null;",
             what + ": the frame idle", seconds_for_states(1));
    if (back)
      keyboard.tap(XK_Tab, {XK_Control_L, XK_Shift_L});
    else
      keyboard.tap(XK_Tab, {XK_Control_L});
    taken = resolved(view,
                     page_helpers + kShownTab +
                         "return (await until(() => window.__ctrlTabs.length > 0 && window.__ctrlTabs, "
                         "'the key in the page'))[0];",
                     what + ": the key reaches the page", seconds_for_states(1)) == true;
  }
  check(taken, what + ": the key reaches the idle frame");
  return resolved(view,
                  page_helpers + kShownTab +
                      "await until(frameIdle, 'the frame idle');"
                      "await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));"
                      "const active = document.activeElement;"
                      "return { tab: shownTab(), panel: panel().id, "
                      "focus: !active || active === document.body ? 'body' : 'in the page' };",
                  what + ": the tab shown", seconds_for_states(1));
}

// Where Ctrl+Tab or Ctrl+Shift+Tab (`back`) should have come: to the tab
// whose entry is `entry`, its panel shown and the focus in the page.
void check_shown(const json& shown, const std::string& entry, const std::string& what) {
  const std::string id = entry == "work-tab-home" ? "home" : entry.substr(std::string("work-tab-").size());
  check_eq(shown, json{{"tab", entry}, {"panel", "work-panel-" + id}, {"focus", "in the page"}}, what);
}

}  // namespace

void frame_screenshots(Application& app, const std::string& folder) {
  GtkWindow* window = app.native_window("main");
  WebKitWebView* view = app.web_view("main");
  check(wait_for_page(app, "main"), "the entry page loads");
  PageDriver page(app, "main");
  std::filesystem::create_directories(folder);
  const Look looks[] = {{"sr", "light", "Naziv turnira"},
                        {"sr", "dark", "Naziv turnira"},
                        {"en", "light", "Tournament name"},
                        {"en", "dark", "Tournament name"}};
  const std::pair<int, int> sizes[] = {{1200, 800}, {760, 560}};
  for (const Look& look : looks) {
    const std::string name = look.language + "-" + look.theme;
    check(reload_with(view, look.language, look.theme), name + ": the page loads with these settings");
    check(resize_to(window, view, 1200, 800), name + ": the window is 1200 x 800");
    open_work_tabs(page, look);
    const json entries = resolved(
        view, "return [...document.querySelectorAll('[role=tab]')].map((t) => t.id);", name + ": tabs");
    if (!entries.is_array() || entries.size() != 3) {
      check(false, name + ": three entries in the strip");
      return;
    }
    // From the editor, the last tab, to the one before it and back.
    check_shown(cycle_tabs(window, view, true, name + ": Ctrl+Shift+Tab"), entries[1],
                name + ": Ctrl+Shift+Tab shows the tab before the editor");
    check(window_picture(window, folder + "/frame-" + name + "-previous-tab.png"),
          name + ": the tab before, saved, not blank");
    check_shown(cycle_tabs(window, view, false, name + ": Ctrl+Tab"), entries[2],
                name + ": Ctrl+Tab shows the editor again");
    // The editor tab, then the home tab's dashboard (Ctrl+T).
    for (const std::string shown : {"editor", "dashboard"}) {
      if (shown == "dashboard") {
        // The frame turns its keys away while it is locked.
        page.step("await d.unlocked(); return null;", name + ": the frame idle before Ctrl+T");
        pointer_on_title_bar(window, view);
        page.tap(XK_t, name + ": Ctrl+T", {XK_Control_L});
        check(wait_for_script(view, "panel().id === 'work-panel-home' && panel().querySelector('.mode')"),
              name + ": Ctrl+T shows the dashboard");
      }
      for (const auto& [width, height] : sizes) {
        const std::string shot =
            name + "-" + shown + "-" + std::to_string(width) + "x" + std::to_string(height);
        check(resize_to(window, view, width, height), shot + ": the window takes the size");
        const auto problems = resolved(view, page_helpers + layout_problems, shot + " layout");
        if (!problems.empty()) std::cerr << "      " << problems.dump() << std::endl;
        check(problems == json::array(), shot + ": nothing overlaps or leaves the window");
        check(window_picture(window, folder + "/frame-" + shot + ".png"), shot + ": saved, not blank");
      }
    }
    // From the home tab, the first, round to the last.
    check_shown(cycle_tabs(window, view, true, name + ": Ctrl+Shift+Tab on the home tab"), entries[2],
                name + ": Ctrl+Shift+Tab on the home tab shows the last work tab");
    // Nothing unsaved may hold back the next reload.
    close_dirty_tab(page, name + ": the dirty tab is closed");
  }
}

void window_frame(Application& app) {
  GtkWindow* window = app.native_window("main");
  WebKitWebView* view = app.web_view("main");
  check(wait_for_page(app, "main"), "the entry page loads");
  check(reload_with(view, "en", "light"), "the page loads again in English");
  check(wait_for_script(view, "document.querySelectorAll('.titlebar .controls button').length === 3"),
        "the page draws the Linux window controls");
  gtk_window_move(window, 100, 100);
  settle(0.5);
  Pointer pointer;
  PageDriver page(app, "main");
  window_buttons(page, window, view);
  drags_and_edges(window, view, pointer);
  close_through_the_page(app, window, view, pointer);
}

}  // namespace spinrok::probe
