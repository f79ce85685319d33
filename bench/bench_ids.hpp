#pragma once
// Readable, reproducible identifiers for benchmark data: a kind byte in front
// (entries, players, draws, ...) and a running number at the end.

#include <cstdint>

#include "spinrok/common/uuid.hpp"

namespace spinrok {

inline Uuid numbered_uuid(std::uint8_t kind, std::uint32_t n) {
  Uuid::Bytes bytes{};
  bytes[0] = kind;
  bytes[6] = 0x40;  // version 4
  bytes[8] = 0x80;  // RFC 4122 variant
  for (int i = 0; i < 4; ++i) bytes[15 - i] = static_cast<std::uint8_t>(n >> (8 * i));
  return Uuid(bytes);
}

}  // namespace spinrok
