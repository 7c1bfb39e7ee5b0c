/*
 * Keeps one 32-bit picture in memory and lets callers draw pixels, lines, rectangles, image frames
 * and text into it. Create must run before any drawing: it allocates the ImageRecord that the
 * canvas owns and hands it to the holder that presents it. Colours arrive with their first and
 * third bytes in the opposite order to the stored pixels, and a colour equal to the key is stored
 * with zero alpha. Writers mark the holder as changed, because it caches whether the picture is
 * blank or opaque. Text goes through a shared renderer that is locked and loaded with the canvas's
 * format for one operation at a time.
 */
#include "engine/core/canvas_object.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "engine/core/game_core.h"
#include "engine/core/module_message.h"
#include "engine/render/blitter.h"
#include "engine/render/paint_module.h"
#include "platform/gbk.h"

namespace {

// The largest side an image record can name.
constexpr int32_t kMaxSide = 0xFFFF;

// A byte of trunc(255 x value), held to the byte's range.
uint8_t UnitToByte(double value) {
  const double v = 255.0 * value;
  // Written as a negated test so that NaN also gives 0 and does not reach the cast. For example,
  // 0.5 gives 127.5 and so 127.
  if (!(v > 0)) return 0;
  if (v >= 255.0) return 255;
  return static_cast<uint8_t>(v);
}

// Copies a face name, cut to 31 bytes on a character boundary.
void CopyFace(char (&out)[32], const char* face) {
  // The name is built in a zeroed local first, so face may point into out itself and the bytes
  // after the name end up zero. A null face gives an empty name.
  char copy[32] = {};
  if (face) {
    const std::string_view s(face, strnlen(face, 64));
    const size_t n = plat::gbk::cut(s, sizeof copy - 1);
    std::memcpy(copy, s.data(), n);
  }
  std::memcpy(out, copy, sizeof copy);
}

// Bytes of the character at text[i]: two for a lead byte that has a byte
// after it.
size_t CharBytes(const char* text, size_t i) {
  // A lead byte at the very end counts as one byte, so a loop that steps by this result cannot
  // jump over the terminator.
  return uint8_t(text[i]) >= 0x81 && text[i + 1] != 0 ? 2 : 1;
}

}  // namespace

// Holds the shared renderer for one text operation: its lock, and its own
// format saved and put back around the canvas's.
class CCanvasObject::RendererScope {
 public:
  RendererScope(CTextRenderer* renderer, const TextStyle& format, bool plain)
      : renderer_(renderer) {
    // The lock comes before GetMetrics, so the saved format is the one in force when this scope
    // takes over the renderer.
    renderer_->Lock();
    renderer_->GetMetrics(&saved_);
    renderer_->RecreateFont(&format);
    renderer_->SetPlainText(plain);
  }
  ~RendererScope() {
    // Plain text is switched off here, not put back to an earlier value, while the font returns to
    // the saved one. Both happen before the unlock, so the next holder of the lock does not meet
    // the canvas's settings.
    renderer_->SetPlainText(false);
    renderer_->RecreateFont(&saved_);
    renderer_->Unlock();
  }
  RendererScope(const RendererScope&) = delete;
  RendererScope& operator=(const RendererScope&) = delete;

 private:
  CTextRenderer* renderer_;
  TextStyle saved_{};
};

// Answers from the cached state when there is one, and otherwise scans the pixels once and stores
// the result. An image that fails the shape tests is stored as not opaque without a scan.
bool CCanvasImageHolder::IsKnownOpaque() {
  if (opaque_ == Opacity::kUnknown) {
    ImageFrameRecord frame;
    GetFrameRecord(&frame);
    const ImageRecord* image = frame.image;
    // The scan reads the image as four bytes per pixel from its start, so the frame must be the
    // first one and cover the whole image, and the stated size must hold that many bytes.
    bool opaque = image && image->pixels && !blank_ && !ImageIsIndexed(*image) &&
                  frame.source_x == 0 && frame.source_y == 0 && frame.frame == 0 &&
                  frame.width == image->width && frame.height == image->height &&
                  size_t(image->width) * image->height * 4 <= image->size &&
                  image->width > 0 && image->height > 0;
    if (opaque) {
      const uint8_t* p = image->pixels;
      const uint8_t* const end = p + size_t(image->width) * image->height * 4;
      uint8_t all = 0xFF;
      // The alpha bytes are ANDed together, so one value below 255 changes the result and ends the
      // loop early.
      for (; p != end && all == 0xFF; p += 4) all &= p[3];
      opaque = all == 0xFF;
    }
    opaque_ = opaque ? Opacity::kOpaque : Opacity::kNotOpaque;
  }
  return opaque_ == Opacity::kOpaque;
}

CCanvasObject::CCanvasObject() = default;

CCanvasObject::~CCanvasObject() { FreeRecord(); }

