#include "engine/widgets/scroll_bar_control.h"

#include <algorithm>
#include <cmath>

#include "engine/core/canvas_object.h"
#include "engine/core/image_object.h"
#include "engine/core/input_module.h"
#include "engine/widgets/button_control.h"
#include "engine/widgets/canvas_sizing.h"

namespace {

// A side as a canvas buffer takes it.
int32_t Pixels(double length) {
  if (!(length >= 1)) return 0;
  return length > 0xFFFF ? 0xFFFF : int32_t(length);
}

// Where the painter draws a part of `pixels` whose centre lies at `centre`
// along one axis: its first pixel is the centre rounded down less the
// rounded-up half (an odd length at a half-pixel centre stands a pixel
// before its exact start), and the centre that puts its first pixel at
// `first`.
double FirstDrawnPixel(double centre, int32_t pixels) {
  return std::floor(centre) - double((int64_t(pixels) + 1) / 2);
}
double CentreForFirstPixel(double first, int32_t pixels) {
  return first + double((int64_t(pixels) + 1) / 2);
}

}  // namespace

void CScrollBarControl::Create(uint32_t owner, int32_t width, int32_t height,
                               int32_t orientation, int32_t extra) {
  owner_ = owner;
  orientation_ = orientation != 0 ? 1 : 0;
  extra_ = extra;
  if (track_) return;
  thumb_ = CreateCanvas(width, height, SCROLL_THUMB_COLOUR);
  track_ = CreateCanvas(width, height, SCROLL_TRACK_COLOUR);
  if (!thumb_ || !track_) return;
  const uint32_t self = GetId();
  thumb_->AddListener(ORVALIS_EVENT_MOUSE_ENTER, self, SCROLL_EVENT_THUMB_ENTER, 0, 0);
  thumb_->AddListener(ORVALIS_EVENT_MOUSE_LEAVE, self, SCROLL_EVENT_THUMB_LEAVE, 0, 0);
  thumb_->AddListener(ORVALIS_EVENT_LBUTTON_DOWN, self, SCROLL_EVENT_THUMB_DOWN, 0, 0);
  thumb_->AddListener(ORVALIS_EVENT_LBUTTON_CLICK, self, SCROLL_EVENT_THUMB_CLICK, 0, 0);
  thumb_->AddListener(ORVALIS_EVENT_LDRAG_MOVE, self, SCROLL_EVENT_THUMB_DRAG, 0, 0);
  track_->AddListener(ORVALIS_EVENT_LBUTTON_DOWN, self, SCROLL_EVENT_TRACK_DOWN, 0, 0);
  SetBody(track_, CONTROL_BODY_LINK);
  thumb_->SetZ(track_->GetZ() + 0.1);
  track_->AddChild(thumb_, SCROLL_PART_LINK);
  Redraw();
}

// ---- geometry along the bar ----

// The track's first pixel as drawn.
double CScrollBarControl::TrackStart() {
  const double centre = IsVertical() ? track_->GetY() : track_->GetX();
  return FirstDrawnPixel(centre, int32_t(TrackLength()));
}

double CScrollBarControl::TrackLength() {
  return IsVertical() ? track_->GetHeight() : track_->GetWidth();
}

// The thumb's first pixel as drawn, and its length: the whole pixels it was
// sized and placed with.
double CScrollBarControl::ThumbStart() {
  const double centre = IsVertical() ? thumb_->GetY() : thumb_->GetX();
  return FirstDrawnPixel(centre, int32_t(ThumbLength()));
}

double CScrollBarControl::ThumbLength() {
  if (thumb_length_ > 0) return thumb_length_;
  return IsVertical() ? thumb_->GetHeight() : thumb_->GetWidth();
}

double CScrollBarControl::ArrowLength(CButtonControl* arrow) {
  if (!arrow) return 0;
  return IsVertical() ? arrow->GetHeight() : arrow->GetWidth();
}

double CScrollBarControl::GetTotalLength() {
  if (!track_) return 0;
  return TrackLength() + ArrowLength(first_arrow_) + ArrowLength(second_arrow_);
}

