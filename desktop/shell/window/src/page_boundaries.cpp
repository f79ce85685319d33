#include "page_boundaries.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <array>
#include <iostream>
#include <vector>

#include "spinrok/shell/application.hpp"

namespace spinrok {

namespace {

// A refused address is told as one line, and a data: address can be long.
std::string shortened(std::string_view uri) {
  constexpr std::size_t limit = 200;
  return uri.size() <= limit ? std::string(uri) : std::string(uri.substr(0, limit)) + "…";
}

// --- Drops ------------------------------------------------------------------

std::vector<std::string> offered_targets(GdkDragContext* context) {
  std::vector<std::string> targets;
  for (GList* item = gdk_drag_context_list_targets(context); item != nullptr; item = item->next) {
    g_autofree gchar* name = gdk_atom_name(GDK_POINTER_TO_ATOM(item->data));
    if (name != nullptr) targets.emplace_back(name);
  }
  return targets;
}

bool refused_drag(GdkDragContext* context) { return drop_may_navigate(offered_targets(context)); }

// The web view's own handlers run after these: a refused drag never reaches
// them, so the page neither sees it nor loads what it carries.
gboolean on_drag_motion(GtkWidget*, GdkDragContext* context, gint, gint, guint time, gpointer) {
  if (!refused_drag(context)) return FALSE;
  gdk_drag_status(context, static_cast<GdkDragAction>(0), time);
  return TRUE;
}

gboolean on_drag_drop(GtkWidget*, GdkDragContext* context, gint, gint, guint time, gpointer) {
  if (!refused_drag(context)) return FALSE;
  gtk_drag_finish(context, FALSE, FALSE, time);
  return TRUE;
}

void on_drag_leave(GtkWidget* widget, GdkDragContext* context, guint, gpointer) {
  if (refused_drag(context)) g_signal_stop_emission_by_name(widget, "drag-leave");
}

// --- Navigation -------------------------------------------------------------

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string_view address = uri != nullptr ? uri : "";
  const bool clicked_link =
      webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
      webkit_navigation_action_is_user_gesture(action);
  NavigationVerdict verdict = judge_navigation(address, clicked_link);
  // A page opens no window of its own, not even one of the program's pages:
  // print windows are the shell's to open.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION && verdict == NavigationVerdict::follow) {
    verdict = NavigationVerdict::refuse;
  }
  switch (verdict) {
    case NavigationVerdict::follow:
      webkit_policy_decision_use(decision);
      return TRUE;
    case NavigationVerdict::open_outside:
      (*static_cast<const LinkOpener*>(data))(address);
      break;
    case NavigationVerdict::refuse:
      std::cerr << "Spinrok: the page may not go to " << shortened(address) << std::endl;
      break;
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// --- The context menu ---------------------------------------------------------

bool kept_in_field(WebKitContextMenuAction action) {
  return action == WEBKIT_CONTEXT_MENU_ACTION_CUT || action == WEBKIT_CONTEXT_MENU_ACTION_COPY ||
         action == WEBKIT_CONTEXT_MENU_ACTION_PASTE;
}

// The page shows its own menu where it has one (and then the web view is not
// asked); everywhere else the web view's would offer Back, Forward and
// Reload, which lose every tab.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit,
                         gpointer) {
  if (!webkit_hit_test_result_context_is_editable(hit)) return TRUE;
  // A copy: removing an item changes the menu's own list.
  g_autoptr(GList) items = g_list_copy(webkit_context_menu_get_items(menu));
  for (GList* item = items; item != nullptr; item = item->next) {
    auto* entry = static_cast<WebKitContextMenuItem*>(item->data);
    if (!kept_in_field(webkit_context_menu_item_get_stock_action(entry)))
      webkit_context_menu_remove(menu, entry);
  }
  return webkit_context_menu_get_n_items(menu) == 0 ? TRUE : FALSE;
}

}  // namespace

bool is_program_page(std::string_view uri) {
  return uri.size() > page_origin.size() && uri.starts_with(page_origin) && uri[page_origin.size()] == '/';
}

NavigationVerdict judge_navigation(std::string_view uri, bool clicked_link) {
  if (is_program_page(uri)) return NavigationVerdict::follow;
  if (clicked_link && (uri.starts_with("https://") || uri.starts_with("http://"))) {
    return NavigationVerdict::open_outside;
  }
  return NavigationVerdict::refuse;
}

bool drop_may_navigate(std::span<const std::string> targets) {
  // The types through which a drag carries files or addresses; text alone is
  // never loaded, only inserted where it is dropped into a field.
  static constexpr std::array<std::string_view, 5> addresses = {"text/uri-list", "_NETSCAPE_URL",
                                                                "text/x-moz-url", "application/x-moz-file",
                                                                "x-special/gnome-icon-list"};
  return std::any_of(targets.begin(), targets.end(), [](const std::string& target) {
    return std::find(addresses.begin(), addresses.end(), target) != addresses.end();
  });
}

void keep_page_in_program(WebKitWebView* view, const LinkOpener* opener) {
  g_signal_connect(view, "drag-motion", G_CALLBACK(on_drag_motion), nullptr);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drag_drop), nullptr);
  g_signal_connect(view, "drag-leave", G_CALLBACK(on_drag_leave), nullptr);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), const_cast<LinkOpener*>(opener));
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
}

}  // namespace spinrok
