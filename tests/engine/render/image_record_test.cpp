// Taking a frame out of a record, deep copies and freeing.
#include "engine/render/image_record.h"

#include <gtest/gtest.h>

#include <cstring>

namespace image_record_test {

// A heap record as the image services make them: 2 x 2 frames, pixel bytes
// numbered in buffer order.
ImageRecord MakeRecord(uint16_t frames, uint32_t per_row, uint32_t flags) {
  ImageRecord r;
  r.width = 2;
  r.height = 2;
  r.frames = frames;
  r.frames_per_row = per_row;
  r.flags = flags;
  r.size = 2u * 2u * frames * 4u;
  r.pixels = new uint8_t[r.size];
  for (uint32_t i = 0; i < r.size; ++i) r.pixels[i] = uint8_t(i);
  r.transparent = 0x123456;
  r.extra[0] = 5;
  r.load_time = 99;
  r.reserved = 7;
  if (flags & IMAGE_FLAG_DELAYS) {
    r.delays = new uint32_t[frames];
    for (uint32_t i = 0; i < frames; ++i) r.delays[i] = 10 * (i + 1);
  }
  if (flags & IMAGE_FLAG_PALETTE) {
    r.palette_count = 2;
    r.palette = new uint8_t[6]{1, 2, 3, 4, 5, 6};
  }
  return r;
}

uint32_t PixelWord(const ImageRecord& r, uint32_t pixel) {
  uint32_t v;
  std::memcpy(&v, r.pixels + pixel * 4, 4);
  return v;
}

TEST(ImageRecordExtract, TakesOneFrameFromStackedAndGridRecords) {
  ImageRecord stacked = MakeRecord(3, 1, IMAGE_FLAG_DELAYS | IMAGE_FLAG_ALPHA);
  ImageRecord grid = MakeRecord(3, 2, 0);  // two columns: rows of 4 pixels
  ImageRecord out;
  ASSERT_EQ(ExtractImageFrame(&out, &stacked, 2), &out);
  EXPECT_EQ(out.frames, 1);
  EXPECT_EQ(out.size, 16u);
  EXPECT_EQ(out.flags, uint32_t(IMAGE_FLAG_ALPHA));
  EXPECT_EQ(out.delays, nullptr);
  EXPECT_EQ(out.frames_per_row, 1u);
  EXPECT_EQ(out.transparent, 0x123456u);
  EXPECT_EQ(out.extra[0], 5);
  EXPECT_EQ(std::memcmp(out.pixels, stacked.pixels + 32, 16), 0);
  FreeImageRecord(&out);

  // Frame 1 of the grid: column 1 of the first two buffer rows.
  ExtractImageFrame(&out, &grid, 1);
  EXPECT_EQ(PixelWord(out, 0), PixelWord(grid, 2));
  EXPECT_EQ(PixelWord(out, 1), PixelWord(grid, 3));
  EXPECT_EQ(PixelWord(out, 2), PixelWord(grid, 6));
  EXPECT_EQ(PixelWord(out, 3), PixelWord(grid, 7));
  FreeImageRecord(&out);

  // Frame 2 lies in buffer rows 2-3, which a grid of three frames only
  // half fills: the buffer is too short, so the frame stays blank.
  ExtractImageFrame(&out, &grid, 2);
  for (uint32_t i = 0; i < out.size; ++i) ASSERT_EQ(out.pixels[i], 0);
  FreeImageRecord(&out);
  ExtractImageFrame(&out, &stacked, 3);  // no such frame
  EXPECT_EQ(PixelWord(out, 0), 0u);
  FreeImageRecord(&out);

  FreeImageRecord(&stacked);
  FreeImageRecord(&grid);
}

TEST(ImageRecordCopy, DeepCopiesWhatTheFlagsMarkAsOwned) {
  ImageRecord source = MakeRecord(2, 0, IMAGE_FLAG_DELAYS | IMAGE_FLAG_PALETTE);
  ImageRecord target = MakeRecord(1, 1, IMAGE_FLAG_DELAYS);  // freed by the copy
  CopyImageSurface(&source, &target, false);
  EXPECT_EQ(target.pixels, nullptr);
  EXPECT_EQ(target.size, 0u);
  ASSERT_NE(target.palette, nullptr);
  EXPECT_NE(target.palette, source.palette);
  EXPECT_EQ(std::memcmp(target.palette, source.palette, 6), 0);
  ASSERT_NE(target.delays, nullptr);
  EXPECT_NE(target.delays, source.delays);
  EXPECT_EQ(target.delays[1], 20u);
  EXPECT_EQ(target.frames_per_row, 1u);
  EXPECT_EQ(target.load_time, 0u);
  EXPECT_EQ(target.reserved, 0u);
  EXPECT_EQ(target.transparent, source.transparent);

  CopyImageSurface(&source, &target, true);
  ASSERT_NE(target.pixels, nullptr);
  EXPECT_NE(target.pixels, source.pixels);
  EXPECT_EQ(target.size, source.size);
  EXPECT_EQ(std::memcmp(target.pixels, source.pixels, source.size), 0);

  CopyImageSurface(nullptr, &target, true);  // nothing
  EXPECT_NE(target.pixels, nullptr);
  FreeImageRecord(&target);
  EXPECT_EQ(target.pixels, nullptr);
  EXPECT_EQ(target.frames, 0);
  FreeImageRecord(&source);
  FreeImageRecord(nullptr);
}

TEST(ImageRecordCopy, TheExtraBlockIsOwnedWhateverThePaletteFlagSays) {
  // The palette field holds a 32-byte block; a count of 100 entries would
  // make a palette copy read 300 bytes of it.
  for (const uint32_t flags :
       {IMAGE_FLAG_EXTRA_BLOCK, IMAGE_FLAG_EXTRA_BLOCK | IMAGE_FLAG_PALETTE}) {
    ImageRecord source = MakeRecord(1, 0, 0);
    source.flags = flags;
    source.palette_count = 100;
    source.palette = new uint8_t[32];
    for (int i = 0; i < 32; ++i) source.palette[i] = uint8_t(i + 1);
    ImageRecord target;
    CopyImageSurface(&source, &target, true);
    ASSERT_NE(target.palette, nullptr);
    EXPECT_NE(target.palette, source.palette);
    EXPECT_EQ(std::memcmp(target.palette, source.palette, 32), 0);
    // Each frees its own block: no leak, no double free.
    FreeImageRecord(&source);
    EXPECT_EQ(target.palette[31], 32);
    FreeImageRecord(&target);
  }
}

TEST(ImageRecordLayout, PixelSizesFollowTheFlags) {
  ImageRecord r;
  EXPECT_EQ(ImagePixelSize(r), 4u);
  r.flags = IMAGE_FLAG_PALETTE;
  EXPECT_EQ(ImagePixelSize(r), 1u);
  r.flags = IMAGE_FLAG_EXTRA_BLOCK | IMAGE_FLAG_ALPHA;
  EXPECT_EQ(ImagePixelSize(r), 2u);
  r.flags = IMAGE_FLAG_ALPHA;
  EXPECT_EQ(ImagePixelSize(r), 4u);
}

}  // namespace image_record_test
