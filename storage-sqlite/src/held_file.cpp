/*
 * Creates transient files that are deleted when their owner lets go, and clears away those that
 * ended processes left behind. An advisory lock links the two: HeldFile::create locks the file it
 * makes and keeps the descriptor open, and sweep_unheld_files spares a file whose lock is taken.
 * The system drops the lock when the holding process ends, so a leftover becomes free to sweep.
 * The sync, write and copy helpers return false after noting the failure.
 */
#include "held_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "spinrok/storage/file_failure.hpp"

namespace spinrok {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kCopyPieceBytes = 1024 * 1024;

// Takes or tries the advisory lock that a process holds on each of its
// transient files while it uses them.
bool lock_file(int fd, int operation) {
  for (;;) {
    if (::flock(fd, operation) == 0) return true;
    // A signal can interrupt the wait for the lock; that is tried again and not taken for a
    // failure.
    if (errno != EINTR) return false;
  }
}

bool same_file(int fd, const fs::path& path) {
  // Device and inode together identify a file, so the result is false when the path is gone or
  // names another file by now.
  struct stat held {};
  struct stat named {};
  return ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// The system's calls that a test may fail on purpose.
int open_file(const fs::path& path, int flags, mode_t mode) {
  if (const int fault = injected_system_call_fault("open")) {
    // Callers look at errno as they would after a real failed open.
    errno = fault;
    return -1;
  }
  return ::open(path.c_str(), flags, mode);
}

ssize_t write_some(int fd, const std::uint8_t* data, std::size_t size) {
  if (const int fault = injected_system_call_fault("write")) {
    errno = fault;
    return -1;
  }
  return ::write(fd, data, size);
}

// False, with the failure of the latest system call noted.
bool failed(std::string_view operation) {
  (void)system_call_failure(operation);
  return false;
}

}  // namespace

bool sync_path(const fs::path& path, int flags) {
  const std::string_view operation = (flags & O_DIRECTORY) != 0 ? "sync a folder" : "sync a file";
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return failed(operation);
  if (::fsync(fd) != 0) {
    // Noted before the close, which may overwrite errno.
    failed(operation);
    ::close(fd);
    return false;
  }
  return ::close(fd) == 0 || failed(operation);
}

bool write_all(int fd, std::span<const std::uint8_t> bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = write_some(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      // A write may take less than it was given: if 4 of 10 bytes are taken, the next round starts
      // at offset 4 with 6 left.
      done += static_cast<std::size_t>(n);
    } else if (n == 0) {
      // A result of 0 sets no errno, so the note gets a text of its own.
      note_file_failure("write a file", "the system wrote nothing");
      return false;
    } else if (errno != EINTR) {
      return failed("write a file");
    }
  }
  return true;
}

bool copy_all(int from, int to) {
  std::vector<std::uint8_t> piece(kCopyPieceBytes);
  for (;;) {
    const ssize_t n = ::read(from, piece.data(), piece.size());
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return failed("read the file to copy");
    }
    // A read may fill just part of the piece, so only its first n bytes are written. write_all has
    // already noted its own failure.
    if (!write_all(to, std::span(piece).first(static_cast<std::size_t>(n)))) return false;
  }
}

void HeldFile::remove_file(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

std::optional<HeldFile> HeldFile::create(fs::path path, Remove remove) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int fd = open_file(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
      failed("create a transient file");
      return std::nullopt;
    }
    HeldFile file(std::move(path), fd, remove);
    // A sweep may lock the new file before this call does. The call then waits until the sweep has
    // deleted the file and released it.
    if (!lock_file(fd, LOCK_EX)) {
      failed("lock a transient file");
      return std::nullopt;
    }
    // After such a deletion the descriptor still works, but the path no longer leads to it, and
    // the lock would protect nothing that others can find.
    if (same_file(fd, file.path_)) return file;
    // The path is taken back for the next attempt, and kept_ stops the destructor from deleting
    // whatever the name stands for now.
    path = std::move(file.path_);
    file.kept_ = true;
  }
  note_file_failure("create a transient file", "another process deleted it three times");
  return std::nullopt;
}

