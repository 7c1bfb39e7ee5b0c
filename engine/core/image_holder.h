// The image holder: the small member through which the scene, the hit test
// and the paint module reach one frame of a picture.  It names a record held
// elsewhere (the image cache or a canvas) and never owns it.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/rect.h"
#include "engine/render/image_record.h"

class CImageHolderBase {
 public:
  virtual ~CImageHolderBase() = default;
};

class CImageHolder : public CImageHolderBase {
 public:
  virtual bool SkipDraw() { return false; }
  // Known to hold no pixel that draws (every alpha 0): the paint module
  // passes over it.  False when unsure.
  virtual bool IsKnownBlank() { return false; }
  // Known to draw every pixel of its frame fully opaque; false when unsure.
  virtual bool IsKnownOpaque() { return false; }
  virtual bool IsOpaqueAt(int32_t x, int32_t y);
  // Every pixel of the rectangle (frame coordinates, inside the frame) is
  // drawn fully opaque, whatever lies below: 32-bit pixels of alpha 255, or
  // of an image without alpha or colour key.  False when unsure.
  bool CoversWhole(int32_t left, int32_t top, int32_t right, int32_t bottom);
  virtual int32_t GetWidth() { return frame_.width; }
  virtual int32_t GetHeight() { return frame_.height; }
  virtual bool IsCurrent() { return frame_.image && frame_.serial == frame_.image->serial; }
  virtual void SetFrameRecord(const ImageFrameRecord* record);
  virtual ImageRecord* GetImageRecord() { return frame_.image; }
  virtual void SetImageRecord(ImageRecord* image) { frame_.image = image; }
  // Every change of the pixels the holder names is marked here (a canvas
  // marks each drawing): the stamp then is new.
  virtual void MarkChanged();
  virtual void ClearChanged();
  // A value no other holder had and this one had only while its pixels were
  // as they are: taken at the holder's making and at each change marked.
  uint64_t GetChangeStamp() const { return change_stamp_; }
  virtual uint32_t GetTransparentValue();
  virtual ImageFrameRecord* GetFrameRecord(ImageFrameRecord* out);
  virtual int32_t GetSourceX() { return frame_.source_x; }
  virtual int32_t GetSourceY() { return frame_.source_y; }
  virtual uint32_t GetFrameDelay(int32_t frame);
  virtual uint32_t GetTotalDelay();
  virtual int32_t GetFrame() { return frame_.frame; }
  virtual uint32_t GetTint() { return frame_.tint; }
  virtual int32_t GetExtraFirst();
  virtual int32_t GetExtraSecond();
  virtual uint32_t GetPixelColour(int32_t x, int32_t y);
  virtual uint32_t GetPixelAlpha(int32_t x, int32_t y);
  virtual uint32_t GetFrameCount() { return frame_.image ? frame_.image->frames : 0; }
  virtual NameKey* GetNameKey(NameKey* out);
  virtual uint32_t GetSerial() { return frame_.serial; }
  virtual void SetSize(int32_t width, int32_t height);
  virtual uint32_t SetFrame(int32_t n);
  virtual uint32_t SelectFrameAtTime(uint32_t elapsed, int32_t start);
  // Ms from `elapsed` until SelectFrameAtTime(·, start) picks another frame;
  // kNoFrameChange when it never does (one frame, or no delays).
  static constexpr uint32_t kNoFrameChange = UINT32_MAX;
  uint32_t MsUntilFrameChange(uint32_t elapsed, int32_t start);
  virtual uint32_t NextFrame();
  // The box, in the frame's pixels as the holder shows them, of the pixels in
  // which frame `other` of the named picture differs from the frame named
  // now; empty when the two are alike.  False when that cannot be told: no
  // pixels, a stale picture, a frame outside it, a part that leaves it.
  // The answers for a picture of the image cache are kept while the holder
  // names that picture and part (its pixels stand as they were decoded): an
  // endless animation compares each pair of its frames once.
  bool FrameDifference(int32_t other, RECT* box);
  virtual void SetTint(uint32_t tint) { frame_.tint = tint; }

  // When the paint module last looked for this holder's lost picture (engine
  // ms); it looks again at most once a second.
  uint32_t GetRetryTime() const { return retry_time_; }
  void SetRetryTime(uint32_t now) { retry_time_ = now; }

 private:
  bool HasDelays() const;

  static uint64_t NewChangeStamp();

  // FrameDifference's kept answers; a copy of the holder starts without them.
  struct DifferenceMemo;
  struct MemoSlot {
    MemoSlot();
    MemoSlot(const MemoSlot&);
    MemoSlot& operator=(const MemoSlot&);
    MemoSlot(MemoSlot&&) noexcept;
    MemoSlot& operator=(MemoSlot&&) noexcept;
    ~MemoSlot();
    std::unique_ptr<DifferenceMemo> memo;
  };
  DifferenceMemo* MemoForPicture();

  ImageFrameRecord frame_;
  uint32_t retry_time_ = 0;
  uint64_t change_stamp_ = NewChangeStamp();
  MemoSlot differences_;
};
