# cmake -DOUTPUT=file.cpp -DINPUTS="a.js;b.js" -P embed_scripts.cmake
#
# Writes every page script as a C++ string constant, under its file name, so
# that the program carries the exact text whose hash its policy admits.
set(delimiter "spinrok_js")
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
file(WRITE "${OUTPUT}.tmp" "// Generated from desktop/shell/script/*.js by embed_scripts.cmake; do not edit.
#include \"page_script_files.hpp\"

namespace spinrok {

namespace {

constexpr PageScriptFile files[] = {
${body}};

}  // namespace

std::span<const PageScriptFile> page_script_files() { return files; }

}  // namespace spinrok
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
