// The per-text store of parsed payloads: a record comes back only for the
// very bytes it was read from, whatever the hash of the text makes of them.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "parsed_payloads.hpp"
#include "spinrok/common/uuid.hpp"

namespace spinrok {
namespace {

using Order = std::optional<std::vector<Uuid>>;

Uuid numbered(std::uint8_t n) {
  Uuid::Bytes bytes{};
  bytes[15] = n;
  return Uuid(bytes);
}

// A JSON array of `count` ids: texts of many lengths, so that a changed byte
// falls in every part the hash takes the text in.
std::string order_text(std::size_t count, std::uint8_t first) {
  std::string text = "[";
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) text += ',';
    text += '"' + numbered(static_cast<std::uint8_t>(first + i)).to_string() + '"';
  }
  return text + "]";
}

TEST(ParsedPayloads, ATextOneByteAwayFromAKeptOneIsReadAsItself) {
  ParsedPayloads<Order> parsed(1 << 20);
  for (std::size_t count = 1; count <= 4; ++count) {
    const auto text = order_text(count, 0);
    ASSERT_EQ(parsed.read(text), from_json_text<Order>(text).value());
    // Each id's last digit in turn: the rest of the text stays the same.
    for (std::size_t id = 0; id < count; ++id) {
      auto changed = text;
      const auto digit = 1 + 39 * id + 35;
      changed[digit] = '9';
      const auto expected = from_json_text<Order>(changed);
      ASSERT_TRUE(expected.has_value()) << changed;
      EXPECT_EQ(parsed.read(changed), *expected) << changed;
      EXPECT_NE(parsed.read(changed), parsed.read(text));
    }
    EXPECT_EQ(parsed.read(text), from_json_text<Order>(text).value());
  }
}

TEST(ParsedPayloads, ARefusedTextFailsEveryTimeAndAFullStoreStartsAfresh) {
  ParsedPayloads<Order> parsed(200);
  const auto good = order_text(3, 7);
  ASSERT_TRUE(parsed.read(good).has_value());
  EXPECT_FALSE(parsed.read(good.substr(0, good.size() - 1)).has_value());
  EXPECT_FALSE(parsed.read(good.substr(0, good.size() - 1)).has_value());
  // More texts than the budget holds: each is still answered as itself.
  for (std::uint8_t first = 0; first < 20; ++first) {
    const auto text = order_text(2, first);
    EXPECT_EQ(parsed.read(text), from_json_text<Order>(text).value()) << text;
  }
  EXPECT_EQ(parsed.read(good), from_json_text<Order>(good).value());
}

}  // namespace
}  // namespace spinrok
