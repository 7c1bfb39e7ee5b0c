// A picture, a request, a source rectangle, alpha and tint from the bytes,
// drawn into a small destination with guard words on both sides: whatever
// the bytes say, nothing is read outside the picture or its palette (the
// sanitizers watch the exact-size copies) and nothing is written outside
// the destination.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/blit_fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  BlitFuzzInput in;
  if (!blit_fuzz::Decode(data, size, &in)) return 0;
  // A scaled buffer of up to 16384 x 16384 is allowed; keep runs short.
  if (int64_t(in.width_drawn) * in.height_drawn > (int64_t(1) << 20)) return 0;

  // Exact-size heap copies, so that any read past them is caught.
  const std::vector<uint8_t> pixels(in.pixels);
  std::vector<uint8_t> palette(in.palette);
  ImageRecord image;
  image.width = in.width;
  image.height = in.height;
  image.frames = in.frames;
  image.flags = in.image_flags;
  image.transparent = in.transparent;
  image.pixels = pixels.empty() ? nullptr : const_cast<uint8_t*>(pixels.data());
  image.size = uint32_t(pixels.size());
  image.palette = palette.empty() ? nullptr : palette.data();
  image.palette_count = in.palette_count;

  constexpr int32_t kSide = 16;
  constexpr size_t kGuardWords = 8;
  constexpr uint32_t kGuard = 0x5AA5C33Cu;
  std::vector<uint32_t> words(kSide * kSide + 2 * kGuardWords, kGuard);
  for (size_t i = 0; i < size_t(kSide * kSide); ++i) words[kGuardWords + i] = 0xFF808080u - i;
  SurfaceInfo dst;
  dst.pixels = reinterpret_cast<uint8_t*>(words.data() + kGuardWords);
  dst.width = kSide;
  dst.height = kSide;
  dst.pixel_size = 4;

  BlitRequest request;
  request.angle = in.angle;
  request.x = in.x;
  request.y = in.y;
  request.scene_x = in.scene_x;
  request.scene_y = in.scene_y;
  request.width = in.width_drawn;
  request.height = in.height_drawn;
  request.radius = in.radius;
  request.flags = in.flags;
  request.clip = RECT{in.clip[0], in.clip[1], in.clip[2], in.clip[3]};
  BlitSurface(dst, &request, image, in.src[0], in.src[1], in.src[2], in.src[3], in.alpha, in.tint);

  for (size_t i = 0; i < kGuardWords; ++i) {
    if (words[i] != kGuard || words[words.size() - 1 - i] != kGuard) std::abort();
  }
  return 0;
}
