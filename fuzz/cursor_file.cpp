// Still and animated cursor files: bad input is refused whole, and a cursor
// read is within the limits, its hot spot inside its frames.
#include <cstdlib>

#include "platform/cursor_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  std::optional<plat::CursorPicture> p = plat::read_cursor_file({data, size}, &error);
  if (!p) {
    if (error.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  if (p->frames.empty() || p->frames.size() > plat::kMaxCursorFrames) std::abort();
  for (const plat::CursorFrame& f : p->frames) {
    if (f.width == 0 || f.width > plat::kMaxCursorSide || f.height == 0 ||
        f.height > plat::kMaxCursorSide || f.hot_x >= f.width || f.hot_y >= f.height ||
        f.pixels.size() != size_t(f.width) * f.height * 4)
      std::abort();
  }
  for (const plat::CursorPicture::Step& s : p->steps)
    if (s.frame >= p->frames.size() || s.jiffies == 0) std::abort();
  return 0;
}
