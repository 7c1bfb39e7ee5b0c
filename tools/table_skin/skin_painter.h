// Draws the default skin's pictures: plain shapes, gradients and captions in
// the platform's fonts, into 32-bit pixels (blue, green, red, alpha), all
// frames of a picture stacked top to bottom as the engine keeps them.  The
// same row gives the same pixels on every run.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/table_skin/skin_manifest.h"

class CTextRenderer;

struct SkinBitmap {
  int width = 0;
  int height = 0;  // of one frame
  int frames = 0;
  std::vector<uint32_t> pixels;  // width x height x frames words, B, G, R, A from the low byte
  // The picture's two extra values: for a picture drawn stretched along its
  // width (or height), its cap less half its width (or height); 0 for the
  // others.
  int16_t extra[2] = {0, 0};
};

class SkinPainter {
 public:
  SkinPainter();
  ~SkinPainter();
  SkinPainter(const SkinPainter&) = delete;
  SkinPainter& operator=(const SkinPainter&) = delete;

  SkinBitmap Paint(const SkinRow& row);

 private:
  CTextRenderer* text_;
};
