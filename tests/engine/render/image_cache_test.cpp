// The picture services: image files decoded into records, the cache by name
// key with its serials, and stale holders finding their picture again.
#include "engine/render/image_cache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "engine/core/game_core.h"
#include "engine/core/image_holder.h"
#include "engine/core/resource_module.h"
#include "engine/render/pps_image.h"
#include "tests/support/headless_platform.h"
#include "tests/support/image_writers.h"
#include "tests/support/pack_writer.h"

namespace image_cache_test {

using test::Bytes;
using test::Picture;

// Runs real image files, built in memory by the test writers, through the resource module and the
// picture cache, and checks the records that come out. The fixture binds one cache to one resource
// module and one core; a test files bytes under a name, asks the cache for the picture, and looks
// at the record, the entry count and the serial counter. The first tests call the decoders
// directly, where the caller owns and frees the record. Later ones let the cache own it, and
// follow pictures through unloading, reloading and the holders that still refer to them.
const std::vector<plat::Rgb> kPalette = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};

// Every pixel has the same index and the palette is left empty, since the GIF writer is given the
// shared one. Frames of indices 1, 2 and 3 can then be told apart in the decoded bytes.
Picture Block(uint32_t w, uint32_t h, uint8_t index) {
  return Picture{w, h, {}, std::vector<uint8_t>(size_t(w) * h, index)};
}

// A three-frame animation, 2 x 1, one shared palette.
Bytes ThreeFrameGif() {
  // Delays are in hundredths of a second, so 5 and 12 decode to 50 and 120 ms; the 0 takes the
  // default of 40.
  return test::write_gif(2, 1, kPalette,
                         {{.picture = Block(2, 1, 1), .delay = 5},
                          {.picture = Block(2, 1, 2), .delay = 0},
                          {.picture = Block(2, 1, 3), .delay = 12}});
}

// Members are destroyed in reverse order, so the cache goes first, while the resources and the
// core it is bound to still exist. Keep cache_ after both, and platform_ ahead of them all.
class ImageCacheTest : public ::testing::Test {
 protected:
  ImageCacheTest() { cache_.Bind(&resources_, &core_); }

  // Files the bytes as a resource and returns its key. The key stands for the name with the
  // picture category, not the file's extension: the one returned for "card.png" finds what
  // FindImage loads as "card.imge".
  NameKey Add(const char* file, const Bytes& bytes) {
    NameKey key;
    resources_.AddEntry(&key, file, bytes.data(), uint32_t(bytes.size()));
    return key;
  }

  test::HeadlessPlatform platform_;
  GameCore core_;
  CResourceModule resources_;
  CImageCache cache_;
};

// ---- decoding into records ----

struct RecordCase {
  // One file and the exact record it must decode to. The file is made by a function, so a writer
  // runs only when its own row is checked, under that row's trace.
  const char* name;
  const char* extension;
  std::function<Bytes()> write;
  uint32_t flags;
  uint16_t width, height, frames;
  uint32_t transparent;
  std::vector<uint8_t> pixels;      // every frame
  std::vector<uint8_t> palette;     // red, green, blue entries; empty for 32-bit
  std::vector<uint32_t> delays;     // ms; empty without flag 16
};

