#include "spinrok/config/app_config.hpp"

#include <charconv>
#include <stdexcept>
#include <string>
#include <string_view>

#include "permissions.hpp"
#include "spinrok/config/serving.hpp"

namespace spinrok {

namespace {

constexpr std::string_view product = "Spinrok";
constexpr std::string_view version_text = "0.1.0-beta.1";

// Pages load scripts, fonts and style sheets only from the program's own
// origin. Their commands travel as script messages, which no directive
// governs, so the connection directive names no network address: a loopback
// origin there would let a page reach whatever listens on this machine.
// Inline styles stay allowed: the components and the printed reports use them.
std::string content_security_policy() {
  return "default-src 'self'; connect-src ipc:; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:";
}

WindowRecord main_window() {
  WindowRecord window;
  window.label = "main";
  window.create_at_start = true;
  window.page = "index.html";
  window.title = std::string(product);
  window.width = 1200;
  window.height = 800;
  window.min_width = 760;
  window.min_height = 560;
  window.resizable = true;
  // The record asks for the native frame; main() takes it away, because the
  // front end draws its own title bar.
  window.decorations = true;
  window.transparent = false;
  return window;
}

bool is_identifier_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool all_digits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

std::optional<std::uint64_t> numeric_part(std::string_view text) {
  if (!all_digits(text) || (text.size() > 1 && text.front() == '0')) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Dot-separated, non-empty identifiers; numeric ones of a pre-release carry
// no leading zero.
bool valid_identifiers(std::string_view text, bool numeric_without_leading_zero) {
  if (text.empty()) return false;
  std::size_t start = 0;
  while (true) {
    const auto dot = text.find('.', start);
    const auto part =
        text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (part.empty()) return false;
    for (const char c : part) {
      if (!is_identifier_char(c)) return false;
    }
    if (numeric_without_leading_zero && all_digits(part) && part.size() > 1 && part.front() == '0')
      return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

}  // namespace

std::optional<SemanticVersion> parse_semantic_version(std::string_view text) {
  SemanticVersion version;
  if (const auto plus = text.find('+'); plus != std::string_view::npos) {
    version.build = std::string(text.substr(plus + 1));
    if (!valid_identifiers(version.build, false)) return std::nullopt;
    text = text.substr(0, plus);
  }
  if (const auto dash = text.find('-'); dash != std::string_view::npos) {
    version.pre_release = std::string(text.substr(dash + 1));
    if (!valid_identifiers(version.pre_release, true)) return std::nullopt;
    text = text.substr(0, dash);
  }
  const auto first = text.find('.');
  const auto second = first == std::string_view::npos ? first : text.find('.', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const auto major = numeric_part(text.substr(0, first));
  const auto minor = numeric_part(text.substr(first + 1, second - first - 1));
  const auto patch = numeric_part(text.substr(second + 1));
  if (!major || !minor || !patch) return std::nullopt;
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

AppConfig create_context() {
  const auto version = parse_semantic_version(version_text);
  if (!version) throw std::runtime_error("the built-in version is not a semantic version");

  AppConfig config;
  config.product_name = std::string(product);
  config.version = std::string(version_text);
  config.semantic_version = *version;
  config.identifier = "org.spinrok.Spinrok";
  config.package = PackageRecord{std::string(product), *version, "spinrok-desktop", ""};
  config.windows.push_back(main_window());
  config.content_security_policy = content_security_policy();
  config.every_page_script_hashes.push_back(std::string(shell_page_script_source()));
  // The entry page has no inline script or style of its own.
  config.page_policy_sources.push_back(PagePolicySources{"/index.html", {}, {}});
  config.permissions = permission_table();
  config.window_icon_png = window_icon_from(stored_assets());
  return config;
}

std::optional<std::string> window_icon_from(std::span<const StoredAsset> assets) {
  constexpr std::string_view prefix = "/assets/icon-light-";
  constexpr std::string_view suffix = ".png";
  for (const auto& asset : assets) {
    if (asset.path.starts_with(prefix) && asset.path.ends_with(suffix)) return inflate_brotli(asset.bytes);
  }
  return std::nullopt;
}

}  // namespace spinrok
