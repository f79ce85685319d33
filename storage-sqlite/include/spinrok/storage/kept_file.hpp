#pragma once
// Files that a person keeps: an exported backup, a saved report. A person
// takes such a file for whole, so it appears under its name only once it is
// whole and on the disk: it is written under a transient name in the same
// folder, synced, and renamed. A write that fails leaves nothing behind, and
// what a write killed half way left under its transient name is swept by the
// next write into that folder (unless another process is still at it). The
// folder is the person's: the sweep takes only the transient names of the
// files that the program keeps there, and only regular files.

#include <expected>
#include <filesystem>
#include <string_view>

#include "spinrok/common/error_code.hpp"

namespace spinrok {

// Whether a name is one that the program gives the files it keeps in a
// folder: of all the names there, only these have transient names to sweep.
using KeptFileNames = bool (*)(std::string_view name);

// Writes `content` as the file `target`, replacing a file of that name.
// storage when it cannot be written, or when `names` does not hold the
// target's name; nothing then appears under `target`.
std::expected<void, ErrorCode> save_kept_file(const std::filesystem::path& target,
                                              std::string_view content, KeptFileNames names);

// Copies the file `source` byte for byte as the file `target`, as
// save_kept_file writes it.
std::expected<void, ErrorCode> copy_kept_file(const std::filesystem::path& source,
                                              const std::filesystem::path& target,
                                              KeptFileNames names);

}  // namespace spinrok
