#pragma once
// Helpers shared by the records tests: fixed identifiers, JSON texts with
// identifier placeholders, and the outcome of a read on either side.

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

#include "spinrok/common/uuid.hpp"
#include "spinrok/records/json.hpp"

namespace spinrok::testing_support {

// Identifiers whose text is easy to recognise in golden strings.
inline Uuid id(std::uint8_t last) {
  Uuid::Bytes bytes{};
  bytes[0] = 0xA0;
  bytes[6] = 0x40;
  bytes[8] = 0x80;
  bytes[15] = last;
  return Uuid(bytes);
}

inline std::string id_text(std::uint8_t last) { return id(last).to_string(); }

// Replaces $A, $B, $C and $D with the texts of id(1) .. id(4).
inline std::string fill(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '$' && i + 1 < text.size() && text[i + 1] >= 'A' && text[i + 1] <= 'D') {
      out += id_text(static_cast<std::uint8_t>(text[i + 1] - 'A' + 1));
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

enum class Side { stored, argument };

inline const char* side_name(Side side) { return side == Side::stored ? "stored" : "argument"; }

// "ok" or the reader's message. On the argument side the text is first parsed
// the way the command bridge does it.
template <class T>
std::string read_outcome(Side side, std::string_view text) {
  const std::string filled = fill(text);
  ReadResult<T> result =
      side == Side::stored ? from_json_text<T>(filled) : from_json_value<T>(nlohmann::json::parse(filled));
  return result ? "ok" : result.error().message;
}

template <class T>
T read_stored(std::string_view text) {
  auto result = from_json_text<T>(fill(text));
  if (!result) throw std::runtime_error("read failed: " + result.error().message);
  return *result;
}

template <class T>
T read_argument(std::string_view text) {
  auto result = from_json_value<T>(nlohmann::json::parse(fill(text)));
  if (!result) throw std::runtime_error("read failed: " + result.error().message);
  return *result;
}

}  // namespace spinrok::testing_support
