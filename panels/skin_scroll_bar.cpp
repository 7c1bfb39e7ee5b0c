/*
 * Turns mouse moves and presses on the bar into positions within 0 to total - page. OnDrag and
 * OnJump compute a position, and ScrollAndNotify lays the bar out before telling the owner, so an
 * owner that reads the bar during the notice finds the new values. Layout alone sends no notice
 * from here, which lets the owner set the bar itself.
 */
#include "panels/skin_scroll_bar.h"

#include <algorithm>
#include <cmath>

#include "engine/core/input_module.h"
#include "engine/widgets/button_control.h"
#include "panels/whole_pixels.h"

void CSkinScrollBar::AddButton(CButtonControl** slot, const ImageFrameRecord* picture,
                               uint32_t event_id) {
  if (*slot) return;
  *slot = MakeArrow(picture, event_id);
  // The stored record is applied again with the new arrow in place, then the arrows are
  // positioned.
  SetRange(position_, page_, total_, -1);
  PlaceArrows();
}

void CSkinScrollBar::CreateUpButton(const ImageFrameRecord* picture) {
  // Up and left share the first slot, down and right the second; the orientation check keeps them
  // apart.
  if (IsVertical()) AddButton(&first_arrow_, picture, SKIN_SCROLL_UP);
}

void CSkinScrollBar::CreateDownButton(const ImageFrameRecord* picture) {
  if (IsVertical()) AddButton(&second_arrow_, picture, SKIN_SCROLL_DOWN);
}

void CSkinScrollBar::CreateLeftButton(const ImageFrameRecord* picture) {
  if (!IsVertical()) AddButton(&first_arrow_, picture, SKIN_SCROLL_LEFT);
}

void CSkinScrollBar::CreateRightButton(const ImageFrameRecord* picture) {
  if (!IsVertical()) AddButton(&second_arrow_, picture, SKIN_SCROLL_RIGHT);
}

int32_t CSkinScrollBar::GetLength() { return Truncated(GetTotalLength()); }

void CSkinScrollBar::Layout(double position, double page, double total, double /*spare*/) {
  SetRange(position, page, total, -1);
}

void CSkinScrollBar::NotifyOwner() {
  ScrollPositionRecord copy{position_, page_, total_};
  EngineEvent event{owner_, ORVALIS_EVENT_SCROLL_POSITION, reinterpret_cast<uintptr_t>(&copy),
                    uintptr_t(orientation_)};
  SendEvent(&event);
}

// Negative when the page is larger than the total; the drag and the jump hold their own positions
// at 0 then.
int32_t CSkinScrollBar::GetMaxPosition() { return Truncated(total_ - page_); }

int32_t CSkinScrollBar::GetPosition() { return Truncated(position_); }

void CSkinScrollBar::ScrollAndNotify(double position) {
  Layout(position, page_, total_, -1.0);
  NotifyOwner();
}

void CSkinScrollBar::OnDrag(const EngineEvent* event) {
  const MouseState* mouse = MouseRecord(event);
  if (!mouse || !track_ || !thumb_) return;
  const double along = IsVertical() ? mouse->y : mouse->x;
  const double moved = IsVertical() ? mouse->dy : mouse->dx;
  const double start = TrackStart(), length = TrackLength();
  // The thumb waits while the cursor is off the track, sideways of the bar.
  if (along < start || along > start + length) return;
  const double range = total_ - page_;
  const double span = length - ThumbLength();
  // A thumb as long as the track stands at the start.
  double position = span > 0 ? range * ((ThumbStart() + moved) - start) / span : 0.0;
  // The lower bound is applied last, so a negative range still ends at 0.
  position = std::max(std::min(position, range), 0.0);
  ScrollAndNotify(position);
}

void CSkinScrollBar::OnJump(const EngineEvent* event) {
  const MouseState* mouse = MouseRecord(event);
  if (!mouse || !track_) return;
  const double along = IsVertical() ? mouse->y : mouse->x;
  const double length = TrackLength();
  // A track less than a pixel long would divide by zero: the start.
  double position = length >= 1 ? std::trunc((along - TrackStart()) * total_ / length) : 0.0;
  position = std::max(std::min(position, std::trunc(total_ - page_)), 0.0);
  ScrollAndNotify(position);
}

uint32_t CSkinScrollBar::OnEvent(EngineEvent* event) {
  if (!event) return 1;
  switch (event->id) {
    case SCROLL_EVENT_THUMB_DRAG:
      OnDrag(event);
      return 1;
    case SCROLL_EVENT_TRACK_DOWN:
      OnJump(event);
      return 1;
    default:
      return CScrollBarControl::OnEvent(event);
  }
}
