/*
 * Reads and animates one part of a picture through a frame record, which holds the picture's
 * address, the frame on show, and the part's offset and size. Pixel questions turn a frame and a
 * point into a byte offset before reading. The frame on show is set by number, by stepping or by
 * elapsed time. Copied records point to the same picture, so its changed flag is common to them.
 * Comparisons between frames are remembered for as long as the picture and the part stay the same.
 */
#include "engine/core/image_holder.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

namespace {

// Frame numbers wrap round the frame count, negative ones included.
int32_t WrapFrame(int64_t n, uint32_t frames) {
  // The remainder takes the sign of n, so with 4 frames -1 gives -1 and then 3, while 5 gives 1.
  // The frame count must not be 0.
  int64_t m = n % static_cast<int64_t>(frames);
  return static_cast<int32_t>(m < 0 ? m + frames : m);
}

}  // namespace

bool CImageHolder::HasDelays() const {
  const ImageRecord* image = frame_.image;
  return image && (image->flags & IMAGE_FLAG_DELAYS) && image->delays && image->frames > 0;
}

// The point is counted from the corner of the shown part: with the source at 10,20 the point 2,3
// reads picture pixel 12,23. GetPixelColour and GetPixelAlpha take picture coordinates and add no
// offset.
bool CImageHolder::IsOpaqueAt(int32_t x, int32_t y) {
  const ImageRecord* image = frame_.image;
  if (!image || x < 0 || x >= frame_.width || y < 0 || y >= frame_.height) return false;
  size_t at;
  if (!ImagePixelOffset(*image, frame_.frame, x + frame_.source_x, y + frame_.source_y, &at))
    return false;
  const uint8_t* p = image->pixels + at;
  // Four-byte pixels keep alpha in byte 3. Indexed ones keep the index in byte 0 and, when the
  // picture has the alpha flag, alpha in byte 1; the transparent index counts as clear whatever
  // its alpha.
  if (ImageIsGrid(*image) || !ImageIsIndexed(*image)) return p[3] != 0;
  if (p[0] == image->transparent) return false;
  return !(image->flags & IMAGE_FLAG_ALPHA) || p[1] != 0;
}

// True only when the area is shown to be opaque; false can also mean that this was not
// established, as for indexed pictures. Right and bottom are exclusive.
bool CImageHolder::CoversWhole(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  const ImageRecord* image = frame_.image;
  if (!image || !image->pixels || SkipDraw() || !IsCurrent()) return false;
  if (left < 0 || top < 0 || right > frame_.width || bottom > frame_.height || left >= right ||
      top >= bottom)
    return false;
  if (ImageIsIndexed(*image) || right + frame_.source_x > int32_t(image->width)) return false;
  if (!(image->flags & IMAGE_FLAG_ALPHA)) return !(image->flags & IMAGE_FLAG_TRANSPARENT);
  if (IsKnownOpaque()) return true;
  for (int32_t y = top; y < bottom; ++y) {
    size_t at;
    // Only the row's left pixel is looked up, so the row's whole byte length is measured against
    // the picture's size before the scan reads on from there.
    if (!ImagePixelOffset(*image, frame_.frame, left + frame_.source_x, y + frame_.source_y, &at) ||
        at + size_t(right - left) * 4 > image->size)
      return false;
    const uint8_t* p = image->pixels + at;
    for (int32_t x = left; x < right; ++x, p += 4)
      if (p[3] != 255) return false;
  }
  return true;
}

void CImageHolder::SetFrameRecord(const ImageFrameRecord* record) {
  if (record) frame_ = *record;
}

