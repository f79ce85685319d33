/*
 * Plays the desktop for tests by recording each request and answering at once. Open windows and
 * the failure handlers of their prints are kept by label until close_window or fail_print runs
 * them; everything else is only noted. The refuse flags are read at each call, so a test can
 * switch them midway, and a refused request leaves no record.
 */
#include "spinrok/commands/fake_shell_services.hpp"

#include <utility>

namespace spinrok {

FakeShellServices::FakeShellServices(std::optional<std::filesystem::path> data_folder,
                                     std::optional<std::filesystem::path> export_folder)
    : data_folder_(std::move(data_folder)), export_folder_(std::move(export_folder)) {}

bool FakeShellServices::open_window(const WindowSpec& spec, std::function<void()> on_destroyed) {
  if (refuse_windows || windows_.contains(spec.label)) return false;
  windows_.emplace(spec.label, std::move(on_destroyed));
  opened_.push_back(spec);
  return true;
}

bool FakeShellServices::close_window(const std::string& label) {
  const auto found = windows_.find(label);
  if (found == windows_.end()) return false;
  // The handler is taken out and the window forgotten before it runs, so a handler that looks sees
  // the window closed and may open the same label again.
  auto on_destroyed = std::move(found->second);
  windows_.erase(found);
  print_failures_.erase(label);
  if (on_destroyed) on_destroyed();
  return true;
}

bool FakeShellServices::print_window(std::string_view label, std::function<void()> on_failed) {
  if (refuse_printing) return false;
  printed_.emplace_back(label);
  // A newer print replaces the handler of an earlier one for the same label.
  print_failures_.insert_or_assign(std::string(label), std::move(on_failed));
  return true;
}

bool FakeShellServices::fail_print(const std::string& label) {
  const auto found = print_failures_.find(label);
  if (found == print_failures_.end()) return false;
  const auto on_failed = std::move(found->second);
  print_failures_.erase(found);
  if (on_failed) on_failed();
  return true;
}

bool FakeShellServices::send_event(std::string_view label, std::string_view event,
                                   std::string_view payload_json) {
  events_.push_back(SentEvent{std::string(label), std::string(event), std::string(payload_json)});
  return true;
}

bool FakeShellServices::open_folder(const std::filesystem::path& folder) {
  if (refuse_folders) return false;
  folders_.push_back(folder);
  return true;
}

void FakeShellServices::request_exit(int exit_code) { exit_code_ = exit_code; }

}  // namespace spinrok
