#pragma once
// The compiled front end: every file of its production build, each stored as
// one Brotli stream under its path ("/index.html", "/assets/…").

#include <cstdint>
#include <span>
#include <string_view>

namespace spinrok {

struct StoredAsset {
  std::string_view path;
  std::span<const std::uint8_t> bytes;
};

// Every stored file, in path order.
std::span<const StoredAsset> stored_assets();

}  // namespace spinrok