int32_t CScrollBarControl::GetThumbLength() {
  if (!thumb_) return 0;
  return int32_t(IsVertical() ? thumb_->GetHeight() : thumb_->GetWidth());
}

// ---- range ----

void CScrollBarControl::SetLineStep(double step) {
  if (step > 0) line_step_ = step;
}

void CScrollBarControl::SetRange(double position, double page, double total, double step) {
  position_ = position;
  page_ = page;
  total_ = total;
  if (total == 0 || !track_) return;
  SetLineStep(step);
  PlaceThumb();
  PlaceArrows();
}

void CScrollBarControl::PlaceThumb() {
  const double track_length = TrackLength();
  double length = track_length * page_ / total_;
  if (!(length >= min_thumb_length_)) length = min_thumb_length_;
  // Never longer than the track: a track shorter than the minimum would
  // otherwise push the thumb out past its start.
  if (length > track_length && track_length >= 1) length = track_length;
  // A page that holds everything leaves nothing to scroll: the thumb fills
  // the track from its start (the placing formula would divide by zero or
  // by a negative range).
  const double range = total_ - page_;
  const bool scrollable = range > 0;
  if (!scrollable) length = std::max(track_length, 0.0);
  // One length sizes the thumb and places it: the whole pixels its buffer
  // holds.  (Placed from the exact length, a thumb of 16 pixels for 16.8
  // would stand 0.4 off the track's start.)
  // Only a thumb of a new size is drawn again; the track is not touched (a
  // chat line that moved the range redrew the pane's whole track and thumb).
  const int32_t pixels = Pixels(length);
  const int32_t width = thumb_->GetPixelWidth(), height = thumb_->GetPixelHeight();
  if (IsVertical())
    SizeCanvas(this, thumb_, width, pixels);
  else
    SizeCanvas(this, thumb_, pixels, height);
  if (thumb_->GetPixelWidth() != width || thumb_->GetPixelHeight() != height)
    DrawPart(thumb_, thumb_picture_);
  // A track moved since it was last painted (the bar placed anew) is painted
  // where it stands now.
  if (track_->GetX() != track_painted_x_ || track_->GetY() != track_painted_y_) {
    track_->Invalidate();
    track_painted_x_ = track_->GetX();
    track_painted_y_ = track_->GetY();
  }

  thumb_length_ = pixels;
  // Placed in the pixels the painter draws: the track's first drawn pixel,
  // the thumb's first pixel from the range, rounded down.
  const double start = TrackStart(), end = start + double(int32_t(track_length));
  double first = start;
  if (scrollable) {
    const double at = std::floor((track_length - pixels) * position_ / range);
    if (std::isfinite(at)) first = start + at;
  }
  // The thumb stays on the track: its first pixel at least a pixel in (at
  // the start one row of track shows before it), its last at the track's
  // last.
  if (first < start + 1) first = start + 1;
  if (first + pixels > end) first = end - pixels;
  const double centre = CentreForFirstPixel(first, pixels);
  if (IsVertical())
    thumb_->MoveTo(track_->GetX(), centre);
  else
    thumb_->MoveTo(centre, track_->GetY());
  thumb_->Invalidate();
}

void CScrollBarControl::PlaceArrows() {
  if (!track_) return;
  const double cx = track_->GetX(), cy = track_->GetY();
  if (first_arrow_) {
    if (IsVertical())
      first_arrow_->MoveTo(cx, track_->GetTop() - first_arrow_->GetHeight() / 2);
    else
      first_arrow_->MoveTo(track_->GetLeft() - first_arrow_->GetWidth() / 2, cy);
    first_arrow_->Invalidate();
  }
  if (second_arrow_) {
    if (IsVertical())
      second_arrow_->MoveTo(cx, track_->GetBottom() + second_arrow_->GetHeight() / 2);
    else
      second_arrow_->MoveTo(track_->GetRight() + second_arrow_->GetWidth() / 2, cy);
    second_arrow_->Invalidate();
  }
}

