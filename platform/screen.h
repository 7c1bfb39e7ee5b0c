// Screen facts, and the headless screen a test reads instead of a display.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/geometry.h"
#include "platform/message_queue.h"

namespace plat {

int screen_depth();  // bits a pixel; the interactive backend reports 32
Size screen_size();
Rect work_area();    // the screen less the desktop's panels
int caption_height();  // a window caption's height: 23 (the frames draw their own)

// Headless: the depth presents arrive at (8, 16, 24 or 32; false otherwise),
// and the screen's size.
bool set_screen_depth(int bits);
void set_screen_size(Size s);

// Headless: a top-level window's screen buffer, the bytes as presented (the
// depth of the last present), rows top-down without padding.  None for a
// window without one.
struct ScreenBuffer {
  int width = 0;
  int height = 0;
  int depth = 32;
  std::vector<uint8_t> bytes;
};
std::optional<ScreenBuffer> screen_buffer(Hwnd w);
// The same without a copy: `read` sees the buffer while the screen holds it
// (it must not call back into the screen).  False for a window without one.
bool read_screen_buffer(Hwnd w, const std::function<void(const ScreenBuffer&)>& read);

}  // namespace plat