// The canvas and the holder both let go of the record before it is released, so neither is left
// pointing at freed memory. A second call finds no record and does nothing.
void CCanvasObject::FreeRecord() {
  if (!record_) return;
  ImageRecord* record = record_;
  record_ = nullptr;
  holder_.SetImageRecord(nullptr);
  // The paint module frees the record and its pixels; without one (tests,
  // shut-down order) the canvas frees them itself.
  if (core_ && core_->GetModule(ORVALIS_MODULE_PAINT)) {
    core_->SendModuleMessage(ORVALIS_MODULE_PAINT, ORVALIS_MSG_FREE_IMAGE,
                             reinterpret_cast<uintptr_t>(record), 0);
  } else {
    FreeImageRecord(record);
    delete record;
  }
}

// Resets every field of the record, the pixel pointer included, without freeing anything. A caller
// that reuses a record must keep the old pointer and free it itself. The transparent colour also
// goes back to ENGINE_EMPTY_COLOUR.
void CCanvasObject::FillRecord(ImageRecord* record, uint8_t* pixels, int32_t width,
                               int32_t height) {
  *record = ImageRecord{};
  record->serial = 1;
  record->width = static_cast<uint16_t>(width);
  record->height = static_cast<uint16_t>(height);
  record->pixels = pixels;
  record->size = static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * 4;
  record->transparent = ENGINE_EMPTY_COLOUR;
  record->frames = 1;
  record->flags = IMAGE_FLAG_TRANSPARENT | IMAGE_FLAG_ALPHA;
  record->frames_per_row = 1;
}

// May be called again on a live canvas: the earlier record is freed, and the text format returns
// to its defaults. The sides are held to 0..65535 because the record stores them in 16 bits. The
// default text size is half the height, so a height of 40 gives 20.
void CCanvasObject::Create(int32_t width, int32_t height, uint32_t fill_colour,
                           CTextRenderer* renderer) {
  width = std::clamp(width, 0, kMaxSide);
  height = std::clamp(height, 0, kMaxSide);
  fill_colour_ = fill_colour;
  renderer_ = renderer;
  format_ = TextStyle{};
  format_.size = height / 2;
  format_.weight = 400;
  format_.wrap = 1;
  format_.alpha = 255;

  FreeRecord();
  // Zeroed_ described the old buffer, so it is dropped before Clear could use it to skip its work
  // on the new one.
  zeroed_ = false;
  auto* pixels = new uint8_t[size_t(width) * size_t(height) * 4]();
  record_ = new ImageRecord;
  FillRecord(record_, pixels, width, height);
  ImageFrameRecord frame;
  frame.serial = record_->serial;
  frame.image = record_;
  frame.width = width;
  frame.height = height;
  frame.tint = ENGINE_EMPTY_COLOUR;
  holder_.SetFrameRecord(&frame);
  info_.width = width;
  info_.height = height;
  // Clear comes after the holder has the new frame, because it records on that holder whether the
  // picture is blank.
  Clear();
  Invalidate();
}

// Swaps the first and third colour bytes and adds the alpha: 0x112233 becomes 0xFF332211, or
// 0x00332211 when it matches the key. The top byte of both arguments is ignored.
uint32_t CCanvasObject::MakePixel(uint32_t colour, uint32_t key) {
  const uint32_t alpha = (colour & 0xFFFFFF) == (key & 0xFFFFFF) ? 0 : 0xFF000000u;
  return ((colour >> 16) & 0xFF) | (colour & 0xFF00) | ((colour & 0xFF) << 16) | alpha;
}

// Returns null for a point outside the buffer or when there are no pixels. SetPixel and its
// callers depend on this for their clipping.
uint32_t* CCanvasObject::PixelAt(int32_t x, int32_t y) const {
  if (!record_ || !record_->pixels || x < 0 || y < 0 || x >= BufferWidth() ||
      y >= BufferHeight())
    return nullptr;
  return reinterpret_cast<uint32_t*>(record_->pixels) + size_t(y) * BufferWidth() + x;
}

// The right and bottom edges are exclusive here, unlike those of DrawRect and InvertRect, which
// are inclusive.
void CCanvasObject::FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (!record_) return;
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, BufferWidth());
  bottom = std::min(bottom, BufferHeight());
  const uint32_t pixel = MakePixel(fill_colour_, Key());
  for (int32_t y = top; y < bottom; ++y) {
    uint32_t* row = PixelAt(0, y);
    // The max turns a crossed span into an empty one: left 12 and right 5 fill from 12 to 12,
    // which writes nothing.
    std::fill(row + left, row + std::max(left, right), pixel);
  }
  holder_.MarkChanged();
}

void CCanvasObject::Clear() {
  if (!record_) return;
  const size_t count = size_t(BufferWidth()) * BufferHeight();
  auto* pixels = reinterpret_cast<uint32_t*>(record_->pixels);
  const uint32_t pixel = MakePixel(fill_colour_, Key());
  if (fill_colour_ == Key()) {
    // Cleared to transparent before and nothing written since (any write
    // makes the holder unsure): the pixels are already what this writes.  A
    // chat cleared its selection's pane, the size of its text, every line.
    if (zeroed_ && holder_.IsKnownBlank()) return;
    std::memset(pixels, 0, count * 4);
    zeroed_ = true;
  } else {
    std::fill(pixels, pixels + count, pixel);
    zeroed_ = false;
  }
  // Marking makes the holder unsure of its contents, so SetBlank has to come after it. The alpha
  // test also catches a fill colour that differs from the key in its top byte alone, since such a
  // pixel is transparent too.
  holder_.MarkChanged();
  holder_.SetBlank(fill_colour_ == Key() || (pixel >> 24) == 0);
}