std::vector<RecordCase> RecordCases() {
  const Picture two = {2, 1, kPalette, {1, 2}};
  // Pixels are stored blue, green, red, alpha, while palettes and plat::Rgb go red first: the
  // second pixel, 40, 50, 60, is the colour Rgb{60, 50, 40}.
  const Picture rgb = {2, 1, {}, {}, {10, 20, 30, 255, 40, 50, 60, 255}};
  const Picture rgba = {2, 1, {}, {}, {10, 20, 30, 128, 40, 50, 60, 0}};
  const std::vector<uint8_t> pal = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
  // Expected of indexed pictures with no transparent entry; 32-bit ones without a colour key
  // expect 0.
  const uint32_t none = IMAGE_NO_TRANSPARENT_INDEX;
  Picture pal256 = test::indexed_picture(2, 1, 256);
  // Uses the last entry, 255, so a palette cut short by even one colour would show.
  pal256.indexes = {255, 7};
  std::vector<uint8_t> pal256_bytes;
  for (const plat::Rgb& c : pal256.palette) pal256_bytes.insert(pal256_bytes.end(), {c.red, c.green, c.blue});
  // The writers capture by value because they outlive these locals. In the tRNS rows, alphas {255,
  // 255, 0} make index 2 the transparent one, while {255, 100, 30} need an alpha for each pixel,
  // so indices 1 and 2 become the pairs 1, 100 and 2, 30. A colour key is recorded with red in the
  // low byte, and is kept in the record even when no pixel matches and the flag is dropped.
  return {
      {"png with a 256-entry palette stays indexed", ".png", [=] { return test::write_png(pal256); },
       IMAGE_FLAG_PALETTE, 2, 1, 1, none, {255, 7}, pal256_bytes, {}},
      {"png tRNS index in use", ".png", [=] { return test::write_png(two, {.trns = {255, 255, 0}}); },
       IMAGE_FLAG_TRANSPARENT | IMAGE_FLAG_PALETTE, 2, 1, 1, 2, {1, 2}, pal, {}},
      {"png tRNS partial alpha: index and alpha pairs", ".png",
       [=] { return test::write_png(two, {.trns = {255, 100, 30}}); },
       IMAGE_FLAG_PALETTE | IMAGE_FLAG_ALPHA, 2, 1, 1, none, {1, 100, 2, 30}, pal, {}},
      {"png rgba gets the alpha flag", ".png", [=] { return test::write_png(rgba, {.with_alpha = true}); },
       IMAGE_FLAG_ALPHA, 2, 1, 1, 0, rgba.bgra, {}, {}},
      {"png rgb is opaque", ".png", [=] { return test::write_png(rgb); }, 0, 2, 1, 1, 0, rgb.bgra, {}, {}},
      {"png colour key: matching pixels clear", ".png",
       [=] { return test::write_png(rgb, {.key = plat::Rgb{60, 50, 40}}); }, IMAGE_FLAG_TRANSPARENT, 2, 1, 1,
       60 | 50 << 8 | 40 << 16, {10, 20, 30, 255, 40, 50, 60, 0}, {}, {}},
      {"png colour key unused loses flag 1", ".png",
       [=] { return test::write_png(rgb, {.key = plat::Rgb{1, 2, 3}}); }, 0, 2, 1, 1,
       1 | 2 << 8 | 3 << 16, rgb.bgra, {}, {}},
      {"single-frame gif has no delays", ".gif",
       [] { return test::write_gif(2, 1, kPalette, {{.picture = {2, 1, {}, {1, 2}}, .delay = 7}}); },
       IMAGE_FLAG_PALETTE, 2, 1, 1, none, {1, 2}, pal, {}},
      {"animated gif: 0 delay becomes 40 ms", ".gif", ThreeFrameGif,
       IMAGE_FLAG_PALETTE | IMAGE_FLAG_DELAYS, 2, 1, 3, none, {1, 1, 2, 2, 3, 3}, pal, {50, 40, 120}},
      {"gif transparent index in use", ".gif",
       [] { return test::write_gif(2, 1, kPalette, {{.picture = {2, 1, {}, {0, 2}}, .transparent = 0}}); },
       IMAGE_FLAG_TRANSPARENT | IMAGE_FLAG_PALETTE, 2, 1, 1, 0, {0, 2}, pal, {}},
      {"gif transparent index no pixel uses loses flag 1", ".gif",
       [] { return test::write_gif(2, 1, kPalette, {{.picture = {2, 1, {}, {1, 2}}, .transparent = 3}}); },
       IMAGE_FLAG_PALETTE, 2, 1, 1, 3, {1, 2}, pal, {}},
      {"bmp 24-bit rows top down", ".bmp",
       [] { return test::write_bmp({1, 2, {}, {}, {1, 2, 3, 255, 4, 5, 6, 255}}); }, 0, 1, 2, 1, 0,
       {1, 2, 3, 255, 4, 5, 6, 255}, {}, {}},
      {"ico keeps one frame, mask as alpha", ".ico",
       [=] { return test::write_ico(two, {.bits = 4}, {0, 1}); }, IMAGE_FLAG_PALETTE | IMAGE_FLAG_ALPHA,
       2, 1, 1, none, {1, 255, 2, 0}, pal, {}},
      {"wbmp", ".wbmp", [] { return test::write_wbmp({2, 1, {}, {0, 1}}); }, IMAGE_FLAG_PALETTE, 2, 1, 1,
       none, {0, 1}, {0, 0, 0, 255, 255, 255}, {}},
  };
}

