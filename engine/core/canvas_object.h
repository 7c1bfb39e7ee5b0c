// The canvas: an engine object that owns a 32-bit pixel buffer, draws into it
// (pixels, lines, rectangles, other pictures, whole-buffer colour operations
// and text) and shows it through its image holder like any picture.  Its
// image record names its own buffer; the paint module frees both when the
// canvas goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/core/engine_object.h"
#include "engine/core/image_holder.h"
#include "engine/render/image_record.h"
#include "engine/render/text_renderer.h"

// A canvas's holder knows when the canvas was cleared to transparent and
// nothing drawn since: any change of the pixels makes it unsure again.  It
// also remembers, until the next change, whether every pixel is opaque (a
// panel's filled or skinned face), found by one look over the pixels.
class CCanvasImageHolder : public CImageHolder {
 public:
  bool IsKnownBlank() override { return blank_; }
  bool IsKnownOpaque() override;
  void MarkChanged() override {
    blank_ = false;
    opaque_ = Opacity::kUnknown;
    CImageHolder::MarkChanged();
  }
  void SetBlank(bool blank) {
    blank_ = blank;
    opaque_ = Opacity::kUnknown;
  }

 private:
  enum class Opacity : uint8_t { kUnknown, kOpaque, kNotOpaque };
  bool blank_ = false;
  Opacity opaque_ = Opacity::kUnknown;
};

class CCanvasObject : public CEngineObject {
 public:
  CCanvasObject();
  ~CCanvasObject() override;
  CCanvasObject(const CCanvasObject&) = delete;
  CCanvasObject& operator=(const CCanvasObject&) = delete;

  uint32_t GetKind() override { return 3; }
  CImageHolder* GetImage() override { return &holder_; }

