#include "invoke_session.hpp"

#include <utility>
#include <vector>

namespace spinrok {

namespace {

std::string line_of(const Answer& answer) {
  return std::string(answer.resolved ? "{\"ok\":" : "{\"err\":") + answer.json + "}";
}

std::string rejection(std::string_view text) {
  return line_of(Answer{false, nlohmann::json(std::string(text)).dump()});
}

std::string refusal(std::string_view text) { return rejection("spinrok-invoke: " + std::string(text)); }

bool blank(std::string_view line) { return line.find_first_not_of(" \t\r") == std::string_view::npos; }

}  // namespace

// The envelope's members are found by their extent alone, so the arguments
// reach the command as the text they were sent as, and the command's name is
// known before any of them is read. Each other member is read strictly, so a
// line that is not JSON is still refused.
std::optional<std::string> InvokeSession::handle_line(std::string_view line) {
  if (blank(line)) return std::nullopt;
  const auto members = json_object_members(line);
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

  CommandMessage message{name, ArgumentText{args.value_or("{}")}, label, nullptr};
  std::optional<Answer> answer;
  message.reply = [&](Answer a) { answer = std::move(a); };
  if (!invoke_handler(message, state_, app_)) {
    return line_of(Answer{false, nlohmann::json(unknown_command_text(message.name)).dump()});
  }
  return line_of(*answer);
}

}  // namespace spinrok
