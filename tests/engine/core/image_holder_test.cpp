// The image holder and the image object over small synthetic records:
// stacked and grid addressing, palettes, the alpha byte, frames and delays.
#include "engine/core/image_holder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/core/image_object.h"

namespace image_holder_test {

// A 32-bit record whose pixel n (counting all frames' pixels in buffer order)
// is blue n, green 0, red 0x80, alpha n & 1.
struct TrueColourImage {
  TrueColourImage(uint16_t w, uint16_t h, uint16_t frames, uint32_t per_row) {
    bytes.resize(size_t(w) * h * frames * 4);
    for (size_t n = 0; n < bytes.size() / 4; ++n) {
      bytes[n * 4 + 0] = uint8_t(n);
      bytes[n * 4 + 2] = 0x80;
      bytes[n * 4 + 3] = uint8_t(n & 1);
    }
    record.width = w;
    record.height = h;
    record.frames = frames;
    record.frames_per_row = per_row;
    record.pixels = bytes.data();
    record.size = uint32_t(bytes.size());
  }
  std::vector<uint8_t> bytes;
  ImageRecord record;
};

CImageHolder HolderOver(ImageRecord* image, int32_t frame = 0) {
  ImageFrameRecord f;
  f.image = image;
  f.width = image->width;
  f.height = image->height;
  f.frame = frame;
  CImageHolder holder;
  holder.SetFrameRecord(&f);
  return holder;
}

TEST(ImageHolderAddressing, StackedAndGridFramesFindTheirPixels) {
  // 10 x 4, three frames: stacked, frame 2 begins at pixel 80; in a grid of
  // three columns a buffer row is 30 pixels wide.
  TrueColourImage stacked(10, 4, 3, 0), grid(10, 4, 3, 3);
  struct Case {
    ImageRecord* image;
    int32_t frame, x, y;
    uint32_t index;
  };
  for (Case c : {Case{&stacked.record, 2, 0, 0, 80}, Case{&stacked.record, 1, 3, 2, 63},
                 Case{&grid.record, 0, 3, 2, 63}, Case{&grid.record, 2, 0, 0, 20},
                 Case{&grid.record, 1, 9, 3, 3 * 30 + 10 + 9}}) {
    SCOPED_TRACE(c.index);
    CImageHolder holder = HolderOver(c.image, c.frame);
    EXPECT_EQ(holder.GetPixelColour(c.x, c.y), 0x80u | ((c.index & 0xFF) << 16));
    EXPECT_EQ(holder.GetPixelAlpha(c.x, c.y), c.index & 1);
    EXPECT_EQ(holder.IsOpaqueAt(c.x, c.y), (c.index & 1) == 1);
  }
}

TEST(ImageHolderAddressing, SourceOffsetAppliesToTheOpacityTestOnly) {
  TrueColourImage image(4, 4, 1, 1);
  ImageFrameRecord f;
  f.image = &image.record;
  f.source_x = 1;  // a 2 x 2 window starting at column 1
  f.width = f.height = 2;
  CImageHolder holder;
  holder.SetFrameRecord(&f);
  EXPECT_TRUE(holder.IsOpaqueAt(0, 0));  // pixel 1
  EXPECT_FALSE(holder.IsOpaqueAt(1, 0));  // pixel 2
  EXPECT_FALSE(holder.IsOpaqueAt(2, 0));  // the frame is 2 wide
  EXPECT_EQ(holder.GetPixelAlpha(1, 0), 1u);  // read without the offset
}

TEST(ImageHolderAddressing, IndexedPixelsWithAndWithoutAlphaBytes) {
  uint8_t palette[3 * 3] = {10, 20, 30, 40, 50, 60, 70, 80, 90};
  uint8_t one_byte[4] = {0, 1, 2, 1};
  ImageRecord indexed;
  indexed.width = indexed.height = 2;
  indexed.frames = 1;
  indexed.flags = IMAGE_FLAG_PALETTE;
  indexed.palette = palette;
  indexed.palette_count = 3;
  indexed.transparent = 1;
  indexed.pixels = one_byte;
  indexed.size = sizeof one_byte;
  CImageHolder holder = HolderOver(&indexed);
  EXPECT_TRUE(holder.IsOpaqueAt(0, 0));
  EXPECT_FALSE(holder.IsOpaqueAt(1, 0));  // the transparent index
  EXPECT_EQ(holder.GetPixelColour(0, 1), 70u | (80u << 8) | (90u << 16));
  EXPECT_EQ(holder.GetPixelAlpha(0, 0), 255u);
  EXPECT_EQ(holder.GetPixelAlpha(1, 1), 0u);

  indexed.transparent = IMAGE_NO_TRANSPARENT_INDEX;  // every index is drawn
  EXPECT_TRUE(holder.IsOpaqueAt(1, 0));

  uint8_t two_byte[8] = {0, 255, 1, 255, 2, 0, 0, 7};
  indexed.flags |= IMAGE_FLAG_ALPHA;
  indexed.transparent = 1;
  indexed.pixels = two_byte;
  indexed.size = sizeof two_byte;
  EXPECT_TRUE(holder.IsOpaqueAt(0, 0));
  EXPECT_FALSE(holder.IsOpaqueAt(1, 0));  // transparent index
  EXPECT_FALSE(holder.IsOpaqueAt(0, 1));  // alpha 0
  EXPECT_EQ(holder.GetPixelAlpha(1, 1), 7u);
  EXPECT_EQ(holder.GetPixelColour(0, 1), 70u | (80u << 8) | (90u << 16));
}

TEST(ImageHolderAddressing, QuestionsOutsideTheImageAnswerZero) {
  TrueColourImage image(3, 3, 2, 1);
  CImageHolder holder = HolderOver(&image.record);
  EXPECT_FALSE(holder.IsOpaqueAt(3, 0));  // x equal to the frame width
  EXPECT_FALSE(holder.IsOpaqueAt(0, -1));
  EXPECT_EQ(holder.GetPixelAlpha(5, 0), 0u);
  EXPECT_EQ(holder.GetPixelColour(0, 99), 0u);
  EXPECT_EQ(holder.GetPixelColour(-1, 0), 0u);

  // A frame record that names a frame the image does not have.
  CImageHolder stale = HolderOver(&image.record, 7);
  EXPECT_FALSE(stale.IsOpaqueAt(1, 0));
  EXPECT_EQ(stale.GetPixelAlpha(1, 0), 0u);

  CImageHolder empty;
  EXPECT_FALSE(empty.IsOpaqueAt(0, 0));
  EXPECT_EQ(empty.GetPixelColour(0, 0), 0u);
  EXPECT_EQ(empty.GetTransparentValue(), ENGINE_EMPTY_COLOUR);
  EXPECT_EQ(empty.GetFrameCount(), 0u);
  EXPECT_EQ(empty.SetFrame(1), 0u);
  EXPECT_FALSE(empty.IsCurrent());
  EXPECT_EQ(empty.SelectFrameAtTime(100, 2), 2u);
}

struct Animation {
  explicit Animation(std::vector<uint32_t> d) : image(2, 2, uint16_t(d.size()), 1), delays(d) {
    image.record.flags = IMAGE_FLAG_DELAYS;
    image.record.delays = delays.data();
  }
  TrueColourImage image;
  std::vector<uint32_t> delays;
};

TEST(ImageHolderFrames, SetFrameWrapsAndMarksTheChange) {
  Animation anim({10, 20, 30});
  CImageHolder holder = HolderOver(&anim.image.record);
  struct Case {
    int32_t n;
    int32_t frame;
    uint32_t delay;
  };
  for (Case c : {Case{7, 1, 20}, Case{-1, 2, 30}, Case{-3, 0, 10}, Case{-4, 2, 30}}) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(holder.SetFrame(c.n), c.delay);
    EXPECT_EQ(holder.GetFrame(), c.frame);
  }
  holder.ClearChanged();
  holder.SetFrame(2);  // unchanged frame: no mark
  EXPECT_FALSE(anim.image.record.flags & IMAGE_FLAG_CHANGED);
  holder.SetFrame(0);
  EXPECT_TRUE(anim.image.record.flags & IMAGE_FLAG_CHANGED);
  holder.ClearChanged();
  EXPECT_EQ(holder.NextFrame(), 20u);
  EXPECT_EQ(holder.GetFrame(), 1);
  EXPECT_FALSE(anim.image.record.flags & IMAGE_FLAG_CHANGED);

