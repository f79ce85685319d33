#pragma once
// Text helpers for UTF-8 input typed by the organiser.
//
// Ill-formed UTF-8 never makes these functions fail or crash. Each maximal
// ill-formed subsequence (what a decoder would replace by one U+FFFD) counts
// as one scalar value that is not white space, and case mapping copies it
// unchanged. Callers that must refuse such text ask is_valid_utf8 first.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace spinrok {

// The Unicode White_Space property: U+0009..U+000D, U+0020, U+0085, U+00A0,
// U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F and U+3000.
// Invisible characters without it (U+200B, U+FEFF) are not white space.
bool is_white_space(char32_t c);

// True when the text is well-formed UTF-8 (no overlong forms, surrogates or
// values above U+10FFFF).
bool is_valid_utf8(std::string_view text);

// The text with each maximal ill-formed subsequence replaced by U+FFFD, for
// texts from outside (file names, paths) that must travel as JSON strings.
std::string to_valid_utf8(std::string_view text);

// The text without leading and trailing white space; nothing inside changes.
std::string_view trim_white_space(std::string_view text);

// The number of Unicode scalar values (not bytes, not UTF-16 units).
std::size_t count_scalar_values(std::string_view text);

// What a text is typed into, which decides the control characters it may
// hold: a name or a club none; a line of a profile (a city, a phone) a tab,
// which pasting two cells of a spreadsheet puts there; a box of several
// lines (a note) also the line feed and the carriage return.
enum class TextKind : std::uint8_t { name, line, lines };

// True when the text is well-formed UTF-8 without control characters (the
// general category Cc: U+0000..U+001F and U+007F..U+009F) other than those
// its kind may hold. Nothing else of Cc is ever typed: a NUL cuts the text
// short for every C reader, and the rest is invisible.
bool is_plain_text(std::string_view text, TextKind kind);

// True when nothing of the text can be seen: every character is white space,
// a default-ignorable code point or a format character (general category Cf),
// such as U+200B ZERO WIDTH SPACE or U+FEFF. The empty text is invisible; an
// ill-formed sequence is shown as U+FFFD and is not.
bool is_invisible(std::string_view text);

// The first `limit` letters and digits of the text, in order and as they are
// written: characters of any script with the Unicode Alphabetic property or a
// numeric general category (Nd, Nl, No). Everything else, ill-formed sequences
// included, is passed over.
std::string first_alphanumerics(std::string_view text, std::size_t limit);

// Full case mapping in the root locale: characters may expand ("ß" upper-cases
// to "SS", "İ" lower-cases to "i" + U+0307) and a capital sigma that ends a
// word lower-cases to the final small sigma. Only running out of memory
// (std::bad_alloc) or a text of 2 GiB or more (std::length_error) throws, as
// building any std::string of that size would.
std::string lower_case(std::string_view text);
std::string upper_case(std::string_view text);

}  // namespace spinrok