TEST_F(ImageCacheTest, DecodeImageBuildsExactRecords) {
  for (const RecordCase& c : RecordCases()) {
    SCOPED_TRACE(c.name);
    const Bytes bytes = c.write();
    ImageRecord r;
    // The decoder is chosen by the hash of the extension, dot included, as no file name is passed.
    ASSERT_EQ(cache_.DecodeImage(bytes.data(), uint32_t(bytes.size()), NameHash(c.extension), &r), 1);
    EXPECT_EQ(r.flags, c.flags);
    EXPECT_EQ(r.width, c.width);
    EXPECT_EQ(r.height, c.height);
    EXPECT_EQ(r.frames, c.frames);
    EXPECT_EQ(r.transparent, c.transparent);
    // Decoding alone gives no serial; a picture gets one when it enters the cache.
    EXPECT_EQ(r.serial, 0u);
    // Must stop the test on a mismatch, because the next line reads r.size bytes from r.pixels.
    ASSERT_EQ(r.size, c.pixels.size());
    EXPECT_EQ(std::vector<uint8_t>(r.pixels, r.pixels + r.size), c.pixels);
    EXPECT_EQ(r.palette_count * 3u, c.palette.size());
    if (r.palette) {
      EXPECT_EQ(std::vector<uint8_t>(r.palette, r.palette + r.palette_count * 3), c.palette);
    }
    // Checked in both directions, so a missing delay table fails as surely as an unexpected one;
    // the block below would skip a null table in silence.
    EXPECT_EQ(r.delays != nullptr, !c.delays.empty());
    if (r.delays) {
      EXPECT_EQ(std::vector<uint32_t>(r.delays, r.delays + r.frames), c.delays);
    }
    // The record never entered the cache, so it has to be freed here. FreeImage also clears the
    // pixel pointer.
    cache_.FreeImage(&r);
    EXPECT_EQ(r.pixels, nullptr);
  }
}

TEST_F(ImageCacheTest, PpsPicturesDecodeAndTheExtraBlockIsRefused) {
  ImageRecord source;
  source.width = 2, source.height = 1, source.frames = 1;
  source.size = 8;
  // The record owns this array until FreeImage releases it at the end of the test, so it has to
  // come from new[].
  source.pixels = new uint8_t[8]{1, 2, 3, 255, 4, 5, 6, 255};
  uint32_t size = 0;
  const auto file = EncodePpsImage(source, nullptr, 1, &size);
  ASSERT_TRUE(file);
  ImageRecord r;
  EXPECT_NE(cache_.DecodeImage(file.get(), size, NameHash(".pps"), &r), 0);
  EXPECT_EQ(std::vector<uint8_t>(r.pixels, r.pixels + r.size),
            std::vector<uint8_t>(source.pixels, source.pixels + 8));
  cache_.FreeImage(&r);

  // With the extra block the picture is refused, and what was decoded freed.
  const uint8_t extra[32] = {9};
  // The flag changes how the same buffer is read: 2 x 1 pixels at one byte each are 2 bytes, so
  // the size must drop from 8 with it.
  source.flags = IMAGE_FLAG_EXTRA_BLOCK;  // indexed: one byte a pixel
  source.size = 2;
  const auto with_extra = EncodePpsImage(source, extra, 1, &size);
  ASSERT_TRUE(with_extra);
  EXPECT_EQ(cache_.DecodePps(with_extra.get(), size, &r), 0u);
  EXPECT_EQ(r.pixels, nullptr);
  EXPECT_EQ(cache_.DecodePps(nullptr, 0, &r), 0u);
  source.flags = 0;
  cache_.FreeImage(&source);
}

TEST_F(ImageCacheTest, BadFilesAndNamesGiveAZeroRecordAndCacheNothing) {
  // Four ways for a filed picture to fail: bytes cut in half, an unknown extension, a good PNG
  // filed as .wmf, and noise under a known extension. The loop adds a name never filed and one of
  // 255 letters.
  Bytes png = test::write_png(test::colour_picture(4, 4, false));
  Add("cut.png", Bytes(png.begin(), png.begin() + png.size() / 2));
  Add("odd.xyz", png);
  Add("vector.wmf", png);
  Add("garbage.gif", Bytes(64, 0x47));
  for (const std::string& name : std::vector<std::string>{"cut", "odd", "vector", "garbage",
                                                            "missing", std::string(255, 'a')}) {
    SCOPED_TRACE(name.substr(0, 20));
    ImageFrameRecord out;
    // A value no load here would give, so the zero read afterwards proves that the record was
    // cleared and not just left alone.
    out.serial = 77;
    cache_.LoadImage(&out, name, 0);
    EXPECT_EQ(out.serial, 0u);
    EXPECT_EQ(out.image, nullptr);
    EXPECT_EQ(out.tint, 0u);
    EXPECT_EQ(out.key, NameKey{});
  }
  EXPECT_EQ(cache_.GetCount(), 0u);
  // Serials are handed out from 2, so a counter still at 1 means that no failed load used one up.
  EXPECT_EQ(cache_.GetSerialCounter(), 1u);
}

