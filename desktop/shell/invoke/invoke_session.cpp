#include "invoke_session.hpp"

#include <utility>

namespace spinrok {

namespace {

std::string line_of(const Answer& answer) {
  return std::string(answer.resolved ? "{\"ok\":" : "{\"err\":") + answer.json + "}";
}

std::string refusal(std::string_view text) {
  return line_of(Answer{false, nlohmann::json("spinrok-invoke: " + std::string(text)).dump()});
}

bool blank(std::string_view line) {
  return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

}  // namespace

std::optional<std::string> InvokeSession::handle_line(std::string_view line) {
  if (blank(line)) return std::nullopt;
  const auto envelope = nlohmann::json::parse(line, nullptr, false);
  if (envelope.is_discarded() || !envelope.is_object()) return refusal("a line must be one JSON object");
  const auto command = envelope.find("command");
  if (command == envelope.end() || !command->is_string()) return refusal("\"command\" must be a string");

  std::string window = "main";
  if (const auto named = envelope.find("window"); named != envelope.end()) {
    if (!named->is_string()) return refusal("\"window\" must be a string");
    window = named->get<std::string>();
  }
  // Only an open window can send a message.
  if (window != "main" && !shell_.window_is_open(window)) return refusal("no open window is labelled " + window);

  const auto args = envelope.find("args");
  CommandMessage message{command->get<std::string>(), args == envelope.end() ? nlohmann::json::object() : *args,
                         window, nullptr};
  std::optional<Answer> answer;
  message.reply = [&](Answer a) { answer = std::move(a); };
  if (!invoke_handler(message, state_, app_)) {
    return line_of(Answer{false, nlohmann::json(unknown_command_text(message.name)).dump()});
  }
  return line_of(*answer);
}

}  // namespace spinrok
