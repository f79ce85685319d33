/*
 * Words and logs the bridge's refusals, and looks up a command's arguments in whichever form the
 * payload has: bytes, parsed JSON or checked text. `find_argument` tells three outcomes apart: a
 * pointer to the value, a null pointer for an absent key, and an error text. Values read from text
 * are kept in the `Call`, so the returned pointers stay valid while it lasts.
 */
#include "dispatch.hpp"

#include "spinrok/commands/log.hpp"

namespace spinrok::dispatch_detail {

void refuse(Call& call, std::string_view reason, std::string_view text) {
  log_refusal(call.window_label().value_or(""), "the command " + call.command(), reason);
  call.reject(text);
}

std::string unreadable_argument_reason(std::string_view key, const nlohmann::json& value) {
  return "the argument `" + std::string(key) + "` cannot be read from the " + value.type_name() + " sent";
}

std::string missing_state_text(std::string_view key, std::string_view command) {
  return "state not registered for key `" + std::string(key) + "` on command `" + std::string(command) +
         "`: the shell has not finished setting up";
}

std::string shared_window_text(std::string_view command) {
  return "command `" + std::string(command) +
         "` came from a web view that is not the only web view of its window";
}

std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view detail) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(detail);
}

std::expected<const nlohmann::json*, std::string> find_argument(Call& call, std::string_view key,
                                                                bool only_strings) {
  if (std::holds_alternative<BytesPayload>(call.payload())) {
    return std::unexpected("command " + call.command() + " expected a value for key " + std::string(key) +
                           " but the IPC call used a bytes payload");
  }
  if (const auto* json = std::get_if<nlohmann::json>(&call.payload())) {
    // JSON that is no object has no keys, so the argument counts as absent, not as an error. A key
    // holding JSON null is different: it gives a pointer to that null.
    if (!json->is_object()) return nullptr;
    const auto found = json->find(std::string(key));
    if (found == json->end()) return nullptr;
    return &*found;
  }
  // The call's members must have been set before this point for a text payload; the optional is
  // dereferenced unchecked.
  const auto value = call.members()->find(key);
  if (!value) return nullptr;
  // An empty array or object is enough for the type refusal: a long list sent where a string
  // belongs becomes `[]`, still reported as an array.
  if (only_strings && (value->front() == '[' || value->front() == '{')) {
    return &call.keep(value->front() == '[' ? nlohmann::json::array() : nlohmann::json::object());
  }
  auto read = read_member_value(call.command(), *value);
  if (!read) return std::unexpected(read.error());
  return &call.keep(std::move(*read));
}

std::optional<std::string_view> find_string_in_place(Call& call, std::string_view key) {
  if (!std::holds_alternative<ArgumentText>(call.payload())) return std::nullopt;
  const auto value = call.members()->find(key);
  if (!value || value->front() != '"') return std::nullopt;
  // `keep_text` adds a string owned by the call, so a decoded text outlives this function.
  return json_string_contents(*value, call.keep_text());
}

}  // namespace spinrok::dispatch_detail
