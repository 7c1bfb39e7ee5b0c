// A drop-down list: clickable text rows on a plain body (black unless told), laid out one under
// the other, that hides itself when it loses the focus.  The side panels
// build their pop-up lists on it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/scene/panel_object.h"
#include "engine/widgets/control_notify_record.h"

class CCanvasObject;
class CTextListItem;

constexpr uint32_t TEXT_LIST_ROW_LINK = 0x198020;
constexpr uint32_t TEXT_LIST_BODY_LINK = 0x1BC0EB;
constexpr int32_t TEXT_LIST_FONT_SIZE = 12;
constexpr int32_t TEXT_LIST_MARGIN = 2;

class CTextList : public CPanelObject {
 public:
  virtual void Create(int32_t item_width, int32_t item_height, int32_t font_size,
                      uint32_t background = 0x000000);
  // The row is drawn first in white, then in `colour`.
  virtual CTextListItem* AddItem(const char* text, const ControlNotifyRecord* record,
                                 uint32_t colour);
  // Every row whose click goes to that target and event.
  virtual void EnableItemsFor(uint32_t target, uint32_t event_id, bool enable);
  virtual void Layout();
  virtual CTextListItem* GetItemAt(int32_t index);
  // The first row with exactly these bytes.
  virtual CTextListItem* FindItem(const char* text);

  CCanvasObject* GetBodyCanvas() const { return body_canvas_; }
  int32_t GetItemWidth() const { return item_width_; }
  int32_t GetItemHeight() const { return item_height_; }
  int32_t GetItemCount() const;
  uint32_t GetBackgroundColour() const { return background_; }

 protected:
  CTextListItem* ItemById(uint32_t id);
  // The rows in insertion order, by id: the object module owns them.
  std::vector<uint32_t> items_;

 private:

  int32_t item_width_ = 0;
  int32_t item_height_ = 0;
  int32_t font_size_ = TEXT_LIST_FONT_SIZE;
  int32_t margin_ = TEXT_LIST_MARGIN;
  uint32_t background_ = 0x000000;
  CCanvasObject* body_canvas_ = nullptr;
};
