#pragma once
// The read operations of two groups beside the window's own: the program's
// identity ("app") and path texts ("path"). They need no window. Paths are
// texts of the POSIX form, as the page hands them over; only
// path.resolve and path.resolve_directory look outside the text itself, at
// the folders of `PathPlaces`. None of them touches a file.

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "spinrok/config/app_config.hpp"

namespace spinrok {

// The answer of a read: its JSON value, or a refusal text when its
// arguments do not fit; none when the operation is no read of the group.
using ReadAnswer = std::optional<std::expected<nlohmann::json, std::string>>;

// The application's name, version and identifier, the version of the web
// view library the shell runs on (`shell_version`), how the program was
// packaged (null: built from its sources), and whether it may open several
// windows.
ReadAnswer read_app(std::string_view op, const AppConfig& config, std::string_view shell_version);

struct PathPlaces {
  // The folder a directory name of path.resolve_directory stands for ("home",
  // "app_data", "download", ...); none when the name is unknown or the
  // desktop sets no such folder.
  std::function<std::optional<std::filesystem::path>(std::string_view directory)> folder;
  // The folder that path.resolve starts from.
  std::filesystem::path current;
};

// basename {path, ext?}, dirname {path}, extname {path}, is_absolute {path},
// normalize {path}, join {paths}, resolve {paths} and resolve_directory
// {directory, path?}: the last takes a relative path that stays inside the
// folder.
ReadAnswer read_path(std::string_view op, const nlohmann::json& args, const PathPlaces& places);

}  // namespace spinrok
