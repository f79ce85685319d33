#pragma once
// The desktop as spinrok-invoke and the fuzzer stand in for it: the folders
// are given, and a window, a print, an opened folder or the exit is only
// told, one line each, to whoever runs the tool. Windows stay open for the
// whole session: nobody is there to close them.

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "spinrok/commands/shell_services.hpp"

namespace spinrok {

class HeadlessShell final : public ShellServices {
 public:
  HeadlessShell(std::filesystem::path data_folder, std::filesystem::path export_folder,
                std::function<void(const std::string&)> tell = {})
      : data_folder_(std::move(data_folder)),
        export_folder_(std::move(export_folder)),
        tell_(std::move(tell)) {}

  std::optional<std::filesystem::path> data_folder() override { return data_folder_; }
  std::optional<std::filesystem::path> export_folder() override { return export_folder_; }
  bool open_window(const WindowSpec& spec, std::function<void()> on_destroyed) override;
  bool print_window(std::string_view label, std::function<void()> on_failed) override;
  bool send_event(std::string_view label, std::string_view event, std::string_view payload_json) override;
  bool open_folder(const std::filesystem::path& folder) override;
  void request_exit(int exit_code) override;

  bool window_is_open(const std::string& label) const { return windows_.contains(label); }
  // The label of the window opened last, which a script names next.
  const std::optional<std::string>& latest_window() const { return latest_window_; }
  std::optional<int> exit_code() const { return exit_code_; }

 private:
  void tell(const std::string& line) const;

  std::filesystem::path data_folder_;
  std::filesystem::path export_folder_;
  std::function<void(const std::string&)> tell_;
  std::set<std::string, std::less<>> windows_;
  std::optional<std::string> latest_window_;
  std::optional<int> exit_code_;
};

}  // namespace spinrok
