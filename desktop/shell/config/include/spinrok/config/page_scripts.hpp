#pragma once
// The script interface that a host injects into each of its pages: the
// host's own transport (which defines `transport`) followed by the interface
// every host shares (desktop/shell/script/interface.js).

#include <span>
#include <string>
#include <string_view>

namespace spinrok {

// One script file, compiled in from its source.
struct PageScriptFile {
  std::string_view name;  // "interface.js"
  std::string_view text;
};

// The text of the file `name` among `files`; empty when there is none.
std::string_view script_file(std::span<const PageScriptFile> files, std::string_view name);

// `transport` followed by the shared interface.
std::string page_script_with_transport(std::string_view transport);

}  // namespace spinrok
