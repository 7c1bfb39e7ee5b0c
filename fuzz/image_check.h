// Shared by the image fuzz targets: decodes one input and checks that an
// accepted picture keeps every promise its readers make.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/image_decoder.h"
#include "platform/log.h"

// Input the decoder refuses returns quietly; an accepted picture whose sizes or palette indexes
// disagree ends in abort, which the fuzzer records as a crash.
inline void FuzzImage(const uint8_t* data, size_t size, plat::ImageFormat format) {
  // A static initialiser runs once, so only the first input replaces the log sink.
  static const bool quiet = (plat::set_log_sink([](std::string_view) {}), true);
  (void)quiet;
  const auto image = plat::decode_image(std::span<const uint8_t>(data, size), format);
  if (!image) return;
  const size_t pixels = size_t(image->width) * image->height;
  if (pixels == 0 || image->frames.empty()) std::abort();
  if (image->indexed && (image->palette.empty() || image->palette.size() > 256)) std::abort();
  // With 16 palette entries 15 passes and 16 aborts; a negative index passes.
  if (image->transparent_index >= int(image->palette.size()) && image->transparent_index >= 0)
    std::abort();
  for (const auto& f : image->frames) {
    // A 2 x 2 frame needs 4 entries when indexed, otherwise 16.
    if (f.pixels.size() != (image->indexed ? pixels : pixels * 4)) std::abort();
    if (!f.alpha.empty() && f.alpha.size() != pixels) std::abort();
    if (image->indexed)
      for (uint8_t v : f.pixels)
        if (v >= image->palette.size()) std::abort();
  }
}
