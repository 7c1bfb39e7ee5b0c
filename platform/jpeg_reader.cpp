// JPEG through libjpeg-turbo from memory: baseline, progressive, grey and
// CMYK pictures all come out as blue, green, red, alpha.  The error manager
// jumps back here (the library never exits the program), and warnings such
// as a premature end of data refuse the picture rather than show grey.
#include <csetjmp>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

#include "platform/image_reader_common.h"

namespace plat::image_detail {

namespace {

// A picture with this many scans is a decoding-time bomb, not a photograph.
constexpr int kMaxScans = 500;

struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX] = "corrupt data";
};

void jpeg_fail(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegError*>(cinfo->err);
  cinfo->err->format_message(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

void jpeg_message(j_common_ptr cinfo, int level) {
  // Level -1 is a warning about the data (truncation, corrupt entropy);
  // extraneous bytes between markers are harmless.
  if (level < 0 && cinfo->err->msg_code != JWRN_EXTRANEOUS_DATA) jpeg_fail(cinfo);
}

void jpeg_progress(j_common_ptr cinfo) {
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->input_scan_number > kMaxScans) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    std::snprintf(err->message, sizeof err->message, "too many scans");
    std::longjmp(err->jump, 1);
  }
}

struct JpegGuard {
  jpeg_decompress_struct cinfo;
  ~JpegGuard() { jpeg_destroy_decompress(&cinfo); }
};

// Between setjmp and its end nothing with a destructor is made here, so a
// longjmp from the library skips nothing.
bool decode(JpegGuard& g, JpegError& err, std::span<const uint8_t> data, DecodedImage& image,
            std::vector<uint8_t>& cmyk_row) {
  if (setjmp(err.jump)) return false;
  jpeg_mem_src(&g.cinfo, data.data(), static_cast<unsigned long>(data.size()));
  jpeg_read_header(&g.cinfo, TRUE);
  j_decompress_ptr c = &g.cinfo;
  image.width = c->image_width;
  image.height = c->image_height;
  const bool cmyk = c->jpeg_color_space == JCS_CMYK || c->jpeg_color_space == JCS_YCCK;
  c->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
  require_bytes(uint64_t(image.width) * image.height / kJpegPixelsPerByte, data.size());
  allocate_frames(image, 1, false);
  jpeg_start_decompress(c);
  if (c->output_width != image.width || c->output_height != image.height ||
      c->output_components != 4) {
    std::snprintf(err.message, sizeof err.message, "unexpected output layout");
    return false;
  }
  const bool inverted = c->saw_Adobe_marker;  // Adobe CMYK is stored inverted
  uint8_t* pixels = image.frames[0].pixels.data();
  const size_t stride = size_t(image.width) * 4;
  if (cmyk) cmyk_row.resize(stride);
  while (c->output_scanline < c->output_height) {
    uint8_t* row = pixels + c->output_scanline * stride;
    JSAMPROW target = cmyk ? cmyk_row.data() : row;
    if (jpeg_read_scanlines(c, &target, 1) != 1) {
      std::snprintf(err.message, sizeof err.message, "truncated");
      return false;
    }
    if (!cmyk) continue;
    for (uint32_t x = 0; x < image.width; ++x) {
      const uint8_t* s = &cmyk_row[x * 4];
      uint32_t cc = s[0], m = s[1], y = s[2], k = s[3];
      if (!inverted) cc = 255 - cc, m = 255 - m, y = 255 - y, k = 255 - k;
      row[x * 4 + 0] = uint8_t(y * k / 255);
      row[x * 4 + 1] = uint8_t(m * k / 255);
      row[x * 4 + 2] = uint8_t(cc * k / 255);
      row[x * 4 + 3] = 255;
    }
  }
  jpeg_finish_decompress(c);
  return true;
}

}  // namespace

DecodedImage read_jpeg(std::span<const uint8_t> data) {
  if (data.size() < 3 || data[0] != 0xFF || data[1] != 0xD8) refuse("not a JPEG file");
  JpegError err;
  JpegGuard g;
  g.cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = jpeg_fail;
  err.mgr.emit_message = jpeg_message;
  if (setjmp(err.jump)) refuse(err.message);  // only jpeg_create can jump here
  jpeg_create_decompress(&g.cinfo);
  jpeg_progress_mgr progress{};
  progress.progress_monitor = jpeg_progress;
  g.cinfo.progress = &progress;
  // Bounds libjpeg's own working memory (coefficient buffers of progressive
  // pictures) beside our limit on the decoded pixels.
  g.cinfo.mem->max_memory_to_use = long(kMaxDecodedBytes);
  DecodedImage image;
  std::vector<uint8_t> cmyk_row;
  if (!decode(g, err, data, image, cmyk_row)) refuse(err.message);
  return image;
}

}  // namespace plat::image_detail
