/*
 * Picks the export folder from the desktop's download folder and the program's own data folder.
 */
#include "spinrok/shell/gtk_shell_services.hpp"

#include "spinrok/commands/folders.hpp"

namespace spinrok {

std::optional<std::filesystem::path> GtkShellServices::export_folder() {
  return export_folder_for(xdg_download_folder(process_environment()), app_.data_folder());
}

}  // namespace spinrok
