// The back buffer on screen by update rectangles.  A paint scope is opened in
// a window's paint handler and takes the window's update region; presenting
// copies only that region's pixels to the window.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/geometry.h"
#include "platform/message_queue.h"

namespace plat {

// Rows top-down; 32 bits: B, G, R, A; 24: B, G, R; 16: 5-6-5 words.
struct PixelView {
  const uint8_t* bits = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;  // bytes a row
  int depth = 32;  // bits a pixel
};

class PaintScope {
 public:
  PaintScope(PaintScope&& other) noexcept;
  PaintScope& operator=(PaintScope&&) = delete;
  ~PaintScope() = default;

  Hwnd window() const { return window_; }
  const std::vector<Rect>& region() const { return region_; }
  // [owner] Copies the region's pixels of `frame` (its top-left at the
  // client's) to the window; parts outside the frame are left alone.
  void present(const PixelView& frame);

 private:
  friend PaintScope begin_paint(Hwnd w);
  PaintScope(Hwnd w, std::vector<Rect> region) : window_(w), region_(std::move(region)) {}

  Hwnd window_ = 0;
  std::vector<Rect> region_;
};

// [owner] Takes the window's update region (it is then valid again).
PaintScope begin_paint(Hwnd w);

}  // namespace plat