// Clears rows from top up to but not including bottom. It does not declare the holder blank, as
// the rows outside the range may still hold a picture.
void CCanvasObject::ClearRows(int32_t top, int32_t bottom) {
  if (!record_ || !record_->pixels) return;
  top = std::max(top, 0);
  bottom = std::min(bottom, BufferHeight());
  if (top >= bottom) return;
  const size_t width = size_t(BufferWidth());
  uint32_t* from = reinterpret_cast<uint32_t*>(record_->pixels) + size_t(top) * width;
  const size_t count = size_t(bottom - top) * width;
  if (fill_colour_ == Key())
    std::memset(from, 0, count * 4);
  else
    std::fill(from, from + count, MakePixel(fill_colour_, Key()));
  holder_.MarkChanged();
}

// Swaps the caller's buffer with the displayed one without copying. The size must match exactly,
// so a 100 by 50 canvas takes 20000 bytes. On success the caller owns the old pixels; on failure
// both buffers stay where they were. The buffer must come from new[], because ScalePixels releases
// the record's pixels with delete[].
bool CCanvasObject::ExchangePixels(std::unique_ptr<uint8_t[]>& buffer, size_t bytes) {
  if (!record_ || !record_->pixels || !buffer ||
      bytes != size_t(BufferWidth()) * size_t(BufferHeight()) * 4)
    return false;
  uint8_t* shown = record_->pixels;
  record_->pixels = buffer.release();
  buffer.reset(shown);
  holder_.MarkChanged();
  return true;
}

// A point outside the buffer is ignored, though the holder is still marked as changed.
void CCanvasObject::SetPixel(int32_t x, int32_t y, uint32_t colour) {
  holder_.MarkChanged();
  if (uint32_t* p = PixelAt(x, y)) *p = MakePixel(colour, Key());
}

// Replaces the alpha and keeps the colour bytes, so a pixel hidden with 0 can be shown again later
// in its old colour.
void CCanvasObject::SetPixelAlpha(int32_t x, int32_t y, double alpha) {
  holder_.MarkChanged();
  if (uint32_t* p = PixelAt(x, y))
    *p = (*p & 0xFFFFFF) | uint32_t(UnitToByte(alpha)) << 24;
}

// When twice the thickness reaches the width or the height, the bands meet and the whole buffer is
// filled.
void CCanvasObject::DrawBorder(uint32_t colour, int32_t thickness) {
  const int32_t w = BufferWidth(), h = BufferHeight();
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      if (y < thickness || y >= h - thickness || x < thickness || x >= w - thickness)
        SetPixel(x, y, colour);
  holder_.MarkChanged();
}

void CCanvasObject::DrawDottedBorder(uint32_t colour) {
  const int32_t w = BufferWidth(), h = BufferHeight();
  for (int32_t x = 0; x < w; x += 2) {
    SetPixel(x, 0, colour);
    SetPixel(x, h - 1, colour);
  }
  for (int32_t y = 0; y < h; y += 2) {
    SetPixel(0, y, colour);
    SetPixel(w - 1, y, colour);
  }
  holder_.MarkChanged();
}

// Draws in the current text colour. Horizontal and vertical lines include both ends, while a
// sloped line stops one step short of the end with the larger major coordinate.
void CCanvasObject::DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const uint32_t colour = format_.colour;
  const int64_t w = BufferWidth(), h = BufferHeight();
  // Only the steps that can land inside the buffer are walked.
  if (x1 == x2 || y1 == y2) {
    const bool vertical = x1 == x2;
    const int64_t a = vertical ? std::min(y1, y2) : std::min(x1, x2);
    const int64_t b = vertical ? std::max(y1, y2) : std::max(x1, x2);
    const int64_t end = std::min<int64_t>(b, (vertical ? h : w) - 1);
    for (int64_t i = std::max<int64_t>(a, 0); i <= end; ++i) {
      if (vertical)
        SetPixel(x1, int32_t(i), colour);
      else
        SetPixel(int32_t(i), y1, colour);
    }
    holder_.MarkChanged();
    Invalidate();
    return;
  }
  // The differences are taken in 64 bits because two 32-bit coordinates can lie further apart than
  // 32 bits can hold. A line at exactly 45 degrees counts as y-major.
  const int64_t dx = int64_t(x2) - x1, dy = int64_t(y2) - y1;
  const bool x_major = std::llabs(dy) < std::llabs(dx);
  // (xa, ya) is the end with the smaller coordinate on the major axis.
  const bool swap = x_major ? x2 < x1 : y2 < y1;
  const int64_t xa = swap ? x2 : x1, ya = swap ? y2 : y1;
  const int64_t xb = swap ? x1 : x2, yb = swap ? y1 : y2;
  if (x_major) {
    // The divisor cannot be zero: equal coordinates on either axis were handled above.
    const double slope = double(yb - ya) / double(xb - xa);
    const int64_t last = std::min(xb - xa - 1, w - 1 - xa);
    // Starting at -xa skips the steps left of the buffer, so xa of -5 begins with i = 5 at column
    // 0. From (0,0) to (4,2) the slope is 0.5, and columns 0 to 3 get rows 0, 0, 1, 1.
    for (int64_t i = std::max<int64_t>(0, -xa); i <= last; ++i)
      SetPixel(int32_t(xa + i), int32_t(std::trunc(double(ya) + double(i) * slope)), colour);
  } else {
    const double slope = double(xb - xa) / double(yb - ya);
    const int64_t last = std::min(yb - ya - 1, h - 1 - ya);
    for (int64_t i = std::max<int64_t>(0, -ya); i <= last; ++i)
      SetPixel(int32_t(std::trunc(double(xa) + double(i) * slope)), int32_t(ya + i), colour);
  }
  holder_.MarkChanged();
  Invalidate();
}

