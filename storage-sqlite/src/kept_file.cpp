#include "spinrok/storage/kept_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "held_file.hpp"
#include "spinrok/storage/file_failure.hpp"

namespace spinrok {

namespace fs = std::filesystem;

namespace {

// The transient name is the final one behind this prefix: hidden, since the
// folder is one the person looks into, and never taken for a kept file.
constexpr TransientName pending_name(KeptFileNames names) { return {".pending-", names, ""}; }

// Fills a held transient file through `fill`, syncs it and gives it the
// target's name.
std::expected<void, ErrorCode> publish(const fs::path& target, KeptFileNames names,
                                       const std::function<bool(int fd)>& fill) {
  const fs::path folder = target.parent_path();
  const std::string name = target.filename().string();
  if (!names(name)) {
    note_file_failure("name a kept file", "no sweep would take its transient name");
    return std::unexpected(ErrorCode::storage);
  }
  const std::array transient = {pending_name(names)};
  // Leftovers are swept as they are met; one that cannot be deleted is no
  // reason to refuse this write.
  (void)sweep_unheld_files(folder, transient);
  const fs::path pending_path = folder / transient[0].name(name);
  auto pending = HeldFile::create(pending_path);
  if (!pending) return std::unexpected(ErrorCode::storage);
  if (!fill(pending->descriptor())) return std::unexpected(ErrorCode::storage);
  if (::fsync(pending->descriptor()) != 0) return system_call_failure("sync a file");
  std::error_code error;
  fs::rename(pending_path, target, error);
  if (error) return file_failure("rename a finished file", error);
  pending->keep();
  // The file is whole under its name; only the name's durability is in
  // question, and the file stays either way.
  if (!sync_path(folder, O_RDONLY | O_DIRECTORY)) return std::unexpected(ErrorCode::storage);
  return {};
}

}  // namespace

std::expected<void, ErrorCode> save_kept_file(const fs::path& target, std::string_view content,
                                              KeptFileNames names) {
  return publish(target, names, [&](int fd) {
    return write_all(fd, {reinterpret_cast<const std::uint8_t*>(content.data()), content.size()});
  });
}

std::expected<void, ErrorCode> copy_kept_file(const fs::path& source, const fs::path& target,
                                              KeptFileNames names) {
  const int from = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (from < 0) return system_call_failure("open the file to copy");
  const auto copied = publish(target, names, [&](int fd) { return copy_all(from, fd); });
  ::close(from);
  return copied;
}

}  // namespace spinrok
