/*
 * Draws strings from character pictures onto one canvas that belongs to the control. Create fixes
 * the cell size and flags and makes the canvas, AddGlyph and AddGlyphStrip fill the
 * code-to-picture map, and SetText then measures, sizes, clears, draws and re-anchors. Measuring
 * and drawing walk the text through the same character splitter, so both look glyphs up by the
 * same codes. Text set before the canvas exists is dropped rather than kept for later.
 */
#include "engine/widgets/glyph_text_control.h"

#include <cstring>

#include "engine/core/canvas_object.h"
#include "engine/widgets/button_control.h"
#include "engine/widgets/canvas_sizing.h"

namespace {

// The character at text[i]: its code and its bytes.  A lead byte takes the
// next byte with it, unless the text ends there: a lead byte at the very end
// is a character of its own, so no walk reads past the text.
size_t CharAt(const char* text, size_t i, uint32_t* code) {
  const auto first = uint8_t(text[i]);
  if (first >= 0x81 && text[i + 1] != 0) {
    *code = uint32_t(first) << 8 | uint8_t(text[i + 1]);
    return 2;
  }
  *code = first;
  return 1;
}

}  // namespace

void CGlyphTextControl::Create(int32_t glyph_width, int32_t glyph_height, uint32_t flags) {
  glyph_width_ = glyph_width;
  glyph_height_ = glyph_height;
  flags_ = flags;
  // A repeated call only replaces the cell size and flags; the existing canvas and the glyph map
  // stay, and nothing is redrawn until the next SetText.
  if (canvas_) return;
  canvas_ = CreateCanvas(glyph_width, glyph_height, ENGINE_EMPTY_COLOUR);
  if (!canvas_) return;
  SetBody(canvas_, CONTROL_BODY_LINK);
  Align();
}

void CGlyphTextControl::AddGlyph(const char* character, const ImageFrameRecord* frame) {
  if (!character || !frame) return;
  // Bounding the length at 2 keeps an empty string from being read past its terminator; it maps to
  // code 0. The bytes 0xB0 0xA1 map to 0xB0A1, the same code CharAt builds.
  const size_t length = strnlen(character, 2);
  const uint32_t code = length < 2 ? uint8_t(character[0])
                                   : uint32_t(uint8_t(character[0])) << 8 | uint8_t(character[1]);
  glyphs_[code] = *frame;
}

void CGlyphTextControl::AddGlyphStrip(const char* characters, const char* image_name) {
  if (!characters || !image_name) return;
  const ImageFrameRecord picture = LoadResource(image_name, 0);
  if (!picture.image) return;
  const uint32_t frames = picture.image->frames;
  uint32_t index = 0;
  for (size_t i = 0; characters[i] && index < frames; ++index) {
    uint32_t code;
    const size_t n = CharAt(characters, i, &code);
    ImageFrameRecord glyph = picture;
    glyph.frame = int32_t(index);
    // In the fixed layout a single-byte cell is half as wide, so only half of the frame's width is
    // taken: 16 pixels of a 32-pixel frame.
    if (n == 1 && !(flags_ & GLYPH_FLAG_PROPORTIONAL)) glyph.width = picture.width / 2;
    const char character[3] = {characters[i], n == 2 ? characters[i + 1] : '\0', '\0'};
    AddGlyph(character, &glyph);
    i += n;
  }
}

const ImageFrameRecord* CGlyphTextControl::FindGlyph(uint32_t code) const {
  const auto it = glyphs_.find(code);
  return it == glyphs_.end() ? nullptr : &it->second;
}