  TrueColourImage still(2, 2, 1, 1);
  CImageHolder single = HolderOver(&still.record);
  EXPECT_EQ(single.SetFrame(7), 0u);
  EXPECT_EQ(single.GetFrame(), 0);
  EXPECT_EQ(single.NextFrame(), 0u);
}

TEST(ImageHolderFrames, SelectFrameAtTimeLoopsOverTheDelays) {
  Animation anim({100, 100, 100});
  CImageHolder holder = HolderOver(&anim.image.record);
  EXPECT_EQ(holder.SelectFrameAtTime(150, 0), 100u);
  EXPECT_EQ(holder.GetFrame(), 1);
  EXPECT_EQ(holder.SelectFrameAtTime(310, 0), 100u);
  EXPECT_EQ(holder.GetFrame(), 0);
  EXPECT_EQ(holder.SelectFrameAtTime(20, 0), 0u);  // already showing: answers start
  EXPECT_EQ(holder.SelectFrameAtTime(120, 1), 100u);  // counted from frame 1
  EXPECT_EQ(holder.GetFrame(), 2);
  EXPECT_EQ(holder.GetTotalDelay(), 300u);
  EXPECT_EQ(holder.GetFrameDelay(-1), 100u);
}

TEST(ImageHolderFrames, ImageObjectForwardsAndSumsDelaysRoundTheLoop) {
  Animation anim({10, 20, 40});
  ImageFrameRecord f;
  f.image = &anim.image.record;
  f.width = 6;
  f.height = 9;
  CImageObject picture;
  picture.SetImage(&f, true);
  EXPECT_EQ(picture.GetWidth(), 6);
  EXPECT_EQ(picture.GetHeight(), 9);
  EXPECT_EQ(picture.GetKind(), 2u);
  EXPECT_EQ(picture.GetImage()->GetImageRecord(), &anim.image.record);
  EXPECT_EQ(picture.GetDelayBetween(2, 1), 50u);  // frames 2 and 0
  EXPECT_EQ(picture.GetDelayBetween(0, 2), 30u);
  EXPECT_EQ(picture.GetDelayBetween(1, 1), 0u);
  EXPECT_EQ(picture.SetFrame(0x10002), 40u);  // only the low 16 bits count
  EXPECT_EQ(picture.GetFrame(), 2);
  picture.SetTint(0x50FF0000);
  EXPECT_EQ(picture.GetImage()->GetTint(), 0x50FF0000u);
}