// Bytes that do not decode cost one decode however often the picture is
// asked for (a skin of damaged pictures asked for at every frame); other
// bytes filed under the name, or an unload, let it be decoded again.
TEST_F(ImageCacheTest, RefusedBytesAreDecodedOnceUntilTheyChange) {
  int refusals = 0;
  // The hook holds a reference to the local counter and has to be removed before the test returns.
  // The checks in between are EXPECTs for that reason: a failing ASSERT would leave the hook
  // behind.
  SetDamagedPictureHook([&] { ++refusals; });
  const Bytes png = test::write_png(test::colour_picture(4, 4, false));
  Add("cut.png", Bytes(png.begin(), png.begin() + png.size() / 2));
  ImageFrameRecord out;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(cache_.LoadImage(&out, "cut", 0)->image, nullptr);
  // The refusal is remembered by key, so asking through FindImage does not decode again either:
  // six requests, one refusal.
  EXPECT_EQ(cache_.FindImage("cut.imge"), nullptr);
  EXPECT_EQ(refusals, 1);
  // Nothing is cached under this name, yet unloading it still drops the remembered refusal.
  cache_.UnloadImage("cut");
  EXPECT_EQ(cache_.LoadImage(&out, "cut", 0)->image, nullptr);
  EXPECT_EQ(refusals, 2);
  Add("cut.png", png);  // whole bytes under the same name
  EXPECT_NE(cache_.LoadImage(&out, "cut", 0)->image, nullptr);
  EXPECT_EQ(refusals, 2);
  SetDamagedPictureHook(nullptr);
}

// ---- the cache ----

TEST_F(ImageCacheTest, LoadImageTakesTheFrameModuloTheFrameCount) {
  Add("anim.gif", ThreeFrameGif());
  struct {
    int32_t asked, got;
  } frames[] = {{7, 1}, {2, 2}, {-1, -1}, {-4, -1}};
  // The remainder keeps the sign of the number asked for, as % does in C++: 7 % 3 is 1, but -4 % 3
  // is -1. A negative frame is passed on as it is, not wrapped to the end of the animation.
  for (auto [asked, got] : frames) {
    ImageFrameRecord out;
    cache_.LoadImage(&out, "anim", asked);
    EXPECT_EQ(out.frame, got) << asked;
    ASSERT_NE(out.image, nullptr);
    EXPECT_EQ(out.serial, 2u);
    EXPECT_EQ(out.width, 2);
    EXPECT_EQ(out.height, 1);
    EXPECT_EQ(out.tint, ENGINE_EMPTY_COLOUR);
    EXPECT_EQ(out.key, MakeNameKey("anim.imge"));
    EXPECT_EQ(out.image->frames_per_row, 1u);
  }
  EXPECT_EQ(cache_.GetCount(), 1u);  // decoded once
}

TEST_F(ImageCacheTest, ARecordOfNoFramesGivesFrameZero) {
  // A default record has no frames, and 5 modulo 0 would be undefined, so the cache has to treat
  // this count apart.
  ImageRecord empty;
  empty.width = 1, empty.height = 1;
  cache_.CacheImage(MakeNameKey("empty.imge"), &empty);
  ImageFrameRecord out;
  cache_.LoadImage(&out, "empty", 5);
  EXPECT_EQ(out.image, cache_.Lookup(MakeNameKey("empty.imge")));
  EXPECT_EQ(out.frame, 0);
}

TEST_F(ImageCacheTest, SerialsCountFromTwoWithLoadTimes) {
  Add("a.bmp", test::write_bmp(test::colour_picture(2, 2, false)));
  Add("b.png", test::write_png(test::colour_picture(2, 2, false)));
  platform_.clock().advance(250);
  // Read after the clock has moved, so a load time left at the start of the run would not match.
  const uint32_t t = core_.GetTime();
  ImageRecord* a = cache_.FindImage("a.imge");
  ImageRecord* b = cache_.FindImage("b.imge");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->serial, 2u);
  EXPECT_EQ(b->serial, 3u);
  EXPECT_EQ(a->load_time, t);
  EXPECT_EQ(cache_.GetSerialCounter(), 3u);
  EXPECT_EQ(cache_.FindImage("a.imge"), a);  // a hit, no new serial
  EXPECT_EQ(cache_.GetSerialCounter(), 3u);
}

