#pragma once
// What the commands need of the desktop, served by the window shell.

#include "spinrok/commands/file_manager.hpp"
#include "spinrok/commands/shell_services.hpp"
#include "spinrok/shell/application.hpp"

namespace spinrok {

class GtkShellServices final : public ShellServices {
 public:
  explicit GtkShellServices(Application& app) : app_(app) {}

  std::optional<std::filesystem::path> data_folder() override { return app_.data_folder(); }
  // The user's download folder joined with "Spinrok", else the data folder
  // joined with "Spinrok".
  std::optional<std::filesystem::path> export_folder() override;
  bool open_window(const WindowSpec& spec, std::function<void()> on_destroyed) override {
    return app_.open_window(spec, std::move(on_destroyed));
  }
  bool print_window(std::string_view label, std::function<void()> on_failed) override {
    return app_.print_window(label, std::move(on_failed));
  }
  bool send_event(std::string_view label, std::string_view event, std::string_view payload_json) override {
    return app_.send_event(label, event, payload_json);
  }
  // With xdg-open, the path as its one argument.
  bool open_folder(const std::filesystem::path& folder) override { return launcher_.open(folder); }
  void request_exit(int exit_code) override { app_.request_exit(exit_code); }

 private:
  Application& app_;
  FileManagerLauncher launcher_;
};

}  // namespace spinrok
