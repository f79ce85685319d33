#pragma once
// Where a test keeps its temporary files.

#include <cstdlib>
#include <filesystem>

namespace spinrok::testing_support {

// scripts/test points TMPDIR at a memory file system, where the thousands of
// small databases the suites create, sync and delete cost no disk flushes.
// The tests whose subject is the disk itself (a process killed while it
// writes, a write cut off as on a full disk) ask for the disk, whose temporary
// folder the runner names in SPINROK_DISK_TMPDIR. Run without the runner,
// both are the system's temporary folder.
enum class TempPlace { temporary, disk };

inline std::filesystem::path temp_root(TempPlace place) {
  if (place == TempPlace::disk) {
    const char* disk = std::getenv("SPINROK_DISK_TMPDIR");
    if (disk != nullptr && *disk != '\0') return disk;
  }
  return std::filesystem::temp_directory_path();
}

}  // namespace spinrok::testing_support
