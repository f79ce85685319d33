#pragma once
// THROWAWAY stand-in for read_message_arguments of the dispatcher, until it is
// on this branch: the argument text of a command, refused when it nests
// deeper than the bound or is not JSON.

#include <expected>
#include <string>
#include <string_view>

#include "spinrok/commands/dispatcher.hpp"

namespace spinrok {

inline std::expected<Payload, std::string> read_message_arguments(std::string_view command,
                                                                  std::string_view text) {
  constexpr int bound = 128;
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > bound) return std::unexpected("invalid args for command " + std::string(command) + ": nested too deeply");
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  auto value = nlohmann::json::parse(text, nullptr, false);
  if (value.is_discarded()) return std::unexpected("invalid args for command " + std::string(command) + ": not JSON");
  return Payload(std::move(value));
}

}  // namespace spinrok
