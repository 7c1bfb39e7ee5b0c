#include "platform/input.h"

#include <mutex>

#include "platform/journal.h"

namespace plat {
namespace {

// Headless backend: the confinement is a recorded rectangle.
std::mutex g_mutex;
std::optional<Rect> g_clip;

}  // namespace

bool clip_cursor(const Rect* screen_rect) {
  JournalEntry entry;
  entry.kind = JournalKind::cursor;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (screen_rect) {
      g_clip = *screen_rect;
      entry.text = "clip";
      entry.values = {screen_rect->left, screen_rect->top, screen_rect->right,
                      screen_rect->bottom};
    } else {
      g_clip.reset();
      entry.text = "release";
    }
  }
  Journal::record(std::move(entry));
  return true;
}

std::optional<Rect> cursor_clip() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_clip;
}

void on_focus_lost() { clip_cursor(nullptr); }

}  // namespace plat
