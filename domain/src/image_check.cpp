#include "image_check.hpp"

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared before it

#include <jpeglib.h>

#include "spinrok/common/base64.hpp"

namespace spinrok {

namespace image_check {

namespace {

// libjpeg's defaults are unsafe for untrusted images: its error_exit ends the
// process, and corrupt data (a truncated file, for one) only raises a warning
// while the decoder fills the gap with grey. Both paths jump back to the one
// function that made the libjpeg calls.
struct DecoderErrors {
  jpeg_error_mgr manager;  // first member: libjpeg hands back a pointer to it
  std::jmp_buf jump;
};

extern "C" {

[[noreturn]] void spinrok_jpeg_give_up(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<DecoderErrors*>(cinfo->err)->jump, 1);
}

// Levels 0 and up are trace output; -1 is a warning about corrupt data.
void spinrok_jpeg_refuse_warnings(j_common_ptr cinfo, int msg_level) {
  if (msg_level < 0) spinrok_jpeg_give_up(cinfo);
}

}  // extern "C"

// Every libjpeg call of one check happens here. Between setjmp and the last
// call there are only trivially destructible locals, so a longjmp out of
// libjpeg skips nothing that needs cleaning up; the one value read after the
// jump is volatile.
JpegVerdict run_decoder(const std::uint8_t* data, std::size_t size, ImageKind kind,
                        std::uint64_t max_samples) {
  jpeg_decompress_struct cinfo{};
  DecoderErrors errors{};
  volatile JpegVerdict failure = JpegVerdict::bad_header;

  cinfo.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = spinrok_jpeg_give_up;
  errors.manager.emit_message = spinrok_jpeg_refuse_warnings;
  if (setjmp(errors.jump) != 0) {
    jpeg_destroy_decompress(&cinfo);
    return failure;
  }

  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);

  const std::uint64_t width = cinfo.image_width;
  const std::uint64_t height = cinfo.image_height;
  const std::uint64_t samples = static_cast<std::uint64_t>(cinfo.num_components) * width * height;
  JpegVerdict verdict = JpegVerdict::ok;
  if (samples > max_samples) {
    verdict = JpegVerdict::too_many_samples;
  } else if (width < 1 || height < 1 ||
             !image_size_allowed(kind, static_cast<std::uint32_t>(width),
                                 static_cast<std::uint32_t>(height))) {
    verdict = JpegVerdict::size_not_allowed;
  }
  if (verdict != JpegVerdict::ok) {
    jpeg_destroy_decompress(&cinfo);
    return verdict;
  }

  failure = JpegVerdict::bad_data;
  jpeg_start_decompress(&cinfo);
  // The row lives in libjpeg's own pool, released by jpeg_destroy_decompress
  // on every path.
  JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                              cinfo.output_width * cinfo.output_components, 1);
  while (cinfo.output_scanline < cinfo.output_height) jpeg_read_scanlines(&cinfo, row, 1);
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return JpegVerdict::ok;
}

}  // namespace

std::size_t max_data_url_length(ImageKind kind) {
  return kind == ImageKind::photo ? 350'000 : 1'000'000;
}

std::uint64_t max_decoded_samples(ImageKind kind) {
  return kind == ImageKind::photo ? 1'048'576 : 3'145'728;
}

bool image_size_allowed(ImageKind kind, std::uint32_t width, std::uint32_t height) {
  if (kind == ImageKind::photo) return width <= 512 && height <= 512;
  if (width > 1024 || height > 768) return false;
  const std::uint64_t w = width;
  const std::uint64_t h = height;
  return w * 9 == h * 16 || w * 3 == h * 4;
}

std::optional<std::vector<std::uint8_t>> jpeg_bytes_from_data_url(std::string_view data_url,
                                                                  ImageKind kind) {
  if (data_url.size() < jpeg_data_url_prefix.size() ||
      data_url.size() > max_data_url_length(kind)) {
    return std::nullopt;
  }
  if (!data_url.starts_with(jpeg_data_url_prefix)) return std::nullopt;
  auto bytes = base64_decode(data_url.substr(jpeg_data_url_prefix.size()));
  if (!bytes) return std::nullopt;
  const auto& b = *bytes;
  const std::size_t n = b.size();
  if (n < 3 || b[0] != 0xFF || b[1] != 0xD8 || b[2] != 0xFF) return std::nullopt;
  if (b[n - 2] != 0xFF || b[n - 1] != 0xD9) return std::nullopt;
  return bytes;
}

JpegVerdict decode_jpeg(std::span<const std::uint8_t> bytes, ImageKind kind,
                        std::uint64_t max_samples) {
  if (bytes.empty()) return JpegVerdict::bad_header;
  return run_decoder(bytes.data(), bytes.size(), kind, max_samples);
}

}  // namespace image_check

Check validate_jpeg_data_url(std::string_view data_url, ImageKind kind) {
  const auto bytes = image_check::jpeg_bytes_from_data_url(data_url, kind);
  if (!bytes || image_check::decode_jpeg(*bytes, kind, image_check::max_decoded_samples(kind)) !=
                    image_check::JpegVerdict::ok) {
    return std::unexpected(ValidationError::invalid_profile);
  }
  return {};
}

}  // namespace spinrok
