/*
 * Encodes real JPEG images, wraps them as data URLs and checks how photos and covers are accepted
 * or refused. Validation is tested at two depths: a cheap step that reads the URL text and the
 * bytes at both ends, and a decoding step that reports its reason as a JpegVerdict. Damaged images
 * are made by changing bytes after encoding, so a test can show which step has to notice. The
 * helpers accepted and decode give the tests the overall answer and the decoder's verdict for the
 * same bytes.
 */
#include "image_check.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "test_jpeg.hpp"

namespace spinrok {
namespace {

using image_check::JpegVerdict;
using testing_jpeg::data_url;
using testing_jpeg::encode_jpeg;
using testing_jpeg::encode_jpeg_of_size;
using testing_jpeg::jpeg_spec;
using testing_jpeg::JpegSpec;
constexpr auto photo = ImageKind::photo;
constexpr auto cover = ImageKind::cover;

// Joins two texts; the plain literal-plus-string form trips a false
// -Wrestrict warning in g++ 12.
std::string cat(std::string_view head, std::string_view tail) {
  return std::string(head).append(tail);
}

// Runs the full validation and keeps only yes or no; a test that needs the reason calls decode as
// well.
bool accepted(std::string_view url, ImageKind kind) {
  return validate_jpeg_data_url(url, kind).has_value();
}

// Applies the sample limit that belongs to the kind. Tests of the limit itself call decode_jpeg
// directly with their own number.
JpegVerdict decode(const std::vector<std::uint8_t>& bytes, ImageKind kind) {
  return image_check::decode_jpeg(bytes, kind, image_check::max_decoded_samples(kind));
}

struct SizeCase {
  std::string name;
  ImageKind kind;
  unsigned width;
  unsigned height;
  int components;
  // The verdict of the decoding step; the full validation must accept the image exactly when this
  // is ok.
  JpegVerdict verdict;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class ImageSize : public testing::TestWithParam<SizeCase> {};

TEST_P(ImageSize, FollowsTheSizeRuleOfEachKind) {
  const SizeCase& c = GetParam();
  const auto bytes = encode_jpeg(jpeg_spec(c.width, c.height, c.components));
  EXPECT_EQ(decode(bytes, c.kind), c.verdict);
  EXPECT_EQ(accepted(data_url(bytes), c.kind), c.verdict == JpegVerdict::ok);
}

constexpr auto ok = JpegVerdict::ok;
constexpr auto size_rule = JpegVerdict::size_not_allowed;
constexpr auto too_big = JpegVerdict::too_many_samples;

// Samples are width times height times components, and that limit is checked before the size rule.
// For a photo, 1024 x 1024 grey is 1,048,576 samples, exactly the limit, so the size rule refuses
// it; 1025 x 1024 is 1,049,600 and stops at the limit. A cover of 1920 x 1080 is 2,073,600 samples
// in grey and fails on size, but 6,220,800 in colour and fails on samples. The accepted covers are
// all 16:9 or 4:3.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageSize,
    testing::Values(SizeCase{"photo_512x512_grey", photo, 512, 512, 1, ok},
                    SizeCase{"photo_512x512_rgb", photo, 512, 512, 3, ok},
                    // Four components of 512 x 512 are exactly the sample limit.
                    SizeCase{"photo_512x512_cmyk", photo, 512, 512, 4, ok},
                    SizeCase{"photo_100x500", photo, 100, 500, 3, ok},
                    SizeCase{"photo_1x1", photo, 1, 1, 1, ok},
                    SizeCase{"photo_513x100", photo, 513, 100, 3, size_rule},
                    SizeCase{"photo_100x513", photo, 100, 513, 1, size_rule},
                    SizeCase{"photo_1024x1024_grey", photo, 1024, 1024, 1, size_rule},
                    SizeCase{"photo_1025x1024_grey", photo, 1025, 1024, 1, too_big},
                    SizeCase{"cover_1024x576", cover, 1024, 576, 3, ok},
                    SizeCase{"cover_800x450", cover, 800, 450, 3, ok},
                    SizeCase{"cover_1024x768", cover, 1024, 768, 3, ok},
                    SizeCase{"cover_800x600", cover, 800, 600, 1, ok},
                    SizeCase{"cover_1000x750", cover, 1000, 750, 3, ok},
                    SizeCase{"cover_1024x768_cmyk", cover, 1024, 768, 4, ok},
                    SizeCase{"cover_801x450", cover, 801, 450, 3, size_rule},
                    SizeCase{"cover_square", cover, 512, 512, 3, size_rule},
                    SizeCase{"cover_1920x1080", cover, 1920, 1080, 1, size_rule},
                    SizeCase{"cover_1920x1080_rgb", cover, 1920, 1080, 3, too_big}),
    [](const auto& info) { return info.param.name; });

TEST(ImageCheck, SampleLimitIsCheckedBeforeDecoding) {
  const auto bytes = encode_jpeg(jpeg_spec(100, 50, 3));
  // 100 x 50 x 3 is 15,000 samples: a limit equal to the count passes, and one less refuses.
  EXPECT_EQ(image_check::decode_jpeg(bytes, photo, 15'000), JpegVerdict::ok);
  EXPECT_EQ(image_check::decode_jpeg(bytes, photo, 14'999), JpegVerdict::too_many_samples);
}

TEST(ImageCheck, ProgressiveImagesDecode) {
  JpegSpec spec = jpeg_spec(300, 200);
  // A progressive image spreads its data over several scans, which takes a different path through
  // the decoder than the other images here.
  spec.progressive = true;
  const auto bytes = encode_jpeg(spec);
  EXPECT_TRUE(accepted(data_url(bytes), photo));
}

TEST(ImageCheck, TruncatedImageWithForgedEndMarkerFailsWhileDecoding) {
  auto bytes = encode_jpeg(jpeg_spec(256, 256, 3));
  // Cutting the file in half leaves the headers readable but loses image data. The FF D9 added
  // below is the end-of-image marker, which makes the ends of the file look complete.
  bytes.resize(bytes.size() / 2);
  bytes.push_back(0xFF);
  bytes.push_back(0xD9);
  // The cheap steps cannot see the damage; the decoder's warning must count.
  EXPECT_TRUE(image_check::jpeg_bytes_from_data_url(data_url(bytes), photo).has_value());
  EXPECT_EQ(decode(bytes, photo), JpegVerdict::bad_data);
  EXPECT_FALSE(accepted(data_url(bytes), photo));
}

// The header and the dimensions stay intact, so the loss of two bytes can be noticed only by
// decoding to the very end.
TEST(ImageCheck, ImageCutJustBeforeItsEndFails) {
  auto bytes = encode_jpeg(jpeg_spec(64, 64, 1));
  bytes.erase(bytes.end() - 4, bytes.end() - 2);  // keep FF D9, lose the last data
  EXPECT_EQ(decode(bytes, photo), JpegVerdict::bad_data);
}

// Position of the first marker of the given type, after the SOI.
std::size_t find_marker(const std::vector<std::uint8_t>& bytes, std::uint8_t type) {
  // Begins at 2 to pass over the two-byte start marker, and i + 1 stays inside the data for the
  // second byte. The scan goes byte by byte, not from segment to segment.
  for (std::size_t i = 2; i + 1 < bytes.size(); ++i) {
    if (bytes[i] == 0xFF && bytes[i + 1] == type) return i;
  }
  // Records the failure without stopping, and the 0 returned keeps the caller's first index valid.
  ADD_FAILURE() << "no marker " << int(type);
  return 0;
}

struct DamageCase {
  std::string name;
  // A plain function pointer is enough because the lambdas in the table capture nothing.
  void (*damage)(std::vector<std::uint8_t>&);
  JpegVerdict verdict;
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class DamagedImage : public testing::TestWithParam<DamageCase> {};

// The decoder must hand back a verdict for broken input; an exit or crash inside it would take
// down the whole test program and not just fail one case.
TEST_P(DamagedImage, IsRefusedWithoutEndingTheProcess) {
  auto bytes = encode_jpeg(jpeg_spec(64, 48, 3));
  GetParam().damage(bytes);
  EXPECT_EQ(decode(bytes, photo), GetParam().verdict);
  EXPECT_FALSE(accepted(data_url(bytes), photo));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedImage,
    testing::Values(DamageCase{"garbage_after_start",
                               [](auto& b) { std::fill(b.begin() + 3, b.begin() + 40, 0x00); },
                               JpegVerdict::bad_header},
                    DamageCase{"zero_width_in_frame_header",
                               [](auto& b) {
                                 // From the marker on, the frame header has 2 bytes of marker, 2
                                 // of length, 1 of precision and 2 of height, which puts the width
                                 // at offsets 7 and 8.
                                 const std::size_t sof = find_marker(b, 0xC0);
                                 b[sof + 7] = 0;  // width follows length, precision and height
                                 b[sof + 8] = 0;
                               },
                               JpegVerdict::bad_header},
                    DamageCase{"quantisation_table_length_too_big",
                               [](auto& b) {
                                 const std::size_t dqt = find_marker(b, 0xDB);
                                 // This is the high byte of the segment length, so the table now
                                 // claims at least 65,280 bytes.
                                 b[dqt + 2] = 0xFF;
                               },
                               JpegVerdict::bad_header},
                    DamageCase{"frame_header_removed",
                               [](auto& b) {
                                 const std::size_t sof = find_marker(b, 0xC0);
                                 // The length field counts itself but not the marker, hence the
                                 // extra 2 in the erase. With three components it is 8 + 3 x 3 =
                                 // 17, so 19 bytes are removed.
                                 const std::size_t length = b[sof + 2] << 8 | b[sof + 3];
                                 b.erase(b.begin() + sof, b.begin() + sof + 2 + length);
                               },
                               JpegVerdict::bad_header},
                    DamageCase{"entropy_data_scrambled",
                               [](auto& b) {
                                 const std::size_t sos = find_marker(b, 0xDA);
                                 // The scan header of a three-component image takes 14 bytes, so
                                 // an offset of 20 lies in the compressed data. Stopping two bytes
                                 // short keeps the end marker, so the headers and both ends stay
                                 // valid and only decoding can fail.
                                 for (std::size_t i = sos + 20; i + 2 < b.size(); i += 3)
                                   b[i] = 0xFF;
                               },
                               JpegVerdict::bad_data}),
    [](const auto& info) { return info.param.name; });

TEST(ImageCheck, PngBehindJpegPrefixFailsAtTheMarkerStep) {
  // Starts with the PNG signature but ends in FF D9, so the end check is met and the refusal has
  // to come from the first bytes.
  const std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0,   0, 0,
                                         0x0D, 'I', 'H', 'D', 'R',  0,    0,    0,    1,   0, 0,
                                         0,    1,   8,   2,   0,    0,    0,    0xFF, 0xD9};
  EXPECT_FALSE(image_check::jpeg_bytes_from_data_url(data_url(png), photo).has_value());
  EXPECT_FALSE(accepted(data_url(png), photo));
}

struct TextCase {
  std::string name;
  std::string text;
};

void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class MalformedDataUrl : public testing::TestWithParam<TextCase> {};

TEST_P(MalformedDataUrl, IsRefusedBeforeDecoding) {
  EXPECT_FALSE(image_check::jpeg_bytes_from_data_url(GetParam().text, photo).has_value());
  // Uses the other kind, to show that a malformed text is refused for covers as well and that they
  // report the same invalid_profile error.
  const Check check = validate_jpeg_data_url(GetParam().text, cover);
  ASSERT_FALSE(check.has_value());
  EXPECT_EQ(check.error(), ValidationError::invalid_profile);
}

// A comment of up to two bytes shifts the image's length until its base64
// text ends in padding.
std::string padded_base64() {
  JpegSpec spec = jpeg_spec(16, 16);
  // Base64 has no padding only when the length is a multiple of three. If the image with an empty
  // comment has 300 bytes, a comment of one byte makes 301 and the text ends in "==".
  for (std::size_t comment = 0; comment < 3; ++comment) {
    spec.comments = {comment};
    const std::string text = base64_encode(encode_jpeg(spec));
    if (text.ends_with("=")) return text;
  }
  // Reached only if no length gave padding; the empty text then fails the test that guards the
  // table.
  return {};
}

const std::string kBase64 = padded_base64();

// Puts the break in the middle of the base64 text, where trimming the ends could not remove it.
std::string with_line_break(std::string_view text) {
  const std::size_t half = text.size() / 2;
  return std::string(text.substr(0, half)).append("\n").append(text.substr(half));
}
// Padding stands only at the end, so cutting at the first "=" removes all of it. A text without
// padding would come back unchanged and the no_padding case would test nothing, which is why
// kBase64 must be padded.
std::string without_padding(std::string text) { return text.substr(0, text.find('=')); }

// A JPEG begins with FF D8 FF, which is "/9j/" in base64. The url_safe case swaps those four
// characters for "_9j_", the same bytes in the other alphabet, so only the alphabet differs. The
// case three_bytes is that start alone, and missing_end_marker has a proper start but no FF D9.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedDataUrl,
    testing::Values(
        TextCase{"empty", ""}, TextCase{"prefix_only", "data:image/jpeg;base64,"},
        TextCase{"upper_case_type", cat("data:image/JPEG;base64,", kBase64)},
        TextCase{"upper_case_scheme", cat("DATA:image/jpeg;base64,", kBase64)},
        TextCase{"upper_case_encoding", cat("data:image/jpeg;BASE64,", kBase64)},
        TextCase{"jpg", cat("data:image/jpg;base64,", kBase64)},
        TextCase{"png", cat("data:image/png;base64,", kBase64)},
        TextCase{"parameter", cat("data:image/jpeg;charset=utf-8;base64,", kBase64)},
        TextCase{"space_after_comma", cat("data:image/jpeg;base64, ", kBase64)},
        TextCase{"line_break", cat("data:image/jpeg;base64,", with_line_break(kBase64))},
        TextCase{"no_padding", cat("data:image/jpeg;base64,", without_padding(kBase64))},
        TextCase{"url_safe", cat("data:image/jpeg;base64,_9j_", kBase64.substr(4))},
        TextCase{"three_bytes", "data:image/jpeg;base64,/9j/"},
        TextCase{"missing_end_marker",
                 cat("data:image/jpeg;base64,", base64_encode(std::vector<std::uint8_t>{
                                                    0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10}))}),
    [](const auto& info) { return info.param.name; });

TEST(ImageCheck, TheUnchangedImageOfTheMalformedCasesPasses) {
  // Guards the table above: its cases fail for their one change only.
  ASSERT_TRUE(kBase64.ends_with("="));
  EXPECT_TRUE(accepted(cat("data:image/jpeg;base64,", kBase64), photo));
}

TEST(ImageCheck, LengthLimitCountsTheWholeText) {
  EXPECT_EQ(image_check::max_data_url_length(photo), 350'000u);
  EXPECT_EQ(image_check::max_data_url_length(cover), 1'000'000u);
  // A text one byte over the limit is refused before anything else is read.
  const std::string photo_over = cat("data:image/jpeg;base64,", std::string(350'001 - 23, 'A'));
  // The 23 taken off is the length of the prefix: 23 + 999,978 = 1,000,001 bytes in all.
  const std::string cover_over = cat("data:image/jpeg;base64,", std::string(1'000'001 - 23, 'A'));
  EXPECT_FALSE(image_check::jpeg_bytes_from_data_url(photo_over, photo));
  EXPECT_FALSE(image_check::jpeg_bytes_from_data_url(cover_over, cover));
}

struct LengthCase {
  std::string name;
  ImageKind kind;
  JpegSpec image;
  // Must be 23 plus a multiple of four, or no image size can give this length.
  std::size_t url_length;
  bool accepted;
};

void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.name; }

class DataUrlLength : public testing::TestWithParam<LengthCase> {};

// Base64 comes in groups of four, so after the 23-byte prefix the longest
// texts that can pass are 349,999 and 999,999 bytes; the next possible
// lengths, 350,003 and 1,000,003, are over the limits.
TEST_P(DataUrlLength, AcceptsTheLongestTextWithinTheLimit) {
  const LengthCase& c = GetParam();
  // For 349,999: less 23 is 349,976, which is 87,494 groups of four characters and so 262,482
  // bytes. The result is a multiple of three, so the text has no padding.
  const std::size_t jpeg_size = (c.url_length - 23) / 4 * 3;
  const std::string url = data_url(encode_jpeg_of_size(c.image, jpeg_size));
  // Confirms that the image came out at exactly the wanted size; otherwise the checks below would
  // say nothing about the limit.
  ASSERT_EQ(url.size(), c.url_length);
  EXPECT_EQ(accepted(url, c.kind), c.accepted);
  // The cheap step must give the same answer, so an overlong text is refused there and never
  // reaches the decoder.
  EXPECT_EQ(image_check::jpeg_bytes_from_data_url(url, c.kind).has_value(), c.accepted);
}

// Both sizes are accepted for their kind in the ImageSize table, so the length alone decides the
// cases below.
const JpegSpec kPhoto = jpeg_spec(512, 512);
const JpegSpec kCover = jpeg_spec(1024, 576);

// Within a pair the images differ by one group of base64, that is three bytes: 262,482 against
// 262,485 for the photo.
INSTANTIATE_TEST_SUITE_P(Cases, DataUrlLength,
                         testing::Values(LengthCase{"photo_349999", photo, kPhoto, 349'999, true},
                                         LengthCase{"photo_350003", photo, kPhoto, 350'003, false},
                                         LengthCase{"cover_999999", cover, kCover, 999'999, true},
                                         LengthCase{"cover_1000003", cover, kCover, 1'000'003,
                                                    false}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace spinrok
