# cmake -DOUTPUT=file.cpp -DINPUTS="a.js;b.js" -DFUNCTION=name -P embed_scripts.cmake
#
# Writes every page script as a C++ string constant, under its file name, so
# that a host carries the exact text whose hash its policy admits. FUNCTION
# names the function that lists them (declared by the host that uses it).
set(delimiter "spinrok_js")
if(NOT FUNCTION)
  message(FATAL_ERROR "FUNCTION is not set")
endif()
set(body "")
foreach(input IN LISTS INPUTS)
  file(READ "${input}" text)
  if(text MATCHES "\\)${delimiter}\"")
    message(FATAL_ERROR "${input} contains the text that ends its C++ string")
  endif()
  get_filename_component(name "${input}" NAME)
  string(APPEND body "    {\"${name}\", R\"${delimiter}(${text})${delimiter}\"},\n")
endforeach()
if(body STREQUAL "")
  set(body "    {\"\", \"\"},\n")
endif()
file(WRITE "${OUTPUT}.tmp" "// Generated from page scripts by embed_scripts.cmake; do not edit.
#include <span>

#include \"spinrok/config/page_scripts.hpp\"

namespace spinrok {

std::span<const PageScriptFile> ${FUNCTION}();

namespace {

constexpr PageScriptFile files[] = {
${body}};

}  // namespace

std::span<const PageScriptFile> ${FUNCTION}() { return files; }

}  // namespace spinrok
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