// One counter serves all holders and its first answer is 1, so a stamp of 0 is never given out.
// Relaxed order is enough because only the numbers' uniqueness matters, not the order of other
// memory writes.
uint64_t CImageHolder::NewChangeStamp() {
  static std::atomic<uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

void CImageHolder::MarkChanged() {
  change_stamp_ = NewChangeStamp();
  if (frame_.image) frame_.image->flags |= IMAGE_FLAG_CHANGED;
}

void CImageHolder::ClearChanged() {
  if (frame_.image) frame_.image->flags &= ~IMAGE_FLAG_CHANGED;
}

uint32_t CImageHolder::GetTransparentValue() {
  return frame_.image ? frame_.image->transparent : ENGINE_EMPTY_COLOUR;
}

ImageFrameRecord* CImageHolder::GetFrameRecord(ImageFrameRecord* out) {
  if (out) *out = frame_;
  return out;
}

uint32_t CImageHolder::GetFrameDelay(int32_t frame) {
  if (!HasDelays()) return 0;
  return frame_.image->delays[WrapFrame(frame, frame_.image->frames)];
}

uint32_t CImageHolder::GetTotalDelay() {
  if (!HasDelays()) return 0;
  uint32_t total = 0;
  for (uint32_t i = 0; i < frame_.image->frames; ++i) total += frame_.image->delays[i];
  return total;
}

int32_t CImageHolder::GetExtraFirst() {
  return frame_.image ? static_cast<int16_t>(frame_.image->extra[0]) : 0;
}

int32_t CImageHolder::GetExtraSecond() {
  return frame_.image ? static_cast<int16_t>(frame_.image->extra[1]) : 0;
}

// Four-byte pixels and palette entries store their colour bytes in opposite order: pixel bytes
// 0x10, 0x20, 0x30 and entry bytes 0x30, 0x20, 0x10 both give 0x102030. The 0 for an unreadable
// point looks the same as black.
uint32_t CImageHolder::GetPixelColour(int32_t x, int32_t y) {
  const ImageRecord* image = frame_.image;
  size_t at;
  if (!image || !ImagePixelOffset(*image, frame_.frame, x, y, &at)) return 0;
  const uint8_t* p = image->pixels + at;
  if (ImageIsGrid(*image) || !ImageIsIndexed(*image))
    return p[2] | (p[1] << 8) | (uint32_t(p[0]) << 16);
  if (!image->palette || p[0] >= image->palette_count) return 0;
  const uint8_t* entry = image->palette + p[0] * 3;
  return entry[0] | (entry[1] << 8) | (uint32_t(entry[2]) << 16);
}

uint32_t CImageHolder::GetPixelAlpha(int32_t x, int32_t y) {
  const ImageRecord* image = frame_.image;
  size_t at;
  if (!image || !ImagePixelOffset(*image, frame_.frame, x, y, &at)) return 0;
  const uint8_t* p = image->pixels + at;
  if (ImageIsGrid(*image) || !ImageIsIndexed(*image)) return p[3];
  if (image->flags & IMAGE_FLAG_ALPHA) return p[1];
  return p[0] == image->transparent ? 0 : 255;
}

NameKey* CImageHolder::GetNameKey(NameKey* out) {
  if (out) *out = frame_.key;
  return out;
}

void CImageHolder::SetSize(int32_t width, int32_t height) {
  frame_.width = width;
  frame_.height = height;
}

uint32_t CImageHolder::SetFrame(int32_t n) {
  const ImageRecord* image = frame_.image;
  if (!image || image->frames < 2) return 0;
  int32_t frame = WrapFrame(n, image->frames);
  if (frame != frame_.frame) frame_.image->flags |= IMAGE_FLAG_CHANGED;
  frame_.frame = frame;
  return GetFrameDelay(frame);
}

// Unlike SetFrame, a step here does not raise the picture's changed flag.
uint32_t CImageHolder::NextFrame() {
  const ImageRecord* image = frame_.image;
  if (!image || image->frames < 2) return 0;
  frame_.frame = WrapFrame(int64_t(frame_.frame) + 1, image->frames);
  return GetFrameDelay(frame_.frame);
}

// With delays 100, 50, 200 and start 1, the frames play as 50, 200, 100. An elapsed time of 420 is
// 70 into the 350 ms round, past the first 50 and within the next 200, so 180 ms remain.
uint32_t CImageHolder::MsUntilFrameChange(uint32_t elapsed, int32_t start) {
  const ImageRecord* image = frame_.image;
  if (!image || image->frames < 2 || !HasDelays()) return kNoFrameChange;
  const uint32_t total = GetTotalDelay();
  if (total == 0) return kNoFrameChange;
  const uint32_t t = elapsed % total;
  uint64_t sum = 0;
  for (uint32_t i = 0; i < image->frames; ++i) {
    sum += image->delays[WrapFrame(int64_t(i) + start, image->frames)];
    if (t < sum) return uint32_t(sum - t);
  }
  return kNoFrameChange;
}

// Answers `start` when the frame on show stays, and the new frame's delay when it changes. Without
// delays the sum stays 0, so no frame is ever chosen; a frame with a delay of 0 is passed over
// likewise.
uint32_t CImageHolder::SelectFrameAtTime(uint32_t elapsed, int32_t start) {
  const ImageRecord* image = frame_.image;
  if (!image || image->frames < 2) return static_cast<uint32_t>(start);
  const uint32_t frames = image->frames;
  const bool delays = HasDelays();
  uint32_t total = GetTotalDelay();
  uint32_t t = total ? elapsed % total : elapsed;
  uint64_t sum = 0;
  for (uint32_t i = 0; i < frames; ++i) {
    int32_t f = WrapFrame(int64_t(i) + start, frames);
    sum += delays ? image->delays[f] : 0;
    if (t < sum) return f == frame_.frame ? static_cast<uint32_t>(start) : SetFrame(f);
  }
  return static_cast<uint32_t>(start);
}

// The answers FrameDifference gave for the picture and part it names.
struct CImageHolder::DifferenceMemo {
  // The address alone could belong to a later picture, so the serial and pixel pointer are kept
  // beside it.
  const ImageRecord* image = nullptr;
  uint32_t serial = 0;
  const uint8_t* pixels = nullptr;
  int32_t source_x = 0, source_y = 0, width = 0, height = 0;
  struct Answer {
    int32_t shown, other;
    bool told;
    RECT box;
  };
  std::vector<Answer> answers;
};

CImageHolder::MemoSlot::MemoSlot() = default;
// A copy starts without a memo and an assigned slot drops its own, so no two holders share one;
// the answers are simply worked out again.
CImageHolder::MemoSlot::MemoSlot(const MemoSlot&) {}
CImageHolder::MemoSlot& CImageHolder::MemoSlot::operator=(const MemoSlot&) {
  memo.reset();
  return *this;
}
CImageHolder::MemoSlot::MemoSlot(MemoSlot&&) noexcept = default;
CImageHolder::MemoSlot& CImageHolder::MemoSlot::operator=(MemoSlot&&) noexcept = default;
CImageHolder::MemoSlot::~MemoSlot() = default;

namespace {

// More pairs than an animation's frames ever make in turn: past it the memo
// starts again rather than grow.
constexpr size_t kMaxKeptDifferences = 64;

// Serial 0 names no picture and 1 one not from the image cache (a canvas's,
// whose pixels are drawn on); the cache's pictures, from 2, keep their pixels
// as they were decoded while their serial stands.
constexpr uint32_t kFirstCacheSerial = 2;

// The box is relative to the shown part, with right and bottom exclusive. False means the rows
// could not be compared; equal frames give true and an empty box.
bool ComputeFrameDifference(const ImageRecord& image, const ImageFrameRecord& frame,
                            int32_t other, RECT* box) {
  const size_t bytes = ImageIsGrid(image) ? 4 : ImagePixelSize(image);
  const size_t row = size_t(frame.width) * bytes;
  const int32_t last_x = frame.source_x + frame.width - 1;
  RECT out{frame.width, frame.height, 0, 0};
  for (int32_t y = 0; y < frame.height; ++y) {
    // A row of a frame lies in one run of bytes, stacked or in a grid.
    size_t a, b, a_end, b_end;
    // The first and last pixels of the row are located in both frames. With 10 pixels of 4 bytes
    // starting at 400, the last must be at 436, or the row is not one run and cannot be compared
    // whole.
    const int32_t sy = frame.source_y + y;
    if (!ImagePixelOffset(image, frame.frame, frame.source_x, sy, &a) ||
        !ImagePixelOffset(image, other, frame.source_x, sy, &b) ||
        !ImagePixelOffset(image, frame.frame, last_x, sy, &a_end) ||
        !ImagePixelOffset(image, other, last_x, sy, &b_end) || a_end + bytes != a + row ||
        b_end + bytes != b + row)
      return false;
    const uint8_t* p = image.pixels + a;
    const uint8_t* q = image.pixels + b;
    if (std::memcmp(p, q, row) == 0) continue;
    // The row is known to differ, so both searches stop within it. If pixels 2 and 5 of 8 differ,
    // left ends at 2 and right at 6.
    int32_t left = 0, right = frame.width;
    while (std::memcmp(p + size_t(left) * bytes, q + size_t(left) * bytes, bytes) == 0) ++left;
    while (std::memcmp(p + size_t(right - 1) * bytes, q + size_t(right - 1) * bytes, bytes) == 0)
      --right;
    out.left = std::min(out.left, left);
    out.right = std::max(out.right, right);
    out.top = std::min(out.top, y);
    out.bottom = y + 1;
  }
  *box = IsRectEmpty(out) ? RECT{} : out;
  return true;
}

}  // namespace

CImageHolder::DifferenceMemo* CImageHolder::MemoForPicture() {
  const ImageRecord* image = frame_.image;
  if (image->serial < kFirstCacheSerial) return nullptr;
  std::unique_ptr<DifferenceMemo>& memo = differences_.memo;
  if (!memo) memo = std::make_unique<DifferenceMemo>();
  if (memo->image != image || memo->serial != image->serial || memo->pixels != image->pixels ||
      memo->source_x != frame_.source_x || memo->source_y != frame_.source_y ||
      memo->width != frame_.width || memo->height != frame_.height) {
    memo->answers.clear();
    memo->image = image;
    memo->serial = image->serial;
    memo->pixels = image->pixels;
    memo->source_x = frame_.source_x;
    memo->source_y = frame_.source_y;
    memo->width = frame_.width;
    memo->height = frame_.height;
  }
  return memo.get();
}

bool CImageHolder::FrameDifference(int32_t other, RECT* box) {
  const ImageRecord* image = frame_.image;
  if (!box || !image || !image->pixels || !IsCurrent() || frame_.width <= 0 ||
      frame_.height <= 0)
    return false;
  DifferenceMemo* memo = MemoForPicture();
  if (memo)
    for (const DifferenceMemo::Answer& a : memo->answers)
      if (a.shown == frame_.frame && a.other == other) {
        if (a.told) *box = a.box;
        return a.told;
      }
  RECT found{};
  const bool told = ComputeFrameDifference(*image, frame_, other, &found);
  if (memo) {
    if (memo->answers.size() >= kMaxKeptDifferences) memo->answers.clear();
    // Failed comparisons are kept too, so they are not tried again. The pair is ordered: frames 2
    // and 3 are stored apart from 3 and 2.
    memo->answers.push_back({frame_.frame, other, told, found});
  }
  if (told) *box = found;
  return told;
}
