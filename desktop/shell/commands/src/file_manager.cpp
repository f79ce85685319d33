/*
 * Starts an outside program on a folder or web address and tracks each child by process id until
 * it has been waited for. Both public calls check their argument, then share launch, which adds
 * the new id to running_. Finished children are collected by the next call or the destructor,
 * since no thread waits for them.
 */
#include "spinrok/commands/file_manager.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "spinrok/storage/file_failure.hpp"

extern char** environ;

namespace spinrok {

FileManagerLauncher::FileManagerLauncher(std::string opener) : opener_(std::move(opener)) {}

FileManagerLauncher::~FileManagerLauncher() { reap_finished(); }

bool FileManagerLauncher::open(const std::filesystem::path& folder) {
  reap_finished();
  std::error_code error;
  // An absolute path starts with '/', so the opener can never read it as an option.
  const std::filesystem::path absolute = std::filesystem::absolute(folder, error);
  if (error) {
    note_file_failure("make the folder's path absolute", error);
    return false;
  }
  return launch(absolute.native());
}

bool FileManagerLauncher::open_address(std::string_view address) {
  if (!address.starts_with("http://") && !address.starts_with("https://")) return false;
  reap_finished();
  return launch(std::string(address));
}

bool FileManagerLauncher::launch(std::string argument) {
  std::string program = opener_;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t child = 0;
  // posix_spawnp returns the error number instead of setting errno, so the failure is built from
  // that result.
  if (const int failed = posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ);
      failed != 0) {
    note_file_failure("start the file manager", std::error_code(failed, std::generic_category()));
    return false;
  }
  running_.push_back(child);
  return true;
}

void FileManagerLauncher::reap_finished() {
  std::erase_if(running_, [](pid_t child) {
    int status = 0;
    pid_t reaped;
    do {
      // With WNOHANG a child still running gives 0 and stays listed, so neither a call nor the
      // destructor blocks on it.
      reaped = waitpid(child, &status, WNOHANG);
    } while (reaped < 0 && errno == EINTR);
    // Reaped, or no longer ours to wait for: either way done with it.
    return reaped != 0;
  });
}

}  // namespace spinrok