TEST_F(ImageCacheTest, ASecondEntryUnderOneKeyKeepsTheFirstAndFreesTheNew) {
  const NameKey key = Add("card.png", test::write_png(test::colour_picture(3, 3, false)));
  ImageRecord* first = cache_.FindImage("card.imge");
  ASSERT_NE(first, nullptr);
  const uint8_t* pixels = first->pixels;

  ImageRecord other;  // ASan reports it if the cache drops it
  other.width = other.height = other.frames = 1;
  other.size = 4;
  other.pixels = new uint8_t[4]();
  // CacheImage takes over the pixels even when the key is already taken, so the caller must not
  // free them afterwards.
  cache_.CacheImage(key, &other);
  // A result of 1 means that the picture was decoded, not that the new record was kept.
  EXPECT_EQ(cache_.PreloadImage("card.imge"), 1);  // decodes again, and is dropped too
  ImageFrameRecord frame{.image = first};
  cache_.AddImage(&frame, "card");
  EXPECT_EQ(cache_.GetCount(), 1u);
  EXPECT_EQ(cache_.Lookup(key), first);
  // The same address shows that the first record was left in place, not refilled with equal
  // pixels; holders may still point at it.
  EXPECT_EQ(first->pixels, pixels);
  EXPECT_EQ(first->serial, 2u);
}

TEST_F(ImageCacheTest, AddImageCachesADeepCopy) {
  // An indexed source, so that the copy has a palette to duplicate as well as pixels.
  Add("src.bmp", test::write_bmp(test::indexed_picture(4, 2, 16), {.bits = 4}));
  ImageFrameRecord src;
  cache_.LoadImage(&src, "src", 0);
  ASSERT_NE(src.image, nullptr);
  cache_.AddImage(&src, "copy");
  ImageRecord* copy = cache_.FindImage("copy.imge");
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->pixels, src.image->pixels);
  EXPECT_NE(copy->palette, src.image->palette);
  EXPECT_EQ(0, std::memcmp(copy->pixels, src.image->pixels, src.image->size));
  // The source took serial 2; the copy is an entry of its own and takes the next.
  EXPECT_EQ(copy->serial, 3u);
  cache_.UnloadImage("src");  // the copy does not lean on the source
  // Read after the source is gone: with shared pixels this would touch freed memory.
  EXPECT_EQ(copy->pixels[0], test::indexed_picture(4, 2, 16).indexes[0]);
}

TEST_F(ImageCacheTest, PreloadImageKeysItsTextAsGiven) {
  Add("back.png", test::write_png(test::colour_picture(2, 2, false)));
  // LoadImage adds the category to a bare name, but PreloadImage does not, so the caller must
  // write ".imge" itself.
  EXPECT_EQ(cache_.PreloadImage("back"), 0);      // no resource is named that
  EXPECT_EQ(cache_.PreloadImage("back.png"), 0);  // nor that: resources file by category
  EXPECT_EQ(cache_.PreloadImage("back.imge"), 1);
  ImageFrameRecord out;
  cache_.LoadImage(&out, "back", 0);  // the bare name finds the preloaded picture
  // Still the first serial, so the two failed preloads took none and LoadImage decoded nothing
  // new.
  EXPECT_EQ(out.serial, 2u);
  EXPECT_EQ(cache_.GetSerialCounter(), 2u);
}

TEST_F(ImageCacheTest, APictureFromAMemoryPackDecodesAgainAfterAnUnload) {
  const Bytes png = test::write_png(test::colour_picture(3, 2, true), {.with_alpha = true});
  const std::string data(png.begin(), png.end());
  const Bytes pack = test::PackWriter().add("chip.imge", ".png", data).build();
  ASSERT_EQ(resources_.LoadPackMemory(pack.data(), pack.size()), 1);
  ASSERT_NE(cache_.FindImage("chip.imge"), nullptr);
  // Drops only the decoded record. The packed bytes must stay available, or the second FindImage
  // would have nothing to decode.
  cache_.UnloadImage("chip");
  EXPECT_EQ(cache_.GetCount(), 0u);
  ImageRecord* again = cache_.FindImage("chip.imge");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->serial, 3u);
  EXPECT_EQ(again->flags, IMAGE_FLAG_ALPHA);
}

