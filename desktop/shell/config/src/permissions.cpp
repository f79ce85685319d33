// The window permission table: which windows may call each built-in
// operation of the shell. Every operation group's reading set is granted to
// the main window and to the print windows; on top of that both may move and
// destroy themselves, and only the main window, whose custom frame needs
// them, may minimize, toggle maximize, close and resize itself. An operation
// without a row is granted to no window: creating windows, setting titles,
// sizes or positions, navigating, showing and hiding are among them.

#include <algorithm>
#include <span>
#include <string>
#include <string_view>

#include "permissions.hpp"
#include "spinrok/config/app_config.hpp"

namespace spinrok {

namespace {

constexpr PermissionRow rows[] = {
    {"app:identifier", true},
    {"app:listen", true},
    {"app:name", true},
    {"app:package_type", true},
    {"app:shell_version", true},
    {"app:supports_multiple_windows", true},
    {"app:unlisten", true},
    {"app:version", true},
    {"event:emit", true},
    {"event:emit_to", true},
    {"event:listen", true},
    {"event:unlisten", true},
    {"image:create", true},
    {"image:from_bytes", true},
    {"image:from_path", true},
    {"image:rgba", true},
    {"image:size", true},
    {"menu:append", true},
    {"menu:create", true},
    {"menu:default_menu", true},
    {"menu:insert", true},
    {"menu:is_checked", true},
    {"menu:is_enabled", true},
    {"menu:item", true},
    {"menu:items", true},
    {"menu:popup", true},
    {"menu:prepend", true},
    {"menu:remove", true},
    {"menu:remove_at", true},
    {"menu:set_accelerator", true},
    {"menu:set_as_application_menu", true},
    {"menu:set_as_help_menu", true},
    {"menu:set_as_window_menu", true},
    {"menu:set_as_windows_menu", true},
    {"menu:set_checked", true},
    {"menu:set_enabled", true},
    {"menu:set_icon", true},
    {"menu:set_text", true},
    {"menu:text", true},
    {"path:basename", true},
    {"path:dirname", true},
    {"path:extname", true},
    {"path:is_absolute", true},
    {"path:join", true},
    {"path:normalize", true},
    {"path:resolve", true},
    {"path:resolve_directory", true},
    {"resources:close", true},
    {"tray:bounds", true},
    {"tray:create", true},
    {"tray:get_by_id", true},
    {"tray:remove_by_id", true},
    {"tray:set_icon", true},
    {"tray:set_icon_as_template", true},
    {"tray:set_menu", true},
    {"tray:set_menu_on_left_click", true},
    {"tray:set_temp_folder", true},
    {"tray:set_title", true},
    {"tray:set_tooltip", true},
    {"tray:set_visible", true},
    {"webview:internal_toggle_devtools", true},
    {"webview:list", true},
    {"webview:position", true},
    {"webview:size", true},
    {"window:available_monitors", true},
    {"window:close", false},  // the custom frame
    {"window:current_monitor", true},
    {"window:cursor_position", true},
    {"window:destroy", true},  // moving and closing any window of ours
    {"window:inner_position", true},
    {"window:inner_size", true},
    {"window:internal_toggle_maximize", true},
    {"window:is_always_on_bottom", true},
    {"window:is_always_on_top", true},
    {"window:is_closable", true},
    {"window:is_decorated", true},
    {"window:is_enabled", true},
    {"window:is_focused", true},
    {"window:is_fullscreen", true},
    {"window:is_maximizable", true},
    {"window:is_maximized", true},
    {"window:is_minimizable", true},
    {"window:is_minimized", true},
    {"window:is_resizable", true},
    {"window:is_visible", true},
    {"window:is_visible_on_all_workspaces", true},
    {"window:list", true},
    {"window:minimize", false},  // the custom frame
    {"window:monitor_from_point", true},
    {"window:outer_position", true},
    {"window:outer_size", true},
    {"window:primary_monitor", true},
    {"window:scale_factor", true},
    {"window:start_dragging", true},          // moving and closing any window of ours
    {"window:start_resize_dragging", false},  // the custom frame
    {"window:theme", true},
    {"window:title", true},
    {"window:toggle_maximize", false},  // the custom frame
};

constexpr bool sorted_and_unique() {
  for (std::size_t i = 1; i < std::size(rows); ++i) {
    if (!(rows[i - 1].operation < rows[i].operation)) return false;
  }
  return true;
}
static_assert(sorted_and_unique(), "the lookup searches the rows by operation");
static_assert(std::size(rows) == 98);

constexpr std::string_view main_label = "main";
constexpr std::string_view report_prefix = "report-";

}  // namespace

std::span<const PermissionRow> permission_table() { return rows; }

bool operation_permitted(const AppConfig& config, std::string_view operation, std::string_view label) {
  const auto table = config.permissions;
  const auto row =
      std::lower_bound(table.begin(), table.end(), operation,
                       [](const PermissionRow& r, std::string_view op) { return r.operation < op; });
  if (row == table.end() || row->operation != operation) return false;
  if (label == main_label) return true;
  return row->report_windows && label.starts_with(report_prefix);
}

bool is_operation_group(const AppConfig& config, std::string_view group) {
  if (group.empty()) return false;
  return std::any_of(config.permissions.begin(), config.permissions.end(), [&](const PermissionRow& row) {
    return row.operation.size() > group.size() && row.operation.starts_with(group) &&
           row.operation[group.size()] == ':';
  });
}

std::string table_operation(std::string_view group, std::string_view page_operation) {
  return std::string(group) + ":" + std::string(page_operation);
}

std::string window_operation(std::string_view page_operation) {
  return table_operation("window", page_operation);
}

std::string refused_operation_text(std::string_view operation) {
  return "Spinrok refused the window operation " + std::string(operation);
}

}  // namespace spinrok
