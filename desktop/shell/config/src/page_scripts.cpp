/*
 * Joins a transport script with the shared interface.js, transport first, and keeps the WebKit
 * variant ready as one text.
 */
#include "spinrok/config/page_scripts.hpp"

#include <string>
#include <string_view>

#include "spinrok/config/app_config.hpp"

namespace spinrok {

// The files of desktop/shell/script, compiled in by embed_scripts.cmake.
std::span<const PageScriptFile> page_script_files();

std::string_view script_file(std::span<const PageScriptFile> files, std::string_view name) {
  for (const auto& file : files) {
    if (file.name == name) return file.text;
  }
  // An unknown name gives an empty view, which callers cannot tell from an empty file.
  return {};
}

std::string page_script_with_transport(std::string_view transport) {
  std::string text(transport);
  if (!text.empty() && !text.ends_with('\n')) text += '\n';
  text += script_file(page_script_files(), "interface.js");
  return text;
}

std::string_view shell_page_script() {
  // Built on the first call and kept, so the returned view stays valid.
  static const std::string text =
      page_script_with_transport(script_file(page_script_files(), "webkit_transport.js"));
  return text;
}

}  // namespace spinrok
