#include "json_tape.hpp"

#include <bit>
#include <exception>
#include <limits>

#include <nlohmann/json.hpp>

#include "json_integer.hpp"

namespace spinrok::json {
namespace {

// Receives nlohmann's SAX events and appends them to the tape. The stack of
// open containers lives on the heap, so nesting depth costs memory, not stack.
class TapeBuilder {
 public:
  using string_t = nlohmann::json::string_t;

  TapeBuilder(Tape& tape, std::string& error) : tape_(tape), error_(error) {}

  bool null() { return push(Kind::null, 0); }
  bool boolean(bool value) { return push(Kind::boolean, value ? 1 : 0); }
  bool number_integer(std::int64_t value) {
    // nlohmann reports only negative integers here, but stay exact regardless.
    return value < 0 ? push(Kind::negative_integer, static_cast<std::uint64_t>(value))
                     : push(Kind::unsigned_integer, static_cast<std::uint64_t>(value));
  }
  bool number_unsigned(std::uint64_t value) { return push(Kind::unsigned_integer, value); }
  bool number_float(double value, const string_t& text) {
    // An integer that reached here only because errno changed under the reader.
    if (const auto whole = integer_literal<std::uint64_t>(text)) return number_unsigned(*whole);
    if (const auto whole = integer_literal<std::int64_t>(text)) return number_integer(*whole);
    return push(Kind::floating, std::bit_cast<std::uint64_t>(value));
  }
  bool string(string_t& value) { return push_string(value); }
  bool key(string_t& value) { return push_string(value); }
  bool binary(nlohmann::json::binary_t&) { return push(Kind::other, 0); }

  bool start_object(std::size_t) { return open(Kind::object); }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(Kind::array); }
  bool end_array() { return close(); }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& failure) {
    // nlohmann reads past a complete value only to check that nothing follows.
    const bool value_complete = !tape_.tokens.empty() && open_.empty();
    error_ = value_complete ? "trailing characters" : failure.what();
    return false;
  }

 private:
  bool push(Kind kind, std::uint64_t payload) {
    if (tape_.tokens.size() >= kMaxTokens) return too_large();
    tape_.tokens.push_back(Token{kind, 0, payload});
    return true;
  }

  bool push_string(const string_t& value) {
    if (value.size() > std::numeric_limits<std::uint32_t>::max()) return too_large();
    const auto offset = tape_.strings.size();
    tape_.strings.append(value);
    if (!push(Kind::string, offset)) return false;
    tape_.tokens.back().extent = static_cast<std::uint32_t>(value.size());
    return true;
  }

  bool open(Kind kind) {
    open_.push_back(static_cast<std::uint32_t>(tape_.tokens.size()));
    return push(kind, 0);
  }

  bool close() {
    tape_.tokens[open_.back()].extent = static_cast<std::uint32_t>(tape_.tokens.size());
    open_.pop_back();
    return true;
  }

  bool too_large() {
    error_ = "text too large";
    return false;
  }

  static constexpr std::size_t kMaxTokens = std::numeric_limits<std::uint32_t>::max() - 1;

  Tape& tape_;
  std::string& error_;
  std::vector<std::uint32_t> open_;
};

}  // namespace

bool parse_to_tape(std::string_view text, Tape& tape, std::string& error) {
  tape.tokens.clear();
  tape.strings.clear();
  // nlohmann skips a leading byte-order mark; only whitespace may lead here.
  if (text.starts_with("\xEF\xBB\xBF")) {
    error = "expected value";
    return false;
  }
  // A token takes at least one byte of text, so this bounds the tape.
  tape.tokens.reserve(text.size() / 8 + 4);
  TapeBuilder builder(tape, error);
  try {
    return nlohmann::json::sax_parse(text.begin(), text.end(), &builder, nlohmann::json::input_format_t::json,
                                     /*strict=*/true);
  } catch (const std::exception& failure) {
    // Only allocation can throw here; no exception leaves the records library.
    error = failure.what();
    return false;
  }
}

}  // namespace spinrok::json
