#include "json_write.hpp"

#include <array>

#include "spinrok/records/json.hpp"

namespace spinrok {

namespace json {
namespace {

// For each byte: 0 when it is copied as it is, else the letter of its short
// escape, or 'u' for the \u00xx form.
constexpr std::array<char, 256> kEscape = [] {
  std::array<char, 256> table{};
  for (int byte = 0; byte < 0x20; ++byte) table[byte] = 'u';
  table['\b'] = 'b';
  table['\t'] = 't';
  table['\n'] = 'n';
  table['\f'] = 'f';
  table['\r'] = 'r';
  table['"'] = '"';
  table['\\'] = '\\';
  return table;
}();

constexpr char kHex[] = "0123456789abcdef";

}  // namespace

void write_string(std::string& out, std::string_view text) {
  out.push_back('"');
  std::size_t run_start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const char escape = kEscape[byte];
    if (escape == 0) continue;
    out.append(text.data() + run_start, i - run_start);
    run_start = i + 1;
    if (escape == 'u') {
      const char unicode[] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0xF]};
      out.append(unicode, sizeof unicode);
    } else {
      const char short_form[] = {'\\', escape};
      out.append(short_form, sizeof short_form);
    }
  }
  out.append(text.data() + run_start, text.size() - run_start);
  out.push_back('"');
}

void write_uuid(std::string& out, const Uuid& id) {
  // Formatted here rather than through Uuid::to_string: a payload holds
  // thousands of identifiers and this form needs no allocation of its own.
  char text[38];
  char* p = text;
  *p++ = '"';
  const auto& bytes = id.bytes();
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) *p++ = '-';
    *p++ = kHex[bytes[i] >> 4];
    *p++ = kHex[bytes[i] & 0xF];
  }
  *p++ = '"';
  out.append(text, sizeof text);
}

}  // namespace json

void append_json_string(std::string& out, std::string_view text) { json::write_string(out, text); }

}  // namespace spinrok
