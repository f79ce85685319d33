#pragma once
// Reading a JSON body that a page sent. The nesting is bounded before the
// text is parsed, so that a hostile page cannot exhaust the stack of the
// program with a deeply nested message; the parse itself is not recursive.

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace spinrok::test_bridge {

inline constexpr int max_argument_nesting = 64;

inline std::expected<nlohmann::json, std::string> read_arguments(std::string_view text) {
  int depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (const char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '{' || c == '[') {
      if (++depth > max_argument_nesting) return std::unexpected("the message is nested too deeply");
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return nlohmann::json::object();
  auto value = nlohmann::json::parse(text, nullptr, false);
  if (value.is_discarded()) return std::unexpected("the message is not JSON");
  return value;
}

}  // namespace spinrok::test_bridge
