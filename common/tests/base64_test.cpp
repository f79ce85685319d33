/*
 * Checks that Base64 text is decoded only in its canonical padded form, and that encoding and
 * decoding undo each other. A table of accepted and refused texts drives the one-shot decoder. The
 * reader, which hands out the decoded bytes piece by piece, is then held to the same results: the
 * same bytes for several piece sizes, and refusal of a sample of the same bad texts.
 */
#include "spinrok/common/base64.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace spinrok {
namespace {

// The range constructor converts each char to an unsigned byte, so "\xfb" becomes 251 even where
// char is signed.
std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// An expected value of "" differs from no value: the empty text must decode successfully to zero
// bytes.
struct DecodeCase {
  std::string name;
  std::string text;
  std::optional<std::string> decoded;  // empty: the text must be refused
};

// GoogleTest finds this overload by argument type and shows the row's name instead of the raw
// bytes of the struct.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class Base64Decode : public testing::TestWithParam<DecodeCase> {};

TEST_P(Base64Decode, AcceptsOnlyCanonicalText) {
  const auto result = base64_decode(GetParam().text);
  if (GetParam().decoded) {
    // ASSERT stops the test here, because the next line dereferences the optional.
    ASSERT_TRUE(result.has_value()) << GetParam().text;
    EXPECT_EQ(*result, bytes_of(*GetParam().decoded));
  } else {
    EXPECT_FALSE(result.has_value()) << GetParam().text;
  }
}

// Leftover bits must be zero: "Zm8=" is "fo", while "Zm9=" differs only in the last of the two
// bits that padding discards. The NUL case passes its length, since a plain literal would end at
// the NUL. Row names become test names, so they must be unique and free of spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, Base64Decode,
    testing::Values(
        // RFC 4648 test vectors.
        DecodeCase{"empty", "", ""}, DecodeCase{"f", "Zg==", "f"}, DecodeCase{"fo", "Zm8=", "fo"},
        DecodeCase{"foo", "Zm9v", "foo"}, DecodeCase{"foob", "Zm9vYg==", "foob"},
        DecodeCase{"fooba", "Zm9vYmE=", "fooba"}, DecodeCase{"foobar", "Zm9vYmFy", "foobar"},
        DecodeCase{"plus_and_slash", "+/+/", "\xfb\xff\xbf"},
        DecodeCase{"missing_padding_two", "Zg", std::nullopt},
        DecodeCase{"missing_padding_one", "Zm8", std::nullopt},
        DecodeCase{"extra_padding", "Zm9v====", std::nullopt}, DecodeCase{"three_pad", "Z===", std::nullopt},
        DecodeCase{"only_padding", "====", std::nullopt},
        DecodeCase{"padding_inside", "Zg==Zm9v", std::nullopt},
        DecodeCase{"padding_mid_group", "Z=g=", std::nullopt},
        DecodeCase{"nonzero_bits_one_pad", "Zm9=", std::nullopt},
        DecodeCase{"nonzero_bits_two_pad", "Zh==", std::nullopt},
        DecodeCase{"line_break", "Zm9v\nYmFy", std::nullopt},
        DecodeCase{"crlf_at_end", "Zm9vYmFy\r\n", std::nullopt},
        DecodeCase{"space", "Zm9v YmFy", std::nullopt}, DecodeCase{"url_safe_minus", "-_-_", std::nullopt},
        DecodeCase{"url_safe_underscore", "Zm9_", std::nullopt},
        DecodeCase{"nul_byte", std::string("Zm9\0", 4), std::nullopt},
        DecodeCase{"high_byte", "Zm9\xc3", std::nullopt}),
    [](const auto& info) { return info.param.name; });

TEST(Base64, EncodeThenDecodeReturnsEveryByteValue) {
  std::vector<std::uint8_t> all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
  // Lengths 0 to 256 pass through each remainder modulo 3, so no, one and two padding signs all
  // occur.
  for (std::size_t length = 0; length <= all.size(); ++length) {
    const std::span<const std::uint8_t> part(all.data(), length);
    const std::string text = base64_encode(part);
    EXPECT_EQ(text.size() % 4, 0u);
    const auto back = base64_decode(text);
    ASSERT_TRUE(back.has_value()) << length;
    EXPECT_TRUE(std::equal(back->begin(), back->end(), part.begin(), part.end())) << length;
  }
}

// A reader hands out exactly the bytes of a whole decode, however the pieces
// it is asked for fall across the groups of four symbols.
TEST(Base64Reader, PiecesOfAnySizeJoinIntoTheWholeDecode) {
  std::vector<std::uint8_t> all(100);
  // 37 is odd, so these 100 values are all different modulo 256, and a lost, repeated or swapped
  // byte shows in the comparison.
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::uint8_t>(i * 37 + 11);
  // 98, 99 and 100 leave remainders 2, 0 and 1 modulo 3, which covers each kind of final group
  // after a long run.
  for (const std::size_t length : {0u, 1u, 2u, 3u, 4u, 5u, 98u, 99u, 100u}) {
    const std::string text = base64_encode(std::span<const std::uint8_t>(all.data(), length));
    for (const std::size_t piece : {1u, 2u, 3u, 4u, 7u, 64u}) {
      // Reading uses the reader up, so each piece size opens a new one on the same text.
      auto reader = Base64Reader::open(text);
      ASSERT_TRUE(reader.has_value()) << text;
      ASSERT_EQ(reader->size(), length);
      std::vector<std::uint8_t> joined;
      while (reader->remaining() > 0) {
        // The last piece shrinks to what is left: 100 bytes in pieces of 7 make fourteen full
        // pieces and one of 2.
        std::vector<std::uint8_t> part(std::min(piece, reader->remaining()));
        reader->read(part);
        joined.insert(joined.end(), part.begin(), part.end());
      }
      EXPECT_TRUE(std::equal(joined.begin(), joined.end(), all.begin(), all.begin() + length))
          << "length " << length << ", pieces of " << piece;
    }
  }
}

// The refusal must come from open, before a single byte is handed out, even where the fault sits
// at the end of the text.
TEST(Base64Reader, RefusesWhatTheDecoderRefuses) {
  for (const char* text : {"Zg", "Zm9v====", "Zg==Zm9v", "Zh==", "Zm9=", "Zm9v YmFy", "-_-_"}) {
    EXPECT_FALSE(Base64Reader::open(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace spinrok
