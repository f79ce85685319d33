// THROWAWAY stand-in; see CMakeLists.txt.
#include "spinrok/config/app_config.hpp"

#include <array>

namespace spinrok {
namespace standin {
extern const std::string_view page_script;
extern const std::string_view page_script_hash;
}

namespace {
// Rows stay sorted by operation, as AppConfig::permissions expects. The array has static storage
// because the configuration keeps only a span over it.
constexpr std::array<PermissionRow, 10> kRows = {{
    {"window:close", false},         {"window:destroy", true},
    {"window:inner_size", true},     {"window:is_fullscreen", true},
    {"window:is_maximized", true},   {"window:minimize", false},
    {"window:start_dragging", true}, {"window:start_resize_dragging", false},
    {"window:toggle_maximize", false}, {"window:zz", true},
}};
constexpr std::string_view kIndex =
    "<!doctype html><html lang=\"sr\"><head><meta charset=\"UTF-8\"><title>Spinrok</title>"
    "<link rel=\"stylesheet\" href=\"/assets/app.css\"></head><body><div id=\"app\"><p>Spinrok</p></div>"
    "<script type=\"module\" src=\"/assets/app.js\"></script></body></html>";
constexpr std::string_view kCss = "body{font:24px sans-serif;background:#1d4ed8;color:#fff}";
constexpr std::string_view kJs = "document.body.dataset.loaded='1';";
}  // namespace

AppConfig create_context() {
  AppConfig config;
  config.product_name = "Spinrok";
  config.version = "0.1.0-beta.1";
  config.identifier = "org.spinrok.Spinrok";
  config.windows.push_back(WindowRecord{.label = "main", .create_at_start = true, .page = "index.html",
                                        .title = "Spinrok", .width = 1200, .height = 800,
                                        .min_width = 760, .min_height = 560});
  // No script-src here: serve_page_file appends that directive, with the script hash, when it
  // serves the HTML page.
  config.content_security_policy =
      "default-src 'self'; connect-src ipc: http://ipc.localhost; style-src 'self' 'unsafe-inline'; "
      "img-src 'self' data: blob:";
  // serve_page_file reads element 0 without a check, so this list must never be empty.
  config.every_page_script_hashes = {std::string(standin::page_script_hash)};
  config.permissions = kRows;
  return config;
}

// The first row with the operation's name decides, and an operation without a row is refused. For
// example, "report-7" may call window:destroy but not window:minimize, while "main" may call both.
bool operation_permitted(const AppConfig& config, std::string_view operation, std::string_view label) {
  for (const auto& row : config.permissions) {
    if (row.operation != operation) continue;
    return label == "main" || (row.report_windows && label.starts_with("report-"));
  }
  return false;
}

std::optional<std::span<const std::uint8_t>> find_asset(std::string_view) { return std::nullopt; }

// Cuts the URL at the first "?" or "#", so "/assets/app.js?v=2" still matches the script. Any path
// other than the two assets gets the index page, so the result is never empty.
std::optional<ServedFile> serve_page_file(const AppConfig& config, std::string_view url_path) {
  auto path = std::string(url_path.substr(0, url_path.find_first_of("?#")));
  if (path == "/assets/app.css") return ServedFile{path, "text/css", std::string(kCss), std::nullopt};
  if (path == "/assets/app.js") return ServedFile{path, "text/javascript", std::string(kJs), std::nullopt};
  return ServedFile{"/index.html", "text/html", std::string(kIndex),
                    config.content_security_policy + "; script-src 'self' " + config.every_page_script_hashes[0]};
}

// A hash source matches only a script's exact bytes, so page_script and page_script_hash have to
// change together.
std::string_view shell_page_script() { return standin::page_script; }
std::string_view http_page_script() { return {}; }

}  // namespace spinrok
