#include <string>
#include <vector>

#include "argument_text.hpp"
#include "json_integer.hpp"
#include "spinrok/commands/dispatcher.hpp"
#include "spinrok/common/unicode.hpp"

namespace spinrok {

namespace {

using nlohmann::json;

// Builds the value from the parser's events with an explicit stack of the
// open containers, and stops the parser at the first container past the
// bound. A partly built value is then simply dropped: nlohmann's destructor
// does not recurse either. Without a root it only checks: the text is read
// and its nesting counted, and nothing is kept.
class BoundedBuilder final : public nlohmann::json_sax<json> {
 public:
  // `enclosing`: the containers the text lies in, which count to the bound.
  BoundedBuilder(json* root, std::size_t enclosing) : root_(root), depth_(enclosing) {}

  bool too_deep() const { return too_deep_; }
  std::size_t error_offset() const { return error_offset_; }

  bool null() override { return scalar(nullptr); }
  bool boolean(bool value) override { return scalar(value); }
  bool number_integer(number_integer_t value) override { return scalar(value); }
  bool number_unsigned(number_unsigned_t value) override { return scalar(value); }
  bool number_float(number_float_t value, const string_t& text) override {
    // An integer that reached here only because errno changed under the reader.
    if (const auto whole = integer_literal<number_unsigned_t>(text)) return scalar(*whole);
    if (const auto whole = integer_literal<number_integer_t>(text)) return scalar(*whole);
    return scalar(value);
  }
  bool string(string_t& value) override { return scalar(std::move(value)); }
  bool binary(binary_t& value) override { return scalar(json::binary(std::move(value))); }

  bool start_object(std::size_t) override { return open(json::object()); }
  bool start_array(std::size_t) override { return open(json::array()); }
  bool key(string_t& name) override {
    key_ = std::move(name);
    return true;
  }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }

  bool parse_error(std::size_t offset, const std::string&, const nlohmann::detail::exception&) override {
    error_offset_ = offset;
    return false;
  }

 private:
  bool scalar(json&& value) {
    if (root_ != nullptr) place(std::move(value));
    return true;
  }

  // Where a new value goes: the root, the end of the open array, or the open
  // object under the last key (a repeated key keeps its last value, as
  // nlohmann's own parser does).
  json* place(json&& value) {
    if (open_.empty()) {
      *root_ = std::move(value);
      return root_;
    }
    json& container = *open_.back();
    if (container.is_array()) {
      container.push_back(std::move(value));
      return &container.back();
    }
    json& slot = container[key_];
    slot = std::move(value);
    return &slot;
  }

  bool open(json&& container) {
    if (depth_ == kMaxArgumentDepth) {
      too_deep_ = true;
      return false;
    }
    ++depth_;
    if (root_ != nullptr) open_.push_back(place(std::move(container)));
    return true;
  }

  bool close() {
    --depth_;
    if (root_ != nullptr) open_.pop_back();
    return true;
  }

  json* root_;
  std::size_t depth_;
  // The open containers, outermost first. A container's address holds while
  // it is open: only the innermost one grows.
  std::vector<json*> open_;
  std::string key_;
  bool too_deep_ = false;
  std::size_t error_offset_ = 0;
};

std::string refusal_text(std::string_view command, std::string_view detail) {
  return "invalid args for command `" + std::string(command) + "`: " + std::string(detail);
}

// Reads `text` (lying inside `enclosing` containers) into `root`, or only
// checks it when there is no root.
std::expected<void, std::string> read_bounded(std::string_view command, std::string_view text, json* root,
                                              std::size_t enclosing) {
  BoundedBuilder builder(root, enclosing);
  if (json::sax_parse(text, &builder, json::input_format_t::json, true)) return {};
  if (builder.too_deep()) {
    return std::unexpected(refusal_text(
        command, "the arguments nest deeper than " + std::to_string(kMaxArgumentDepth) + " levels"));
  }
  return std::unexpected(refusal_text(command, "the arguments are not JSON text (error at byte " +
                                                   std::to_string(builder.error_offset()) + ")"));
}

// --- Members found by their extent. Nesting is counted, not recursed into;
// --- whether brackets match and values are JSON is for their readers.

constexpr std::string_view kSpace = " \t\r\n";

std::size_t skip_space(std::string_view text, std::size_t at) {
  const auto found = text.find_first_not_of(kSpace, at);
  return found == std::string_view::npos ? text.size() : found;
}

// The end of the string that opens at `at`, or npos.
std::size_t string_end(std::string_view text, std::size_t at) {
  for (std::size_t i = at + 1; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == '"') {
      return i + 1;
    }
  }
  return std::string_view::npos;
}

