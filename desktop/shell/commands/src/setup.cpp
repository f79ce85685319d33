#include "spinrok/commands/setup.hpp"

#include "spinrok/commands/folders.hpp"
#include "spinrok/storage/backup.hpp"

namespace spinrok {

std::expected<SharedData, std::string> set_up_shared_data(const std::filesystem::path& data_folder,
                                                          std::ostream& diagnostics, const SystemClock& now,
                                                          const CopyPause& pause) {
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
