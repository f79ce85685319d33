/*
 * Turns page elements and GTK widgets into points on the screen, presses them through the X
 * pointer, and waits for what should follow. An element is given as a script expression, measured
 * in the page, moved into screen coordinates by `screen_point` and pressed at its middle. The
 * waits are bounded polls that answer false or null when time runs out. `reload_with` and
 * `choose_file` join an action to such a wait, so true means that its result was seen.
 */
#include "page_pointer.hpp"

#include <cmath>

namespace spinrok::probe {

// Put in front of a script, so each run declares these names afresh. `until` does not await its
// condition: a promise would count as true at once.
const std::string page_helpers =
    replaced(R"js(
const panel = () => document.querySelector('[role="tabpanel"]:not([hidden])');
const byText = (root, text) => [...(root || document).querySelectorAll('button')].find(
  (b) => b.innerText.trim() === text || b.getAttribute('aria-label') === text);
const until = async (condition, what = 'a condition') => {
  for (let waited = 0; waited < PATIENCE; waited += 50) {
    const value = condition();
    if (value) return value;
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error('timed out waiting for ' + what);
};
)js",
             "PATIENCE", std::to_string(static_cast<long>(kPageStateSeconds * 1000)));

// The box is relative to the page's visible area. A failed script, a missing element and one
// without size all give nothing.
std::optional<Box> element_box(WebKitWebView* view, const std::string& element) {
  const auto result =
      run_script(view, page_helpers + "const e = " + element +
                           ";"
                           "if (!e) return null;"
                           "const r = e.getBoundingClientRect();"
                           "return r.width > 0 && r.height > 0 ? [r.x, r.y, r.width, r.height] : null;");
  if (!result.ok || !result.value.is_array()) return std::nullopt;
  const auto& v = result.value;
  return Box{v[0].get<double>(), v[1].get<double>(), v[2].get<double>(), v[3].get<double>()};
}

// Page coordinates are rounded down, so 10.9 becomes 10 and -0.5 becomes -1.
std::pair<int, int> screen_point(GtkWindow* window, WebKitWebView* view, double x, double y) {
  int origin_x = 0;
  int origin_y = 0;
  gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(window)), &origin_x, &origin_y);
  int view_x = 0;
  int view_y = 0;
  gtk_widget_translate_coordinates(GTK_WIDGET(view), GTK_WIDGET(window), 0, 0, &view_x, &view_y);
  return {origin_x + view_x + static_cast<int>(std::floor(x)),
          origin_y + view_y + static_cast<int>(std::floor(y))};
}

// True says only that the press was sent, not that the element had it. The element is not scrolled
// into view.
bool click_element(GtkWindow* window, WebKitWebView* view, Pointer& pointer, const std::string& element,
                   const std::string& what) {
  const auto box = element_box(view, element);
  if (!box) {
    check(false, what + ": the element is on screen");
    return false;
  }
  const auto [x, y] = screen_point(window, view, box->x + box->width / 2, box->y + box->height / 2);
  pointer.move(x, y);
  pointer.button(true);
  pointer.button(false);
  return true;
}

// `condition` has to be an expression. Each poll carries the helpers along, so the wait survives a
// page being replaced meanwhile.
bool wait_for_script(WebKitWebView* view, const std::string& condition, double seconds) {
  return poll_script(view, page_helpers + "return !!(" + condition + ");", seconds,
                     [](const json& held) { return held == true; });
}

// The settings are stored before the reload, so the new page starts with them. The reload is put
// off by a timer to let this script answer first.
bool reload_with(WebKitWebView* view, const std::string& language, const std::string& theme) {
  const auto asked = run_script(view, "localStorage.setItem('spinrok.language', " + json(language).dump() +
                                          ");"
                                          "localStorage.setItem('spinrok.theme', " +
                                          json(theme).dump() +
                                          ");"
                                          "window.__probeBeforeReload = true;"
                                          "setTimeout(() => location.reload());"
                                          "return null;");
  if (!asked.ok) return false;
  // The mark set on the old window is gone in the new one. Without it the old page could pass at
  // once when the language stays the same.
  return wait_for_script(view,
                         "!window.__probeBeforeReload && document.readyState === 'complete' && "
                         "document.documentElement.lang === " +
                             json(language).dump() + " && document.getElementById('work-tab-home')",
                         kPageLoadSeconds);
}

GtkFileChooser* shown_file_chooser() {
  GtkWidget* shown = shown_toplevel(GTK_TYPE_FILE_CHOOSER_DIALOG);
  return shown != nullptr ? GTK_FILE_CHOOSER(shown) : nullptr;
}

GtkFileChooser* wait_for_file_chooser() {
  GtkFileChooser* chooser = nullptr;
  // The predicate stores what it finds, so `chooser` is still null if time runs out.
  wait_until([&] { return (chooser = shown_file_chooser()) != nullptr; }, kScriptSeconds);
  return chooser;
}

// The allocation is added to the origin of the GDK window the widget draws in. An origin of 100,
// 200 and a box at 20, 30 of 80 by 24 give 160, 242.
void click_widget(GtkWidget* widget, Pointer& pointer, int clicks) {
  GtkAllocation box{};
  gtk_widget_get_allocation(widget, &box);
  int x = 0;
  int y = 0;
  gdk_window_get_origin(gtk_widget_get_window(widget), &x, &y);
  pointer.move(x + box.x + box.width / 2, y + box.y + box.height / 2);
  pointer.click(clicks);
}

bool choose_file(const std::filesystem::path& file) {
  GtkFileChooser* chooser = wait_for_file_chooser();
  if (chooser == nullptr) return false;
  gtk_file_chooser_set_filename(chooser, file.c_str());
  // The chooser takes up the name later, so accepting at once could miss it. The paths are
  // compared as they stand, so `file` has to be absolute.
  const bool selected = wait_until(
      [&] {
        g_autofree gchar* chosen = gtk_file_chooser_get_filename(chooser);
        return chosen != nullptr && file == chosen;
      },
      kScriptSeconds);
  if (!selected) return false;
  GtkWidget* open = gtk_dialog_get_widget_for_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
  if (open == nullptr) return false;
  Pointer pointer;
  click_widget(open, pointer);
  // A closed dialog is the sign that the choice was accepted.
  return wait_until([] { return shown_file_chooser() == nullptr; }, kScriptSeconds);
}

}  // namespace spinrok::probe
