/*
 * Pins the text forms, ordering, random generation and hashing of the 16-byte identifier. Parsing
 * accepts several spellings, while writing knows only one, so the parse table compares by writing
 * the parsed value back. The later tests build on parse and to_string to make their values, so a
 * fault in those two tends to show up in several places.
 */
#include "spinrok/common/uuid.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <unordered_set>

namespace spinrok {
namespace {

// All sixteen bytes differ, so a byte dropped or put in the wrong place changes the text written
// back.
constexpr std::string_view kCanonical = "0f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f0";

struct ParseCase {
  std::string name;
  std::string text;
  std::optional<std::string> canonical;  // empty: the text must be refused
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class UuidParse : public testing::TestWithParam<ParseCase> {};

// The four forms are 32 plain digits, the hyphenated text, and that text in braces or behind
// "urn:uuid:". Whatever the form or letter case, the value must come out in the lower-case
// hyphenated form.
TEST_P(UuidParse, AcceptsExactlyTheFourForms) {
  const auto parsed = Uuid::parse(GetParam().text);
  if (GetParam().canonical) {
    ASSERT_TRUE(parsed.has_value()) << GetParam().text;
    EXPECT_EQ(parsed->to_string(), *GetParam().canonical);
  } else {
    EXPECT_FALSE(parsed.has_value()) << GetParam().text;
  }
}

// The row fields are std::string, which does not convert implicitly from a string_view.
const std::string kC(kCanonical);

// Many refused rows keep an accepted length, so they get past the switch on size and test the
// checks behind it. In "hyphen_moved" the text still has 36 characters, but after four bytes
// position 8 holds "4" instead of a hyphen. The braced and URN forms take only hyphenated text
// inside, and the URN prefix must be lower case although the digits need not be.
INSTANTIATE_TEST_SUITE_P(
    Cases, UuidParse,
    testing::Values(
        ParseCase{"hyphenated", kC, kC}, ParseCase{"upper_case", "0F1E2D3C-4B5A-4968-8776-A5B4C3D2E1F0", kC},
        ParseCase{"mixed_case", "0f1E2d3C-4b5A-4968-8776-a5B4c3D2e1F0", kC},
        ParseCase{"simple", "0f1e2d3c4b5a49688776a5b4c3d2e1f0", kC},
        ParseCase{"simple_upper", "0F1E2D3C4B5A49688776A5B4C3D2E1F0", kC},
        ParseCase{"braced", "{0f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f0}", kC},
        ParseCase{"urn", "urn:uuid:0f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f0", kC},
        ParseCase{"urn_upper_digits", "urn:uuid:0F1E2D3C-4B5A-4968-8776-A5B4C3D2E1F0", kC},
        ParseCase{"nil", "00000000-0000-0000-0000-000000000000", "00000000-0000-0000-0000-000000000000"},
        // No version or variant check: version 1, variant bits cleared.
        ParseCase{"version_1", "6ba7b810-9dad-11d1-00b4-00c04fd430c8",
                  "6ba7b810-9dad-11d1-00b4-00c04fd430c8"},
        ParseCase{"max", "ffffffff-ffff-ffff-ffff-ffffffffffff", "ffffffff-ffff-ffff-ffff-ffffffffffff"},
        ParseCase{"empty", "", std::nullopt}, ParseCase{"one_short", kC.substr(0, 35), std::nullopt},
        ParseCase{"one_long", "0f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f00", std::nullopt},
        ParseCase{"hyphen_moved", "0f1e2d3c4-b5a-4968-8776-a5b4c3d2e1f0", std::nullopt},
        ParseCase{"hyphen_replaced", "0f1e2d3c_4b5a-4968-8776-a5b4c3d2e1f0", std::nullopt},
        ParseCase{"non_hex", "0f1e2d3c-4b5a-4968-8776-a5b4c3d2e1fg", std::nullopt},
        ParseCase{"sign_in_digits", "+f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f0", std::nullopt},
        ParseCase{"simple_with_non_hex", "0f1e2d3c4b5a49688776a5b4c3d2e1fz", std::nullopt},
        ParseCase{"brace_unclosed", "{0f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f0)", std::nullopt},
        ParseCase{"brace_around_simple", "{0f1e2d3c4b5a49688776a5b4c3d2e1f0}", std::nullopt},
        ParseCase{"urn_wrong_prefix", "urn:uid::0f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f0", std::nullopt},
        ParseCase{"urn_prefix_upper", "URN:UUID:0f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f0", std::nullopt},
        ParseCase{"urn_simple", "urn:uuid:0f1e2d3c4b5a49688776a5b4c3d2e1f0", std::nullopt},
        ParseCase{"surrounding_space", " f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f0", std::nullopt},
        ParseCase{"embedded_nul", std::string("0f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f\0", 36), std::nullopt}),
    [](const auto& info) { return info.param.name; });

TEST(Uuid, DefaultIsNilAndRoundTripsThroughText) {
  EXPECT_TRUE(Uuid().is_nil());
  EXPECT_EQ(Uuid().to_string(), "00000000-0000-0000-0000-000000000000");
  const auto id = Uuid::parse(kCanonical);
  ASSERT_TRUE(id);
  EXPECT_FALSE(id->is_nil());
  // The first and last byte show that bytes are stored in the order in which the text is read.
  EXPECT_EQ(id->bytes()[0], 0x0f);
  EXPECT_EQ(id->bytes()[15], 0xf0);
  EXPECT_EQ(Uuid::parse(id->to_string()), id);
}

// The upper-case text has the right length and parses, so it is refused only because writing the
// value back gives different letters. The unhyphenated, braced and URN forms already fail on
// length.
TEST(Uuid, TheTextItWritesIsTheHyphenatedFormInLowerCase) {
  EXPECT_TRUE(Uuid::is_text(kCanonical));
  EXPECT_TRUE(Uuid::is_text(Uuid().to_string()));
  for (const std::string text :
       {"0F1E2D3C-4B5A-4968-8776-A5B4C3D2E1F0", "0f1e2d3c4b5a49688776a5b4c3d2e1f0",
        "{0f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f0}", "urn:uuid:0f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f0",
        "0f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f", "0f1e2d3c-4b5a-4968-8776-a5b4c3d2e1f0x", "x", ""}) {
    EXPECT_FALSE(Uuid::is_text(text)) << text;
  }
}

// The first byte decides: 01 beats 00 although the other value ends in ff. A comparison starting
// from the last byte would turn this around.
TEST(Uuid, OrdersByBytes) {
  const auto low = *Uuid::parse("00000000-0000-0000-0000-0000000000ff");
  const auto high = *Uuid::parse("01000000-0000-0000-0000-000000000000");
  EXPECT_LT(low, high);
  EXPECT_NE(low, high);
}

TEST(Uuid, RandomV4CarriesVersionAndVariantAndDiffers) {
  std::set<Uuid> seen;
  for (int i = 0; i < 256; ++i) {
    const Uuid id = Uuid::random_v4();
    // Byte 6 begins at text position 14, after twelve digits and two hyphens, so its upper half is
    // the "4" checked below.
    EXPECT_EQ(id.bytes()[6] >> 4, 4);
    // The top two bits must be 10, which leaves 8, 9, a or b as the first digit of the fourth
    // group.
    EXPECT_EQ(id.bytes()[8] >> 6, 2);
    const std::string text = id.to_string();
    EXPECT_EQ(text[14], '4');
    EXPECT_EQ(Uuid::parse(text), id);
    seen.insert(id);
  }
  // With 122 random bits in each id, a repeat among 256 is practically impossible, so a smaller
  // set points to the generator.
  EXPECT_EQ(seen.size(), 256u);
}

TEST(Uuid, HashUsesEveryByte) {
  // Ids that differ in one byte only, wherever it sits, hash apart.
  std::unordered_set<std::size_t> hashes;
  for (std::size_t i = 0; i < 16; ++i) {
    Uuid::Bytes bytes{};
    bytes[i] = 1;
    hashes.insert(std::hash<Uuid>{}(Uuid(bytes)));
  }
  // The nil id makes the seventeenth value: a byte left out of the hash would give its id the same
  // hash as nil.
  hashes.insert(std::hash<Uuid>{}(Uuid()));
  EXPECT_EQ(hashes.size(), 17u);

  // The same text parsed twice must fall together in the set, which needs equal hashes as well as
  // equality, so two ids remain.
  std::unordered_set<Uuid> ids = {*Uuid::parse(kCanonical), *Uuid::parse(kCanonical), Uuid()};
  EXPECT_EQ(ids.size(), 2u);
}

}  // namespace
}  // namespace spinrok
