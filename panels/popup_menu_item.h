// One row of a popup menu: a captioned button that draws itself as the side
// panels' menus look, a background per mouse state, the caption in 宋体 at
// its own left edge (plain text, ending in ".." where the row ends), an
// optional icon centred in the margin before it and an optional etched
// separator along its foot.  Mouse states, the click and its notify event,
// and the disabled switch are the captioned button's.
#pragma once

#include <cstdint>

#include "engine/render/image_record.h"
#include "engine/widgets/caption_button.h"

constexpr int32_t POPUP_ITEM_SEPARATOR_INSET = 4;
constexpr uint32_t POPUP_ITEM_NORMAL_COLOUR = 0xF0F0F0;
constexpr uint32_t POPUP_ITEM_HOVER_COLOUR = 0xCBDADC;
constexpr uint32_t POPUP_ITEM_SEPARATOR_DARK = 0xA0A0A0;
constexpr uint32_t POPUP_ITEM_SEPARATOR_LIGHT = 0xFFFFFF;
constexpr int32_t POPUP_ITEM_TEXT_LEFT = 40;  // leaves the icon's margin
constexpr int32_t POPUP_ITEM_TEXT_RIGHT = 4;  // kept clear at the row's right end
constexpr int32_t POPUP_ITEM_ICON_SIZE = 24;  // icons not from 1 to 23 high

class CPopupMenuItem : public CCaptionButton {
 public:
  // States 0 normal, 1 hover, 2 pressed (the hover picture inverted when no
  // pressed colour is set), 3 disabled (faded to 0.3).
  void DrawState(int32_t state) override { Draw(state); }
  virtual void Draw(int32_t state);
  // Stores the colour, sets it on the canvas and draws the normal state.
  void SetTextColour(uint32_t colour) override;

  // Copied; a frame height above 0 gives the row an icon from its next
  // drawing on.
  virtual void SetIcon(const ImageFrameRecord* icon);
  // Stores the flag and draws the normal state.
  virtual void SetSeparator(int32_t flag);
  // Stored only when above 0; answers the caption's left edge in force.
  virtual int32_t SetTextLeft(int32_t x);
  // These store only: the next drawing shows them.
  virtual void SetBold(int32_t flag) { bold_ = flag; }
  virtual void SetBackgroundColours(uint32_t normal, uint32_t hover, uint32_t pressed);
  virtual void SetSeparatorColours(uint32_t dark, uint32_t light);
  virtual void SetSeparatorInset(int32_t inset) { separator_inset_ = inset; }
  // The icon's height when from 1 to 23, else 24.
  virtual int32_t GetIconSize();

  CPopupMenuItem* GetNext();
  void SetNext(CPopupMenuItem* next);
  bool IsSeparator() const { return separator_ != 0; }
  bool IsBold() const { return bold_ != 0; }
  int32_t GetTextLeft() const { return text_left_; }
  uint32_t GetNormalColour() const { return normal_colour_; }
  uint32_t GetHoverColour() const { return hover_colour_; }
  uint32_t GetPressedColour() const { return pressed_colour_; }

 private:
  void Fill(uint32_t colour);
  void DrawCaptionAt();
  void DrawSeparator();
  void DrawIcon();

  int32_t separator_inset_ = POPUP_ITEM_SEPARATOR_INSET;
  uint32_t text_colour_ = 0x000000;
  uint32_t normal_colour_ = POPUP_ITEM_NORMAL_COLOUR;
  uint32_t hover_colour_ = POPUP_ITEM_HOVER_COLOUR;
  uint32_t pressed_colour_ = 0;  // 0: pressing inverts the hover picture
  uint32_t separator_dark_ = POPUP_ITEM_SEPARATOR_DARK;
  uint32_t separator_light_ = POPUP_ITEM_SEPARATOR_LIGHT;
  // The next row of the menu's chain, by id: the object module owns rows.
  uint32_t next_ = 0;
  int32_t separator_ = 0;
  ImageFrameRecord icon_{};
  int32_t text_left_ = POPUP_ITEM_TEXT_LEFT;
  int32_t bold_ = 0;
};
