#pragma once
// The byte-level pieces of the canonical writer: strings, identifiers and
// integers exactly as every record writes them.

#include <charconv>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

#include "spinrok/common/uuid.hpp"

namespace spinrok::json {

// Quotes and escapes `text`: the quote, the backslash and the bytes below
// 0x20 are escaped (\b \t \n \f \r, others as \u00xx in lower case); every
// other byte, non-ASCII included, is copied unchanged.
void write_string(std::string& out, std::string_view text);

// The 36-character lower-case hyphenated form, in quotes.
void write_uuid(std::string& out, const Uuid& id);

template <std::integral Int>
void write_integer(std::string& out, Int value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

inline void write_bool(std::string& out, bool value) { out.append(value ? "true" : "false"); }

inline void write_null(std::string& out) { out.append("null"); }

}  // namespace spinrok::json