void CCanvasObject::ClampRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t* left,
                              int32_t* top, int32_t* right, int32_t* bottom) const {
  *left = std::max(std::min(x1, x2), 0);
  *top = std::max(std::min(y1, y2), 0);
  *right = std::max(x1, x2);
  *bottom = std::max(y1, y2);
  // The low edges are held only from below and the high edges only from above, so a rectangle
  // outside the buffer comes out crossed. With a width of 100, columns 120 to 150 become left 120
  // and right 99.
  if (*right >= BufferWidth()) *right = BufferWidth() - 1;
  if (*bottom >= BufferHeight()) *bottom = BufferHeight() - 1;
}

// The outline of the clamped rectangle, every `step`-th pixel along each
// edge; a step of 0 fills it.  A rectangle wholly outside the buffer (its
// corners crossed by the clamping) draws nothing.
void CCanvasObject::DrawEdgeRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t step) {
  int32_t left, top, right, bottom;
  ClampRect(x1, y1, x2, y2, &left, &top, &right, &bottom);
  // Equal edges are refused too, so a rectangle that is one pixel wide or high after clamping
  // draws nothing.
  if (left >= right || top >= bottom) return;
  const uint32_t colour = format_.colour;
  if (step == 0) {
    for (int32_t y = top; y <= bottom; ++y)
      for (int32_t x = left; x <= right; ++x) SetPixel(x, y, colour);
  } else {
    for (int32_t x = left; x <= right; x += step) {
      SetPixel(x, top, colour);
      SetPixel(x, bottom, colour);
    }
    for (int32_t y = top; y <= bottom; y += step) {
      SetPixel(left, y, colour);
      SetPixel(right, y, colour);
    }
  }
  holder_.MarkChanged();
  Invalidate();
}

void CCanvasObject::DrawRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool fill) {
  DrawEdgeRect(x1, y1, x2, y2, fill ? 0 : 1);
}

void CCanvasObject::DrawDottedRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  DrawEdgeRect(x1, y1, x2, y2, 2);
}

// Inverts the visible pixels of an inclusive rectangle and leaves transparent ones alone;
// 0xFF332211 becomes 0xFFCCDDEE. An inverted pixel that lands on the key colour turns transparent
// in ApplyColourKey, so a second call does not bring it back.
void CCanvasObject::InvertRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  int32_t left, top, right, bottom;
  ClampRect(x1, y1, x2, y2, &left, &top, &right, &bottom);
  for (int32_t y = top; y <= bottom; ++y) {
    for (int32_t x = left; x <= right; ++x) {
      uint32_t* p = PixelAt(x, y);
      if (p && (*p >> 24)) *p ^= 0xFFFFFF;
    }
  }
  ApplyColourKey();
}

// Measures with the current font settings, so these must be set first. The old picture is
// stretched to the new size, not cleared. A measured height of 0, as when there is no renderer,
// leaves the pixels as they were.
void CCanvasObject::FitToText(const char* text, int32_t width) {
  const int32_t h = MeasureTextHeight(text, width);
  Resize(width, h);
  ScalePixels(width, h);
}

