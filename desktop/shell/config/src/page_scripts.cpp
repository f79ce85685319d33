// The script interface each host injects: the host's own transport first
// (it defines `transport`), then the interface shared by every host.

#include <string>
#include <string_view>

#include "page_script_files.hpp"
#include "spinrok/config/app_config.hpp"

namespace spinrok {

namespace {

std::string_view script_file(std::string_view name) {
  for (const auto& file : page_script_files()) {
    if (file.name == name) return file.text;
  }
  return {};
}

std::string joined(std::string_view transport_file) {
  std::string text(script_file(transport_file));
  if (!text.empty() && !text.ends_with('\n')) text += '\n';
  text += script_file("interface.js");
  return text;
}

}  // namespace

std::string_view shell_page_script() {
  static const std::string text = joined("webkit_transport.js");
  return text;
}

std::string_view http_page_script() {
  static const std::string text = joined("http_transport.js");
  return text;
}

}  // namespace spinrok
