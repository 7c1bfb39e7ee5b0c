// The paint module's buffers, drawing and presentation.  Three view-sized
// 32-bit buffers: the static background, the finished picture a batch with
// rectangles is drawn in, and the work buffer a batch without rectangles is
// drawn in (shown by none); at a screen depth other than 32 the picture
// is converted into a presentation buffer of that depth, which the host
// window's paint shows through the platform layer.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "engine/render/paint_module.h"

namespace plat {
class PaintScope;
}

class CGdiPaintModule : public CPaintModule {
 public:
  CGdiPaintModule() = default;
  ~CGdiPaintModule() override;

  int Init() override;
  int Uninit() override;
  int OnMessage(uint32_t message, uintptr_t wparam, uintptr_t lparam) override;

  // Rebuilds the buffers, zeroed, when the size changed; a size whose
  // buffers cannot be had keeps the previous buffers and size (logged).
  void SetViewSize(int32_t width, int32_t height) override;
  // Draws and presents one batch, then frees it.
  void DrawBatch(::DrawBatch* batch) override;
  void DrawBatchRecord(::DrawRecord* record, CImageHolder* holder) override;
  // (x, y) is the top-left corner of the picture in the background.
  void DrawImage(const ImageFrameRecord* frame, int32_t x, int32_t y, int32_t width,
                 int32_t height, double angle) override;
  void ClearBackBuffer(uint32_t colour) override;  // COLORREF
  // The background, its pixel size in bits (the screen depth).
  SurfaceInfo* GetBackBuffer(SurfaceInfo* out) override;

  // Decodes the resource filed under `key` into the image cache: 1, else 0.
  virtual int LoadImageByKey(const NameKey& key);

  // One blit of the record into the buffer the batch draws in.
  virtual void DrawRecord(::DrawRecord* record, CImageHolder* holder);
  // Whether the record, drawn, sets every pixel of `area` (window pixels)
  // to a value that does not depend on what lies below, as long as what lies
  // below is not transparent: an unturned, unfaded, unscaled picture on whole
  // pixels, opaque over the whole area and not cut away from any of it.
  bool RecordCoversArea(::DrawRecord* record, const RECT& area);
  // Shows the presentation buffer through `scope`, or through a paint scope
  // of the core's window opened here when it is null.
  virtual void BlitToWindow(plat::PaintScope* scope);
  // Converts the finished picture to the screen depth; at an unsupported
  // depth the error sink hears of it and the last picture stays.
  virtual void Present();

  // Moves the finished picture's pixels of a scrolled object's area with
  // the object's, when every pixel there then is as drawing it anew would
  // make it, the rectangles of what else must be drawn added to `rects`:
  // the rows that came in, what lies over the object, and every rectangle's
  // pixels of before where the move took them.  That holds when, in the
  // area, one picture covers what lies under the object opaquely with the
  // same pixels on the rows the move brings together, nothing else lies
  // between them, and all are drawn one to one.  False when it does not
  // hold (nothing moved).  `moved`: the rectangle whose pixels moved.
  bool ScrollPicture(::DrawBatch* batch, const DrawScroll& scroll, std::vector<RECT>* rects,
                     RECT* moved);
  // Clamps the rectangle to the view in place (left above right becomes
  // empty), then copies its rows from `source` to `target`.
  void RestoreRect(RECT* rect, const uint32_t* source, uint32_t* target);

  // For tests and benchmarks: the buffers (null before the first size).
  const uint32_t* Background() const { return background_.get(); }
  const uint32_t* WorkBuffer() const { return work_stale_ ? present_.get() : work_.get(); }
  const uint32_t* PresentBuffer() const { return present_.get(); }
  // What the window shows: the picture at the screen depth, rows packed.
  const uint8_t* Presentation() const;

 private:
  void FreeBuffers();
  // Where the record's pixels may go on the view (window pixels): its box
  // (of a turned picture, round its turned box) cut to its clip and the
  // view.
  RECT DrawnBox(const ::DrawRecord& record) const;
  // Brings a stale work buffer up to date from the finished picture.
  void SyncWork();

  // The view buffers come zeroed from calloc: the system's fresh pages need
  // no clearing pass, which at start-up cost more than the first picture.
  struct FreePixels {
    void operator()(uint32_t* p) const { std::free(p); }
  };
  using Pixels = std::unique_ptr<uint32_t[], FreePixels>;
  Pixels background_;
  Pixels work_;
  Pixels present_;
  // At depths other than 32: the picture converted, what the window shows.
  std::unique_ptr<uint8_t[]> conversion_;
  // The work buffer's pixels are those of the finished picture, kept there
  // (a batch with rectangles drew in the picture since the last without).
  bool work_stale_ = false;
  // Whether no pixel of the background is transparent.  A drawing never
  // makes a pixel that is not transparent transparent, so a clear to a
  // colour makes it so until the pixels are handed out (GetBackBuffer); other
  // drawings leave it to be found by one look over the pixels when asked.
  enum class Opacity : uint8_t { kUnknown, kOpaque, kNotOpaque, kHandedOut };
  Opacity background_opacity_ = Opacity::kUnknown;
  bool BackgroundOpaque();
  // No pixel of the finished picture (nor of the work buffer brought up to
  // date) is transparent: a whole view was drawn over the opaque background
  // since it last was not.
  bool picture_opaque_ = false;
  // While a batch draws: the rectangle (window pixels) its records are cut
  // to; null draws them whole.
  const RECT* draw_area_ = nullptr;
  // While a batch draws: no pixel its records are drawn over is transparent
  // (a drawing never makes one so), which the blend of an opaque picture
  // then need not read.
  bool over_opaque_ = false;
  // While a batch draws: the buffer its records go into.
  uint32_t* target_ = nullptr;
  // ScrollPicture's last look at the rows of a face the move brings
  // together: which rows of which pixels, and whether they were alike.
  struct AlikeRows {
    const CImageHolder* holder;
    uint64_t stamp;  // the holder's pixels unchanged since
    const ImageRecord* image;
    const uint8_t* pixels;
    uint32_t serial;
    size_t stride;
    int64_t top, left;  // the first row's first pixel compared
    int32_t rows;
    size_t row_bytes;
    int32_t dy;
    bool alike;
    bool SameRows(const AlikeRows& o) const {
      return holder == o.holder && stamp == o.stamp && image == o.image && pixels == o.pixels &&
             serial == o.serial && stride == o.stride && top == o.top && left == o.left &&
             rows == o.rows && row_bytes == o.row_bytes && dy == o.dy;
    }
  };
  std::optional<AlikeRows> alike_rows_;
};
