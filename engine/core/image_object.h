// A picture in the scene: an engine object that carries one image holder.
#pragma once

#include "engine/core/engine_object.h"
#include "engine/core/image_holder.h"

class CImageObject : public CEngineObject {
 public:
  uint32_t GetKind() override { return 2; }
  CImageHolder* GetImage() override { return &holder_; }

  virtual void SetImage(const ImageFrameRecord* record, bool resize);
  virtual void SetTint(uint32_t colour) { holder_.SetTint(colour); }

  uint32_t GetFrameCount() { return holder_.GetFrameCount(); }
  int32_t GetFrame() { return holder_.GetFrame(); }
  uint32_t GetTotalDelay() { return holder_.GetTotalDelay(); }
  uint32_t GetFrameDelay(int32_t frame) { return holder_.GetFrameDelay(frame); }
  // Only the low 16 bits of the frame are passed on (a negative frame stays
  // negative and wraps round to the last frames).
  uint32_t SetFrame(int32_t frame) { return holder_.SetFrame(static_cast<int16_t>(frame)); }
  uint32_t SelectFrameAtTime(uint32_t elapsed, int32_t start) {
    return holder_.SelectFrameAtTime(elapsed, start);
  }
  uint32_t NextFrame() { return holder_.NextFrame(); }
  uint32_t MsUntilFrameChange(uint32_t elapsed, int32_t start) {
    return holder_.MsUntilFrameChange(elapsed, start);
  }
  // The time from the start of frame `from` to the start of frame `to`,
  // going forward round the loop.
  uint32_t GetDelayBetween(int32_t from, int32_t to);

 private:
  CImageHolder holder_;
};
