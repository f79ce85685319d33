# cmake -DTRANSPORT=t.js -DINTERFACE=interface.js -DOUTPUT=file.cpp -DFUNCTION=name
#       [-DSOURCE_FUNCTION=name] [-DNAMESPACE=spinrok::x] -P page_script.cmake
#
# Writes the page script that a host injects into its pages, its own
# transport followed by the interface every host shares, as the C++ function
# FUNCTION(). SOURCE_FUNCTION(), when named, answers the policy source that
# admits exactly that text as an inline script, "'sha256-" + base64 of its
# SHA-256 + "'": the text is fixed when the program is built, and so is its
# hash. Both functions, in NAMESPACE (spinrok when not given), are declared
# by the host that uses them.
set(delimiter "spinrok_js")
foreach(variable TRANSPORT INTERFACE OUTPUT FUNCTION)
  if(NOT ${variable})
    message(FATAL_ERROR "${variable} is not set")
  endif()
endforeach()

file(READ "${TRANSPORT}" transport)
file(READ "${INTERFACE}" interface)
# Joined without a line break, the transport's last statement would run into
# the interface's first (a call of whatever the transport ends with).
if(NOT transport MATCHES "\n$")
  message(FATAL_ERROR "${TRANSPORT} must end its last line")
endif()
set(script "${transport}${interface}")
if(script MATCHES "\\)${delimiter}\"")
  message(FATAL_ERROR "the page script contains the text that ends its C++ string")
endif()

# The 32 bytes of a digest, given in hexadecimal, in base64 with padding.
function(base64_of_hex hex result)
  set(alphabet "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
  string(LENGTH "${hex}" digits)
  set(text "")
  set(at 0)
  while(at LESS digits)
    # Three bytes make four characters; the last group may hold one or two.
    string(SUBSTRING "${hex}" ${at} 6 group)
    string(LENGTH "${group}" group_digits)
    math(EXPR bytes "${group_digits} / 2")
    string(SUBSTRING "${group}000000" 0 6 group)
    math(EXPR value "0x${group}")
    math(EXPR characters "${bytes} + 1")
    foreach(shift 18 12 6 0)
      if(characters GREATER 0)
        math(EXPR index "(${value} >> ${shift}) & 63")
        string(SUBSTRING "${alphabet}" ${index} 1 character)
        string(APPEND text "${character}")
      else()
        string(APPEND text "=")
      endif()
      math(EXPR characters "${characters} - 1")
    endforeach()
    math(EXPR at "${at} + 6")
  endwhile()
  set(${result} "${text}" PARENT_SCOPE)
endfunction()

if(NOT NAMESPACE)
  set(NAMESPACE spinrok)
endif()

set(source_function "")
if(SOURCE_FUNCTION)
  string(SHA256 digest "${script}")
  base64_of_hex("${digest}" hash)
  set(source_function "
std::string_view ${SOURCE_FUNCTION}() { return \"'sha256-${hash}'\"; }
")
endif()

file(WRITE "${OUTPUT}.tmp" "// Generated from page scripts by page_script.cmake; do not edit.
#include <string_view>

namespace ${NAMESPACE} {

std::string_view ${FUNCTION}() {
  return R\"${delimiter}(${script})${delimiter}\";
}
${source_function}
}  // namespace ${NAMESPACE}
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
