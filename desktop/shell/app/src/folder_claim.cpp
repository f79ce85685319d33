#include "spinrok/program/folder_claim.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtk/gtk.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "spinrok/commands/folders.hpp"

namespace spinrok {

namespace {

namespace fs = std::filesystem;

// Hex digits of the digest in the name: 128 bits, more than enough to keep
// the folders of one user apart.
constexpr std::size_t kDigestDigits = 32;

}  // namespace

std::expected<FolderLock, FolderLock::Failure> FolderLock::take(const fs::path& folder) {
  const auto failure = [&](int error) {
    return std::unexpected(
        Failure{false, "cannot lock the data folder " + path_text(folder) + ": " + std::strerror(error)});
  };
  // Not through a symbolic link: the lock belongs to this folder, and a
  // planted link would have the program create a file wherever it points.
  const int descriptor =
      ::open((folder / lock_file_name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (descriptor < 0) return failure(errno);
  // flock, not fcntl: SQLite's own fcntl locks on the database in this
  // process would release a lock of that kind whenever it closes a file.
  if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(descriptor);
    if (error == EWOULDBLOCK) {
      return std::unexpected(
          Failure{true, "Spinrok is already running on the data folder " + path_text(folder)});
    }
    return failure(error);
  }
  return FolderLock(descriptor);
}

FolderLock::FolderLock(FolderLock&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
  if (this != &other) {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = std::exchange(other.descriptor_, -1);
  }
  return *this;
}

FolderLock::~FolderLock() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

std::string instance_name(std::string_view identifier, const fs::path& folder) {
  std::error_code error;
  fs::path real = fs::canonical(folder, error);
  if (error) real = fs::weakly_canonical(fs::absolute(folder, error), error);
  const std::string& text = real.native();
  g_autofree gchar* digest = g_compute_checksum_for_data(
      G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(text.data()), text.size());
  // An element of a bus name may not begin with a digit.
  return std::string(identifier) + ".Folder" + std::string(digest, kDigestDigits);
}

std::unique_ptr<FolderClaim> FolderClaim::claim(std::string_view identifier, const fs::path& folder,
                                                std::function<void()> present) {
  std::unique_ptr<FolderClaim> claim(new FolderClaim());
  const bool made = create_folder(folder);

  // The bus first: the start that owns the name is the one a later start
  // reaches, and a start that reaches another ends before it touches the
  // folder. Without a bus the application registers as the only one.
  const std::string name = instance_name(identifier, folder);
  if (g_application_id_is_valid(name.c_str())) {
    GtkApplication* instance = gtk_application_new(name.c_str(), G_APPLICATION_DEFAULT_FLAGS);
    claim->present_ = std::move(present);
    g_signal_connect(instance, "activate", G_CALLBACK(+[](GApplication*, gpointer data) {
                       const auto* self = static_cast<FolderClaim*>(data);
                       if (self->present_) self->present_();
                     }),
                     claim.get());
    if (!g_application_register(G_APPLICATION(instance), nullptr, nullptr)) {
      g_object_unref(instance);
    } else if (g_application_get_is_remote(G_APPLICATION(instance))) {
      // Sends the request to the owner, waits until it is out and leaves
      // the bus again; no loop runs for a remote application.
      g_application_run(G_APPLICATION(instance), 0, nullptr);
      g_object_unref(instance);
      claim->outcome_ = Outcome::handed_over;
      return claim;
    } else {
      claim->instance_ = instance;
    }
  }

  // The lock is what keeps a second program out, bus or none.
  if (!made) {
    claim->failure_ = "cannot create the data folder " + path_text(folder);
    return claim;
  }
  auto lock = FolderLock::take(folder);
  if (lock) {
    claim->lock_.emplace(std::move(*lock));
    return claim;
  }
  claim->failure_ = lock.error().reason;
  if (lock.error().held) claim->outcome_ = Outcome::refused;
  return claim;
}

// A registered application keeps its name on the bus until the process
// ends: GLib lets an application leave the bus only at the end of
// g_application_run, which this program's loop is not.
FolderClaim::~FolderClaim() {
  if (instance_ != nullptr) g_signal_handlers_disconnect_by_data(instance_, this);
}

}  // namespace spinrok
