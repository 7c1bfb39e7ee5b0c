// The engine's scroll bar: a track with a draggable thumb and two optional
// arrow buttons, vertical or horizontal.  It knows a position, a page and a
// total in content units, sizes and places the thumb from them, and tells
// its owner (an engine object, by id) every position the user makes and
// every arrow click.  The owner's own SetRange tells nobody.
#pragma once

#include <cstdint>

#include "engine/render/image_record.h"
#include "engine/scene/panel_object.h"

class CButtonControl;
class CCanvasObject;
class CImageObject;

// Sent at once to the owner after a thumb drag step or a track press; p1
// points at a ScrollPositionRecord that lives only during the call.
constexpr uint32_t ORVALIS_EVENT_SCROLL_POSITION = 19840362;
// The arrows' notifications to the owner (p1 0): first arrow (up or left),
// second arrow (down or right).
constexpr uint32_t ORVALIS_EVENT_SCROLL_LINE_BACK = 19840365;
constexpr uint32_t ORVALIS_EVENT_SCROLL_LINE_FORWARD = 19840366;

// Events the thumb and the track raise on their bar.
constexpr uint32_t SCROLL_EVENT_THUMB_ENTER = 80000002;
constexpr uint32_t SCROLL_EVENT_THUMB_LEAVE = 80000003;
constexpr uint32_t SCROLL_EVENT_THUMB_DOWN = 80000004;
constexpr uint32_t SCROLL_EVENT_THUMB_CLICK = 80000005;
constexpr uint32_t SCROLL_EVENT_THUMB_DRAG = 80000006;
constexpr uint32_t SCROLL_EVENT_TRACK_DOWN = 80000007;

// Looks of a bar without pictures.
constexpr uint32_t SCROLL_THUMB_COLOUR = 0x808080;
constexpr uint32_t SCROLL_TRACK_COLOUR = 0x808040;
constexpr double SCROLL_MIN_THUMB_LENGTH = 15.0;

// Thumb states, which are also the frames of the thumb picture.
constexpr int32_t SCROLL_THUMB_NORMAL = 0;
constexpr int32_t SCROLL_THUMB_HOVER = 1;
constexpr int32_t SCROLL_THUMB_PRESSED = 2;

// Children of the track follow it in everything but scaling.
constexpr uint32_t SCROLL_PART_LINK = 0x1BC0AB;
// The grip follows the thumb's place, depth and visibility.
constexpr uint32_t SCROLL_GRIP_LINK = 0x1980A2;

struct ScrollPositionRecord {
  double position;  // the first unit shown
  double page;      // units shown
  double total;     // all units
};

class CScrollBarControl : public CPanelObject {
 public:
  uint32_t OnEvent(EngineEvent* event) override;
  // The size includes the arrows: the track takes what they leave.
  void Resize(double width, double height) override;

  // Orientation 1 vertical, 0 horizontal; `extra` is kept for the owner.
  virtual void Create(uint32_t owner, int32_t width, int32_t height, int32_t orientation,
                      int32_t extra);
  // A picture centred on the thumb; later calls change it.
  virtual void SetThumbGrip(const ImageFrameRecord* picture);
  // Each only for its orientation; otherwise nothing.
  virtual void CreateUpArrow(const ImageFrameRecord* picture);
  virtual void CreateDownArrow(const ImageFrameRecord* picture);
  virtual void CreateLeftArrow(const ImageFrameRecord* picture);
  virtual void CreateRightArrow(const ImageFrameRecord* picture);
  // Drawn in three slices along the bar; the part's colour becomes clear.
  // A picture that did not load changes nothing.
  virtual void SetTrackPicture(const ImageFrameRecord* picture);
  virtual void SetThumbPicture(const ImageFrameRecord* picture);
  // Track and arrows along the bar.
  virtual double GetTotalLength();
  virtual int32_t GetThumbLength();
  virtual void SetLineStep(double step);
  // Stores the values (a total of 0 changes nothing else), sizes and places
  // the thumb (drawn again only at a new size; the track is not drawn again,
  // only painted again where it moved to since) and places the arrows; sends
  // nothing.
  virtual void SetRange(double position, double page, double total, double step);
  virtual void NotifyPosition();
  virtual void Redraw();
  virtual void SetMinThumbLength(double length) { min_thumb_length_ = length; }

  bool IsVertical() const { return orientation_ != 0; }
  uint32_t GetOwnerId() const { return owner_; }
  int32_t GetExtra() const { return extra_; }
  double GetPosition() const { return position_; }
  double GetPage() const { return page_; }
  double GetTotal() const { return total_; }
  double GetLineStep() const { return line_step_; }
  int32_t GetThumbState() const { return thumb_picture_.frame; }
  CCanvasObject* GetThumb() const { return thumb_; }
  CCanvasObject* GetTrack() const { return track_; }
  CImageObject* GetGrip() const { return grip_; }
  CButtonControl* GetFirstArrow() const { return first_arrow_; }
  CButtonControl* GetSecondArrow() const { return second_arrow_; }

 protected:
  CButtonControl* MakeArrow(const ImageFrameRecord* picture, uint32_t event_id);
  void SetThumbState(int32_t state);
  // Along the bar: the track's start and length, the thumb's start and
  // length, and an arrow's length.
  double TrackStart();
  double TrackLength();
  double ThumbStart();
  double ThumbLength();
  double ArrowLength(CButtonControl* arrow);
  void PlaceThumb();
  void PlaceArrows();
  void DrawPart(CCanvasObject* canvas, const ImageFrameRecord& picture);
  void OnThumbDrag(const EngineEvent* event);
  void OnTrackDown(const EngineEvent* event);

  CCanvasObject* thumb_ = nullptr;
  int32_t orientation_ = 1;
  int32_t extra_ = 0;
  uint32_t owner_ = 0;
  double position_ = 0;
  double page_ = 0;
  double total_ = 0;
  double min_thumb_length_ = SCROLL_MIN_THUMB_LENGTH;
  // The thumb's length in whole pixels, as sized and placed; 0 before the
  // first.
  double thumb_length_ = 0;
  double line_step_ = 0;
  CButtonControl* first_arrow_ = nullptr;
  CButtonControl* second_arrow_ = nullptr;
  ImageFrameRecord thumb_picture_{};  // its frame is the thumb's state
  ImageFrameRecord track_picture_{};
  CCanvasObject* track_ = nullptr;
  // Where the track stood when it was last painted.
  double track_painted_x_ = 0, track_painted_y_ = 0;
  CImageObject* grip_ = nullptr;
};
