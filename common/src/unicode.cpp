/*
 * Checks, repairs, trims, counts, filters and case-maps UTF-8 text. Apart from case mapping and
 * the white-space test, each function walks the text with one decoding step, which returns a
 * negative value for ill-formed bytes yet still moves forward. So the loops end on any input, and
 * each caller decides what a fault means: refuse, replace, keep, count or skip. The two case
 * functions pass the whole text to ICU through a shared retry loop. Nothing is remembered between
 * calls.
 */
#include "spinrok/common/unicode.hpp"

#include <unicode/ucasemap.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <climits>
#include <memory>
#include <new>
#include <stdexcept>

namespace spinrok {

namespace {

// Decodes the code point at `at` and moves past it; ill-formed input gives a
// negative value and moves past its maximal ill-formed subsequence.
UChar32 next_code_point(std::string_view text, std::size_t& at) {
  UChar32 c;
  // The macro reads the byte at `at` before it compares with the length, so callers must hold at <
  // text.size().
  U8_NEXT(text.data(), at, text.size(), c);
  return c;
}

using CaseMapper = int32_t (*)(const UCaseMap*, char*, int32_t, const char*, int32_t, UErrorCode*);

std::string map_case(std::string_view text, CaseMapper mapper) {
  // ICU takes lengths as int32_t, where a negative length means NUL-terminated, so a larger size
  // must not reach the casts below.
  if (text.size() > static_cast<std::size_t>(INT32_MAX)) {
    throw std::length_error("text too long for case mapping");
  }
  UErrorCode status = U_ZERO_ERROR;
  // "" is the root locale. A null locale would mean the process's default
  // one, and a Turkish default would map "I" to dotless "ı".
  std::unique_ptr<UCaseMap, decltype(&ucasemap_close)> map(ucasemap_open("", 0, &status), &ucasemap_close);
  if (U_FAILURE(status)) throw std::bad_alloc();

  const auto length = static_cast<int32_t>(text.size());
  // Most texts keep their length; expansions are rare and handled by retrying.
  std::string out(text.size(), '\0');
  for (;;) {
    // ICU functions return at once when handed a failed status, so the overflow of the previous
    // pass must be cleared first.
    status = U_ZERO_ERROR;
    // On overflow the return value is still the full length needed. Lower-casing "İ" starts with 2
    // bytes, is told 3 ("i" plus a combining dot), and the second pass fits.
    const int32_t needed =
        mapper(map.get(), out.data(), static_cast<int32_t>(out.size()), text.data(), length, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.resize(static_cast<std::size_t>(needed));
      continue;
    }
    if (status == U_MEMORY_ALLOCATION_ERROR) throw std::bad_alloc();
    if (U_FAILURE(status)) throw std::length_error("case mapping result too long");
    // The result may also be shorter than the buffer: upper-casing the 3-byte "ﬁ" leaves 2 bytes,
    // "FI".
    out.resize(static_cast<std::size_t>(needed));
    return out;
  }
}

}  // namespace

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    if (next_code_point(text, at) < 0) return false;
  }
  return true;
}

std::string to_valid_utf8(std::string_view text) {
  std::string out;
  // Only a first estimate: a replacement takes three bytes, so one stray byte between two letters
  // turns 3 bytes into 5.
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t start = at;
    if (next_code_point(text, at) < 0) {
      out.append("\uFFFD");
    } else {
      out.append(text.substr(start, at - start));
    }
  }
  return out;
}

std::string_view trim_white_space(std::string_view text) {
  // begin == text.size() means nothing to keep was seen yet. "  Ana  " ends with begin 2 and end
  // 5; text of white space alone leaves end at 0 and gives an empty view. The result points into
  // the caller's text.
  std::size_t begin = text.size();
  std::size_t end = 0;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t start = at;
    const UChar32 c = next_code_point(text, at);
    if (c >= 0 && is_white_space(static_cast<char32_t>(c))) continue;
    if (begin == text.size()) begin = start;
    end = at;
  }
  return begin < end ? text.substr(begin, end - begin) : std::string_view();
}

std::size_t count_scalar_values(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); ++count) next_code_point(text, at);
  return count;
}

bool is_plain_text(std::string_view text, TextKind kind) {
  for (std::size_t at = 0; at < text.size();) {
    const UChar32 c = next_code_point(text, at);
    if (c < 0) return false;
    if (u_charType(c) != U_CONTROL_CHAR) continue;
    if (kind != TextKind::name && c == '\t') continue;
    if (kind == TextKind::lines && (c == '\n' || c == '\r')) continue;
    return false;
  }
  return true;
}

bool is_invisible(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const UChar32 c = next_code_point(text, at);
    if (c < 0) return false;
    // U+3164 is a letter by category and passes only through the last test. Ill-formed bytes count
    // as visible, and empty text as invisible.
    if (!is_white_space(static_cast<char32_t>(c)) && u_charType(c) != U_FORMAT_CHAR &&
        !u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) {
      return false;
    }
  }
  return true;
}

std::string first_alphanumerics(std::string_view text, std::size_t limit) {
  std::string kept;
  // The limit counts code points kept, not bytes, and the walk stops as soon as it is reached.
  for (std::size_t at = 0, count = 0; at < text.size() && count < limit;) {
    const std::size_t start = at;
    const UChar32 c = next_code_point(text, at);
    if (c < 0) continue;
    const auto type = u_charType(c);
    if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || type == U_DECIMAL_DIGIT_NUMBER ||
        type == U_LETTER_NUMBER || type == U_OTHER_NUMBER) {
      kept.append(text.substr(start, at - start));
      ++count;
    }
  }
  return kept;
}

std::string lower_case(std::string_view text) { return map_case(text, &ucasemap_utf8ToLower); }

std::string upper_case(std::string_view text) { return map_case(text, &ucasemap_utf8ToUpper); }

}  // namespace spinrok
