#pragma once
// A desktop without a screen, for tests: the folders are given, and windows,
// print requests, opened folders and the exit request are only recorded, so
// that a test can see what the program would have done, or refused.

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "spinrok/commands/shell_services.hpp"

namespace spinrok {

class FakeShellServices final : public ShellServices {
 public:
  FakeShellServices(std::optional<std::filesystem::path> data_folder,
                    std::optional<std::filesystem::path> export_folder);

  std::optional<std::filesystem::path> data_folder() override { return data_folder_; }
  std::optional<std::filesystem::path> export_folder() override { return export_folder_; }
  bool open_window(const WindowSpec& spec, std::function<void()> on_destroyed) override;
  bool print_window(std::string_view label, std::function<void()> on_failed) override;
  bool send_event(std::string_view label, std::string_view event, std::string_view payload_json) override;
  bool open_folder(const std::filesystem::path& folder) override;
  void request_exit(int exit_code) override;

  // Destroys an open window as its user would, running its handler; its
  // prints are forgotten. False when no window has that label.
  bool close_window(const std::string& label);

  // The last print handed to the window `label` fails, as the toolkit would
  // tell long after the request was answered. False when it has no print
  // that could still fail.
  bool fail_print(const std::string& label);

  // An event sent to one window's page.
  struct SentEvent {
    std::string label;
    std::string event;
    std::string payload_json;
    friend bool operator==(const SentEvent&, const SentEvent&) = default;
  };

  bool window_is_open(const std::string& label) const { return windows_.contains(label); }
  const std::vector<WindowSpec>& opened_windows() const { return opened_; }
  const std::vector<std::string>& printed_windows() const { return printed_; }
  const std::vector<std::filesystem::path>& opened_folders() const { return folders_; }
  const std::vector<SentEvent>& sent_events() const { return events_; }
  std::optional<int> exit_code() const { return exit_code_; }

  // Failures of the desktop, to exercise the commands' failure paths.
  bool refuse_windows = false;
  bool refuse_printing = false;
  bool refuse_folders = false;

 private:
  std::optional<std::filesystem::path> data_folder_;
  std::optional<std::filesystem::path> export_folder_;
  std::map<std::string, std::function<void()>> windows_;  // open windows by label
  std::vector<WindowSpec> opened_;
  std::vector<std::string> printed_;
  std::map<std::string, std::function<void()>> print_failures_;  // the last print's, by label
  std::vector<SentEvent> events_;
  std::vector<std::filesystem::path> folders_;
  std::optional<int> exit_code_;
};

}  // namespace spinrok