// Frames alike but for the pixels a case changes: the box of the pixels in
// which another frame differs from the one shown, in the shown part's own
// coordinates, whatever the layout and the bytes of a pixel.
TEST(ImageHolderFrames, FrameDifferenceIsTheBoxOfThePixelsThatDiffer) {
  struct Change {
    int32_t frame, x, y;  // in the record's frame coordinates
    size_t byte;          // of the pixel
  };
  struct Case {
    const char* name;
    uint32_t per_row;      // 0: stacked; 3: a grid of three columns
    bool indexed;          // one byte a pixel
    RECT part;             // shown part; empty: the whole 8 x 6 frame
    std::vector<Change> changes;
    int32_t shown, other;  // frames
    bool told;
    RECT box;
  };
  const std::vector<Case> cases = {
      {"stacked", 0, false, {}, {{1, 2, 1, 0}, {1, 5, 3, 2}}, 0, 1, true, {2, 1, 6, 4}},
      {"from the changed frame back", 0, false, {}, {{1, 2, 1, 0}}, 1, 0, true, {2, 1, 3, 2}},
      {"alike", 0, false, {}, {{1, 2, 1, 0}}, 0, 2, true, {}},
      {"the alpha byte alone", 0, false, {}, {{2, 7, 5, 3}}, 0, 2, true, {7, 5, 8, 6}},
      {"grid", 3, false, {}, {{2, 0, 0, 1}, {2, 7, 2, 1}}, 0, 2, true, {0, 0, 8, 3}},
      {"indexed", 0, true, {}, {{1, 4, 4, 0}}, 0, 1, true, {4, 4, 5, 5}},
      {"a part", 0, false, {2, 1, 6, 4}, {{1, 2, 1, 0}, {1, 5, 3, 0}, {1, 7, 5, 0}}, 0, 1,
       true, {0, 0, 4, 3}},
      {"a part whose pixels are alike", 0, false, {2, 1, 6, 4}, {{1, 7, 5, 0}}, 0, 1, true, {}},
      {"a frame outside the picture", 0, false, {}, {}, 0, 3, false, {}},
      {"a part leaving the picture", 0, false, {4, 0, 9, 6}, {}, 0, 1, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrueColourImage image(8, 6, 3, c.per_row);
    if (c.indexed) {
      image.record.flags = IMAGE_FLAG_PALETTE;
      image.record.size /= 4;
    }
    // Every frame as frame 0.
    const size_t bytes = c.indexed ? 1 : 4;
    for (int32_t f = 1; f < 3; ++f)
      for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x) {
          size_t from, to;
          ASSERT_TRUE(ImagePixelOffset(image.record, 0, x, y, &from));
          ASSERT_TRUE(ImagePixelOffset(image.record, f, x, y, &to));
          std::copy_n(&image.bytes[from], bytes, &image.bytes[to]);
        }
    for (const Change& ch : c.changes) {
      size_t at;
      ASSERT_TRUE(ImagePixelOffset(image.record, ch.frame, ch.x, ch.y, &at));
      image.bytes[at + ch.byte] ^= 0x40;
    }
    ImageFrameRecord f;
    f.image = &image.record;
    f.frame = c.shown;
    const bool whole = IsRectEmpty(c.part);
    f.source_x = c.part.left;
    f.source_y = c.part.top;
    f.width = whole ? 8 : c.part.right - c.part.left;
    f.height = whole ? 6 : c.part.bottom - c.part.top;
    CImageHolder holder;
    holder.SetFrameRecord(&f);
    RECT box{-1, -1, -1, -1};
    EXPECT_EQ(holder.FrameDifference(c.other, &box), c.told);
    if (c.told) {
      EXPECT_EQ(box, c.box);
    }
  }
  // No pixels, or a picture replaced since the holder named it.
  TrueColourImage image(8, 6, 3, 0);
  CImageHolder holder = HolderOver(&image.record);
  image.record.serial = 4;
  RECT box;
  EXPECT_FALSE(holder.FrameDifference(1, &box));
  image.record.serial = 0;
  image.record.pixels = nullptr;
  EXPECT_FALSE(holder.FrameDifference(1, &box));
}

