/*
 * Gives a scene object its frame record and adds up frame delays.
 */
#include "engine/core/image_object.h"

void CImageObject::SetImage(const ImageFrameRecord* record, bool resize) {
  holder_.SetFrameRecord(record);
  if (resize) Resize(holder_.GetWidth(), holder_.GetHeight());
  Invalidate();
}

uint32_t CImageObject::GetDelayBetween(int32_t from, int32_t to) {
  // With 8 frames, from 6 to 2 sums indices 6 to 9.
  if (from > to) to += static_cast<int32_t>(GetFrameCount());
  uint32_t sum = 0;
  for (int64_t i = from; i < to; ++i) sum += holder_.GetFrameDelay(static_cast<int32_t>(i));
  return sum;
}
