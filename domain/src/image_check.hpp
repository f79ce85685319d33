#pragma once
// The steps of the JPEG data-URL check, apart so that tests can tell which
// step refused an image. validate_jpeg_data_url runs them in order.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "spinrok/domain/entries.hpp"

namespace spinrok::image_check {

inline constexpr std::string_view jpeg_data_url_prefix = "data:image/jpeg;base64,";

// Longest data URL accepted, in bytes, prefix included.
std::size_t max_data_url_length(ImageKind kind);
// Most samples (components x width x height) the decoder may produce.
std::uint64_t max_decoded_samples(ImageKind kind);
// The size rule: a photo fits in 512 x 512; a cover fits in 1024 x 768 and
// is exactly 16:9 or 4:3.
bool image_size_allowed(ImageKind kind, std::uint32_t width, std::uint32_t height);

// The cheap steps: length, prefix, strict base64, and the start and end
// markers. The JPEG bytes, or empty when any of them fails.
std::optional<std::vector<std::uint8_t>> jpeg_bytes_from_data_url(std::string_view data_url,
                                                                  ImageKind kind);

enum class JpegVerdict : std::uint8_t {
  ok,
  bad_header,        // the decoder failed or warned before the image size was known
  too_many_samples,  // the header announces more samples than the limit
  size_not_allowed,  // the header's width and height break the size rule
  bad_data,          // the decoder failed or warned while decoding the image
};

// Reads the header, applies the sample limit and the size rule, and only
// then decodes the whole image, discarding the pixels.
JpegVerdict decode_jpeg(std::span<const std::uint8_t> bytes, ImageKind kind,
                        std::uint64_t max_samples);

}  // namespace spinrok::image_check
