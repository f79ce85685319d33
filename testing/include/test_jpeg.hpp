#pragma once
// Builds real JPEG images in memory for the image-check tests, with libjpeg's
// own encoder, so that no binary fixture is needed.

#include <algorithm>
#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared before it
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "spinrok/common/base64.hpp"

namespace spinrok::testing_jpeg {

struct JpegSpec {
  unsigned width = 16;
  unsigned height = 16;
  int components = 3;                 // 1 grey, 3 RGB, 4 CMYK
  std::vector<std::size_t> comments;  // sizes of COM markers written after the header
  bool progressive = false;
};

inline JpegSpec jpeg_spec(unsigned width, unsigned height, int components = 3) {
  JpegSpec spec;
  spec.width = width;
  spec.height = height;
  spec.components = components;
  return spec;
}

inline std::vector<std::uint8_t> encode_jpeg(const JpegSpec& spec) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr errors{};
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = spec.width;
  cinfo.image_height = spec.height;
  cinfo.input_components = spec.components;
  cinfo.in_color_space = spec.components == 1 ? JCS_GRAYSCALE : spec.components == 4 ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 85, TRUE);
  if (spec.progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  for (std::size_t length : spec.comments) {
    const std::vector<JOCTET> text(length, 'x');
    jpeg_write_marker(&cinfo, JPEG_COM, text.data(), static_cast<unsigned>(length));
  }
  std::vector<JSAMPLE> row(spec.width * spec.components);
  while (cinfo.next_scanline < cinfo.image_height) {
    const unsigned y = cinfo.next_scanline;
    for (unsigned x = 0; x < spec.width; ++x) {
      for (int c = 0; c < spec.components; ++c) {
        row[x * spec.components + c] = static_cast<JSAMPLE>(x / 2 + y / 3 + c * 40);
      }
    }
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<std::uint8_t> bytes(buffer, buffer + size);
  std::free(buffer);
  return bytes;
}

// The same image padded with comment markers to exactly `total` bytes.
inline std::vector<std::uint8_t> encode_jpeg_of_size(JpegSpec spec, std::size_t total) {
  const std::size_t plain = encode_jpeg(spec).size();
  std::size_t rest = total - plain;  // each marker costs 4 bytes besides its text
  const std::size_t markers = (rest + 65536) / 65537;
  for (std::size_t i = 0; i < markers; ++i) {
    const std::size_t text = std::min<std::size_t>(rest - 4 * (markers - i), 65533);
    spec.comments.push_back(text);
    rest -= text + 4;
  }
  return encode_jpeg(spec);
}

inline std::string data_url(const std::vector<std::uint8_t>& bytes) {
  return std::string("data:image/jpeg;base64,").append(base64_encode(bytes));
}

}  // namespace spinrok::testing_jpeg
