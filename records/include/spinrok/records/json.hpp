#pragma once
// The JSON form of every record that the program stores in a payload column
// or exchanges with the front end.
//
// Writers are exact: compact text, keys in declaration order, every key always
// written (an empty optional as null), enumerations as their snake_case texts.
// Storage compares these texts byte for byte, so equal records must always
// give equal bytes.
//
// Readers come in two flavours with the same accepted forms and messages:
//  - from_json_text reads a stored payload text: members arrive in text order
//    (a repeated record key fails), nesting is limited to 127 levels, and only
//    whitespace may follow the value;
//  - from_json_value reads a command argument that the command bridge has
//    already parsed: object keys are visited in byte order, each once.
//
// The templates are instantiated inside the records library for the types
// that travel whole: every record of domain/ and records/ that crosses a
// boundary, the lists and optionals that storage or the commands write or read
// as one value, and the scalar kinds that command arguments use (Uuid, text,
// bool, u32, u64, i64 and the enumerations). Each area's source file in
// records/src lists what it instantiates; any other type fails to link.

#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace spinrok {

// Why a JSON value could not be read as the requested type. The command bridge
// puts the message into its refusal text; storage only uses the fact.
struct ReadError {
  std::string message;
  friend bool operator==(const ReadError&, const ReadError&) = default;
};

template <class T>
using ReadResult = std::expected<T, ReadError>;

// Appends the compact JSON text of `value` to `out`.
template <class T>
void append_json(std::string& out, const T& value);

template <class T>
std::string to_json(const T& value);

// Reads a stored JSON text; only whitespace may surround the value.
template <class T>
ReadResult<T> from_json_text(std::string_view text);

// Reads the parsed JSON value of one command argument.
template <class T>
ReadResult<T> from_json_value(const nlohmann::json& value);

// Appends `text` as a JSON string with the writers' escaping, for texts that
// other code composes by hand (the version texts of storage).
void append_json_string(std::string& out, std::string_view text);

}  // namespace spinrok
