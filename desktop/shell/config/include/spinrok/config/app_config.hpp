#pragma once
// The built-in configuration of the desktop program: identity, the main
// window's record, the content-security policy, the front-end asset store,
// the desktop shell's page script and the window permission table. Everything
// here is fixed when the program is built; nothing reads a file, an argument
// or an environment variable. No window toolkit is needed to use it, so the
// test bridge serves the same pages under the same policy.
//
// (Contract shared by the desktop shell and the test bridge; the
// implementation lives beside this header.)

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "spinrok/config/asset_store.hpp"

namespace spinrok {

struct WindowRecord {
  std::string label;
  bool create_at_start = true;
  std::string page;  // a page of the asset store, such as "index.html"
  std::string title;
  int width = 0;  // inner size, logical pixels
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  bool resizable = true;
  bool decorations = true;  // native frame and title bar
  bool transparent = false;
  std::optional<std::string> background_colour;  // none: the toolkit's own
};

// One row of the window permission table: which window labels may call a
// built-in operation of the shell ("main", or "report-*" for every label
// that begins with "report-").
struct PermissionRow {
  std::string_view operation;   // "group:name", such as "window:minimize"
  bool report_windows = false;  // granted to "report-*" as well as "main"
};

// A semantic version: MAJOR.MINOR.PATCH, an optional pre-release after "-"
// and optional build metadata after "+".
struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;
  std::string build;
  friend bool operator==(const SemanticVersion&, const SemanticVersion&) = default;
};

// None unless the text is a valid semantic version (no leading zeros in
// numeric parts, non-empty dot-separated identifiers of [0-9A-Za-z-]).
std::optional<SemanticVersion> parse_semantic_version(std::string_view text);

struct PackageRecord {
  std::string name;
  SemanticVersion version;
  std::string package_name;
  std::string description;
};

// Hashes merged into the policy when one page path is served.
struct PagePolicySources {
  std::string path;  // "/index.html"
  std::vector<std::string> script_hashes;
  std::vector<std::string> style_hashes;
};

struct AppConfig {
  std::string product_name;
  std::string version;               // "0.1.0-beta.1"
  SemanticVersion semantic_version;  // the same, parsed
  std::string identifier;            // names the application data folder
  PackageRecord package;
  std::vector<WindowRecord> windows;
  std::string content_security_policy;
  // Script hashes ("'sha256-…'") merged into the policy of every HTML page.
  std::vector<std::string> every_page_script_hashes;
  // Sources merged into the policy of single pages, by path.
  std::vector<PagePolicySources> page_policy_sources;
  std::span<const PermissionRow> permissions;  // sorted by operation
  // The program icon (PNG bytes) that every window without an icon of its
  // own shows; none when the front end's build holds no such picture.
  std::optional<std::string> window_icon_png;
};

// Builds the configuration. Call it once, on a thread with a large stack.
AppConfig create_context();

// The light program icon of an asset table ("/assets/icon-light-*.png"),
// inflated; none when the table has none or its stream is damaged.
std::optional<std::string> window_icon_from(std::span<const StoredAsset> assets);

// True when the window `label` may call the built-in `operation`.
bool operation_permitted(const AppConfig& config, std::string_view operation, std::string_view label);

// True when `group` is one of the operation groups of the table ("app",
// "path", "window", ...).
bool is_operation_group(const AppConfig& config, std::string_view group);

// The table operation of an operation as the page names it, by group
// ("window", "minimize" -> "window:minimize").
std::string table_operation(std::string_view group, std::string_view page_operation);

// The table operation of a window operation ("minimize" -> "window:minimize").
std::string window_operation(std::string_view page_operation);

// What a refused call of a built-in operation rejects with.
std::string refused_operation_text(std::string_view operation);

// The stored (Brotli) bytes of the asset with exactly this path, or none.
std::optional<std::span<const std::uint8_t>> find_asset(std::string_view path);

// A page file as a host serves it.
struct ServedFile {
  std::string path;                                    // the asset that answered, after the fallbacks
  std::string content_type;                            // from the extension
  std::string body;                                    // inflated bytes
  std::optional<std::string> content_security_policy;  // HTML pages only
};

// Serves the path of a request URL (query and fragment ignored) through the
// fallbacks: exact, + ".html", + "/index.html", the entry page. None when
// nothing answers or the stored stream is damaged.
std::optional<ServedFile> serve_page_file(const AppConfig& config, std::string_view url_path);

// The page script of the desktop shell, injected at document start in every
// window of ours: the WebKit transport followed by the shared interface.
std::string_view shell_page_script();

// The policy source that admits the shell's page script, "'sha256-" + base64
// of its SHA-256 + "'", worked out when the program is built; it is the one
// entry of `every_page_script_hashes`.
std::string_view shell_page_script_source();

}  // namespace spinrok
