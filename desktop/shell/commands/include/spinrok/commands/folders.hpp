#pragma once
// The folders the commands write into, found the way the desktop finds them.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace spinrok {

// The value of an environment variable, or none when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The process's own environment.
EnvironmentLookup process_environment();

// The download folder as `xdg-user-dir DOWNLOAD` names it: XDG_DOWNLOAD_DIR as
// the user-dirs.dirs file of ${XDG_CONFIG_HOME:-$HOME/.config} sets it
// (later lines win, "$HOME" and other variables expanded), else as the
// environment sets it, else the home folder. Read without starting a shell: a
// line that would need one (command substitution, parameter operators) is
// passed over. None when the result is not an absolute path.
std::optional<std::filesystem::path> xdg_download_folder(const EnvironmentLookup& environment);

// The export folder: the download folder joined with "Spinrok", else the
// application data folder joined with "Spinrok", else none.
std::optional<std::filesystem::path> export_folder_for(
    const std::optional<std::filesystem::path>& downloads,
    const std::optional<std::filesystem::path>& data_folder);

// Creates the folder with any missing parents; an existing folder is fine.
// False, with the failure noted for the log, when it cannot be made.
bool create_folder(const std::filesystem::path& folder);

// A path as the text of an answer; bytes that are not UTF-8 become U+FFFD.
std::string path_text(const std::filesystem::path& path);

}  // namespace spinrok
