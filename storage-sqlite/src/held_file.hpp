#pragma once
// Files that a process writes under a transient name and holds under an
// advisory lock while it uses them: a backup before its rename, an upload and
// a stage while a restore checks them, a kept file before its rename. Another
// program may be working on the same folder (two windows on one data folder),
// so the lock, not the name, tells a leftover of a process that was killed
// half way from a file in use, and a sweep deletes only the leftovers.

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "spinrok/common/error_code.hpp"

namespace spinrok {

// fsync of a file or, with O_DIRECTORY, of a folder's entries.
bool sync_path(const std::filesystem::path& path, int flags);

// Writes all of `bytes`, again after an interrupted write.
bool write_all(int fd, std::span<const std::uint8_t> bytes);

// Writes what can be read from `from`, to its end, into `to`. False, with the
// system's reason noted, when a read or a write fails.
bool copy_all(int from, int to);

// A transient file of this process, held under its lock from its creation
// until it is deleted, so that no other process's sweep deletes it in use.
// Whatever SQLite opens on the file must be closed before this is destroyed:
// closing any descriptor of a file drops every POSIX lock that the process
// holds on it, SQLite's included.
class HeldFile {
 public:
  // What deleting the file means: the file alone, or with whatever else
  // belongs to it (a database's sidecars). Failures are ignored.
  using Remove = void (*)(const std::filesystem::path& path);
  static void remove_file(const std::filesystem::path& path);

  // Creates `path`, which must not exist yet. A sweep that found the new
  // file before it was locked deletes it under the lock; then the name no
  // longer names the locked file, and the file is made again.
  static std::optional<HeldFile> create(std::filesystem::path path, Remove remove = remove_file);

  HeldFile(HeldFile&& other) noexcept;
  HeldFile& operator=(HeldFile&& other) noexcept;
  ~HeldFile();

  int descriptor() const { return fd_; }

  // The file has become something other than a transient file (a backup
  // under its final name): it stays when this is destroyed.
  void keep() { kept_ = true; }

 private:
  HeldFile(std::filesystem::path path, int fd, Remove remove)
      : path_(std::move(path)), fd_(fd), remove_(remove) {}

  // Deletes the file, unless it is kept, and only then lets go of it.
  void let_go();

  std::filesystem::path path_;
  int fd_ = -1;
  Remove remove_ = remove_file;
  bool kept_ = false;
};

// What SQLite keeps beside a database file while it is open, and can leave
// behind: a read-only connection to a WAL file cannot remove its -wal and
// -shm.
inline constexpr std::array<std::string_view, 3> kSqliteSideFiles = {"-journal", "-wal", "-shm"};

// One kind of transient file's name: a prefix, what the program puts after
// it (a new UUID, or the final name of the file it becomes) and a suffix. The
// code that makes such a file and the sweep that deletes what a killed
// process left use the same definition, so that a sweep takes exactly the
// names the program makes, never a person's file that merely looks alike.
struct TransientName {
  std::string_view prefix;
  bool (*middle)(std::string_view text);  // what the program puts there
  std::string_view suffix;
  bool database = false;  // SQLite's side files belong to the file

  std::string name(std::string_view middle_text) const;

  // The transient file that a name in a folder belongs to: the name itself,
  // or for a database the file whose SQLite side file it is; none for a name
  // that the program does not make.
  std::optional<std::string_view> file_of(std::string_view name) const;
};

// Deletes the transient files of `folder`, named as one of `transients`, that
// no process holds, each with its SQLite side files. Only regular files go: a
// folder, a link or a pipe under such a name is not the program's. A folder
// that does not exist holds nothing to sweep; storage when the folder cannot
// be listed or a leftover cannot be deleted.
std::expected<void, ErrorCode> sweep_unheld_files(const std::filesystem::path& folder,
                                                  std::span<const TransientName> transients);

}  // namespace spinrok