TEST_F(ImageCacheTest, ALooseFilesBytesAreReleasedAfterDecoding) {
  const std::string path = platform_.folders().root() + "table.png";
  const Bytes png = test::write_png(test::colour_picture(2, 2, false));
  // The temporary stream closes at the end of this statement, so the whole file is on disk before
  // it is registered.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
  NameKey key;
  ASSERT_EQ(resources_.RegisterFile(&key, path, nullptr), 1);
  ASSERT_NE(cache_.FindImage("table.imge"), nullptr);
  // False means there was nothing left to release: the cache gave the file's bytes back once it
  // had the pixels.
  EXPECT_FALSE(resources_.ReleaseData(key));  // already released
  cache_.UnloadImage("table");
  EXPECT_NE(cache_.FindImage("table.imge"), nullptr);  // read from the file again
}

TEST_F(ImageCacheTest, AStaleHolderIsRetriedOnceASecondAndStaysCurrent) {
  Add("anim.gif", ThreeFrameGif());
  ImageFrameRecord frame;
  cache_.LoadImage(&frame, "anim", 2);
  CImageHolder holder;
  holder.SetFrameRecord(&frame);
  ASSERT_TRUE(holder.IsCurrent());

  cache_.UnloadImage("anim");
  // Unloading does not reach into holders, so the test clears the record itself to make this one
  // stale.
  holder.SetImageRecord(nullptr);  // the draw path sees the holder stale
  EXPECT_FALSE(holder.IsCurrent());
  EXPECT_EQ(cache_.RevalidateImage(&holder), 0);  // under a second since the last try
  platform_.clock().advance(kImageRetryMs);
  // The picture is no longer cached, so this loads it again under serial 3, and the holder keeps
  // its frame, 2.
  EXPECT_EQ(cache_.RevalidateImage(&holder), 1);
  EXPECT_TRUE(holder.IsCurrent());
  EXPECT_EQ(holder.GetSerial(), 3u);
  EXPECT_EQ(holder.GetFrame(), 2);
  EXPECT_EQ(holder.GetImageRecord(), cache_.Lookup(MakeNameKey("anim.imge")));

  // Still cached when the holder asks: repointed and current at once.
  ImageFrameRecord old = frame;
  holder.SetFrameRecord(&old);  // serial 2, frame 2: stale again
  platform_.clock().advance(kImageRetryMs);
  EXPECT_EQ(cache_.RevalidateImage(&holder), 1);
  EXPECT_TRUE(holder.IsCurrent());
  EXPECT_EQ(cache_.GetSerialCounter(), 3u);  // nothing loaded again

  // Holders of no cached picture are never looked up.
  ImageFrameRecord not_cached{.serial = 1};
  CImageHolder other;
  other.SetFrameRecord(&not_cached);
  EXPECT_EQ(cache_.RevalidateImage(&other), 0);
}

TEST_F(ImageCacheTest, ARevalidatedFrameStaysWithinTheNewFrameCount) {
  Add("anim.gif", ThreeFrameGif());
  ImageFrameRecord frame;
  cache_.LoadImage(&frame, "anim", 0);
  frame.frame = 8;  // set past the count by the scene
  // No picture has this serial, so the holder counts as stale although its picture is still
  // cached.
  frame.serial = 99;
  CImageHolder holder;
  holder.SetFrameRecord(&frame);
  platform_.clock().advance(kImageRetryMs);
  EXPECT_EQ(cache_.RevalidateImage(&holder), 1);
  // The animation has frames 0 to 2, so the 8 set above has to be brought back into that range.
  EXPECT_EQ(holder.GetFrame(), 2);
}

TEST_F(ImageCacheTest, ClearFreesEveryPicture) {
  Add("a.png", test::write_png(test::colour_picture(2, 2, false)));
  Add("b.gif", ThreeFrameGif());
  ASSERT_TRUE(cache_.FindImage("a.imge") && cache_.FindImage("b.imge"));
  cache_.Clear();  // ASan reports anything left
  EXPECT_EQ(cache_.GetCount(), 0u);
  // Clear does not restart the serials: the two pictures had 2 and 3, and the reload gets 4. A
  // holder left from before can therefore never match a newer picture by its serial.
  EXPECT_EQ(cache_.FindImage("b.imge")->serial, 4u);
}

}  // namespace image_cache_test
