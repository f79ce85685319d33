#include "spinrok/commands/setup.hpp"

#include <signal.h>

#include "spinrok/commands/folders.hpp"
#include "spinrok/storage/backup.hpp"

namespace spinrok {

namespace {

// The write that raised the signal fails with EFBIG, which its caller answers.
void on_file_size_limit(int) {}

// The signal is caught rather than ignored: a caught signal is back at its
// default in the programs this one starts (the web view's processes, the file
// manager), where an ignored one would stay ignored.
void fail_writes_past_file_size_limit() {
  struct sigaction action {};
  action.sa_handler = &on_file_size_limit;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGXFSZ, &action, nullptr);
}

}  // namespace

std::expected<SharedData, std::string> set_up_shared_data(const std::filesystem::path& data_folder,
                                                          std::ostream& diagnostics, const SystemClock& now,
                                                          const CopyPause& pause) {
  // Every host comes through here before its first write: the automatic
  // backup below is a copy of the whole database.
  fail_writes_past_file_size_limit();
  if (!create_folder(data_folder)) {
    return std::unexpected("cannot create the data folder " + path_text(data_folder));
  }
  auto store = Store::open(data_folder / database_file_name);
  if (!store) {
    return std::unexpected("cannot open the database " + path_text(data_folder / database_file_name) + ": " +
                           store.error().message);
  }
  // Nothing else can reach the store yet: no command is served before the
  // shared state below exists. What an interrupted backup, import or restore
  // left goes first; one that cannot be deleted costs space, not correctness.
  const auto backups = data_folder / backups_folder_name;
  (void)sweep_backup_leftovers(backups);
  if (const auto backup = run_automatic_backup(*store, backups, now, pause); !backup) {
    diagnostics << "Automatic backup failed: " << error_code_debug_name(backup.error()) << std::endl;
  }
  return SharedData{
      std::make_unique<Database>(OpenDatabase{std::move(*store), Uuid::random_v4, now}),
      std::make_unique<PrintReports>(),
  };
}

}  // namespace spinrok