// The end of the value that starts at `at`, or npos.
std::size_t value_end(std::string_view text, std::size_t at) {
  if (at >= text.size()) return std::string_view::npos;
  if (text[at] == '"') return string_end(text, at);
  if (text[at] != '{' && text[at] != '[') {
    const auto end = text.find_first_of(",}]\" \t\r\n", at);
    return end == at ? std::string_view::npos : (end == std::string_view::npos ? text.size() : end);
  }
  std::size_t depth = 0;
  for (std::size_t i = at; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      i = string_end(text, i);
      if (i == std::string_view::npos) return i;
      --i;
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if ((c == '}' || c == ']') && --depth == 0) {
      return i + 1;
    }
  }
  return std::string_view::npos;
}

// Whether the text of one string (its quotes included) is a JSON string, as
// nlohmann's reader would judge it. Without an escape the check needs no copy:
// no control character, and well-formed UTF-8.
bool is_json_string(std::string_view quoted) {
  if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') return false;
  const std::string_view inside = quoted.substr(1, quoted.size() - 2);
  if (inside.find('\\') != std::string_view::npos) {
    return json::accept(quoted);
  }
  for (const char c : inside) {
    if (static_cast<unsigned char>(c) < 0x20) return false;
  }
  return is_valid_utf8(inside);
}

// Keys longer than this are no argument's key, however they are escaped.
constexpr std::size_t kLongestKeyText = 256;

}  // namespace

std::expected<json, std::string> read_message_arguments(std::string_view command, std::string_view text) {
  json value;
  if (auto read = read_bounded(command, text, &value, 0); !read) return std::unexpected(read.error());
  return value;
}

std::optional<std::vector<JsonMember>> json_object_members(std::string_view text) {
  std::size_t at = skip_space(text, 0);
  if (at == text.size() || text[at] != '{') return std::nullopt;
  std::vector<JsonMember> members;
  at = skip_space(text, at + 1);
  const bool empty = at < text.size() && text[at] == '}';
  while (!empty) {
    if (at >= text.size() || text[at] != '"') return std::nullopt;
    const auto key_end = string_end(text, at);
    if (key_end == std::string_view::npos) return std::nullopt;
    JsonMember member{text.substr(at, key_end - at), {}};
    at = skip_space(text, key_end);
    if (at >= text.size() || text[at] != ':') return std::nullopt;
    at = skip_space(text, at + 1);
    const auto end = value_end(text, at);
    if (end == std::string_view::npos) return std::nullopt;
    member.value = text.substr(at, end - at);
    members.push_back(member);
    at = skip_space(text, end);
    if (at >= text.size()) return std::nullopt;
    if (text[at] == '}') break;
    if (text[at] != ',') return std::nullopt;
    at = skip_space(text, at + 1);
  }
  if (skip_space(text, at + 1) != text.size()) return std::nullopt;
  return members;
}

std::expected<ArgumentMembers, std::string> ArgumentMembers::read(std::string_view command,
                                                                  std::string_view text) {
  ArgumentMembers read;
  const auto members = json_object_members(text);
  bool valid = members.has_value();
  for (std::size_t i = 0; valid && i < members->size(); ++i) {
    const auto& [key, value] = (*members)[i];
    valid =
        is_json_string(key) &&
        (value.front() == '"' ? is_json_string(value) : read_bounded(command, value, nullptr, 1).has_value());
    if (valid && key.size() <= kLongestKeyText) {
      std::string decoded;
      read.members_.emplace_back(std::string(json_string_contents(key, decoded)), value);
    }
  }
  if (valid) return read;
  // Not one well-formed object: JSON of another shape holds no member, and
  // anything else is refused as the whole text's reader refuses it.
  if (auto checked = read_bounded(command, text, nullptr, 0); !checked) {
    return std::unexpected(checked.error());
  }
  if (members) {
    // A member the reader of the whole text would have taken: the checks
    // above disagree with it, and the text is refused all the same.
    return std::unexpected(refusal_text(command, "the arguments are not JSON text"));
  }
  return ArgumentMembers{};
}

std::optional<std::string_view> ArgumentMembers::find(std::string_view key) const {
  for (auto member = members_.rbegin(); member != members_.rend(); ++member) {
    if (member->first == key) return member->second;
  }
  return std::nullopt;
}

std::expected<json, std::string> read_member_value(std::string_view command, std::string_view value) {
  json read;
  if (auto done = read_bounded(command, value, &read, 1); !done) return std::unexpected(done.error());
  return read;
}

std::string_view json_string_contents(std::string_view quoted, std::string& decoded) {
  const std::string_view inside = quoted.substr(1, quoted.size() - 2);
  if (inside.find('\\') == std::string_view::npos) return inside;
  decoded = json::parse(quoted).get<std::string>();
  return decoded;
}

}  // namespace spinrok