void CScrollBarControl::Resize(double width, double height) {
  if (!track_) return;
  const double arrows = ArrowLength(first_arrow_) + ArrowLength(second_arrow_);
  const double length = (IsVertical() ? height : width) - arrows;
  if (!(length > 0)) return;
  if (IsVertical())
    SizeCanvas(this, track_, Pixels(width), Pixels(length));
  else
    SizeCanvas(this, track_, Pixels(length), Pixels(height));
  Redraw();
  SetRange(position_, page_, total_, -1);
  PlaceArrows();
}

void CScrollBarControl::NotifyPosition() {
  ScrollPositionRecord record{position_, page_, total_};
  EngineEvent event{owner_, ORVALIS_EVENT_SCROLL_POSITION, reinterpret_cast<uintptr_t>(&record),
                    0};
  SendEvent(&event);
}

// ---- pictures ----

void CScrollBarControl::DrawPart(CCanvasObject* canvas, const ImageFrameRecord& picture) {
  canvas->Clear();
  if (picture.image) {
    ImageFrameRecord frame = picture;
    // A state past the picture's frames shows its last frame.
    const int32_t last = std::max(int32_t(picture.image->frames) - 1, 0);
    frame.frame = std::clamp(frame.frame, 0, last);
    if (IsVertical())
      canvas->DrawStretchedV(frame);
    else
      canvas->DrawStretchedH(frame);
  } else {
    canvas->DrawBorder(0x000000, 1);
  }
  canvas->Invalidate();
  if (canvas == track_) {
    track_painted_x_ = track_->GetX();
    track_painted_y_ = track_->GetY();
  }
}

void CScrollBarControl::Redraw() {
  if (!track_ || !thumb_) return;
  DrawPart(track_, track_picture_);
  DrawPart(thumb_, thumb_picture_);
}

// A picture that did not load is no picture: the plain looks stay.
void CScrollBarControl::SetTrackPicture(const ImageFrameRecord* picture) {
  if (!track_ || !picture || !picture->image) return;
  track_->SetFillColour(ENGINE_EMPTY_COLOUR);
  track_picture_ = *picture;
  Redraw();
}

void CScrollBarControl::SetThumbPicture(const ImageFrameRecord* picture) {
  if (!thumb_ || !picture || !picture->image) return;
  // The picture gives the thumb's breadth; its length stays the range's.
  if (IsVertical())
    SizeCanvas(this, thumb_, Pixels(picture->width), thumb_->GetPixelHeight());
  else
    SizeCanvas(this, thumb_, thumb_->GetPixelWidth(), Pixels(picture->height));
  thumb_->SetFillColour(ENGINE_EMPTY_COLOUR);
  const int32_t state = thumb_picture_.frame;
  thumb_picture_ = *picture;
  thumb_picture_.frame = state;
  Redraw();
}

void CScrollBarControl::SetThumbGrip(const ImageFrameRecord* picture) {
  if (!thumb_ || !picture) return;
  if (grip_) {
    grip_->SetImage(picture, true);
    grip_->MoveTo(thumb_->GetX(), thumb_->GetY());
    grip_->Invalidate();
    return;
  }
  grip_ = CreateImage(picture);
  if (!grip_) return;
  grip_->MoveTo(thumb_->GetX(), thumb_->GetY());
  grip_->SetZ(thumb_->GetZ() + 0.5);
  if (thumb_->IsVisible()) grip_->Show();
  thumb_->AddChild(grip_, SCROLL_GRIP_LINK);
  grip_->Invalidate();
}

// ---- arrows ----

CButtonControl* CScrollBarControl::MakeArrow(const ImageFrameRecord* picture, uint32_t event_id) {
  if (!track_) return nullptr;
  auto* arrow = new CButtonControl;
  AddObject(arrow);
  const ControlNotifyRecord record{owner_, event_id, 0, 0};
  arrow->Create(picture, &record, 0, OBJECT_FLAG_PIXEL_HIT);
  arrow->SetZ(track_->GetZ() + 0.1);
  track_->AddChild(arrow, SCROLL_PART_LINK);
  if (track_->IsVisible()) arrow->Show();
  return arrow;
}