void CCanvasObject::ScalePixels(int32_t width, int32_t height) {
  if (!record_ || width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return;
  std::unique_ptr<uint8_t[]> scaled =
      ScaleRectNearest32(record_->pixels, BufferWidth(), BufferHeight(), 0, 0, BufferWidth(),
                         BufferHeight(), width, height);
  if (!scaled) return;
  // FillRecord overwrites the pixel pointer, so the old one is kept here and deleted once the
  // record and the holder describe the new buffer. If the scaling failed, the return above has
  // left the canvas untouched.
  uint8_t* old = record_->pixels;
  FillRecord(record_, scaled.release(), width, height);
  holder_.SetSize(width, height);
  holder_.MarkChanged();
  delete[] old;
  Invalidate();
}

void CCanvasObject::ApplyColourKey() {
  if (!record_) return;
  // Only the byte order of MakePixel's result is wanted. The mask strips its alpha, so storing
  // this value in a matching pixel also makes that pixel transparent. The pass covers the whole
  // buffer, including pixels drawn earlier.
  const uint32_t key = MakePixel(Key(), ~Key()) & 0xFFFFFF;
  const size_t count = size_t(BufferWidth()) * BufferHeight();
  auto* pixels = reinterpret_cast<uint32_t*>(record_->pixels);
  for (size_t i = 0; i < count; ++i)
    if ((pixels[i] & 0xFFFFFF) == key) pixels[i] = key;
  holder_.MarkChanged();
  Invalidate();
}

void CCanvasObject::TintPixels(uint32_t colour, double amount) {
  if (!record_) return;
  const uint32_t a = UnitToByte(amount), keep = 255 - a;
  // One table per channel: (channel x (255 - a) + colour's channel x a) >> 8.
  uint8_t table[3][256];
  const uint32_t add[3] = {((colour >> 16) & 0xFF) * a, ((colour >> 8) & 0xFF) * a,
                           (colour & 0xFF) * a};
  // With an amount of 0.5, a is 127 and 128 is kept: a channel of 200 moved towards 100 gives
  // (25600 + 12700) >> 8 = 149. The two weights sum to 255, so the result cannot exceed 254 and
  // fits the byte.
  for (int c = 0; c < 3; ++c)
    for (uint32_t v = 0; v < 256; ++v) table[c][v] = uint8_t((v * keep + add[c]) >> 8);
  uint8_t* p = record_->pixels;
  uint8_t* const end = p + size_t(BufferWidth()) * BufferHeight() * 4;
  for (; p != end; p += 4) {
    if (!p[3]) continue;
    p[0] = table[0][p[0]];
    p[1] = table[1][p[1]];
    p[2] = table[2][p[2]];
  }
  holder_.MarkChanged();
}

// Cuts the canvas to the shape of a mask of exactly the same size; a mask of another size changes
// nothing. Only mask pixels with zero alpha cut, so partly transparent ones have no effect.
void CCanvasObject::MaskWithFrame(const ImageFrameRecord* frame) {
  if (!record_ || !frame || !frame->image) return;
  const ImageRecord& mask = *frame->image;
  if (mask.width != BufferWidth() || mask.height != BufferHeight()) return;
  // Offset of the alpha inside one mask pixel: the fourth byte of a 32-bit pixel, or the byte
  // after the index in an indexed image with alpha. An indexed image without alpha cannot serve as
  // a mask.
  size_t alpha_byte;
  if (!ImageIsIndexed(mask))
    alpha_byte = 3;
  else if (mask.flags & IMAGE_FLAG_ALPHA)
    alpha_byte = 1;
  else
    return;
  for (int32_t y = 0; y < BufferHeight(); ++y) {
    for (int32_t x = 0; x < BufferWidth(); ++x) {
      size_t at;
      if (!ImagePixelOffset(mask, frame->frame, x, y, &at)) continue;
      if (mask.pixels[at + alpha_byte] == 0) *PixelAt(x, y) &= 0xFFFFFF;
    }
  }
  holder_.MarkChanged();
}

void CCanvasObject::DarkenPixels() {
  if (!record_) return;
  const size_t count = size_t(BufferWidth()) * BufferHeight();
  auto* pixels = reinterpret_cast<uint32_t*>(record_->pixels);
  for (size_t i = 0; i < count; ++i) {
    const uint32_t p = pixels[i];
    // Halves the three channels in one shift. The mask drops the bit that each channel passes down
    // to its neighbour: 0xFF332211 becomes 0xFF191108.
    if (p >> 24) pixels[i] = (p & 0xFF000000u) | ((p >> 1) & 0x7F7F7F);
  }
  holder_.MarkChanged();
}

// Pixels already on the canvas that match the new key turn transparent at once. Those hidden under
// the former key do not come back.
void CCanvasObject::SetColourKey(uint32_t colour) {
  if (record_) record_->transparent = colour;
  ApplyColourKey();
}

void CCanvasObject::SetTextColour(uint32_t colour, double alpha) {
  format_.colour = colour;
  format_.alpha = UnitToByte(alpha);
}

void CCanvasObject::SetFont(int32_t size, int32_t weight, const char* face) {
  format_.size = size;
  format_.weight = weight;
  CopyFace(format_.face, face);
}

void CCanvasObject::SetSpacing(int32_t pitch, int32_t rowspace) {
  // A negative value leaves that setting as it is, so a caller can change one of the two alone.
  if (pitch >= 0) format_.pitch = pitch;
  if (rowspace >= 0) format_.rowspace = rowspace;
}

void CCanvasObject::SetMargins(int32_t left, int32_t right) {
  format_.left_margin = left;
  format_.right_margin = right;
}

void CCanvasObject::SetTextFormat(const TextStyle* format) {
  if (!format) return;
  TextStyle copy = *format;
  // The incoming face may fill its 32 bytes with no terminator. The bounded string supplies one,
  // and CopyFace then cuts the name on a character boundary.
  CopyFace(copy.face, std::string(format->face, strnlen(format->face, 32)).c_str());
  format_ = copy;
}

TextStyle* CCanvasObject::GetTextFormat(TextStyle* out) {
  if (out) *out = format_;
  return out;
}

// Undoes the byte swap of MakePixel and drops the alpha. A point outside the buffer gives 0, which
// cannot be told from black.
uint32_t CCanvasObject::GetPixelColour(int32_t x, int32_t y) {
  const uint32_t* p = PixelAt(x, y);
  if (!p) return 0;
  return ((*p >> 16) & 0xFF) | (*p & 0xFF00) | ((*p & 0xFF) << 16);
}

uint8_t CCanvasObject::GetPixelAlpha(int32_t x, int32_t y) {
  const uint32_t* p = PixelAt(x, y);
  return p ? uint8_t(*p >> 24) : 0;
}

// ---- pictures ----

void CCanvasObject::DrawImage(const ImageFrameRecord* frame, int32_t x, int32_t y,
                              int32_t width, int32_t height, double angle, double alpha) {
  if (!frame || !frame->image || !record_) return;
  // A size of 0 means the size of the buffer and a negative one the frame's own size. Zero is
  // tested first, so a frame whose own size is 0 is not widened to the buffer.
  if (width == 0) width = BufferWidth();
  if (width < 0) width = frame->width;
  if (height == 0) height = BufferHeight();
  if (height < 0) height = frame->height;

  SurfaceInfo dst;
  dst.pixels = record_->pixels;
  dst.width = BufferWidth();
  dst.height = BufferHeight();
  dst.pixel_size = 4;
  dst.colour_key = Key();
  BlitRequest request;
  request.angle = angle;
  // The request is placed by its centre, with odd sizes rounded up: x = 10 and width 5 give 13.
  // The sum is made in 64 bits so that it cannot overflow on the way.
  request.x = int32_t(int64_t(x) + (int64_t(width) + 1) / 2);
  request.y = int32_t(int64_t(y) + (int64_t(height) + 1) / 2);
  request.width = width;
  request.height = height;
  if (width > 0 && height > 0) {
    // Half the diagonal of the target, from halves rounded down: a 6 by 8 picture gives 3 and 4,
    // and so a radius of 5.
    const double hw = width / 2, hh = height / 2;
    request.radius = int32_t(std::sqrt(hw * hw + hh * hh));
  }
  const ImageRecord& image = *frame->image;
  if (image.frames_per_row < 2) {
    // With fewer than two frames per row the frames lie one below another, so the frame number
    // becomes a vertical offset: frame 2 of an image 30 high starts 60 rows further down.
    const int64_t source_y = frame->source_y + int64_t(frame->frame) * image.height;
    if (source_y <= INT32_MAX && source_y >= INT32_MIN)
      BlitSurface(dst, &request, image, frame->source_x, int32_t(source_y), frame->width,
                  frame->height, alpha, frame->tint);
  } else {
    // With several frames per row, the wanted one is extracted into a temporary record, which must
    // be freed once the blit has read it.
    ImageRecord one;
    ExtractImageFrame(&one, &image, frame->frame);
    BlitSurface(dst, &request, one, frame->source_x, frame->source_y, frame->width,
                frame->height, alpha, frame->tint);
    FreeImageRecord(&one);
  }
  // Drawn pixels that happen to have the key colour become transparent here. The call also marks
  // the holder and invalidates the canvas, so neither is done separately.
  ApplyColourKey();
}

void CCanvasObject::DrawThreeImages(const ImageFrameRecord* top, const ImageFrameRecord* middle,
                                    const ImageFrameRecord* bottom) {
  const int32_t h = int32_t(GetHeight());
  const int32_t th = top ? top->height : 0, bh = bottom ? bottom->height : 0;
  // A part of no height is skipped: a height of 0 would mean the whole buffer.
  auto part = [&](const ImageFrameRecord* f, int32_t y, int32_t height) {
    if (f && height > 0) DrawImage(f, 0, y, 0, height, 0, 1.0);
  };
  // The caps keep their heights and the middle fills the rest: with h = 100 and caps of 20 and 30,
  // the middle starts at 20 and is 50 high. When the caps leave no room, the middle is dropped and
  // each cap is scaled to half the height.
  if (int64_t(th) + bh < h) {
    part(top, 0, th);
    part(middle, th, h - th - bh);
    part(bottom, h - bh, bh);
  } else {
    const int32_t half = h / 2;
    part(top, 0, half);
    part(bottom, h - half, half);
  }
}

namespace {

// Source and destination spans of the caps and the middle of a stretched
// picture along one axis: `length` of the frame, `extent` of the object.
struct StretchPart {
  int64_t source, source_length, at, length;
};

// Splits one axis into two caps drawn at their own size and a middle that is stretched, and
// returns the number of parts. For length 10, extent 30 and extra -2 the cap is 3, and the middle
// takes source 3 to 7 over 3 to 27.
int StretchParts(int64_t length, int64_t extent, int64_t extra, StretchPart out[3]) {
  const int64_t cap = extra + (length + 1) / 2;
  if (2 * cap < extent) {
    out[0] = {0, cap, 0, cap};
    out[1] = {cap, length - 2 * cap, cap, extent - 2 * cap};
    out[2] = {length - cap, cap, extent - cap, cap};
    return 3;
  }
  // Two halves; the second starts where the first ends, so that it ends at
  // the far edge when the extent is odd.
  const int64_t t = (extent + 1) / 2;
  out[0] = {0, t, 0, t};
  out[1] = {length - (extent - t), extent - t, t, extent - t};
  return 2;
}

bool FitsInt(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

}  // namespace

// Stretches along the height, while the width of 0 given to DrawImage spans the buffer. The cap
// adjustment is read from the image as a signed 16-bit value, so it can shrink the caps.
void CCanvasObject::DrawStretchedV(ImageFrameRecord frame) {
  if (!frame.image) return;
  StretchPart parts[3];
  const int n =
      StretchParts(frame.height, int32_t(GetHeight()), int16_t(frame.image->extra[1]), parts);
  for (int i = 0; i < n; ++i) {
    const StretchPart& p = parts[i];
    // A part with no length must not reach DrawImage, which would take 0 as the whole buffer and a
    // negative length as the frame's own size.
    if (p.source_length <= 0 || p.length <= 0) continue;
    ImageFrameRecord f = frame;
    const int64_t source_y = int64_t(frame.source_y) + p.source;
    if (!FitsInt(source_y) || !FitsInt(p.at) || !FitsInt(p.source_length)) continue;
    f.source_y = int32_t(source_y);
    f.height = int32_t(p.source_length);
    DrawImage(&f, 0, int32_t(p.at), 0, int32_t(p.length), 0, 1.0);
  }
}

void CCanvasObject::DrawStretchedH(ImageFrameRecord frame) {
  if (!frame.image) return;
  StretchPart parts[3];
  const int n = StretchParts(frame.width, int32_t(GetWidth()), int16_t(frame.image->extra[0]),
                             parts);
  for (int i = 0; i < n; ++i) {
    const StretchPart& p = parts[i];
    // Empty parts are left out for the same reason as in DrawStretchedV, here for the width.
    if (p.source_length <= 0 || p.length <= 0) continue;
    ImageFrameRecord f = frame;
    const int64_t source_x = int64_t(frame.source_x) + p.source;
    if (!FitsInt(source_x) || !FitsInt(p.at) || !FitsInt(p.source_length)) continue;
    f.source_x = int32_t(source_x);
    f.width = int32_t(p.source_length);
    DrawImage(&f, int32_t(p.at), 0, int32_t(p.length), 0, 0, 1.0);
  }
}

// ---- text ----

int64_t CCanvasObject::EstimateTextWidth(const char* text) const {
  if (!text) return 0;
  // Adds up nominal advances without asking the renderer, and counts a markup tag like ordinary
  // text. A two-byte character takes the font size plus the pitch twice: size 12 and pitch 1 give
  // 14.
  int64_t w = 0;
  for (size_t i = 0; text[i];) {
    const size_t n = CharBytes(text, i);
    w += n == 2 ? int64_t(format_.size) + 2 * int64_t(format_.pitch)
                : int64_t(SingleByteAdvance(format_.size, format_.weight)) + format_.pitch;
    i += n;
  }
  return w;
}

void CCanvasObject::DrawText(int32_t x, int32_t y, const char* text) {
  if (!text || !renderer_ || !record_) return;
  {
    // The inner block ends the scope, and with it the lock, as soon as the text is drawn.
    RendererScope scope(renderer_, format_, plain_);
    renderer_->DrawText(record_->pixels, BufferWidth(), BufferHeight(), x, y, text, GetId());
  }
  holder_.MarkChanged();
}

// Centres on the estimated width, so the result is only as exact as EstimateTextWidth. A width of
// 15 around cx = 100 starts at 93.
void CCanvasObject::DrawTextCentred(int32_t cx, int32_t cy, const char* text) {
  if (!text) return;
  const int64_t w = EstimateTextWidth(text);
  const int64_t x = std::clamp<int64_t>(cx - w / 2, INT32_MIN, INT32_MAX);
  DrawText(int32_t(x), int32_t(int64_t(cy) - format_.size / 2), text);
}

int32_t CCanvasObject::MeasureTextHeight(const char* text, int32_t width) {
  if (!renderer_) return 0;
  RendererScope scope(renderer_, format_, plain_);
  return renderer_->MeasureText(width, text);
}

// Opens a renderer scope of its own for each tag. DrawTextWrappedAbove calls it between draws,
// when it holds no scope itself.
bool CCanvasObject::TagAccepted(const char* tag, int32_t length) {
  if (!renderer_) return false;
  RendererScope scope(renderer_, format_, plain_);
  return renderer_->ParseTag(tag, length) != 0;
}

void CCanvasObject::DrawTextWrapped(const char* text, int32_t y) {
  DrawTextWrappedAbove(text, y, BufferHeight());
}

// Gathers characters into a line by their nominal advances and draws the line centred when the
// next character would pass the right margin. Text that runs out of height ends in dots, and the
// rest is dropped.
void CCanvasObject::DrawTextWrappedAbove(const char* text, int32_t y, int32_t bottom) {
  if (!text || !record_) return;
  const size_t length = std::strlen(text);
  const int64_t size = format_.size, rowspace = format_.rowspace;
  const int64_t w = BufferWidth(), h = std::min<int64_t>(bottom, BufferHeight());
  const int64_t limit = w - format_.right_margin;
  int64_t pen = format_.left_margin;
  // Cy is the middle of the line, while y is its top; the height tests below therefore subtract
  // half the size again.
  int64_t cy = int64_t(y) + size / 2;
  std::string line;
  size_t last_double = 0;

  auto draw = [&](const std::string& s) {
    if (FitsInt(cy)) DrawTextCentred(int32_t(w / 2), int32_t(cy), s.c_str());
  };
  for (size_t i = 0; i < length;) {
    const size_t n = CharBytes(text, i);
    pen += n == 2 ? size + 2 * int64_t(format_.pitch)
                  : SingleByteAdvance(format_.size, format_.weight) + format_.pitch;
    if (pen > limit) {
      // A character that does not fit even on an empty line never will:
      // every further line would stay empty.
      if (line.empty()) return;
      // True exactly when the line after this one would not fit, so the dots go on the last line
      // drawn. With h = 60, size 12 and rowspace 4, a line whose top is past 32 is the last.
      if (h - 2 * size - rowspace < cy - size / 2 && line.size() > 2) {
        const size_t end = line.size();
        // The dots must not split a two-byte character. If the line ends in one, or in one
        // followed by two single bytes, two bytes are replaced. A two-byte character followed by
        // one single byte is replaced whole by three dots.
        if (last_double + 2 == end || last_double + 4 == end)
          line.replace(end - 2, 2, "..");
        else
          line.replace(end - 3, 3, "...");
      }
      draw(line);
      pen = format_.left_margin;
      line.clear();
      last_double = 0;
      cy += rowspace + size;
      if (h - size < cy - size / 2) return;
      continue;  // the character is measured again on the new line
    }
    if (text[i] == '<' && !plain_) {
      // The search for the closing bracket is limited to 256 bytes, which bounds the work for a
      // stray '<' in a long text.
      const size_t scan = std::min<size_t>(length - i - 1, 256);
      const char* close = static_cast<const char*>(std::memchr(text + i + 1, '>', scan));
      const size_t body = close ? size_t(close - (text + i + 1)) : scan;
      if (TagAccepted(text + i + 1, int32_t(body))) {
        // An accepted tag is copied in one piece, so a line break cannot fall inside it. The
        // length covers both brackets, or just the opening one when no close was found: "<b>" has
        // a body of 1 and takes 3 bytes.
        const size_t take = std::min(length - i, body + (close ? 2 : 1));
        line.append(text + i, take);
        i += take;
        continue;
      }
    }
    // Noted before the append, so that it is the offset where the character begins.
    if (n == 2) last_double = line.size();
    line.append(text + i, n);
    i += n;
  }
  if (!line.empty()) draw(line);
}

// ---- plain text ----

// Sets the canvas's plain-text flag for one call.
class CCanvasObject::PlainScope {
 public:
  explicit PlainScope(CCanvasObject* canvas) : canvas_(canvas), was_(canvas->plain_) {
    canvas_->plain_ = true;
  }
  // Puts back the earlier value instead of false, so an inner scope does not end plain mode for an
  // outer one.
  ~PlainScope() { canvas_->plain_ = was_; }
  PlainScope(const PlainScope&) = delete;
  PlainScope& operator=(const PlainScope&) = delete;

 private:
  CCanvasObject* canvas_;
  bool was_;
};

void CCanvasObject::DrawPlainText(int32_t x, int32_t y, const char* text) {
  PlainScope plain(this);
  DrawText(x, y, text);
}

void CCanvasObject::DrawPlainTextCentred(int32_t cx, int32_t cy, const char* text) {
  PlainScope plain(this);
  DrawTextCentred(cx, cy, text);
}

// The flag does two jobs here: the wrapping loop treats '<' as an ordinary character, and the
// renderer is put into plain mode for the drawing.
void CCanvasObject::DrawPlainTextWrapped(const char* text, int32_t y) {
  PlainScope plain(this);
  DrawTextWrapped(text, y);
}

int32_t CCanvasObject::MeasurePlainTextHeight(const char* text, int32_t width) {
  PlainScope plain(this);
  return MeasureTextHeight(text, width);
}

void CCanvasObject::DrawTextFitted(const char* text, int32_t fixed_size, int32_t margin_x,
                                   int32_t margin_y) {
  if (!text || !record_) return;
  // The text is cut to 255 bytes on a character boundary, and the zeroed array supplies the
  // terminator.
  char copy[256] = {};
  const std::string_view s(text, strnlen(text, sizeof copy));
  std::memcpy(copy, s.data(), plat::gbk::cut(s, sizeof copy - 1));
  TextStyle format = format_;
  const TextOrigin origin =
      FitTextToBox(BufferWidth(), BufferHeight(), copy, &format, margin_x, margin_y, fixed_size);
  // The fitted format must be in place before DrawText, which draws with format_. It stays in
  // force afterwards, so later text uses it until the format is set again.
  format_ = format;
  DrawText(origin.x, origin.y, copy);
}
