#pragma once
// Shows a folder in the desktop's file manager, or a web address in the
// desktop's browser, through the system's opener.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace spinrok {

class FileManagerLauncher {
 public:
  // `opener` is found on PATH unless it holds a slash.
  explicit FileManagerLauncher(std::string opener = "xdg-open");
  ~FileManagerLauncher();

  FileManagerLauncher(const FileManagerLauncher&) = delete;
  FileManagerLauncher& operator=(const FileManagerLauncher&) = delete;

  // Starts the opener with the folder's absolute path as its one argument,
  // directly, never through a shell, so no character of the name can do more
  // than name the folder. Does not wait for it. False when it cannot start.
  bool open(const std::filesystem::path& folder);

  // Starts the opener with a web address as its one argument, in the same
  // way. Only "http://" and "https://" addresses are handed over, and those
  // can never be read as an option; false for any other.
  bool open_address(std::string_view address);

 private:
  bool launch(std::string argument);
  // Collects openers that have ended, so that none lingers as a zombie. The
  // program starts no thread of its own and sets no process-wide signal
  // handling, so this happens at the next launch and at destruction.
  void reap_finished();

  std::string opener_;
  std::vector<pid_t> running_;
};

}  // namespace spinrok