// The source is left with descriptor -1, which let_go takes as nothing to delete or close, so the
// file has one owner.
HeldFile::HeldFile(HeldFile&& other) noexcept
    : path_(std::move(other.path_)),
      fd_(std::exchange(other.fd_, -1)),
      remove_(other.remove_),
      kept_(other.kept_) {}

HeldFile& HeldFile::operator=(HeldFile&& other) noexcept {
  if (this != &other) {
    let_go();
    path_ = std::move(other.path_);
    fd_ = std::exchange(other.fd_, -1);
    remove_ = other.remove_;
    kept_ = other.kept_;
  }
  return *this;
}

HeldFile::~HeldFile() { let_go(); }

void HeldFile::let_go() {
  if (fd_ < 0) return;
  // The file is deleted while the lock is still held. If it were closed first, a sweep could
  // delete it and another process reuse the name, and this would then remove that process's file.
  if (!kept_) remove_(path_);
  ::close(std::exchange(fd_, -1));
}

std::string TransientName::name(std::string_view middle_text) const {
  return std::string(prefix) + std::string(middle_text) + std::string(suffix);
}

std::optional<std::string_view> TransientName::file_of(std::string_view name) const {
  if (database) {
    for (const auto side : kSqliteSideFiles) {
      if (name.ends_with(side)) {
        name.remove_suffix(side.size());
        break;
      }
    }
  }
  // The length test keeps prefix and suffix from sharing characters. With prefix "tmp-" and suffix
  // "-x", the name "tmp-x" matches both ends but has 5 characters where 6 are needed; the middle's
  // length would wrap below zero.
  if (name.size() < prefix.size() + suffix.size() || !name.starts_with(prefix) ||
      !name.ends_with(suffix)) {
    return std::nullopt;
  }
  const auto middle_text = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  if (!middle(middle_text)) return std::nullopt;
  return name;
}

std::expected<void, ErrorCode> sweep_unheld_files(const fs::path& folder,
                                                  std::span<const TransientName> transients) {
  std::error_code error;
  if (!fs::exists(fs::status(folder, error)) || error) return {};
  // The leftovers grouped by the transient file they belong to, so that side
  // files stay or go with their file.
  std::map<std::string, std::vector<std::string>, std::less<>> groups;
  fs::directory_iterator entry(folder, error);
  for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
    const std::string name = entry->path().filename().string();
    std::optional<std::string_view> file;
    for (const auto& transient : transients) {
      if ((file = transient.file_of(name))) break;
    }
    if (!file) continue;
    std::error_code failed;
    // symlink_status does not follow links, so a link or a folder with a matching name is left
    // alone.
    if (entry->symlink_status(failed).type() != fs::file_type::regular) continue;
    // A side file whose main file is gone still forms a group under the main file's name.
    groups[std::string(*file)].push_back(name);
  }
  // Deleting starts after the whole listing, so a failure here leaves the folder untouched.
  if (error) return file_failure("list a folder of transient files", error);

  std::error_code not_swept;
  for (const auto& [file, names] : groups) {
    // A file another process still holds is in use: it stays, with its side
    // files. One that cannot be opened (it is gone, or is a link) is held by
    // nobody. The lock is kept while the names are deleted, so that no
    // process can take the file up meanwhile.
    const int fd = ::open((folder / file).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0 && !lock_file(fd, LOCK_EX | LOCK_NB)) {
      ::close(fd);
      continue;
    }
    for (const auto& name : names) {
      std::error_code removed;
      fs::remove(folder / name, removed);
      // One failed deletion does not stop the sweep; the latest error is reported at the end. A
      // name that is already gone is no error to fs::remove.
      if (removed) not_swept = removed;
    }
    if (fd >= 0) ::close(fd);
  }
  if (not_swept) return file_failure("delete a leftover transient file", not_swept);
  return {};
}

}  // namespace spinrok
