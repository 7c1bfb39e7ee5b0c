#include "platform/input.h"

#include <mutex>

namespace plat {
namespace {

// Headless backend: the confinement is a recorded rectangle.
std::mutex g_mutex;
std::optional<Rect> g_clip;

}  // namespace

bool clip_cursor(const Rect* screen_rect) {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (screen_rect)
    g_clip = *screen_rect;
  else
    g_clip.reset();
  return true;
}

std::optional<Rect> cursor_clip() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_clip;
}

void on_focus_lost() { clip_cursor(nullptr); }

}  // namespace plat
