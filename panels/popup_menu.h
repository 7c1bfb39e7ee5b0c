// The side panels' popup menu: a small framed list of clickable text rows
// that a panel opens over the table (the input bar's quick-deposit menu,
// the user list's per-player menu).  It draws everything on its own
// canvases, sends a row's notify event at once when the row is clicked and
// hides itself when it loses the input focus.  Rows are only ever added.
#pragma once

#include <cstdint>

#include "engine/scene/panel_object.h"
#include "engine/widgets/control_notify_record.h"

class CCanvasObject;
class CPopupMenuItem;

constexpr uint32_t POPUP_MENU_BODY_LINK = 0x1BC0EB;
constexpr uint32_t POPUP_MENU_ROW_LINK = 0x198020;
constexpr int32_t POPUP_MENU_FONT_SIZE = 12;
constexpr int32_t POPUP_MENU_BORDER = 2;

class CPopupMenu : public CPanelObject {
 public:
  // The body: a canvas of one row's size in `background`, framed at layout.
  virtual void Create(int32_t item_width, int32_t item_height, int32_t font_size,
                      uint32_t background);
  // A row at the end, sending a copy of `notify` when clicked; lays the menu
  // out again.  None before Create.
  virtual CPopupMenuItem* AddItem(const char* caption, const ControlNotifyRecord* notify,
                                  uint32_t text_colour, int32_t bold);
  // Etches a separator under the last row; false on a menu without rows.
  virtual bool AddSeparator();
  // Switches on or off every row that has its own click listener raising
  // that event on that target; other rows are left alone.
  virtual void SetItemEnabled(uint32_t target, uint32_t event_id, bool enabled);
  // Sizes and frames the body round the rows and stacks them inside it; a
  // menu without rows hides.
  virtual void Layout();
  virtual CPopupMenuItem* GetItemAt(int32_t index);
  // The first row whose caption has exactly these bytes.
  virtual CPopupMenuItem* FindItem(const char* text);
  // These four set the value on every row and redraw it in its normal state.
  virtual void SetItemBackgrounds(uint32_t normal, uint32_t hover, uint32_t pressed);
  // A frame in that colour on the body, until the next layout draws the
  // black one again: the colour is not kept.
  virtual void SetFrameColour(uint32_t colour);
  virtual void SetItemSeparatorColours(uint32_t dark, uint32_t light);
  virtual void SetSeparatorInsets(int32_t inset);
  // Each caption centred by its byte count (two bytes a character of the
  // font size); a caption as wide as the row stays where it was.
  virtual void CenterItemTexts();

  CCanvasObject* GetBodyCanvas() const { return body_canvas_; }
  CPopupMenuItem* GetFirstItem();
  int32_t GetItemCount();
  int32_t GetItemWidth() const { return item_width_; }
  int32_t GetItemHeight() const { return item_height_; }
  int32_t GetBorder() const { return border_; }

 private:
  // Calls `op` on every row in chain order.  The next row is looked up
  // after `op` returns, by id, so a row is never held across a call.
  template <class Op>
  void ForEachItem(Op op);
  CPopupMenuItem* GetLastItem();
  void RedrawItem(CPopupMenuItem* item);

  int32_t item_width_ = 0;
  int32_t item_height_ = 0;
  int32_t font_size_ = POPUP_MENU_FONT_SIZE;
  int32_t border_ = POPUP_MENU_BORDER;
  // The first row of the chain, by id: the object module owns the rows.
  uint32_t first_item_ = 0;
  CCanvasObject* body_canvas_ = nullptr;
};
