/*
 * Answers reads on a window and its web view by asking GTK and GDK at the time of the call and
 * packing the results as JSON. read_window first handles the label list and the lookup of a
 * monitor by point, which need more than the window, and finds the rest in a table of functions.
 * Several answers need the native GDK window, which exists only once the widget is realized; until
 * then they fall back to zeros, false or null. As with other GTK code, the calls belong on the
 * thread that runs the main loop.
 */
#include "window_reads.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cctype>
#include <functional>
#include <map>

namespace spinrok {

namespace {

using nlohmann::json;

// Each inner pair starts with a string, so the json braces make an object and not an array.
json point(int x, int y) { return json{{"x", x}, {"y", y}}; }
json size(int width, int height) { return json{{"width", width}, {"height", height}}; }

// A null monitor becomes a JSON null, so callers can pass on what GDK returned without a test of
// their own, for example when no primary monitor is set.
json monitor(GdkMonitor* monitor) {
  if (monitor == nullptr) return nullptr;
  GdkRectangle area{};
  GdkRectangle work{};
  gdk_monitor_get_geometry(monitor, &area);
  // The work area is the part of the monitor left over by panels and docks, so it may be smaller
  // than the geometry and start elsewhere.
  gdk_monitor_get_workarea(monitor, &work);
  const char* model = gdk_monitor_get_model(monitor);
  // The model may be unknown. A JSON string cannot be built from a null pointer, so the name is
  // then null.
  return json{{"name", model != nullptr ? json(model) : json(nullptr)},
              {"position", point(area.x, area.y)},
              {"size", size(area.width, area.height)},
              {"work_area", {{"position", point(work.x, work.y)}, {"size", size(work.width, work.height)}}},
              {"scale_factor", gdk_monitor_get_scale_factor(monitor)}};
}

// The state is a set of bits, so one flag is tested whatever others are set. A window not yet
// realized is in no state.
bool in_state(GtkWindow* window, GdkWindowState state) {
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
  return native != nullptr && (gdk_window_get_state(native) & state) != 0;
}

// The window follows the desktop's theme: dark when the desktop asks for it
// or its theme is a dark one.
std::string theme_of(GtkWindow* window) {
  GtkSettings* settings = gtk_widget_get_settings(GTK_WIDGET(window));
  gboolean prefer_dark = FALSE;
  g_autofree gchar* name = nullptr;
  // g_object_get hands out a copy of the theme name, which g_autofree releases; the closing
  // nullptr ends the argument list.
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &name, nullptr);
  std::string lowered = name != nullptr ? name : "";
  // tolower is undefined for negative values, which a plain char can hold for bytes beyond ASCII,
  // hence the cast to unsigned char.
  for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The "||" binds before the "?", so either sign is enough: "Adwaita-dark" is dark by its name,
  // and "Adwaita" is dark only when the setting asks for it.
  return prefer_dark || lowered.find("dark") != std::string::npos ? "dark" : "light";
}

// The window with the frame the window manager draws around it.
GdkRectangle frame_of(GtkWindow* window) {
  // Stays all zero while there is no native window, and so do the outer position and size read
  // from it.
  GdkRectangle frame{};
  if (GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window)))
    gdk_window_get_frame_extents(native, &frame);
  return frame;
}

GdkDisplay* display_of(GtkWindow* window) { return gtk_widget_get_display(GTK_WIDGET(window)); }

using Read = std::function<json(GtkWindow*)>;