  // Makes the buffer (sides are limited to what an image record holds),
  // the record and the text format; `renderer` is shared, not owned.
  virtual void Create(int32_t width, int32_t height, uint32_t fill_colour,
                      CTextRenderer* renderer);
  // A COLORREF as a pixel word: alpha 0 when the colour is the key.
  virtual uint32_t MakePixel(uint32_t colour, uint32_t key);
  // Right and bottom excluded; clipped to the buffer.
  virtual void FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
  virtual void Clear();
  // Clears the rows from `top` to `bottom` as Clear clears them all.
  void ClearRows(int32_t top, int32_t bottom);
  virtual void SetPixel(int32_t x, int32_t y, uint32_t colour);
  virtual void SetPixelAlpha(int32_t x, int32_t y, double alpha);
  virtual void DrawBorder(uint32_t colour, int32_t thickness);
  virtual void DrawDottedBorder(uint32_t colour);
  // Lines and rectangles use the text colour; both ends are inclusive.
  virtual void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  virtual void DrawRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool fill);
  virtual void DrawDottedRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  // A width or height of 0 means the buffer's, a negative one the frame's.
  virtual void DrawImage(const ImageFrameRecord* frame, int32_t x, int32_t y, int32_t width,
                         int32_t height, double angle, double alpha);
  virtual void DrawThreeImages(const ImageFrameRecord* top, const ImageFrameRecord* middle,
                               const ImageFrameRecord* bottom);
  // One picture as two caps and a stretched middle, down (V) or across (H).
  virtual void DrawStretchedV(ImageFrameRecord frame);
  virtual void DrawStretchedH(ImageFrameRecord frame);
  virtual void InvertRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  virtual void FitToText(const char* text, int32_t width);
  // Rescales the buffer; the object's own size stays.
  virtual void ScalePixels(int32_t width, int32_t height);
  virtual void ApplyColourKey();
  virtual void TintPixels(uint32_t colour, double amount);
  // Clears the alpha of every pixel that is transparent in the picture the
  // frame record names (at its frame), when that picture has the canvas's size.
  virtual void MaskWithFrame(const ImageFrameRecord* frame);
  virtual void DarkenPixels();
  virtual void SetFillColour(uint32_t colour) { fill_colour_ = colour; }
  virtual void SetTint(uint32_t tint) { holder_.SetTint(tint); }
  virtual void SetColourKey(uint32_t colour);
  virtual void SetTextColour(uint32_t colour, double alpha);
  virtual void SetFont(int32_t size, int32_t weight, const char* face);
  // Negative values leave the setting as it is.
  virtual void SetSpacing(int32_t pitch, int32_t rowspace);
  virtual void SetItalic(bool on) { format_.italic = on; }
  virtual void SetUnderline(bool on) { format_.underline = on; }
  virtual void SetMargins(int32_t left, int32_t right);
  virtual void SetTextFormat(const TextStyle* format);
  virtual void DrawText(int32_t x, int32_t y, const char* text);
  virtual void DrawTextCentred(int32_t cx, int32_t cy, const char* text);
  // Lines broken to fit between the margins, each centred on the middle
  // column; the last line that fits ends in dots when text remains.
  virtual void DrawTextWrapped(const char* text, int32_t y);
  // The same with the lines kept above `bottom` (a canvas row): the last
  // line that fits there ends in dots when text remains.
  void DrawTextWrappedAbove(const char* text, int32_t y, int32_t bottom);
  // `fixed_size` 0 lets the size follow the box.
  virtual void DrawTextFitted(const char* text, int32_t fixed_size, int32_t margin_x,
                              int32_t margin_y);
  // The same as the four above, through the text renderer's plain-text path:
  // tags and line breaks in the text show as written.  For text that other
  // players or the server typed (names, reasons, chat).
  void DrawPlainText(int32_t x, int32_t y, const char* text);
  void DrawPlainTextCentred(int32_t cx, int32_t cy, const char* text);
  void DrawPlainTextWrapped(const char* text, int32_t y);
  int32_t MeasurePlainTextHeight(const char* text, int32_t width);
  virtual uint32_t GetTextColour() { return format_.colour; }
  virtual int32_t MeasureTextHeight(const char* text, int32_t width);
  virtual uint32_t GetColourKey() { return holder_.GetTransparentValue(); }
  virtual uint32_t GetFillColour() { return fill_colour_; }
  virtual uint32_t GetTint() { return holder_.GetTint(); }
  // 0 outside the buffer.
  virtual uint32_t GetPixelColour(int32_t x, int32_t y);
  virtual uint8_t GetPixelAlpha(int32_t x, int32_t y);
  virtual int32_t GetPixelWidth() { return holder_.GetWidth(); }
  virtual int32_t GetPixelHeight() { return holder_.GetHeight(); }
  virtual ImageFrameRecord* GetFrameRecord(ImageFrameRecord* out) {
    return holder_.GetFrameRecord(out);
  }
  // Whoever takes the pixels may write them: they count as changed.
  virtual uint8_t* GetPixels() {
    holder_.MarkChanged();
    return record_ ? record_->pixels : nullptr;
  }
  virtual TextStyle* GetTextFormat(TextStyle* out);

  // Exchanges the canvas's pixels with `buffer`, which holds exactly as
  // many (width x height 32-bit pixels, made with new[]): the canvas then
  // shows the buffer's pixels and `buffer` holds what the canvas showed.
  // False, and nothing exchanged, when the sizes differ.
  bool ExchangePixels(std::unique_ptr<uint8_t[]>& buffer, size_t bytes);

  // The estimated width of a text from the format's size and pitch.
  int64_t EstimateTextWidth(const char* text) const;

 private:
  class RendererScope;
  class PlainScope;

  int32_t BufferWidth() const { return record_ ? record_->width : 0; }
  int32_t BufferHeight() const { return record_ ? record_->height : 0; }
  uint32_t* PixelAt(int32_t x, int32_t y) const;
  uint32_t Key() const { return record_ ? record_->transparent : ENGINE_EMPTY_COLOUR; }
  void FillRecord(ImageRecord* record, uint8_t* pixels, int32_t width, int32_t height);
  void FreeRecord();
  void ClampRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t* left, int32_t* top,
                 int32_t* right, int32_t* bottom) const;
  void DrawEdgeRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t step);
  bool TagAccepted(const char* tag, int32_t length);

  CCanvasImageHolder holder_;
  ImageRecord* record_ = nullptr;
  TextStyle format_{};
  CTextRenderer* renderer_ = nullptr;
  uint32_t fill_colour_ = ENGINE_EMPTY_COLOUR;
  bool plain_ = false;  // the text calls read no tags
  bool zeroed_ = false;  // the last Clear wrote zeros (see Clear)
};