// The boxes of a picture of the image cache are kept, never stale: a picture
// loaded again in the same record (a new serial, new pixels), another part
// of it, or a canvas's picture drawn on between two frames (serial 1) is
// compared again; each pair of frames has its own box.
TEST(ImageHolderFrames, FrameDifferenceFollowsThePictureItNames) {
  // Three 8 x 6 frames alike but for the pixels `Change` xors.
  TrueColourImage image(8, 6, 3, 0);
  auto same_frames = [&] {
    for (int32_t f = 1; f < 3; ++f)
      std::copy_n(image.bytes.begin(), 8 * 6 * 4, image.bytes.begin() + f * 8 * 6 * 4);
  };
  auto change = [&](int32_t frame, int32_t x, int32_t y) {
    size_t at;
    ASSERT_TRUE(ImagePixelOffset(image.record, frame, x, y, &at));
    image.bytes[at] ^= 0x40;
  };
  same_frames();
  change(1, 2, 1);
  auto holder_at = [&](int32_t frame, RECT part = {0, 0, 8, 6}) {
    ImageFrameRecord f;
    f.image = &image.record;
    f.serial = image.record.serial;
    f.frame = frame;
    f.source_x = part.left;
    f.source_y = part.top;
    f.width = part.right - part.left;
    f.height = part.bottom - part.top;
    CImageHolder holder;
    holder.SetFrameRecord(&f);
    return holder;
  };
  auto box_of = [](CImageHolder& holder, int32_t other) {
    RECT box{-1, -1, -1, -1};
    EXPECT_TRUE(holder.FrameDifference(other, &box));
    return box;
  };

  image.record.serial = 7;  // from the cache
  CImageHolder holder = holder_at(0);
  EXPECT_EQ(box_of(holder, 1), (RECT{2, 1, 3, 2}));
  EXPECT_EQ(box_of(holder, 2), RECT{});
  EXPECT_EQ(box_of(holder, 1), (RECT{2, 1, 3, 2}));
  holder.SetFrame(1);
  change(2, 5, 4);
  image.record.serial = 8;  // loaded again, other pixels
  ImageFrameRecord f;
  holder.GetFrameRecord(&f);
  f.serial = 8;
  holder.SetFrameRecord(&f);
  EXPECT_EQ(box_of(holder, 2), (RECT{2, 1, 6, 5}));
  holder.SetFrame(0);
  EXPECT_EQ(box_of(holder, 2), (RECT{5, 4, 6, 5}));
  // Another part of it: its own coordinates.
  f.frame = 0;
  f.source_x = 4;
  f.source_y = 3;
  f.width = 4;
  f.height = 3;
  holder.SetFrameRecord(&f);
  EXPECT_EQ(box_of(holder, 2), (RECT{1, 1, 2, 2}));
  EXPECT_EQ(box_of(holder, 1), RECT{});

  // A canvas's picture, drawn on between two frames.
  image.record.serial = 1;
  same_frames();
  CImageHolder canvas = holder_at(0);
  EXPECT_EQ(box_of(canvas, 1), RECT{});
  change(1, 7, 5);
  EXPECT_EQ(box_of(canvas, 1), (RECT{7, 5, 8, 6}));
}

TEST(ImageHolderRecord, SerialExtraPairAndNameKey) {
  TrueColourImage image(2, 2, 1, 1);
  image.record.serial = 9;
  image.record.extra[0] = 0xFFFE;  // -2
  image.record.extra[1] = 300;
  ImageFrameRecord f;
  f.image = &image.record;
  f.serial = 9;
  f.key.words[1] = 77;
  CImageHolder holder;
  holder.SetFrameRecord(&f);
  EXPECT_TRUE(holder.IsCurrent());
  EXPECT_EQ(holder.GetExtraFirst(), -2);
  EXPECT_EQ(holder.GetExtraSecond(), 300);
  NameKey key;
  EXPECT_EQ(holder.GetNameKey(&key)->words[1], 77u);
  image.record.serial = 10;  // the cache reloaded the picture
  EXPECT_FALSE(holder.IsCurrent());
}

}  // namespace image_holder_test
