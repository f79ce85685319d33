#include "dispatch.hpp"

namespace spinrok::dispatch_detail {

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

std::expected<const nlohmann::json*, std::string> find_argument(const Call& call, std::string_view key) {
  const auto* json = std::get_if<nlohmann::json>(&call.payload());
  if (json == nullptr) {
    return std::unexpected("command " + call.command() + " expected a value for key " + std::string(key) +
                           " but the IPC call used a bytes payload");
  }
  if (!json->is_object()) return nullptr;
  const auto found = json->find(std::string(key));
  if (found == json->end()) return nullptr;
  return &*found;
}

}  // namespace spinrok::dispatch_detail
