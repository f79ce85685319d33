#pragma once
// Identifiers: 16 bytes in memory, 36-character lower-case hyphenated text
// everywhere else.

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace spinrok {

class Uuid {
 public:
  using Bytes = std::array<std::uint8_t, 16>;

  constexpr Uuid() = default;  // the all-zero UUID
  constexpr explicit Uuid(const Bytes& bytes) : bytes_(bytes) {}

  // Accepts the 36-character hyphenated form, 32 hex digits, the hyphenated
  // form in braces, and the hyphenated form behind "urn:uuid:"; hex digits in
  // either case. Version and variant bits are not checked.
  static std::optional<Uuid> parse(std::string_view text);

  // A fresh version-4 UUID from the operating system's CSPRNG.
  static Uuid random_v4();

  // 36 characters, lower case, hyphenated.
  std::string to_string() const;
  static constexpr std::size_t kTextLength = 36;

  // Whether `text` is exactly what to_string writes for some UUID.
  static bool is_text(std::string_view text);

  const Bytes& bytes() const { return bytes_; }
  bool is_nil() const;

  friend constexpr auto operator<=>(const Uuid&, const Uuid&) = default;
  friend constexpr bool operator==(const Uuid&, const Uuid&) = default;

 private:
  Bytes bytes_{};
};

// Where new identifiers come from. Production code passes Uuid::random_v4;
// tests pass a deterministic sequence.
using UuidSource = std::function<Uuid()>;

}  // namespace spinrok

template <>
struct std::hash<spinrok::Uuid> {
  std::size_t operator()(const spinrok::Uuid& id) const noexcept;
};
