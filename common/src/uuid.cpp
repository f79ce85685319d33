#include "spinrok/common/uuid.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace spinrok {

namespace {

constexpr std::string_view kUrnPrefix = "urn:uuid:";
constexpr std::size_t kHyphenatedLength = Uuid::kTextLength;

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads 32 hex digits, skipping a hyphen exactly where the hyphenated form
// has one when `hyphenated` is set.
std::optional<Uuid> parse_digits(std::string_view text, bool hyphenated) {
  Uuid::Bytes bytes{};
  std::size_t at = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Hyphens follow the 4th, 6th, 8th and 10th byte: 8-4-4-4-12 digits.
    if (hyphenated && (i == 4 || i == 6 || i == 8 || i == 10)) {
      if (text[at] != '-') return std::nullopt;
      ++at;
    }
    const int high = hex_value(text[at]);
    const int low = hex_value(text[at + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes[i] = static_cast<std::uint8_t>(high << 4 | low);
    at += 2;
  }
  return Uuid(bytes);
}

}  // namespace

std::optional<Uuid> Uuid::parse(std::string_view text) {
  switch (text.size()) {
    case 32:
      return parse_digits(text, false);
    case kHyphenatedLength:
      return parse_digits(text, true);
    case kHyphenatedLength + 2:
      if (text.front() != '{' || text.back() != '}') return std::nullopt;
      return parse_digits(text.substr(1, kHyphenatedLength), true);
    case kHyphenatedLength + kUrnPrefix.size():
      if (!text.starts_with(kUrnPrefix)) return std::nullopt;
      return parse_digits(text.substr(kUrnPrefix.size()), true);
    default:
      return std::nullopt;
  }
}

Uuid Uuid::random_v4() {
  Bytes bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      // Without the kernel's generator no identifier can be trusted to be
      // unique; carrying on with a weak one could merge two records.
      std::fprintf(stderr, "getrandom failed: %s\n", std::strerror(errno));
      std::abort();
    }
    filled += static_cast<std::size_t>(got);
  }
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return Uuid(bytes);
}

std::string Uuid::to_string() const {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(kHyphenatedLength);
  for (std::size_t i = 0; i < bytes_.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    text.push_back(kDigits[bytes_[i] >> 4]);
    text.push_back(kDigits[bytes_[i] & 0x0F]);
  }
  return text;
}

bool Uuid::is_text(std::string_view text) {
  const auto id = text.size() == kHyphenatedLength ? parse(text) : std::nullopt;
  return id && id->to_string() == text;
}

bool Uuid::is_nil() const { return *this == Uuid(); }

}  // namespace spinrok

std::size_t std::hash<spinrok::Uuid>::operator()(const spinrok::Uuid& id) const noexcept {
  // Most ids are random, but some are chosen by a front end or a test, so
  // every byte takes part rather than only the first eight.
  std::uint64_t high = 0;
  std::uint64_t low = 0;
  std::memcpy(&high, id.bytes().data(), 8);
  std::memcpy(&low, id.bytes().data() + 8, 8);
  std::uint64_t h = high ^ (low + 0x9E3779B97F4A7C15ULL + (high << 6) + (high >> 2));
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDULL;
  h ^= h >> 33;
  return static_cast<std::size_t>(h);
}
