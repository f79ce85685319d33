#include "invoke_session.hpp"

#include <utility>
#include <vector>

namespace spinrok {

namespace {

constexpr std::string_view kSpace = " \t\r\n";

std::string line_of(const Answer& answer) {
  return std::string(answer.resolved ? "{\"ok\":" : "{\"err\":") + answer.json + "}";
}

std::string rejection(std::string_view text) {
  return line_of(Answer{false, nlohmann::json(std::string(text)).dump()});
}

std::string refusal(std::string_view text) { return rejection("spinrok-invoke: " + std::string(text)); }

bool blank(std::string_view line) { return line.find_first_not_of(" \t\r") == std::string_view::npos; }

// --- The envelope. Its members are found by their extent alone, so the
// --- arguments reach read_message_arguments as the text they were sent as,
// --- and no value is built before its depth is known to be bounded. Each
// --- member's text is read strictly afterwards, so a line that is not JSON is
// --- still refused.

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

// The end of the value that starts at `at`, or npos. Nesting is counted, not
// recursed into; whether the brackets match is the strict reading's concern.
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

struct Member {
  std::string_view key;  // the key's JSON text, quotes included
  std::string_view value;
};

// The members of the one JSON object a line holds, in order; none when the
// line is not shaped as one object.
std::optional<std::vector<Member>> members_of(std::string_view line) {
  std::size_t at = skip_space(line, 0);
  if (at == line.size() || line[at] != '{') return std::nullopt;
  std::vector<Member> members;
  at = skip_space(line, at + 1);
  const bool empty = at < line.size() && line[at] == '}';
  while (!empty) {
    if (at >= line.size() || line[at] != '"') return std::nullopt;
    const auto key_end = string_end(line, at);
    if (key_end == std::string_view::npos) return std::nullopt;
    Member member{line.substr(at, key_end - at), {}};
    at = skip_space(line, key_end);
    if (at >= line.size() || line[at] != ':') return std::nullopt;
    at = skip_space(line, at + 1);
    const auto end = value_end(line, at);
    if (end == std::string_view::npos) return std::nullopt;
    member.value = line.substr(at, end - at);
    members.push_back(member);
    at = skip_space(line, end);
    if (at >= line.size()) return std::nullopt;
    if (line[at] == '}') break;
    if (line[at] != ',') return std::nullopt;
    at = skip_space(line, at + 1);
  }
  if (skip_space(line, at + 1) != line.size()) return std::nullopt;
  return members;
}

}  // namespace

std::optional<std::string> InvokeSession::handle_line(std::string_view line) {
  if (blank(line)) return std::nullopt;
  const auto members = members_of(line);
  if (!members) return refusal("a line must be one JSON object");

  // A repeated key keeps its last value, as in any JSON object.
  std::optional<nlohmann::json> command;
  std::optional<nlohmann::json> window;
  std::optional<std::string_view> args;
  for (const auto& member : *members) {
    const auto key = nlohmann::json::parse(member.key, nullptr, false);
    if (key.is_discarded()) return refusal("a line must be one JSON object");
    if (key == "args") {
      args = member.value;
      continue;
    }
    // Only the arguments may be deep; the rest is read under the same bound.
    auto value = read_message_arguments("", member.value);
    if (!value) return refusal("a line must be one JSON object");
    if (key == "command") command = std::move(*value);
    if (key == "window") window = std::move(*value);
  }
  if (!command || !command->is_string()) return refusal("\"command\" must be a string");
  const auto name = command->get<std::string>();

  std::string label = "main";
  if (window) {
    if (!window->is_string()) return refusal("\"window\" must be a string");
    label = window->get<std::string>();
  }
  // Only an open window can send a message.
  if (label != "main" && !shell_.window_is_open(label)) return refusal("no open window is labelled " + label);

  auto arguments = args ? read_message_arguments(name, *args) : nlohmann::json::object();
  if (!arguments) return rejection(arguments.error());

  CommandMessage message{name, std::move(*arguments), label, nullptr};
  std::optional<Answer> answer;
  message.reply = [&](Answer a) { answer = std::move(a); };
  if (!invoke_handler(message, state_, app_)) {
    return line_of(Answer{false, nlohmann::json(unknown_command_text(message.name)).dump()});
  }
  return line_of(*answer);
}

}  // namespace spinrok
