#pragma once
// Definitions of the public templates of json.hpp. Each *_json.cpp file
// includes this and instantiates them for the records it describes with the
// macros below, so the templates are compiled once per record.

#include <exception>
#include <string>

#include "json_codec.hpp"
#include "json_tape.hpp"

namespace spinrok {

namespace json {

// Runs a codec's reader and turns its outcome into the public result. No
// exception leaves the library: the only one possible is running out of memory.
template <class T, class Source>
ReadResult<T> run_reader(const Source& source, typename Source::Value root) {
  try {
    Reader<Source> reader(source);
    T value{};
    if (!Codec<T>::read(reader, root, value)) return std::unexpected(ReadError{std::move(reader.error)});
    return value;
  } catch (const std::exception& failure) {
    return std::unexpected(ReadError{failure.what()});
  }
}

// One tape per thread, kept between reads so that deriving a category does
// not allocate it anew for every payload; an unusually large one is let go.
Tape& reusable_tape();
void release_if_large(Tape& tape);

template <class T>
ReadResult<T> read_text(std::string_view text) {
  Tape& tape = reusable_tape();
  std::string error;
  if (!parse_to_tape(text, tape, error)) {
    release_if_large(tape);
    return std::unexpected(ReadError{std::move(error)});
  }
  auto result = run_reader<T>(TapeSource(tape), TapeSource::Value{0});
  release_if_large(tape);
  return result;
}

template <class T>
ReadResult<T> read_value(const nlohmann::json& value) {
  return run_reader<T>(ValueSource(), &value);
}

}  // namespace json

template <class T>
void append_json(std::string& out, const T& value) {
  json::Codec<T>::write(out, value);
}

template <class T>
std::string to_json(const T& value) {
  std::string out;
  append_json(out, value);
  return out;
}

template <class T>
ReadResult<T> from_json_text(std::string_view text) {
  return json::read_text<T>(text);
}

template <class T>
ReadResult<T> from_json_value(const nlohmann::json& value) {
  return json::read_value<T>(value);
}

}  // namespace spinrok

// Instantiations, used at namespace spinrok scope in the *_json.cpp files.
#define SPINROK_JSON_WRITER(T)                          \
  template void append_json<T>(std::string&, const T&); \
  template std::string to_json<T>(const T&)

#define SPINROK_JSON_READER(T)                                \
  template ReadResult<T> from_json_text<T>(std::string_view); \
  template ReadResult<T> from_json_value<T>(const nlohmann::json&)

#define SPINROK_JSON_CODEC(T) \
  SPINROK_JSON_WRITER(T);     \
  SPINROK_JSON_READER(T)
