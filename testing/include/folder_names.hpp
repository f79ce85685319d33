#pragma once
// What a folder holds, by name: for the tests that judge what an operation
// leaves behind.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace spinrok::testing_support {

// The names in a folder, sorted, or none when it does not exist.
inline std::vector<std::string> folder_names(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  if (!std::filesystem::exists(folder)) return names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace spinrok::testing_support