void CScrollBarControl::CreateUpArrow(const ImageFrameRecord* picture) {
  if (!IsVertical() || first_arrow_) return;
  first_arrow_ = MakeArrow(picture, ORVALIS_EVENT_SCROLL_LINE_BACK);
  SetRange(position_, page_, total_, -1);
  PlaceArrows();
}

void CScrollBarControl::CreateDownArrow(const ImageFrameRecord* picture) {
  if (!IsVertical() || second_arrow_) return;
  second_arrow_ = MakeArrow(picture, ORVALIS_EVENT_SCROLL_LINE_FORWARD);
  SetRange(position_, page_, total_, -1);
  PlaceArrows();
}

void CScrollBarControl::CreateLeftArrow(const ImageFrameRecord* picture) {
  if (IsVertical() || first_arrow_) return;
  first_arrow_ = MakeArrow(picture, ORVALIS_EVENT_SCROLL_LINE_BACK);
  SetRange(position_, page_, total_, -1);
  PlaceArrows();
}

void CScrollBarControl::CreateRightArrow(const ImageFrameRecord* picture) {
  if (IsVertical() || second_arrow_) return;
  second_arrow_ = MakeArrow(picture, ORVALIS_EVENT_SCROLL_LINE_FORWARD);
  SetRange(position_, page_, total_, -1);
  PlaceArrows();
}

// ---- the user ----

void CScrollBarControl::SetThumbState(int32_t state) {
  thumb_picture_.frame = state;
  Redraw();
}

void CScrollBarControl::OnThumbDrag(const EngineEvent* event) {
  const MouseState* mouse = MouseRecord(event);
  if (!mouse || !track_) return;
  const double along = IsVertical() ? mouse->y : mouse->x;
  const double moved = IsVertical() ? mouse->dy : mouse->dx;
  const double start = TrackStart(), length = TrackLength();
  if (along < start || along > start + length) return;
  // A thumb as long as the track has nowhere to go.
  const double span = length - ThumbLength();
  if (!(span > 0)) return;
  const double range = total_ - page_;
  double position = range * ((ThumbStart() + moved) - start) / span;
  position = std::max(std::min(position, range), 0.0);
  SetRange(position, page_, total_, -1);
  NotifyPosition();
}

void CScrollBarControl::OnTrackDown(const EngineEvent* event) {
  const MouseState* mouse = MouseRecord(event);
  if (!mouse || !track_) return;
  const double length = TrackLength();
  if (!(length > 0)) return;
  const double along = IsVertical() ? mouse->y : mouse->x;
  double position = std::trunc((along - TrackStart()) * total_ / length);
  position = std::max(std::min(position, std::trunc(total_ - page_)), 0.0);
  SetRange(position, page_, total_, -1);
  NotifyPosition();
}

uint32_t CScrollBarControl::OnEvent(EngineEvent* event) {
  if (!event) return 1;
  switch (event->id) {
    case SCROLL_EVENT_THUMB_ENTER:
      SetThumbState(SCROLL_THUMB_HOVER);
      return 1;
    case SCROLL_EVENT_THUMB_LEAVE:
      SetThumbState(SCROLL_THUMB_NORMAL);
      return 1;
    case SCROLL_EVENT_THUMB_DOWN:
      SetThumbState(SCROLL_THUMB_PRESSED);
      return 1;
    case SCROLL_EVENT_THUMB_CLICK:
      SetThumbState(SCROLL_THUMB_HOVER);
      return 1;
    case SCROLL_EVENT_THUMB_DRAG:
      OnThumbDrag(event);
      return 1;
    case SCROLL_EVENT_TRACK_DOWN:
      OnTrackDown(event);
      return 1;
    default:
      return CPanelObject::OnEvent(event);
  }
}
