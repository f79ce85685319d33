#pragma once
// The set-up step that every host of the commands runs before it serves the
// first command: the data folder, the database in it, the automatic backup,
// and the two pieces of shared state. The desktop program and spinrok-invoke
// both go through it, so a database opened by either is treated alike.

#include <expected>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "spinrok/commands/database.hpp"
#include "spinrok/commands/print_reports.hpp"

namespace spinrok {

inline constexpr std::string_view database_file_name = "spinrok.sqlite";
inline constexpr std::string_view backups_folder_name = "backups";

// The shared state a host registers. Neither is ever replaced.
struct SharedData {
  std::unique_ptr<Database> database;
  std::unique_ptr<PrintReports> reports;
};

// First makes a write past the process's file-size limit (RLIMIT_FSIZE) fail
// as on a full disk, with EFBIG, so that it answers storage and the process
// goes on, where the system would end it with SIGXFSZ.
// Creates `data_folder` with its parents, opens (creating and migrating)
// spinrok.sqlite in it, deletes the leftovers of interrupted backups in its
// "backups" folder and makes the automatic backup there. A failed backup is only told on `diagnostics`
// ("Automatic backup failed: " and the code's debug name); any other failure is the one-line description of
// what went wrong, and nothing is left open. The pauses between the backup's
// steps go to `pause` when given: a host with a window serves it meanwhile.
std::expected<SharedData, std::string> set_up_shared_data(
    const std::filesystem::path& data_folder, std::ostream& diagnostics,
    const SystemClock& now = std::chrono::system_clock::now, const CopyPause& pause = {});

}  // namespace spinrok
