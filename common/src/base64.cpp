/*
 * Decodes base64 in two steps and encodes it in one. Base64Reader::open does all the refusing, so
 * a reader exists only for canonical text and read can translate symbols without reporting errors.
 * base64_decode runs the two over one buffer of the full size. Both directions rest on kAlphabet.
 */
#include "spinrok/common/base64.hpp"

#include <algorithm>
#include <array>

namespace spinrok {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t kInvalid = 0xFF;

// Inverts kAlphabet at compile time: 'A' gives 0, '/' gives 63, and bytes outside the alphabet
// keep kInvalid, which no six-bit value can equal.
constexpr std::array<std::uint8_t, 256> make_decode_table() {
  std::array<std::uint8_t, 256> table{};
  table.fill(kInvalid);
  for (std::uint8_t i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
  return table;
}

constexpr auto kDecode = make_decode_table();

}  // namespace

std::optional<Base64Reader> Base64Reader::open(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  // A non-empty text has at least four characters by now, so the second to last exists.
  if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
  // '=' maps to kInvalid too, so padding anywhere but the end is refused here.
  const std::string_view data = text.substr(0, text.size() - padding);
  for (const char c : data) {
    if (kDecode[static_cast<unsigned char>(c)] == kInvalid) return std::nullopt;
  }
  // With one '=' two bits are left over, with two '=' four; a canonical
  // encoder writes them as zero.
  if (padding > 0) {
    const std::uint8_t last = kDecode[static_cast<unsigned char>(data.back())];
    // "QQ==" passes because 'Q' is 16, whose low four bits are zero; "QR==" is refused because 'R'
    // is 17.
    if ((last & (padding == 1 ? 0x03 : 0x0F)) != 0) return std::nullopt;
  }
  return Base64Reader(text, text.size() / 4 * 3 - padding);
}

void Base64Reader::read(std::span<std::uint8_t> into) {
  std::size_t filled = 0;
  while (filled < into.size()) {
    // The group of four symbols that holds the next byte, decoded whole; the
    // padding symbols decode as zero bits that are never handed out.
    const std::size_t group = read_ / 3;
    // A call may stop inside a group: with read_ at 1, the next one decodes group 0 again and
    // skips its first byte.
    const std::size_t skip = read_ % 3;
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      const std::uint8_t value = kDecode[static_cast<unsigned char>(text_[group * 4 + i])];
      bits = bits << 6 | (value == kInvalid ? 0 : value);
    }
    const std::uint8_t decoded[3] = {static_cast<std::uint8_t>(bits >> 16),
                                     static_cast<std::uint8_t>(bits >> 8), static_cast<std::uint8_t>(bits)};
    // Bounded by what is left of the group, of `into` and of the text; the last keeps padding's
    // zero bytes out.
    const std::size_t take = std::min({std::size_t{3} - skip, into.size() - filled, size_ - read_});
    std::copy_n(decoded + skip, take, into.begin() + static_cast<std::ptrdiff_t>(filled));
    filled += take;
    read_ += take;
  }
}

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
  auto reader = Base64Reader::open(text);
  if (!reader) return std::nullopt;
  std::vector<std::uint8_t> bytes(reader->size());
  reader->read(bytes);
  return bytes;
}

std::string base64_encode(std::span<const std::uint8_t> bytes) {
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t group = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
    for (int shift = 18; shift >= 0; shift -= 6) text.push_back(kAlphabet[(group >> shift) & 63]);
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    std::uint32_t group = bytes[i] << 16;
    if (rest == 2) group |= bytes[i + 1] << 8;
    text.push_back(kAlphabet[(group >> 18) & 63]);
    text.push_back(kAlphabet[(group >> 12) & 63]);
    // One leftover byte gives two symbols and "==", two give three and "=": 0x41 becomes "QQ==".
    text.push_back(rest == 2 ? kAlphabet[(group >> 6) & 63] : '=');
    text.push_back('=');
  }
  return text;
}

}  // namespace spinrok
