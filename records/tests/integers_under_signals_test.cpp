// An integer reads as an integer even when errno changes while the JSON
// reader converts it (see json_integer.hpp): a draw's counts, read again and
// again while the reading thread is signalled as WebKit signals a thread that
// it stops for its collector.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "errno_signals.hpp"
#include "json_integer.hpp"
#include "spinrok/domain/draw.hpp"
#include "spinrok/records/json.hpp"

namespace spinrok {
namespace {

TEST(IntegersUnderSignals, AnIntegerStaysAnIntegerWhenErrnoChangesWhileItIsRead) {
  std::size_t refused = 0;
  std::string first;
  testing_support::under_errno_signals([&] {
    for (int i = 0; i < 100'000; ++i) {
      const auto read = from_json_text<DrawSettings>(R"({"group_count":0,"qualifiers_per_group":7})");
      if (read && *read == DrawSettings{0, 7}) continue;
      if (refused++ == 0) first = read ? "other counts" : read.error().message;
    }
  });
  EXPECT_EQ(refused, 0u) << first;
}

TEST(IntegersUnderSignals, OnlyAnIntegerThatFitsIsReadAgainFromItsText) {
  EXPECT_EQ(integer_literal<std::uint64_t>("0"), 0u);
  EXPECT_EQ(integer_literal<std::uint64_t>("18446744073709551615"), 18446744073709551615u);
  EXPECT_EQ(integer_literal<std::int64_t>("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(integer_literal<std::int64_t>("-0"), 0);
  for (const char* floating : {"18446744073709551616", "-9223372036854775809", "1.0", "1e3", "-0.5", ""}) {
    EXPECT_EQ(integer_literal<std::uint64_t>(floating), std::nullopt) << floating;
    EXPECT_EQ(integer_literal<std::int64_t>(floating), std::nullopt) << floating;
  }
  EXPECT_EQ(integer_literal<std::uint64_t>("-1"), std::nullopt);
}

}  // namespace
}  // namespace spinrok
