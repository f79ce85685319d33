#pragma once
// A stored payload text parsed once into a flat token tape.
//
// nlohmann's SAX parser does the lexing (strict UTF-8, surrogate pairs joined,
// raw control bytes refused) without recursion; the tape keeps every token in
// text order, duplicates included, and each array or object token records
// where its value ends. A reader therefore skips any value, however deeply
// nested, with one jump, and never recurses into what it does not read.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace spinrok::json {

enum class Kind : std::uint8_t {
  null,
  boolean,
  unsigned_integer,  // an integer from 0 to 2^64 - 1
  negative_integer,  // an integer from -2^63 to -1
  floating,          // a number with a fraction or exponent, or beyond 64 bits
  string,
  array,
  object,
  other,  // binary or discarded values of a parsed argument
};

struct Token {
  Kind kind = Kind::null;
  // Strings: the length in bytes. Arrays and objects: the index of the first
  // token after the value. Scalars: unused.
  std::uint32_t extent = 0;
  // Booleans, integers (two's complement for negatives), the bits of a double,
  // or a string's offset in Tape::strings.
  std::uint64_t payload = 0;
};

struct Tape {
  std::vector<Token> tokens;  // an object's members are its key and value tokens, in turn
  std::string strings;        // decoded strings and keys, back to back
};

// Parses `text` (one JSON value with optional surrounding whitespace) into
// `tape`. On failure returns false and sets `error`.
bool parse_to_tape(std::string_view text, Tape& tape, std::string& error);

}  // namespace spinrok::json
