#pragma once
// Strict base64 (RFC 4648, standard alphabet). Exactly one text encodes a
// given byte string: padding is required and canonical, the unused low bits
// of the last character are zero, and nothing outside the alphabet (no
// whitespace, no URL-safe letters) is accepted.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace spinrok {

// The decoded bytes, or empty when the text is not canonical base64.
// The empty text decodes to no bytes.
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);

// The canonical text of `bytes` (padded).
std::string base64_encode(std::span<const std::uint8_t> bytes);

}  // namespace spinrok
