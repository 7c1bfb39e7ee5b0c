// Engine image files in: a file is refused (0, nothing left allocated) or
// decodes to a record whose sizes agree, which encodes and decodes again to
// the same pixels (alpha 255 where it is not stored).
#include "engine/render/pps_image.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/folders.h"

namespace {

// Refusals write daily-log lines: keep them out of the program's folder.
void LogToTemporaryFolder() {
  static const bool done = [] {
    char folder[] = "/tmp/fuzz_pps_XXXXXX";
    if (mkdtemp(folder)) {
      setenv("TAVREL_PROGRAM_DIR", (std::string(folder) + "/").c_str(), 1);
      plat::reload_folders();
    }
    return true;
  }();
  (void)done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LogToTemporaryFolder();
  ImageRecord r;
  const uint32_t pixel_size = DecodePpsImage(data, size, &r);
  if (pixel_size == 0) {
    if (r.pixels || r.palette || r.delays) std::abort();
    return 0;
  }
  if (pixel_size != r.size || !r.pixels) std::abort();
  if (uint64_t(r.width) * r.height * r.frames * ImagePixelSize(r) != r.size) std::abort();

  uint32_t file_size = 0;
  auto file = EncodePpsImage(r, nullptr, PPS_METHOD_BEST_ZLIB, &file_size);
  if (!file) std::abort();
  ImageRecord again;
  if (DecodePpsImage(file.get(), file_size, &again) != r.size) std::abort();
  // Without the alpha flag a 32-bit frame's alpha is not stored (raw frames
  // excepted): it comes back 255.
  const bool alpha_dropped = ImagePixelSize(r) == 4 && !(r.flags & IMAGE_FLAG_ALPHA);
  for (uint32_t i = 0; i < r.size; ++i) {
    if (alpha_dropped && i % 4 == 3) {
      if (again.pixels[i] != 0xFF) std::abort();
    } else if (again.pixels[i] != r.pixels[i]) {
      std::abort();
    }
  }
  FreeImageRecord(&again);
  FreeImageRecord(&r);
  return 0;
}
