#pragma once
// Strict base64 (RFC 4648, standard alphabet). Exactly one text encodes a
// given byte string: padding is required and canonical, the unused low bits
// of the last character are zero, and nothing outside the alphabet (no
// whitespace, no URL-safe letters) is accepted.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace spinrok {

// The bytes of a canonical base64 text, handed out piece by piece, so that a
// large text (an imported backup) never has its bytes in memory beside it.
// The whole text is checked when the reader is made; reading cannot fail.
class Base64Reader {
 public:
  // None when the text is not canonical base64. The reader refers to the
  // text, which must outlive it.
  static std::optional<Base64Reader> open(std::string_view text);

  // The decoded bytes in all, and those not read yet.
  std::size_t size() const { return size_; }
  std::size_t remaining() const { return size_ - read_; }

  // Fills `into` with the next bytes; `into` holds at most remaining().
  void read(std::span<std::uint8_t> into);

 private:
  Base64Reader(std::string_view text, std::size_t size) : text_(text), size_(size) {}

  std::string_view text_;
  std::size_t size_ = 0;
  std::size_t read_ = 0;
};

// The decoded bytes, or empty when the text is not canonical base64.
// The empty text decodes to no bytes.
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);

// The canonical text of `bytes` (padded).
std::string base64_encode(std::span<const std::uint8_t> bytes);

}  // namespace spinrok
