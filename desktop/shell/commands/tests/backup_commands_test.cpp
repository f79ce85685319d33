#include "spinrok/commands/backup_commands.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace spinrok {
namespace {

struct TextCase {
  std::string name;
  std::string text;
  std::optional<std::vector<std::uint8_t>> bytes;  // none: invalid_backup
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class BackupText : public testing::TestWithParam<TextCase> {};

TEST_P(BackupText, OnlyCanonicalStandardBase64Decodes) {
  const auto& c = GetParam();
  const auto decoded = decode_backup_text(c.text);
  if (c.bytes) {
    EXPECT_EQ(decoded, *c.bytes);
  } else {
    EXPECT_EQ(decoded, std::unexpected(ErrorCode::invalid_backup));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BackupText,
    testing::Values(
        TextCase{"empty", "", std::vector<std::uint8_t>{}},
        TextCase{"header_start", "U1FMaXRl", std::vector<std::uint8_t>{'S', 'Q', 'L', 'i', 't', 'e'}},
        TextCase{"two_pad", "AA==", std::vector<std::uint8_t>{0}},
        TextCase{"one_pad", "AAA=", std::vector<std::uint8_t>{0, 0}},
        TextCase{"high_symbols", "+/8=", std::vector<std::uint8_t>{0xFB, 0xFF}},
        TextCase{"padding_left_off", "AA", std::nullopt},
        TextCase{"padding_short", "AA=", std::nullopt},
        TextCase{"padding_inside", "AA==AAAA", std::nullopt},
        TextCase{"too_much_padding", "A===", std::nullopt},
        TextCase{"line_break", "AAAA\nAAAA", std::nullopt},
        TextCase{"trailing_newline", "AAAA\n", std::nullopt},
        TextCase{"space", "AAAA AAAA", std::nullopt},
        TextCase{"url_safe_minus", "-_8=", std::nullopt},
        TextCase{"nonzero_unused_bits_two_pad", "AB==", std::nullopt},
        TextCase{"nonzero_unused_bits_one_pad", "AAB=", std::nullopt},
        TextCase{"not_ascii", "\xC3\xA9\xC3\xA9", std::nullopt}),
    [](const auto& info) { return info.param.name; });

TEST(BackupText, LengthIsBoundedBeforeDecoding) {
  ASSERT_EQ(max_backup_text_bytes, 377'487'360u);
  // 'A' is the symbol of six zero bits, so both texts are valid base64 apart
  // from their length.
  std::string text(max_backup_text_bytes + 4, 'A');
  EXPECT_EQ(decode_backup_text(text), std::unexpected(ErrorCode::invalid_backup));
  text.resize(max_backup_text_bytes + 1);
  EXPECT_EQ(decode_backup_text(text), std::unexpected(ErrorCode::invalid_backup));
  text.resize(max_backup_text_bytes);
  const auto decoded = decode_backup_text(text);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->size(), max_backup_text_bytes / 4 * 3);
}

}  // namespace
}  // namespace spinrok
