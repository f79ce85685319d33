/*
 * Builds the wording of read errors and keeps the tape that text reads reuse. The describers turn
 * a refused float, string or UUID into a printable fragment that the reader templates set into
 * their messages; they explain a refusal and do not decide it. The two tape functions frame one
 * read: the tape is fetched before parsing and released after the value is built or the parse has
 * failed.
 */
#include "json_codec.hpp"

#include <charconv>

#include "json_api.hpp"

namespace spinrok::json {

std::string describe_float(double value) {
  // The shortest form that reads back as the same double, with a visible
  // fraction when it has none ("5.0", not "5") and a plain exponent ("1e20").
  char digits[64];
  const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  std::string out = "floating point `";
  bool fraction_or_exponent = false;
  for (const char* p = digits; p != end; ++p) {
    // to_chars writes 1e+20; dropping the sign gives `1e20`.
    if (*p == '+') continue;
    // The letters n and i catch nan and inf, which must not gain a ".0".
    if (*p == '.' || *p == 'e' || *p == 'n' || *p == 'i') fraction_or_exponent = true;
    out.push_back(*p);
  }
  if (!fraction_or_exponent) out.append(".0");
  out.push_back('`');
  return out;
}

std::string describe_string(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "string \"";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          out += "\\u{";
          if (byte >= 0x10) out += kHex[byte >> 4];
          out += kHex[byte & 0xF];
          out += '}';
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

namespace {

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

std::string shown(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte >= 0x20 && byte < 0x7F) return std::string(1, c);
  static constexpr char kHex[] = "0123456789abcdef";
  return std::string("\\x") + kHex[byte >> 4] + kHex[byte & 0xF];
}

// The fault of a 36-character hyphenated form starting at `offset` of `text`.
std::string hyphenated_fault(std::string_view text, std::size_t offset) {
  // The caller has matched the length first (36 from offset 0, 38 from 1, 45 from 9), so each
  // index is in range. Reported positions count from one over the whole text: the first digit
  // after "urn:uuid:" is at 10.
  for (std::size_t i = 0; i < 36; ++i) {
    const char c = text[offset + i];
    const bool hyphen_place = i == 8 || i == 13 || i == 18 || i == 23;
    if (hyphen_place && c != '-') {
      return "invalid group separator: expected `-`, found `" + shown(c) + "` at " +
             std::to_string(offset + i + 1);
    }
    if (!hyphen_place && !is_hex(c)) {
      return "invalid character: expected a hexadecimal digit, found `" + shown(c) + "` at " +
             std::to_string(offset + i + 1);
    }
  }
  return "";
}

}  // namespace

std::string describe_uuid_fault(std::string_view text) {
  std::string fault;
  switch (text.size()) {
    case 32:
      for (std::size_t i = 0; i < 32 && fault.empty(); ++i) {
        if (!is_hex(text[i])) {
          fault = "invalid character: expected a hexadecimal digit, found `" + shown(text[i]) + "` at " +
                  std::to_string(i + 1);
        }
      }
      break;
    case 36:
      fault = hyphenated_fault(text, 0);
      break;
    case 38:
      if (text.front() != '{' || text.back() != '}') {
        fault = "invalid braces: expected the hyphenated form between `{` and `}`";
      } else {
        fault = hyphenated_fault(text, 1);
      }
      break;
    case 45:
      if (text.substr(0, 9) != "urn:uuid:") {
        fault = "invalid prefix: expected `urn:uuid:` before the hyphenated form";
      } else {
        fault = hyphenated_fault(text, 9);
      }
      break;
    default:
      fault = "invalid length: expected 32, 36, 38 or 45 characters, found " + std::to_string(text.size());
  }
  // The parser has already refused the text, so a form with no fault found here still gets a
  // message.
  return fault.empty() ? "not an accepted UUID form" : fault;
}

std::string list_choices(const std::string_view* texts, std::size_t count) {
  // Two texts give "`singles` or `doubles`"; other counts get the "one of" lead and commas.
  std::string out = count == 2 ? "" : "one of ";
  for (std::size_t i = 0; i < count; ++i) {
    if (i != 0) out.append(count == 2 ? " or " : ", ");
    out.push_back('`');
    out.append(texts[i]);
    out.push_back('`');
  }
  return out;
}

Tape& reusable_tape() {
  thread_local Tape tape;
  return tape;
}

void release_if_large(Tape& tape) {
  constexpr std::size_t kKeep = std::size_t{4} << 20;  // bytes
  // Capacity is measured, not size, because a cleared buffer keeps its memory; each buffer may
  // keep up to 4 MiB. Views into the tape must no longer be in use here.
  if (tape.tokens.capacity() * sizeof(Token) > kKeep || tape.strings.capacity() > kKeep) {
    tape = Tape{};
  }
}

}  // namespace spinrok::json
