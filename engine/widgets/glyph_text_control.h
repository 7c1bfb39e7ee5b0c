// Text drawn from pictures of characters instead of a font: clock digits,
// scores, card counts, countdown words.  Each character code maps to one
// frame of a picture; the text is drawn on the control's canvas, which is
// kept anchored at the control's point (its left edge, its right edge or its
// centre) whenever the text changes or the control moves.
#pragma once

#include <cstdint>
#include <map>

#include "engine/render/image_record.h"
#include "engine/scene/panel_object.h"

class CCanvasObject;

// Glyph text flags.
constexpr uint32_t GLYPH_FLAG_LEFT = 0x1;           // the control's x is the text's left edge
constexpr uint32_t GLYPH_FLAG_RIGHT = 0x4;          // ... its right edge; neither: its centre
constexpr uint32_t GLYPH_FLAG_SUFFIX = 0x8;         // number display: the suffix is shown
constexpr uint32_t GLYPH_FLAG_PROPORTIONAL = 0x10;  // glyphs keep their own widths

// Anchors of DrawText: the start x is the left edge (1), a quarter of the
// estimated width to the left (2), or half of it (anything else).
constexpr int32_t GLYPH_ANCHOR_LEFT = 1;
constexpr int32_t GLYPH_ANCHOR_QUARTER = 2;

class CGlyphTextControl : public CPanelObject {
 public:
  // The anchor point, not the canvas's centre: moves go through it.
  double GetX() override { return CEngineObject::GetX(); }
  double GetY() override { return CEngineObject::GetY(); }
  // Moves the control, then puts the canvas back at its anchor.
  void MoveBy(double dx, double dy) override;

  // `glyph_width` is the cell of a double-byte character; a single-byte
  // character's cell is half of it.
  virtual void Create(int32_t glyph_width, int32_t glyph_height, uint32_t flags);
  // A character of one byte (or a text shorter than two) maps by its first
  // byte, otherwise by its first two: first x 256 + second.  Replaces an
  // earlier glyph of the same code.
  virtual void AddGlyph(const char* character, const ImageFrameRecord* frame);
  // Character i of `characters` is frame i of the picture, as far as the
  // picture has frames; a missing picture adds nothing.
  virtual void AddGlyphStrip(const char* characters, const char* image_name);
  // Sizes the canvas to the text, draws it and anchors it.
  virtual void SetText(const char* text);
  virtual void DrawText(CCanvasObject* canvas, double x, double y, const char* text,
                        int32_t anchor);
  virtual void Align();
  virtual void SetSpacing(int32_t pixels) { spacing_ = pixels; }

  CCanvasObject* GetCanvas() const { return canvas_; }
  uint32_t GetGlyphFlags() const { return flags_; }
  int32_t GetGlyphWidth() const { return glyph_width_; }
  int32_t GetGlyphHeight() const { return glyph_height_; }
  int32_t GetSpacing() const { return spacing_; }
  // The glyph of a character code, or none.
  const ImageFrameRecord* FindGlyph(uint32_t code) const;
  // The text's width in pixels as SetText sizes the canvas.
  int32_t MeasureText(const char* text) const;

 protected:
  CCanvasObject* canvas_ = nullptr;
  std::map<uint32_t, ImageFrameRecord> glyphs_;
  uint32_t flags_ = 0;
  int32_t glyph_width_ = 0;
  int32_t glyph_height_ = 0;
  int32_t spacing_ = 0;
};
