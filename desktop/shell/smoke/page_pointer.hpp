// Reaching the page's elements as a person does: where an element lies on
// the screen, a press and release of the X pointer there, and the page's
// display settings changed and loaded again.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "probe_support.hpp"

namespace spinrok::probe {

// Functions every page script below may use: `panel()` (the shown tab
// panel), `byText(root, text)` (the button whose text or label is `text`)
// and `until(condition)` (waits as long as a state of the page may take to
// come, kPageStateSeconds, then throws).
extern const std::string page_helpers;

// A rectangle in the page's viewport (CSS pixels, which are screen pixels
// here).
struct Box {
  double x = 0, y = 0, width = 0, height = 0;
};

// The box of the element that the script expression `element` finds, when it
// finds one that is drawn.
std::optional<Box> element_box(WebKitWebView* view, const std::string& element);

// The screen point of a point in the page of `window`.
std::pair<int, int> screen_point(GtkWindow* window, WebKitWebView* view, double x, double y);

// Moves the pointer to the middle of the element and clicks it; false (and a
// failed check) when the element is not there.
bool click_element(GtkWindow* window, WebKitWebView* view, Pointer& pointer, const std::string& element,
                   const std::string& what);

// Serves the loop until the script expression is true in the page.
bool wait_for_script(WebKitWebView* view, const std::string& condition, double seconds = kPageStateSeconds);

// Stores the language and theme as the page's settings and loads the page
// again; true once the new page shows its title bar.
bool reload_with(WebKitWebView* view, const std::string& language, const std::string& theme);

// The file chooser the web view has on screen, or null.
GtkFileChooser* shown_file_chooser();
// The same, waiting for one to show.
GtkFileChooser* wait_for_file_chooser();

// Moves the pointer to the middle of a widget of the program's own windows
// (a dialog's button) and clicks it, once or twice.
void click_widget(GtkWidget* widget, Pointer& pointer, int clicks = 1);

// Chooses `file` in the file chooser the web view has opened (or opens
// within seconds), as a person does: select it, then click Open. True once
// the dialog has gone.
bool choose_file(const std::filesystem::path& file);

}  // namespace spinrok::probe
