#pragma once
// One program per data folder. Two programs writing one database would each
// overwrite what the other shows, so a start holds its data folder for as
// long as its process lives: an exclusive lock on the file "spinrok.lock" in
// it, taken before the database is opened and let go by the system when the
// process ends, however it ends. Where the desktop has a session bus the
// holder also answers there under a name made of the folder, and a later
// start on the same folder asks it to bring its window forward and ends, as
// desktop programs do; without a bus the later start is told that the folder
// is in use.

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

typedef struct _GtkApplication GtkApplication;

namespace spinrok {

inline constexpr std::string_view lock_file_name = "spinrok.lock";

// The exclusive lock on a data folder's lock file. Processes the program
// starts do not inherit it.
class FolderLock {
 public:
  struct Failure {
    bool held = false;   // another process holds the lock
    std::string reason;  // one line, for the start's failure
  };

  // Takes the lock on `folder`'s lock file, creating the file; the folder
  // must exist. Never waits.
  static std::expected<FolderLock, Failure> take(const std::filesystem::path& folder);

  FolderLock(FolderLock&& other) noexcept;
  FolderLock& operator=(FolderLock&& other) noexcept;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock();

 private:
  explicit FolderLock(int descriptor) : descriptor_(descriptor) {}
  int descriptor_ = -1;
};

// The name under which the program on `folder` answers on the session bus:
// the application identifier and a digest of the folder's real path, so that
// two spellings of one folder (a symbolic link, "..") meet under one name.
std::string instance_name(std::string_view identifier, const std::filesystem::path& folder);

// A start's claim on its data folder.
class FolderClaim {
 public:
  enum class Outcome {
    owner,        // this start holds the folder and goes on
    handed_over,  // the program that holds the folder was asked to come forward
    refused,      // another process holds the folder and could not be asked
  };

  // Creates `folder` and claims it. `present` runs on the owner's loop each
  // time a later start on the same folder asks it to come forward.
  static std::unique_ptr<FolderClaim> claim(std::string_view identifier, const std::filesystem::path& folder,
                                            std::function<void()> present);
  ~FolderClaim();
  FolderClaim(const FolderClaim&) = delete;
  FolderClaim& operator=(const FolderClaim&) = delete;

  Outcome outcome() const { return outcome_; }
  // Why an owner holds no lock (the folder or its lock file cannot be made):
  // the set-up step stops with it before it opens the database. For a
  // refused start, why it was refused.
  const std::optional<std::string>& failure() const { return failure_; }

 private:
  FolderClaim() = default;

  Outcome outcome_ = Outcome::owner;
  std::optional<std::string> failure_;
  std::optional<FolderLock> lock_;
  GtkApplication* instance_ = nullptr;  // the bus side of the claim, kept until the process ends
  std::function<void()> present_;
};

}  // namespace spinrok
