#pragma once
// The hash of the asset store's slot table. The build tool searches for a
// seed under which every path gets a slot of its own, so a lookup hashes the
// path once and compares one entry.

#include <cstdint>
#include <string_view>

namespace spinrok {

constexpr std::uint64_t asset_slot_hash(std::uint64_t seed, std::string_view path) {
  std::uint64_t hash = 0xcbf29ce484222325ULL ^ seed;  // FNV-1a, seeded
  for (const char c : path) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  return hash ^ (hash >> 29);
}

}  // namespace spinrok
