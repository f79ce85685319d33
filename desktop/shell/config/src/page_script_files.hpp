#pragma once
// The page scripts of desktop/shell/script, compiled in from their files.

#include <span>
#include <string_view>

namespace spinrok {

struct PageScriptFile {
  std::string_view name;  // "interface.js"
  std::string_view text;
};

std::span<const PageScriptFile> page_script_files();

}  // namespace spinrok
