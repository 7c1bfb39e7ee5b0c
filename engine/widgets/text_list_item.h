// A row of the text list and of pop-up lists: a captioned button with its
// own look (bold and tinted blue under the mouse, inverted while pressed,
// faded when disabled) and one value kept for the list that owns it.
#pragma once

#include <cstdint>

#include "engine/widgets/caption_button.h"

constexpr uint32_t TEXT_LIST_HOVER_TINT = 0xFF0000;  // blue, as a COLORREF
constexpr uint32_t TEXT_LIST_HOVER_BORDER = 0xBB5B6C;

class CTextListItem : public CCaptionButton {
 public:
  void DrawState(int32_t state) override;

  uint32_t GetValue() const { return value_; }
  void SetValue(uint32_t value) { value_ = value; }

 private:
  void DrawRowCaption(int32_t weight);

  uint32_t value_ = 0;
};
