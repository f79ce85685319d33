#include "spinrok/commands/fake_shell_services.hpp"

#include <utility>

namespace spinrok {

FakeShellServices::FakeShellServices(std::optional<std::filesystem::path> data_folder,
                                     std::optional<std::filesystem::path> export_folder)
    : data_folder_(std::move(data_folder)), export_folder_(std::move(export_folder)) {}

void FakeShellServices::tell(const std::string& line) const {
  if (narrate) narrate(line);
}

bool FakeShellServices::open_window(const WindowSpec& spec, std::function<void()> on_destroyed) {
  if (refuse_windows || windows_.contains(spec.label)) {
    tell("could not open window " + spec.label);
    return false;
  }
  windows_.emplace(spec.label, std::move(on_destroyed));
  opened_.push_back(spec);
  tell("would open window " + spec.label + " on " + spec.page + " titled \"" + spec.title + "\" " +
       std::to_string(spec.width) + "x" + std::to_string(spec.height));
  return true;
}

bool FakeShellServices::close_window(const std::string& label) {
  const auto found = windows_.find(label);
  if (found == windows_.end()) return false;
  auto on_destroyed = std::move(found->second);
  windows_.erase(found);
  tell("closed window " + label);
  if (on_destroyed) on_destroyed();
  return true;
}

bool FakeShellServices::print_window(std::string_view label) {
  if (refuse_printing) {
    tell("could not print window " + std::string(label));
    return false;
  }
  printed_.emplace_back(label);
  tell("would print window " + std::string(label));
  return true;
}

bool FakeShellServices::open_folder(const std::filesystem::path& folder) {
  if (refuse_folders) {
    tell("could not open folder " + folder.string());
    return false;
  }
  folders_.push_back(folder);
  tell("would open folder " + folder.string());
  return true;
}

void FakeShellServices::request_exit(int exit_code) {
  exit_code_ = exit_code;
  tell("would exit with code " + std::to_string(exit_code));
}

}  // namespace spinrok
