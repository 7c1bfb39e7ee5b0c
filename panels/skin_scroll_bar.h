// The side panels' skinned scroll bar: a track, a thumb with a grip pattern
// and the two buttons of its orientation.  It scrolls nothing itself: it
// keeps a position record, draws the thumb to match it and tells its owner
// of every change the user makes; its buttons send their step events
// straight to the owner, which applies its own step and lays the bar out
// again.  Creation, resizing, the pictures, the thumb's looks and placing
// run the engine scroll bar's code; the drag and the track press are its own.
#pragma once

#include <cstdint>

#include "engine/widgets/scroll_bar_control.h"

// The buttons' events to the owner (p1 0).  The position notice is
// ORVALIS_EVENT_SCROLL_POSITION with p2 the orientation.
constexpr uint32_t SKIN_SCROLL_RIGHT = 19840363;
constexpr uint32_t SKIN_SCROLL_LEFT = 19840364;
constexpr uint32_t SKIN_SCROLL_UP = 19840365;
constexpr uint32_t SKIN_SCROLL_DOWN = 19840366;

class CSkinScrollBar : public CScrollBarControl {
 public:
  uint32_t OnEvent(EngineEvent* event) override;

  // The grip pattern, centred on the thumb; later calls change its picture.
  virtual void SetPattern(const ImageFrameRecord* picture) { SetThumbGrip(picture); }
  // Each only for its orientation (up and down vertical, left and right
  // horizontal); otherwise nothing.
  virtual void CreateUpButton(const ImageFrameRecord* picture);
  virtual void CreateDownButton(const ImageFrameRecord* picture);
  virtual void CreateLeftButton(const ImageFrameRecord* picture);
  virtual void CreateRightButton(const ImageFrameRecord* picture);
  virtual void SetTrack(const ImageFrameRecord* picture) { SetTrackPicture(picture); }
  virtual void SetThumb(const ImageFrameRecord* picture) { SetThumbPicture(picture); }
  // Track and buttons along the bar, whole pixels.
  virtual int32_t GetLength();
  // Stores the record (a total of 0 stores only), sizes and places the thumb
  // and places the buttons; `spare` has no effect.
  virtual void Layout(double position, double page, double total, double spare);
  // {owner, ORVALIS_EVENT_SCROLL_POSITION, a copy of the record, the
  // orientation}, sent at once; the copy lives only during the call.
  virtual void NotifyOwner();
  virtual void DrawParts() { Redraw(); }
  // total - page and the position, truncated (and held to 32 bits).
  virtual int32_t GetMaxPosition();
  virtual int32_t GetPosition();

  // The engine bar's own names for the same operations lead to this bar's.
  void CreateUpArrow(const ImageFrameRecord* picture) override { CreateUpButton(picture); }
  void CreateDownArrow(const ImageFrameRecord* picture) override { CreateDownButton(picture); }
  void CreateLeftArrow(const ImageFrameRecord* picture) override { CreateLeftButton(picture); }
  void CreateRightArrow(const ImageFrameRecord* picture) override { CreateRightButton(picture); }
  void NotifyPosition() override { NotifyOwner(); }

  // The record as it stands: the engine bar's three values.
  ScrollPositionRecord GetRecord() const { return {position_, page_, total_}; }

 private:
  void AddButton(CButtonControl** slot, const ImageFrameRecord* picture, uint32_t event_id);
  void OnDrag(const EngineEvent* event);
  void OnJump(const EngineEvent* event);
  // Lays out at `position` and tells the owner: the end of a drag step or
  // a jump.
  void ScrollAndNotify(double position);
};