int32_t CGlyphTextControl::MeasureText(const char* text) const {
  if (!text) return 0;
  const bool proportional = flags_ & GLYPH_FLAG_PROPORTIONAL;
  int64_t width = 0;
  for (size_t i = 0; text[i];) {
    uint32_t code;
    const size_t n = CharAt(text, i, &code);
    i += n;
    const bool last = text[i] == 0;
    const ImageFrameRecord* glyph = FindGlyph(code);
    if (proportional) {
      width += glyph ? glyph->width : n == 2 ? glyph_width_ : glyph_width_ / 2;
      // Spacing goes between characters only. In the fixed layout a single-byte character takes
      // half of it: with a cell of 20 and spacing 4, "123" measures 10+2+10+2+10 = 34.
      if (!last) width += spacing_;
    } else if (n == 2) {
      width += glyph_width_;
      if (!last) width += spacing_;
    } else {
      width += glyph_width_ / 2;
      if (!last) width += spacing_ / 2;
    }
  }
  // Negative spacing can outweigh the glyphs, and a very long text can pass 32 bits; the 64-bit
  // sum is brought back to 0..INT32_MAX.
  if (width < 0) return 0;
  return width > INT32_MAX ? INT32_MAX : int32_t(width);
}

void CGlyphTextControl::SetText(const char* text) {
  if (!canvas_) return;
  if (!text) text = "";
  const int32_t width = MeasureText(text);
  // The canvas must have its new width before Align runs, because Align derives the centre from
  // that width.
  SizeCanvas(this, canvas_, width, glyph_height_);
  canvas_->Clear();
  DrawText(canvas_, 0, 0, text, GLYPH_ANCHOR_LEFT);
  Align();
}

void CGlyphTextControl::DrawText(CCanvasObject* canvas, double x, double y, const char* text,
                                 int32_t anchor) {
  if (!canvas || !text) return;
  // This counts bytes, not characters. In the fixed layout a quarter of it therefore centres the
  // text: four digits in a cell of 20 without spacing give 80, a quarter is 20, and the drawn
  // width is 40. Half of it puts the text's right end at x.
  const int64_t estimate = int64_t(std::strlen(text)) * (int64_t(glyph_width_) + spacing_);
  if (anchor == GLYPH_ANCHOR_QUARTER)
    x -= double(estimate / 4);
  else if (anchor != GLYPH_ANCHOR_LEFT)
    x -= double(estimate / 2);
  const bool proportional = flags_ & GLYPH_FLAG_PROPORTIONAL;
  for (size_t i = 0; text[i];) {
    uint32_t code;
    const size_t n = CharAt(text, i, &code);
    i += n;
    const ImageFrameRecord* glyph = FindGlyph(code);
    if (proportional) {
      if (glyph) {
        // A width or height of 0 would mean the whole canvas to DrawImage.
        if (glyph->width > 0 && glyph->height > 0)
          canvas->DrawImage(glyph, int32_t(x), int32_t(y) + glyph_height_ / 2 - glyph->height / 2,
                            glyph->width, glyph->height, 0, 1.0);
        x += glyph->width + spacing_;
      } else {
        x += n == 2 ? glyph_width_ + spacing_ : glyph_width_ / 2 + spacing_ / 2;
      }
    } else {
      const int32_t cell = n == 2 ? glyph_width_ : glyph_width_ / 2;
      // A character without a glyph leaves a blank cell, since x advances either way.
      if (glyph && cell > 0 && glyph_height_ > 0)
        canvas->DrawImage(glyph, int32_t(x), int32_t(y), cell, glyph_height_, 0, 1.0);
      x += n == 2 ? glyph_width_ + spacing_ : glyph_width_ / 2 + spacing_ / 2;
    }
  }
  canvas->Invalidate();
}

void CGlyphTextControl::Align() {
  if (!canvas_) return;
  const double x = GetX(), y = GetY();
  // The canvas is positioned by its centre, so an edge anchor shifts it by half its width: at x
  // 100 and width 34 the centre goes to 117 for left and 83 for right. Left wins when both flags
  // are set.
  const double half = canvas_->GetWidth() / 2;
  double centre = x;
  if (flags_ & GLYPH_FLAG_LEFT)
    centre = x + half;
  else if (flags_ & GLYPH_FLAG_RIGHT)
    centre = x - half;
  canvas_->MoveTo(centre, y);
  canvas_->Invalidate();
}

void CGlyphTextControl::MoveBy(double dx, double dy) {
  CPanelObject::MoveBy(dx, dy);
  Align();
}
