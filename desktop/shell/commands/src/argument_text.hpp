#pragma once
// Reading a message's arguments out of the JSON text the page sent, member by
// member: the whole text is checked first without building anything of it,
// then each argument is read under its key only when its command takes it.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace spinrok {

class ArgumentMembers {
 public:
  // The members of `text` once the whole text has been checked: JSON, nested
  // no deeper than kMaxArgumentDepth. Strings at the top level are checked
  // where they lie; only the other values pass through the JSON reader, which
  // builds nothing here. A text that is JSON but no object holds no member.
  // The bridge's refusal text otherwise.
  static std::expected<ArgumentMembers, std::string> read(std::string_view command, std::string_view text);

  // The value text of the last member under `key`, as a JSON object keeps the
  // last of repeated keys; none when there is none.
  std::optional<std::string_view> find(std::string_view key) const;

 private:
  // Each key decoded, with its value's text. Keys too long to be any
  // argument's are kept out: they are checked, never looked up.
  std::vector<std::pair<std::string, std::string_view>> members_;
};

// One member's value text read into a value, under the nesting that is left
// inside the arguments' object. The text has been checked by
// ArgumentMembers::read, so only the nesting can refuse it.
std::expected<nlohmann::json, std::string> read_member_value(std::string_view command,
                                                             std::string_view value);

// The contents of a checked JSON string's text (its quotes included): a view
// of the text itself when it holds no escape, else the decoded text, kept in
// `decoded`.
std::string_view json_string_contents(std::string_view quoted, std::string& decoded);

}  // namespace spinrok