// The table is built on the first call and then shared by all windows, since its functions take
// the window as an argument. Its keys are views of string literals, which live as long as the
// program. Comparing a gboolean with FALSE turns an integer into a bool, so the JSON holds true or
// false and not 1 or 0.
const std::map<std::string_view, Read>& reads() {
  static const std::map<std::string_view, Read> table = {
      {"scale_factor", [](GtkWindow* w) { return json(gtk_widget_get_scale_factor(GTK_WIDGET(w))); }},
      {"inner_position",
       [](GtkWindow* w) {
         int x = 0;
         int y = 0;
         // The origin is that of the content, without the window manager's frame, in root window
         // coordinates.
         if (GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(w))) gdk_window_get_origin(native, &x, &y);
         return point(x, y);
       }},
      {"inner_size",
       [](GtkWindow* w) {
         int width = 0;
         int height = 0;
         gtk_window_get_size(w, &width, &height);
         return size(width, height);
       }},
      {"outer_position",
       [](GtkWindow* w) {
         const GdkRectangle frame = frame_of(w);
         return point(frame.x, frame.y);
       }},
      {"outer_size",
       [](GtkWindow* w) {
         const GdkRectangle frame = frame_of(w);
         return size(frame.width, frame.height);
       }},
      {"is_fullscreen", [](GtkWindow* w) { return json(in_state(w, GDK_WINDOW_STATE_FULLSCREEN)); }},
      {"is_minimized", [](GtkWindow* w) { return json(in_state(w, GDK_WINDOW_STATE_ICONIFIED)); }},
      {"is_maximized", [](GtkWindow* w) { return json(gtk_window_is_maximized(w) != FALSE); }},
      {"is_focused", [](GtkWindow* w) { return json(gtk_window_is_active(w) != FALSE); }},
      {"is_decorated", [](GtkWindow* w) { return json(gtk_window_get_decorated(w) != FALSE); }},
      {"is_resizable", [](GtkWindow* w) { return json(gtk_window_get_resizable(w) != FALSE); }},
      // The toolkit maximizes any window that may be resized, and lets every
      // window be minimized.
      {"is_maximizable", [](GtkWindow* w) { return json(gtk_window_get_resizable(w) != FALSE); }},
      {"is_minimizable", [](GtkWindow*) { return json(true); }},
      {"is_closable", [](GtkWindow* w) { return json(gtk_window_get_deletable(w) != FALSE); }},
      {"is_visible", [](GtkWindow* w) { return json(gtk_widget_get_visible(GTK_WIDGET(w)) != FALSE); }},
      {"is_enabled", [](GtkWindow* w) { return json(gtk_widget_is_sensitive(GTK_WIDGET(w)) != FALSE); }},
      {"is_always_on_top", [](GtkWindow* w) { return json(in_state(w, GDK_WINDOW_STATE_ABOVE)); }},
      {"is_always_on_bottom", [](GtkWindow* w) { return json(in_state(w, GDK_WINDOW_STATE_BELOW)); }},
      {"is_visible_on_all_workspaces",
       [](GtkWindow* w) { return json(in_state(w, GDK_WINDOW_STATE_STICKY)); }},
      {"title",
       [](GtkWindow* w) {
         // An untitled window yields a null pointer, which must not reach the json constructor.
         const char* title = gtk_window_get_title(w);
         return json(title != nullptr ? title : "");
       }},
      {"theme", [](GtkWindow* w) { return json(theme_of(w)); }},
      {"current_monitor",
       [](GtkWindow* w) {
         // GDK needs a native window to find its monitor; without one the answer is null.
         GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(w));
         return native != nullptr ? monitor(gdk_display_get_monitor_at_window(display_of(w), native))
                                  : json();
       }},
      {"primary_monitor",
       [](GtkWindow* w) { return monitor(gdk_display_get_primary_monitor(display_of(w))); }},
      {"available_monitors",
       [](GtkWindow* w) {
         GdkDisplay* display = display_of(w);
         // Made an array from the start, so that no monitors gives an empty list; a default json
         // would be null.
         json monitors = json::array();
         for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
           monitors.push_back(monitor(gdk_display_get_monitor(display, i)));
         }
         return monitors;
       }},
      {"cursor_position",
       [](GtkWindow* w) {
         int x = 0;
         int y = 0;
         GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display_of(w)));
         // The nullptr stands for the screen, which is not asked for.
         gdk_device_get_position(pointer, nullptr, &x, &y);
         return point(x, y);
       }},
  };
  return table;
}

// The screen that holds the point, or none: the toolkit's own lookup answers
// the nearest screen even for a point on none.
json monitor_at(GtkWindow* window, int x, int y) {
  GdkDisplay* display = display_of(window);
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    GdkMonitor* candidate = gdk_display_get_monitor(display, i);
    GdkRectangle area{};
    gdk_monitor_get_geometry(candidate, &area);
    // The right and bottom edges are outside: a monitor at x 1920 with width 1920 holds 1920 to
    // 3839, so 3840 belongs to its neighbour, if there is one. Where monitors overlap, as when
    // mirrored, the first in the display's order is taken.
    if (x >= area.x && y >= area.y && x - area.x < area.width && y - area.y < area.height)
      return monitor(candidate);
  }
  return nullptr;
}

std::optional<int> integer_argument(const json& args, const char* name) {
  if (!args.is_object()) return std::nullopt;
  const auto found = args.find(name);
  if (found == args.end() || !found->is_number()) return std::nullopt;
  const double value = found->get<double>();
  // Written as a negation so that NaN, which fails both comparisons, is refused too. The bounds
  // keep the value within a 32-bit int, as casting a double that does not fit is undefined.
  if (!(value >= -1e9 && value <= 1e9)) return std::nullopt;
  // The fraction is cut off towards zero: 10.9 gives 10 and -0.5 gives 0.
  return static_cast<int>(value);
}

}  // namespace

std::optional<std::expected<nlohmann::json, std::string>> read_window(std::string_view op, GtkWindow* window,
                                                                      const nlohmann::json& args,
                                                                      std::span<const std::string> labels) {
  if (op == "list") return json(std::vector<std::string>(labels.begin(), labels.end()));
  if (op == "monitor_from_point") {
    const auto x = integer_argument(args, "x");
    const auto y = integer_argument(args, "y");
    // One refusal covers a missing value, one that is no number and one out of range.
    if (!x || !y) return std::unexpected(std::string("window.monitor_from_point: x and y must be numbers"));
    return monitor_at(window, *x, *y);
  }
  const auto& table = reads();
  const auto read = table.find(op);
  // A name found nowhere gives none and not a refusal, so the caller can tell the two apart.
  if (read == table.end()) return std::nullopt;
  return read->second(window);
}

std::optional<std::expected<nlohmann::json, std::string>> read_webview(std::string_view op,
                                                                       WebKitWebView* view,
                                                                       std::span<const std::string> labels) {
  if (op == "list") return json(std::vector<std::string>(labels.begin(), labels.end()));
  GtkWidget* widget = GTK_WIDGET(view);
  if (op == "position") {
    int x = 0;
    int y = 0;
    // A view that is in no window is its own toplevel and stays at 0, 0. The zeros also stand when
    // the translation fails, since it then stores nothing.
    if (GtkWidget* top = gtk_widget_get_toplevel(widget); top != widget)
      gtk_widget_translate_coordinates(widget, top, 0, 0, &x, &y);
    return point(x, y);
  }
  // The size is the one given at the last layout, not one the view asks for.
  if (op == "size")
    return size(gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget));
  return std::nullopt;
}

}  // namespace spinrok
