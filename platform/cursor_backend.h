// Internal to the platform layer: what the interactive backend does for the
// cursor module (the headless one only records), and the file cursors'
// registry that the cursor-file reader fills.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/cursor.h"
#include "platform/cursor_file.h"

namespace plat::detail {

class CursorBackend {
 public:
  virtual ~CursorBackend() = default;
  // Shows frame `frame` of `c` (a system shape has one frame).  `picture`
  // is null for system shapes.
  virtual void apply(Cursor c, const CursorPicture* picture, uint32_t frame) = 0;
  virtual void set_visible(bool visible) = 0;
  virtual Point position() = 0;
  virtual void confine(const Rect* screen_rect) = 0;
};

// Installed by the interactive backend; null puts the recording one back.
void install_cursor_backend(std::unique_ptr<CursorBackend> backend);
// The interactive backend's confinement hook (clip_cursor calls it).
void confine_cursor(const Rect* screen_rect);

Cursor add_file_cursor(CursorPicture picture);
// Loop step 3: an animated cursor in force moves to the step that is due.
void step_cursor_animation();
// An animated cursor is in force (the loop then sleeps at most a step).
bool cursor_animating();

}  // namespace plat::detail
