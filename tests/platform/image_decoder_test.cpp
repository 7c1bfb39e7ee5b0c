// The image readers: every format and kind decoded to exact pixels,
// palettes and transparency; GIF compositing; limits; refusals.
#include "platform/image_decoder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>

#include "platform/ico_reader.h"
#include "tests/support/headless_platform.h"
#include "tests/support/image_writers.h"

namespace image_decoder_test {

using plat::DecodedImage;
using plat::ImageFormat;
using test::Bytes;
using test::Picture;

std::optional<DecodedImage> Decode(const Bytes& b, ImageFormat f, std::string* why = nullptr) {
  return plat::decode_image(b, f, why);
}

// The picture as a 32-bit reader gives it back: each channel cut to `bits`
// and widened again, alpha 255 unless kept.
Picture Quantised(Picture p, int bits, bool keep_alpha) {
  for (size_t i = 0; i < p.bgra.size(); ++i) {
    if (i % 4 == 3) {
      if (!keep_alpha) p.bgra[i] = 255;
      continue;
    }
    const uint32_t v = p.bgra[i] >> (8 - bits);
    p.bgra[i] = uint8_t(v * 255 / ((1u << bits) - 1));
  }
  return p;
}

Picture Grey(Picture p) {
  for (size_t i = 0; i < p.bgra.size(); i += 4) p.bgra[i] = p.bgra[i + 2] = p.bgra[i + 1];
  return Quantised(p, 8, false);
}

Picture Opaque(Picture p) { return Quantised(p, 8, false); }

// Colour through the TIFF library's alpha-multiplied raster and back.
Picture Premultiplied(Picture p) {
  for (size_t i = 0; i < p.bgra.size(); i += 4) {
    const uint32_t a = p.bgra[i + 3];
    for (int k = 0; k < 3; ++k) {
      const uint32_t m = (p.bgra[i + k] * a + 127) / 255;
      p.bgra[i + k] = uint8_t(a ? std::min(255u, (m * 255 + a / 2) / a) : 0);
    }
  }
  return p;
}

// A 16-bit channel written by repeating the byte: 5-6-5 green.
Picture Rgb565(Picture p) {
  for (size_t i = 0; i < p.bgra.size(); i += 4) {
    p.bgra[i] = uint8_t((p.bgra[i] >> 3) * 255 / 31);
    p.bgra[i + 1] = uint8_t((p.bgra[i + 1] >> 2) * 255 / 63);
    p.bgra[i + 2] = uint8_t((p.bgra[i + 2] >> 3) * 255 / 31);
    p.bgra[i + 3] = 255;
  }
  return p;
}

struct LosslessCase {
  const char* name;
  ImageFormat format;
  std::function<Bytes()> write;
  Picture expected;  // palette (prefix) and indexes, or B, G, R, A
  bool alpha_valid = false;
  int transparent_index = -1;
  std::vector<uint8_t> alpha_plane = {};  // indexed with alpha
};

const Picture kPal256 = test::indexed_picture(19, 7, 256, 3);
const Picture kPal16 = test::indexed_picture(13, 6, 16, 1);
const Picture kPal4 = test::indexed_picture(11, 5, 4, 2);
const Picture kPal2 = test::indexed_picture(21, 5, 2, 1);
const Picture kRgb = test::colour_picture(9, 6, false, 4);
const Picture kRgba = test::colour_picture(9, 6, true, 8);

std::vector<uint8_t> IcoMask(const Picture& p) {
  std::vector<uint8_t> m(size_t(p.width) * p.height, 0);
  for (size_t i = 0; i < m.size(); i += 3) m[i] = 1;
  return m;
}
std::vector<uint8_t> MaskAlpha(const std::vector<uint8_t>& m) {
  std::vector<uint8_t> a;
  for (uint8_t v : m) a.push_back(v ? 0 : 255);
  return a;
}
Picture WithAlpha(Picture p, const std::vector<uint8_t>& a) {
  for (size_t i = 0; i < a.size(); ++i) p.bgra[i * 4 + 3] = a[i];
  return p;
}
std::vector<uint8_t> TrnsAlpha(const Picture& p, const std::vector<uint8_t>& trns) {
  std::vector<uint8_t> a;
  for (uint8_t v : p.indexes) a.push_back(v < trns.size() ? trns[v] : 255);
  return a;
}

std::vector<LosslessCase> LosslessCases() {
  using test::BmpCompression;
  const std::vector<uint8_t> trns_one = {255, 255, 0};  // entry 2 clear, the rest opaque
  const std::vector<uint8_t> trns_partial = {128, 0, 255, 40};
  const auto mask = IcoMask(kPal16);
  const auto rgb_mask = IcoMask(kRgb);
  return {
      {"png palette 256", ImageFormat::png, [] { return test::write_png(kPal256); }, kPal256},
      {"png palette 4-bit interlaced", ImageFormat::png,
       [] { return test::write_png(kPal16, {.depth = 4, .interlaced = true}); }, kPal16},
      {"png palette 1-bit", ImageFormat::png, [] { return test::write_png(kPal2, {.depth = 1}); },
       kPal2},
      {"png palette tRNS one clear entry", ImageFormat::png,
       [=] { return test::write_png(kPal16, {.trns = trns_one}); }, kPal16, false, 2},
      {"png palette tRNS partial alpha", ImageFormat::png,
       [=] { return test::write_png(kPal16, {.trns = trns_partial}); }, kPal16, true, -1,
       TrnsAlpha(kPal16, trns_partial)},
      {"png grey", ImageFormat::png, [] { return test::write_png(kRgb, {.grey = true}); },
       Grey(kRgb)},
      {"png grey 16-bit", ImageFormat::png,
       [] { return test::write_png(kRgb, {.depth = 16, .grey = true}); }, Grey(kRgb)},
      {"png rgb", ImageFormat::png, [] { return test::write_png(kRgb); }, Opaque(kRgb)},
      {"png rgb 16-bit interlaced", ImageFormat::png,
       [] { return test::write_png(kRgb, {.depth = 16, .interlaced = true}); }, Opaque(kRgb)},
      {"png rgba", ImageFormat::png, [] { return test::write_png(kRgba, {.with_alpha = true}); },
       kRgba, true},
      {"gif one frame", ImageFormat::gif,
       [] { return test::write_gif(kPal16.width, kPal16.height, kPal16.palette, {{.picture = {kPal16.width, kPal16.height, {}, kPal16.indexes}}}); },
       kPal16},
      {"bmp 1-bit", ImageFormat::bmp, [] { return test::write_bmp(kPal2, {.bits = 1}); }, kPal2},
      {"bmp 4-bit", ImageFormat::bmp, [] { return test::write_bmp(kPal16, {.bits = 4}); }, kPal16},
      {"bmp 8-bit", ImageFormat::bmp, [] { return test::write_bmp(kPal256, {.bits = 8}); }, kPal256},
      {"bmp 8-bit core header", ImageFormat::bmp,
       [] { return test::write_bmp(kPal256, {.bits = 8, .core_header = true}); }, kPal256},
      {"bmp rle8", ImageFormat::bmp,
       [] { return test::write_bmp(kPal256, {.bits = 8, .compression = BmpCompression::rle8}); }, kPal256},
      {"bmp rle4", ImageFormat::bmp,
       [] { return test::write_bmp(kPal16, {.bits = 4, .compression = BmpCompression::rle4}); }, kPal16},
      {"bmp 16-bit 5-5-5", ImageFormat::bmp, [] { return test::write_bmp(kRgb, {.bits = 16}); },
       Quantised(kRgb, 5, false)},
      {"bmp 16-bit 5-6-5 fields", ImageFormat::bmp,
       [] { return test::write_bmp(kRgb, {.bits = 16, .compression = BmpCompression::bitfields}); },
       Rgb565(kRgb)},
      {"bmp 24-bit", ImageFormat::bmp, [] { return test::write_bmp(kRgb); }, Opaque(kRgb)},
      {"bmp 24-bit top down", ImageFormat::bmp,
       [] { return test::write_bmp(kRgb, {.top_down = true}); }, Opaque(kRgb)},
      {"bmp 32-bit alpha", ImageFormat::bmp, [] { return test::write_bmp(kRgba, {.bits = 32}); },
       kRgba, true},
      {"ico 4-bit with mask", ImageFormat::ico,
       [=] { return test::write_ico(kPal16, {.bits = 4}, mask); }, kPal16, true, -1, MaskAlpha(mask)},
      {"ico 8-bit all opaque", ImageFormat::ico,
       [] { return test::write_ico(kPal256, {.bits = 8}, {}); }, kPal256},
      {"ico 24-bit with mask", ImageFormat::ico,
       [=] { return test::write_ico(kRgb, {.bits = 24}, rgb_mask); },
       WithAlpha(kRgb, MaskAlpha(rgb_mask)), true},
      {"ico 32-bit alpha beats mask", ImageFormat::ico,
       [=] { return test::write_ico(kRgba, {.bits = 32}, rgb_mask); }, kRgba, true},
      {"ico png inside", ImageFormat::ico,
       [] { return test::write_ico_with_png(test::write_png(kRgba, {.with_alpha = true}), 9, 6); },
       kRgba, true},
      {"tga colour-mapped", ImageFormat::tga, [] { return test::write_tga(kPal256, {.bits = 8}); }, kPal256},
      {"tga colour-mapped rle top down", ImageFormat::tga,
       [] { return test::write_tga(kPal16, {.bits = 8, .rle = true, .top_down = true}); }, kPal16},
      {"tga grey", ImageFormat::tga, [] { return test::write_tga(kRgb, {.bits = 8, .grey = true}); },
       Grey(kRgb)},
      {"tga 16-bit", ImageFormat::tga, [] { return test::write_tga(kRgb, {.bits = 16}); },
       Quantised(kRgb, 5, false)},
      {"tga 24-bit rle", ImageFormat::tga, [] { return test::write_tga(kRgb, {.rle = true}); }, Opaque(kRgb)},
      {"tga 32-bit alpha", ImageFormat::tga, [] { return test::write_tga(kRgba, {.bits = 32}); }, kRgba, true},
      {"pcx 8-bit", ImageFormat::pcx, [] { return test::write_pcx(kPal256); }, kPal256},
      {"pcx 16 colours in planes", ImageFormat::pcx, [] { return test::write_pcx(kPal16, 4); }, kPal16},
      {"pcx 24-bit", ImageFormat::pcx, [] { return test::write_pcx(kRgb); }, Opaque(kRgb)},
      {"wbmp", ImageFormat::wbmp, [] { return test::write_wbmp(kPal2); },
       Picture{kPal2.width, kPal2.height, {{0, 0, 0}, {255, 255, 255}}, kPal2.indexes}},
      {"tiff rgb", ImageFormat::tif, [] { return test::write_tiff(kRgb); }, Opaque(kRgb)},
      {"tiff rgba deflate", ImageFormat::tif, [] { return test::write_tiff(kRgba, true, true); },
       Premultiplied(kRgba), true},
  };
}

TEST(ImageDecoder, EveryFormatAndKindDecodesToExactPixels) {
  test::HeadlessPlatform platform;
  for (const LosslessCase& c : LosslessCases()) {
    SCOPED_TRACE(c.name);
    std::string why;
    const auto image = Decode(c.write(), c.format, &why);
    ASSERT_TRUE(image) << why;
    const Picture& e = c.expected;
    EXPECT_EQ(image->width, e.width);
    EXPECT_EQ(image->height, e.height);
    ASSERT_EQ(image->frames.size(), 1u);
    EXPECT_EQ(image->frames[0].delay, 0u);
    EXPECT_EQ(image->indexed, e.indexed());
    EXPECT_EQ(image->alpha_valid, c.alpha_valid);
    EXPECT_EQ(image->transparent_index, c.transparent_index);
    EXPECT_FALSE(image->transparent_colour);
    if (e.indexed()) {
      ASSERT_GE(image->palette.size(), e.palette.size());
      EXPECT_TRUE(std::equal(e.palette.begin(), e.palette.end(), image->palette.begin()));
      EXPECT_EQ(image->frames[0].pixels, e.indexes);
      EXPECT_EQ(image->frames[0].alpha, c.alpha_plane);
    } else {
      EXPECT_EQ(image->frames[0].pixels, e.bgra);
    }
  }
}

TEST(ImageDecoder, CursorKeepsItsHotSpot) {
  test::HeadlessPlatform platform;
  const auto cur = plat::read_icon(test::write_ico(kPal16, {.bits = 4}, {}, true, 5, 3));
  ASSERT_TRUE(cur);
  EXPECT_TRUE(cur->cursor);
  EXPECT_EQ(cur->hot_x, 5);
  EXPECT_EQ(cur->hot_y, 3);
  const auto png_cur = plat::read_icon(
      test::write_ico_with_png(test::write_png(kRgba, {.with_alpha = true}), 9, 6, true, 8, 5));
  ASSERT_TRUE(png_cur);
  EXPECT_EQ(png_cur->hot_x, 8);
  EXPECT_EQ(png_cur->hot_y, 5);
  const auto ico = plat::read_icon(test::write_ico(kPal16, {.bits = 4}, {}));
  ASSERT_TRUE(ico);
  EXPECT_FALSE(ico->cursor);
}

// JPEG is lossy: within a small mean error of the source, in every kind.
TEST(ImageDecoder, JpegKindsComeOutNearTheSource) {
  test::HeadlessPlatform platform;
  Picture smooth;
  smooth.width = 32, smooth.height = 24;
  for (uint32_t y = 0; y < 24; ++y)
    for (uint32_t x = 0; x < 32; ++x)
      smooth.bgra.insert(smooth.bgra.end(), {uint8_t(x * 8), uint8_t(y * 10), uint8_t(200 - x * 3), 255});
  struct Case {
    const char* name;
    test::JpegKind kind;
    bool progressive;
  } cases[] = {{"baseline", test::JpegKind::colour, false},
               {"progressive", test::JpegKind::colour, true},
               {"grey", test::JpegKind::grey, false},
               {"cmyk", test::JpegKind::cmyk, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto image = Decode(test::write_jpeg(smooth, c.kind, c.progressive), ImageFormat::jpg);
    ASSERT_TRUE(image);
    EXPECT_FALSE(image->indexed);
    EXPECT_FALSE(image->alpha_valid);
    const Picture want = c.kind == test::JpegKind::grey ? Grey(smooth) : smooth;
    const auto& got = image->frames[0].pixels;
    ASSERT_EQ(got.size(), want.bgra.size());
    double error = 0;
    for (size_t i = 0; i < got.size(); ++i) {
      if (i % 4 == 3) {
        ASSERT_EQ(got[i], 255);
      }
      error += std::abs(int(got[i]) - int(want.bgra[i]));
    }
    EXPECT_LT(error / got.size(), 3.0);
  }
}

// ---- GIF compositing ----

const std::vector<plat::Rgb> kGifPalette = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};

Picture Block(uint32_t w, uint32_t h, uint8_t index, std::vector<plat::Rgb> local = {}) {
  return Picture{w, h, std::move(local), std::vector<uint8_t>(size_t(w) * h, index)};
}

TEST(ImageDecoder, GifFramesCompositeWithTheirDisposal) {
  test::HeadlessPlatform platform;
  // 4 x 2 screen, transparent index 0 in every frame: stays indexed.
  const Bytes gif = test::write_gif(
      4, 2, kGifPalette,
      {{.picture = Block(2, 2, 1), .transparent = 0, .disposal = 2, .delay = 5},
       {.picture = Block(1, 1, 2), .left = 3, .top = 1, .transparent = 0, .disposal = 3},
       {.picture = Block(1, 2, 3), .left = 1, .transparent = 0, .delay = 0},
       // Reaches 3 pixels off the right and bottom edges: clipped.
       {.picture = Block(4, 4, 2), .left = 2, .top = 1, .transparent = 0}});
  const auto image = Decode(gif, ImageFormat::gif);
  ASSERT_TRUE(image);
  EXPECT_TRUE(image->indexed);
  EXPECT_EQ(image->transparent_index, 0);
  ASSERT_EQ(image->frames.size(), 4u);
  const std::vector<uint8_t> want[] = {
      {1, 1, 0, 0, 1, 1, 0, 0},  // frame 1 on the clear screen
      {0, 0, 0, 0, 0, 0, 0, 2},  // frame 1 cleared to the background, frame 2 drawn
      {0, 3, 0, 0, 0, 3, 0, 0},  // frame 2 undone, frame 3 drawn
      {0, 3, 0, 0, 0, 3, 2, 2},  // frame 4 clipped to the screen's corner
  };
  for (int f = 0; f < 4; ++f) EXPECT_EQ(image->frames[f].pixels, want[f]) << "frame " << f;
  EXPECT_EQ(image->frames[0].delay, 5u);
  EXPECT_EQ(image->frames[2].delay, 0u);
}

TEST(ImageDecoder, GifWithLocalPalettesBecomes32BitWithClearPixels) {
  test::HeadlessPlatform platform;
  const std::vector<plat::Rgb> local = {{10, 20, 30}, {40, 50, 60}};
  const Bytes gif = test::write_gif(
      2, 1, kGifPalette,
      {{.picture = Block(1, 1, 1)}, {.picture = Block(1, 1, 1, local), .left = 1, .transparent = 0}});
  const auto image = Decode(gif, ImageFormat::gif);
  ASSERT_TRUE(image);
  EXPECT_FALSE(image->indexed);
  EXPECT_TRUE(image->alpha_valid);
  EXPECT_EQ(image->frames[0].pixels, (std::vector<uint8_t>{0, 0, 255, 255, 0, 0, 0, 0}));
  EXPECT_EQ(image->frames[1].pixels, (std::vector<uint8_t>{0, 0, 255, 255, 60, 50, 40, 255}));
}

TEST(ImageDecoder, AGifFrameWhollyOffTheScreenDrawsNothing) {
  test::HeadlessPlatform platform;
  const auto image = Decode(test::write_gif(2, 1, kGifPalette,
                                            {{.picture = Block(2, 1, 1)},
                                             {.picture = Block(3, 2, 2), .left = 2, .disposal = 2},
                                             {.picture = Block(1, 1, 3), .left = 40, .top = 40}}),
                            ImageFormat::gif);
  ASSERT_TRUE(image);
  ASSERT_EQ(image->frames.size(), 3u);
  for (const auto& f : image->frames) EXPECT_EQ(f.pixels, (std::vector<uint8_t>{1, 1}));
}

TEST(ImageDecoder, InterlacedGifRowsLandInOrder) {
  test::HeadlessPlatform platform;
  Picture rows = Block(1, 10, 0);
  for (uint8_t y = 0; y < 10; ++y) rows.indexes[y] = y % 4;
  const auto image = Decode(
      test::write_gif(1, 10, kGifPalette, {{.picture = rows, .interlaced = true}}), ImageFormat::gif);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->frames[0].pixels, rows.indexes);
}

// ---- refusals ----

// An MNG of chunks, each given as type and body; the CRCs are made here.
Bytes MngOf(const std::vector<std::pair<std::string, Bytes>>& chunks) {
  Bytes out = {0x8A, 'M', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  auto be32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (24 - 8 * i)));
  };
  for (const auto& [type, body] : chunks) {
    be32(uint32_t(body.size()));
    const size_t from = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), body.begin(), body.end());
    be32(uint32_t(crc32(crc32(0, nullptr, 0), &out[from], uInt(out.size() - from))));
  }
  return out;
}

TEST(ImageDecoder, MngLoopsEndWithinTheFrameLimit) {
  test::HeadlessPlatform platform;
  const Bytes header = {0, 0, 0, 8, 0, 0, 0, 6, 0, 0, 0, 100, 0, 0, 0, 0,
                        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // 8 x 6, no other counts
  const Bytes background = {0, 0, 0, 0, 0, 0, 1};                // black, mandatory
  auto loop = [](uint8_t level, uint32_t repeats) {
    return Bytes{level, uint8_t(repeats >> 24), uint8_t(repeats >> 16), uint8_t(repeats >> 8),
                 uint8_t(repeats)};
  };
  // Loops nested 100 x 100 deep repeat their body more often than a picture
  // may have frames: refused before libmng plays them.
  std::string why;
  EXPECT_FALSE(Decode(MngOf({{"MHDR", header}, {"BACK", background}, {"LOOP", loop(0, 100)},
                             {"LOOP", loop(1, 100)}, {"ENDL", {1}}, {"ENDL", {0}}, {"MEND", {}}}),
                      ImageFormat::mng, &why));
  EXPECT_NE(why.find("over the limit"), std::string::npos) << why;
  // A file that repeats for ever with no delay gives its one pass.
  const Bytes repeat_forever = {3, 0, 0, 0, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF};
  EXPECT_TRUE(Decode(MngOf({{"MHDR", header}, {"TERM", repeat_forever}, {"BACK", background},
                            {"LOOP", loop(0, 50)}, {"ENDL", {0}}, {"MEND", {}}}),
                     ImageFormat::mng));
}

// The chunks of a PNG file (signature dropped), to embed in an MNG.
std::vector<std::pair<std::string, Bytes>> PngChunks(const Bytes& png) {
  std::vector<std::pair<std::string, Bytes>> chunks;
  for (size_t pos = 8; pos + 12 <= png.size();) {
    const size_t length = size_t(png[pos]) << 24 | size_t(png[pos + 1]) << 16 |
                          size_t(png[pos + 2]) << 8 | png[pos + 3];
    chunks.emplace_back(std::string(png.begin() + long(pos) + 4, png.begin() + long(pos) + 8),
                        Bytes(png.begin() + long(pos) + 8, png.begin() + long(pos + 8 + length)));
    pos += length + 12;
  }
  return chunks;
}

// libmng plays everything between two waits inside one call, and reading a
// file may build a picture again for every turn of a loop; its work is
// bounded (passes played through, frames, and the bytes of canvas, rows
// drawn, frames and allocations, a large block each time it is made), so a
// small file cannot keep it busy.  A pass that ends is the whole picture.
TEST(ImageDecoder, MngPlayIsBoundedInWork) {
  test::HeadlessPlatform platform;
  using Chunks = std::vector<std::pair<std::string, Bytes>>;
  auto be = [](uint32_t v) {
    return Bytes{uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
  };
  auto header = [&](uint32_t width, uint32_t height) {
    Bytes h = be(width);
    for (uint32_t v : {height, 100u, 0u, 0u, 0u, 0u}) {
      const Bytes b = be(v);
      h.insert(h.end(), b.begin(), b.end());
    }
    return std::pair<std::string, Bytes>{"MHDR", h};
  };
  auto loop = [&](uint32_t repeats) {
    Bytes body = be(repeats);
    body.insert(body.begin(), 0);
    return std::pair<std::string, Bytes>{"LOOP", body};
  };
  // Framing mode and, when given, the frames' delay in ticks from here on.
  auto framing = [&](uint8_t mode, std::optional<uint32_t> delay = std::nullopt) {
    Bytes body = {mode};
    if (delay) {
      body.insert(body.end(), {0, 2, 0, 0, 0});
      const Bytes d = be(*delay);
      body.insert(body.end(), d.begin(), d.end());
    }
    return std::pair<std::string, Bytes>{"FRAM", body};
  };
  const std::pair<std::string, Bytes> background = {"BACK", {0, 0, 0, 0, 0, 0, 1}};
  const std::pair<std::string, Bytes> end_loop = {"ENDL", {0}}, end = {"MEND", {}};
  auto with = [](Chunks chunks, const Chunks& more, const Chunks& after) {
    chunks.insert(chunks.end(), more.begin(), more.end());
    chunks.insert(chunks.end(), after.begin(), after.end());
    return chunks;
  };
  const Chunks picture = PngChunks(test::write_png(test::colour_picture(8, 6, false)));
  const Chunks big_picture =
      PngChunks(test::write_png(test::indexed_picture(2048, 2048, 2), {.depth = 1}));
  const Chunks dot = PngChunks(test::write_png(test::colour_picture(1, 1, false)));
  Chunks card_faces;
  for (int i = 0; i < 54; ++i) {
    const Chunks face = PngChunks(test::write_png(test::colour_picture(98, 132, false)));
    card_faces.insert(card_faces.end(), face.begin(), face.end());
  }
  Chunks two_pictures = picture;
  two_pictures.insert(two_pictures.end(), picture.begin(), picture.end());
  // A TERM that does not ask for a repeat (2: show the first frame) but
  // carries a count of 2^31 - 1 all the same: libmng plays the pass again
  // and again inside one call.  Written as one byte it is a still picture.
  const std::pair<std::string, Bytes> term_counting = {
      "TERM", {2, 0, 0, 0, 0, 30, 0x7F, 0xFF, 0xFF, 0xFF}};
  auto seed = [](const char* name) {
    const char* source = std::getenv("TAVREL_SOURCE_DIR");
    std::ifstream in(std::filesystem::path(source ? source : ".") / "fuzz" / "corpus" /
                         "image_mng" / name,
                     std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), {});
  };
  const Bytes fuzzer_find = seed("term_without_repeat_counting_passes.mng");
  ASSERT_FALSE(fuzzer_find.empty()) << "missing seed";
  // 110 bytes: two MHDR of 8200 x 7245, a TERM and a delta picture's
  // header cut short.  Made the canvas first, it took seconds to refuse.
  const Bytes huge_frame = seed("huge_frame_with_a_cut_delta_picture.mng");
  ASSERT_EQ(huge_frame.size(), 110u) << "missing seed";
  // The same within the frame limit: refused for the chunk cut short, before
  // anything is drawn, so no canvas is made.
  Bytes cut_within_limit = huge_frame;
  for (size_t at : {0x10u, 0x14u}) {
    const Bytes side = be(4096);
    std::copy(side.begin(), side.end(), cut_within_limit.begin() + long(at));
  }
  // A chunk is refused before libmng makes a buffer of the size it declares.
  const Bytes chunk_longer_than_the_file = seed("chunk_longer_than_the_file.mng");
  ASSERT_EQ(chunk_longer_than_the_file.size(), 28u) << "missing seed";
  // A canvas of 85 x 21878 framed three times, a picture of 21 x 63237 in
  // it: libmng cleared and drew it row by row twice before the budget ran out.
  const Bytes tall_canvas = seed("tall_narrow_canvas_framed_three_times.mng");
  ASSERT_FALSE(tall_canvas.empty()) << "missing seed";
  // The fuzzer's slowest shapes since: canvases of a few rows or columns,
  // as long as the limit allows, cleared and drawn until the budget runs out.
  const Bytes wide_frames = seed("wide_canvas_of_four_frames_spending_the_budget.mng");
  const Bytes wide_cleared = seed("wide_canvas_cleared_until_the_budget_runs_out.mng");
  const Bytes narrow_frames = seed("narrow_canvas_of_three_frames_spending_the_budget.mng");
  ASSERT_FALSE(wide_frames.empty() || wide_cleared.empty() || narrow_frames.empty())
      << "missing seed";
  // Tall pictures (520 x 8198) on thin canvases: libmng made each picture
  // and a copy of it to keep for play, fresh memory every time, which a
  // count of the most memory held let pass twice over.
  const Bytes copied_for_play = seed("tall_picture_copied_for_play.mng");
  const Bytes two_tall_pictures = seed("narrow_canvas_of_two_tall_pictures.mng");
  // Refused while libmng made a picture's row buffers: it left the first
  // ones made, which the reader frees (a sanitizer's build finds a leak).
  const Bytes row_buffers_refused = seed("wide_canvas_whose_row_buffers_are_refused.mng");
  ASSERT_FALSE(copied_for_play.empty() || two_tall_pictures.empty() || row_buffers_refused.empty())
      << "missing seed";
  // A picture of 98 x 132 drawn as a layer of one frame 4096 times: libmng
  // makes blocks for it again for every layer, which a sanitizer's build
  // gave fresh each time (seconds); the decode keeps them to give again.
  const Bytes every_layer = seed("picture_made_again_for_every_layer.mng");
  // 2000 frames of 32 x 32 from a loop: each frame a copy of the canvas.
  const Bytes small_frames = seed("small_frames_from_a_loop.mng");
  // A canvas of 65287 x 38 on which nothing is drawn: the canvas alone,
  // fresh memory zeroed, is more than half the budget.
  const Bytes nothing_drawn = seed("wide_canvas_with_nothing_drawn.mng");
  ASSERT_FALSE(every_layer.empty() || small_frames.empty() || nothing_drawn.empty()) << "missing seed";
  // A picture filling its canvas, near the largest the budget lets be read.
  const Chunks full_picture = PngChunks(test::write_png(test::colour_picture(560, 420, true)));
  const Chunks larger_picture = PngChunks(test::write_png(test::colour_picture(640, 480, true)));
  // Animations of distinct pictures, each libmng's own large block.
  auto pictures = [](uint32_t count, uint32_t width, uint32_t height) {
    Chunks chunks;
    for (uint32_t i = 0; i < count; ++i) {
      const Chunks one = PngChunks(test::write_png(test::colour_picture(width, height, true, i)));
      chunks.insert(chunks.end(), one.begin(), one.end());
    }
    return chunks;
  };
  struct Case {
    const char* name;
    Bytes bytes;
    const char* reason;  // empty: decodes
    size_t frames = 1;   // when it decodes
  } cases[] = {
      {"the fuzzer's find: an 8200 x 6 canvas, TERM 2 counting 2^31 - 1 passes", fuzzer_find,
       "plays through more than 2 times"},
      {"TERM 2 counting passes, in a framing mode libmng does not know (17): no wait between",
       MngOf(with({header(8200, 6), term_counting, background, framing(17)}, picture, {end})),
       "plays through more than 2 times"},
      {"TERM 2 counting passes, with TERM's delay between",
       MngOf(with({header(8200, 6), term_counting, background}, picture, {end})), ""},
      {"TERM 2 as written (one byte)",
       MngOf(with({header(8, 6), {"TERM", {2}}, background}, picture, {end})), ""},
      {"the fuzzer's find: a frame of 8200 x 7245, a delta picture cut short", huge_frame,
       "frame 8200 x 7245 over the limit"},
      {"a frame of 4096 x 4096, a delta picture cut short", cut_within_limit, "are left"},
      {"the fuzzer's find: 28 bytes whose first chunk declares 12 MB (libmng made its buffer)",
       chunk_longer_than_the_file, "are left"},
      {"a canvas of 16384 x 16384", MngOf(with({header(16384, 16384), background}, picture, {end})),
       "over the limit"},
      {"the fuzzer's find: a canvas of 85 x 21878 whose clearing, frame and itself pass the budget",
       tall_canvas, "a canvas of 85 x 21878 is more than"},
      {"the fuzzer's find: a canvas of 65287 x 6, four frames", wide_frames, "bytes of work"},
      {"the fuzzer's find: a canvas of 8448 x 76 cleared again and again", wide_cleared, "bytes of work"},
      {"the fuzzer's find: a canvas of 8 x 58690, three frames", narrow_frames, "bytes of work"},
      {"the fuzzer's find: a picture of 520 x 8198 made and copied for play", copied_for_play,
       "bytes of work"},
      {"the fuzzer's find: pictures of 520 x 8198 and 8 x 1536 on a canvas of 8 x 58690",
       two_tall_pictures, "bytes of work"},
      {"the fuzzer's find: a picture of 63240 x 6 on a canvas of 65287 x 38", row_buffers_refused,
       "bytes of work"},
      {"a picture of 560 x 420 filling its canvas",
       MngOf(with({header(560, 420), background}, full_picture, {end})), ""},
      {"a picture of 640 x 480 filling its canvas",
       MngOf(with({header(640, 480), background}, larger_picture, {end})), ""},
      {"20 frames of 160 x 120", MngOf(with({header(160, 120), background, framing(1, 10)},
                                            pictures(20, 160, 120), {end})), "", 20},
      {"10 frames of 200 x 150", MngOf(with({header(200, 150), background, framing(1, 10)},
                                            pictures(10, 200, 150), {end})), "", 10},
      {"a picture of 98 x 132 made again for each of 4096 layers", every_layer, "bytes of work"},
      {"2000 frames of 32 x 32 from a loop", small_frames, "", 2000},
      {"the fuzzer's find: a canvas of 65287 x 38 with nothing drawn", nothing_drawn,
       "a canvas of 65287 x 38 is more than"},
      {"a canvas of 2000 x 2000 with nothing on it",
       MngOf(with({header(2000, 2000), background}, {}, {end})), "bytes of work"},
      {"a canvas of 1024 x 768 with a picture",
       MngOf(with({header(1024, 768), background}, picture, {end})), ""},
      {"54 frames of 98 x 132, each its own picture (a skin's card faces)",
       MngOf(with({header(98, 132), background, framing(1, 10)}, card_faces, {end})), "", 54},
      {"8192 frames with a delay", MngOf(with({header(8, 6), background, framing(1, 1), loop(4096)},
                                              two_pictures, {end_loop, end})),
       "more than 4096 frames"},
      {"4096 layers of one frame, each drawn over 65535-pixel rows",
       MngOf(with({header(65535, 1), background, framing(3, 0), loop(4096)}, dot, {end_loop, end})),
       "bytes of work"},
      {"a picture of 2048 x 2048 shown 4096 times in one frame",
       MngOf(with({header(2048, 2048), background, framing(3, 0), loop(4096)}, big_picture,
                  {end_loop, end})),
       "bytes of work"},
      {"4096 layers of one frame on a small canvas",
       MngOf(with({header(8, 6), background, framing(3, 0), loop(4096)}, picture, {end_loop, end})), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    const auto image = Decode(c.bytes, ImageFormat::mng, &why);
    if (*c.reason) {
      EXPECT_FALSE(image);
      EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    } else {
      ASSERT_TRUE(image) << why;
      EXPECT_EQ(image->frames.size(), c.frames);
    }
  }
}


// A placeable WMF of 40 x 30 units at 96 an inch (40 x 30 pixels): its
// records, each a function and its fields (16-bit words), then the end.
using WmfRecord = std::pair<uint16_t, std::vector<uint16_t>>;
Bytes WmfOf(const std::vector<WmfRecord>& records) {
  Bytes out;
  auto u16 = [&](uint32_t v) { out.push_back(uint8_t(v)), out.push_back(uint8_t(v >> 8)); };
  auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  uint32_t words = 9 + 3, longest = 3;
  for (const auto& [function, fields] : records) {
    words += 3 + uint32_t(fields.size());
    longest = std::max(longest, 3 + uint32_t(fields.size()));
  }
  const uint16_t placeable[10] = {0xCDD7, 0x9AC6, 0, 0, 0, 40, 30, 96, 0, 0};
  uint16_t sum = 0;
  for (uint16_t w : placeable) sum ^= w;
  for (uint16_t w : placeable) u16(w);
  u16(sum);
  u16(1), u16(9), u16(0x300), u32(words), u16(1), u32(longest), u16(0);
  for (const auto& [function, fields] : records) {
    u32(3 + uint32_t(fields.size()));
    u16(function);
    for (uint16_t f : fields) u16(f);
  }
  u32(3), u16(0);
  return out;
}

// A bitmap as a WMF record carries it: the 40-byte header, the colour
// table and the pixels, as 16-bit words.
std::vector<uint16_t> DibWords(uint32_t header_size, int32_t width, int32_t height, uint16_t bits,
                               uint32_t compression, uint32_t colours, const Bytes& rest) {
  Bytes b;
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
  };
  u32(header_size), u32(uint32_t(width)), u32(uint32_t(height));
  b.insert(b.end(), {1, 0, uint8_t(bits), uint8_t(bits >> 8)});
  u32(compression), u32(0), u32(0), u32(0), u32(colours), u32(0);
  b.insert(b.end(), rest.begin(), rest.end());
  if (b.size() % 2) b.push_back(0);
  std::vector<uint16_t> words;
  for (size_t i = 0; i < b.size(); i += 2) words.push_back(uint16_t(b[i] | b[i + 1] << 8));
  return words;
}

// DIBSTRETCHBLT (source copy) of the bitmap's `w` x `h` over the picture.
WmfRecord StretchBlt(uint16_t w, uint16_t h, const std::vector<uint16_t>& dib) {
  std::vector<uint16_t> fields = {0x0020, 0x00CC, h, w, 0, 0, 30, 40, 0, 0};
  fields.insert(fields.end(), dib.begin(), dib.end());
  return {0x0B41, fields};
}

// libwmf trusts a bitmap record's header: a colour count, a header size or
// sides it cannot hold make it allocate gigabytes or step over billions of
// bytes (a second and more) before it finds the bitmap cut.  The records are
// checked first, and such a picture is refused with its reason.
TEST(ImageDecoder, WmfBitmapsAreCheckedBeforeLibwmfReadsThem) {
  test::HeadlessPlatform platform;
  // 4 x 4 pixels of 24 bits (blue, green, red), rows bottom up, in blocks of
  // 2 x 2: blue and green at the bottom, red and white at the top.  libwmf
  // scales with interpolation: each block's inside keeps its colour.
  Bytes pixels;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      const uint32_t c = y < 2 ? (x < 2 ? 0x0000FF : 0x00FF00) : (x < 2 ? 0xFF0000 : 0xFFFFFF);
      pixels.insert(pixels.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
    }
  const Bytes drawn = WmfOf({StretchBlt(4, 4, DibWords(40, 4, 4, 24, 0, 0, pixels))});
  std::string why;
  const auto image = Decode(drawn, ImageFormat::wmf, &why);
  ASSERT_TRUE(image) << why;
  ASSERT_EQ(image->width, 40u);
  ASSERT_EQ(image->height, 30u);
  auto pixel = [&](uint32_t x, uint32_t y) {
    const uint8_t* p = image->frames[0].pixels.data() + (size_t(y) * 40 + x) * 4;
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  };
  EXPECT_EQ(pixel(2, 2), 0xFF0000u);    // red, top left
  EXPECT_EQ(pixel(37, 27), 0x00FF00u);  // green, bottom right

  const Bytes fuzzer_find = [] {
    const char* source = std::getenv("TAVREL_SOURCE_DIR");
    std::ifstream in(std::filesystem::path(source ? source : ".") / "fuzz" / "corpus" /
                         "image_wmf" / "pattern_brush_without_bitmap.wmf",
                     std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), {});
  }();
  ASSERT_FALSE(fuzzer_find.empty()) << "missing seed";
  const Bytes few(16, 0);
  struct Case {
    const char* name;
    Bytes bytes;
    const char* reason;
  } cases[] = {
      {"the fuzzer's find: a pattern brush of no bitmap at all (164 bytes)", fuzzer_find,
       "without its bitmap"},
      {"a header of 2 GiB", WmfOf({StretchBlt(2, 2, DibWords(0x7FFFFFFF, 2, 2, 24, 0, 0, pixels))}),
       "a bitmap header of 2147483647 bytes"},
      {"a header under 40 bytes (libwmf would skip 4 GiB)",
       WmfOf({StretchBlt(2, 2, DibWords(39, 2, 2, 24, 0, 0, pixels))}), "a bitmap header of 39"},
      {"2^32 - 1 colours of 32 bits",
       WmfOf({StretchBlt(2, 2, DibWords(40, 2, 2, 32, 0, 0xFFFFFFFF, pixels))}),
       "4294967295 colours"},
      {"4097 x 4097 run-length pixels of a few bytes",
       WmfOf({StretchBlt(2, 2, DibWords(40, 4097, 4097, 8, 1, 2, few))}),
       "over the limit of 16777216 pixels"},
      {"1000 x 1000 pixels in 16 bytes",
       WmfOf({StretchBlt(2, 2, DibWords(40, 1000, -1000, 24, 0, 0, pixels))}), "truncated"},
      {"a bitmap of 7 bits a pixel", WmfOf({StretchBlt(2, 2, DibWords(40, 2, 2, 7, 0, 0, pixels))}),
       "7 bits a pixel"},
      {"SETDIBTODEV's own sides of 65535 x 65535 over a 2 x 2 bitmap",
       WmfOf({{0x0D33, [&] {
                 std::vector<uint16_t> f = {0, 0xFFFF, 0xFFFF, 0, 0, 30, 40, 0, 0};
                 const auto dib = DibWords(40, 2, 2, 24, 0, 0, pixels);
                 f.insert(f.end(), dib.begin(), dib.end());
                 return f;
               }()}}),
       "decoded size over the limit"},
      {"DIBBITBLT cut inside its fields", WmfOf({{0x0940, {0x0020, 0x00CC, 0}}}),
       "too short for its fields"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    why.clear();
    EXPECT_FALSE(Decode(c.bytes, ImageFormat::wmf, &why));
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
  }
}

// What the walk lets through still meets the budget of libwmf's own
// allocations: a run-length bitmap of 32 bits a pixel, 4096 x 4096 in a few
// bytes, is within every limit of the walk, and libwmf makes room for its
// 64 MiB of pixels before it finds the depth it cannot decode, and keeps
// that room to the end.  One such bitmap is left out of the picture; enough
// of them ask for more than the budget, and the picture is refused saying
// so rather than drawn without them.
TEST(ImageDecoder, WmfPastTheAllocationBudgetIsRefused) {
  test::HeadlessPlatform platform;
  const WmfRecord huge = StretchBlt(4096, 4096, DibWords(40, 4096, 4096, 32, 1, 0, {0, 1}));
  std::string why;
  const auto one = Decode(WmfOf({huge}), ImageFormat::wmf, &why);
  ASSERT_TRUE(one) << why;
  EXPECT_EQ(one->width, 40u);

  const Bytes six = WmfOf(std::vector<WmfRecord>(6, huge));
  ASSERT_LT(six.size(), 512u);
  why.clear();
  EXPECT_FALSE(Decode(six, ImageFormat::wmf, &why));
  EXPECT_NE(why.find("more than 268435456 bytes held while decoding"), std::string::npos) << why;
}

TEST(ImageDecoder, BombsAndUnsupportedFormatsAreRefusedWithAReason) {
  test::HeadlessPlatform platform;
  // Headers that promise more than the limits, each with a tiny body.
  Bytes png_bomb = test::write_png(test::colour_picture(1, 1, true), {.with_alpha = true});
  Bytes wide_bmp = test::write_bmp(test::colour_picture(1, 1, false), {.bits = 32});
  wide_bmp[18] = 0x00, wide_bmp[19] = 0x40, wide_bmp[20] = 0x00;  // 16384 wide
  wide_bmp[22] = 0x00, wide_bmp[23] = 0x40, wide_bmp[24] = 0x00;  // 16384 high: 1 GiB
  Bytes gif_bomb = test::write_gif(2, 2, kGifPalette, {{.picture = Block(2, 2, 1)}});
  gif_bomb[6] = gif_bomb[7] = gif_bomb[8] = gif_bomb[9] = 0xFF;  // 65535 x 65535 screen
  Bytes zero_wbmp = {0, 0, 0, 5};
  Bytes long_pcx_lines = test::write_pcx(test::indexed_picture(4, 4, 16), 4);
  long_pcx_lines[66] = long_pcx_lines[67] = 0xFF;  // 65535 bytes a plane line
  // Small files whose headers declare far more pixels than their bytes can
  // hold: refused from the header, before the picture is allocated.
  auto declare = [](Bytes bytes, size_t at, uint16_t width, size_t at_height, uint16_t height,
                    bool big_endian = false) {
    auto put = [&](size_t i, uint16_t v) {
      bytes[i] = uint8_t(big_endian ? v >> 8 : v);
      bytes[i + 1] = uint8_t(big_endian ? v : v >> 8);
    };
    put(at, width);
    put(at_height, height);
    return bytes;
  };
  const Picture tiny = test::colour_picture(2, 2, false);
  Bytes tall_tga = declare(test::write_tga(tiny, {.bits = 24}), 12, 1280, 14, 50176);
  Bytes tall_rle_tga = declare(test::write_tga(tiny, {.bits = 24, .rle = true}), 12, 4096, 14, 4096);
  Bytes tall_bmp = declare(test::write_bmp(tiny, {.bits = 24}), 18, 4096, 22, 4096);
  Bytes big_jpeg = test::write_jpeg(tiny);
  for (size_t i = 2; i + 9 < big_jpeg.size(); ++i)
    if (big_jpeg[i] == 0xFF && big_jpeg[i + 1] == 0xC0) {  // the frame header: height, width
      big_jpeg = declare(big_jpeg, i + 7, 8000, i + 5, 8000, true);
      break;
    }
  // GIF: a frame whose descriptor declares 4000 x 4000 on a 2 x 2 screen; a
  // screen of 4096 x 4096 with one small frame; a screen over the page limit.
  auto gif_frame_at = [](const Bytes& gif) {
    size_t at = 13 + ((gif[10] & 0x80) ? size_t(3) << ((gif[10] & 7) + 1) : 0);
    while (at < gif.size() && gif[at] == 0x21) {  // extensions: label, then sub-blocks
      at += 2;
      while (at < gif.size() && gif[at] != 0) at += size_t(gif[at]) + 1;
      ++at;
    }
    return at;
  };
  Bytes gif_tall_frame = test::write_gif(2, 2, kGifPalette, {{.picture = Block(2, 2, 1)}});
  const size_t frame_at = gif_frame_at(gif_tall_frame);
  ASSERT_EQ(gif_tall_frame.at(frame_at), 0x2C);
  gif_tall_frame = declare(gif_tall_frame, frame_at + 5, 4000, frame_at + 7, 4000);
  const Bytes gif_big_screen =
      declare(test::write_gif(2, 2, kGifPalette, {{.picture = Block(2, 2, 1)}}), 6, 4096, 8, 4096);
  const Bytes gif_huge_screen =
      declare(test::write_gif(2, 2, kGifPalette, {{.picture = Block(2, 2, 1)}}), 6, 8192, 8, 8192);
  // TIFF: the width, length and rows-a-strip entries of the first directory
  // rewritten (one strip, or one strip every four rows).
  auto tiff_of = [](Bytes tif, uint32_t width, uint32_t height, bool one_strip = true) {
    auto u16 = [&](size_t i) { return uint16_t(tif[i] | tif[i + 1] << 8); };
    const size_t ifd = size_t(tif[4] | tif[5] << 8 | tif[6] << 16 | tif[7] << 24);
    for (size_t e = ifd + 2, n = 0; n < u16(ifd); ++n, e += 12) {
      const uint16_t tag = u16(e), type = u16(e + 2);
      if (tag != 256 && tag != 257 && !(tag == 278 && one_strip)) continue;
      const uint32_t v = tag == 256 ? width : height;
      for (int b = 0; b < (type == 3 ? 2 : 4); ++b) tif[e + 8 + size_t(b)] = uint8_t(v >> (8 * b));
    }
    return tif;
  };
  const Bytes tall_tiff = tiff_of(test::write_tiff(tiny), 4000, 4000);
  ASSERT_EQ(tall_tiff.front(), 'I') << "the entries are read little-endian";
  const Bytes tall_deflate_tiff = tiff_of(test::write_tiff(tiny, true, true), 4096, 4096);
  const Bytes huge_tiff = tiff_of(test::write_tiff(tiny), 8192, 8192);
  const Bytes many_strips_tiff = tiff_of(test::write_tiff(tiny), 16, 4000, false);
  // Run-length BMP may rightly end early, so only the page limit holds it;
  // a PCX whose window and lines ask for more than its runs could fill.
  const Bytes huge_rle_bmp = declare(
      test::write_bmp(test::indexed_picture(2, 2, 16), {.bits = 8, .compression = test::BmpCompression::rle8}),
      18, 8192, 22, 8192);
  Bytes huge_pcx = declare(test::write_pcx(test::indexed_picture(4, 4, 16), 4), 8, 15999, 10, 15999);
  huge_pcx[66] = uint8_t(2000 & 0xFF), huge_pcx[67] = uint8_t(2000 >> 8);
  struct Case {
    const char* name;
    Bytes bytes;
    ImageFormat format;
    const char* reason;
  } cases[] = {
      {"gif frame of 4000 x 4000 in a few bytes", gif_tall_frame, ImageFormat::gif, "need at least"},
      {"gif screen of 4096 x 4096 in a few bytes", gif_big_screen, ImageFormat::gif, "need at least"},
      {"gif screen of 8192 x 8192", gif_huge_screen, ImageFormat::gif, "over the limit"},
      {"tiff of 4000 x 4000 in a few bytes", tall_tiff, ImageFormat::tif, "need at least"},
      {"deflated tiff of 4096 x 4096 in a few bytes", tall_deflate_tiff, ImageFormat::tif, "need at least"},
      {"tiff of 8192 x 8192", huge_tiff, ImageFormat::tif, "over the limit"},
      {"tiff of 1000 strips in a few bytes", many_strips_tiff, ImageFormat::tif, "need at least"},
      {"bmp over 256 MiB", wide_bmp, ImageFormat::bmp, "over the limit"},
      {"run-length bmp of 8192 x 8192", huge_rle_bmp, ImageFormat::bmp, "over the limit"},
      {"pcx of 16000 x 16000 in a few bytes", huge_pcx, ImageFormat::pcx, "truncated"},
      {"gif screen over 256 MiB of frames", gif_bomb, ImageFormat::gif, ""},
      {"wbmp of width 0", zero_wbmp, ImageFormat::wbmp, "out of range"},
      {"pcx lines longer than its data could fill", long_pcx_lines, ImageFormat::pcx, "truncated"},
      {"png read as mng", png_bomb, ImageFormat::mng, "not an MNG"},
      {"png read as wmf", png_bomb, ImageFormat::wmf, "not a metafile"},
      {"tga of 1280 x 50176 in a few bytes", tall_tga, ImageFormat::tga, "need at least"},
      {"run-length tga of 4096 x 4096 in a few bytes", tall_rle_tga, ImageFormat::tga, "need at least"},
      {"bmp of 4096 x 4096 in a few bytes", tall_bmp, ImageFormat::bmp, "need at least"},
      {"jpeg of 8000 x 8000 in a few bytes", big_jpeg, ImageFormat::jpg, "need at least"},
      {"png read as gif", png_bomb, ImageFormat::gif, "not a GIF"},
      {"empty png", {}, ImageFormat::png, "not a PNG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    EXPECT_FALSE(Decode(c.bytes, c.format, &why));
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
  }
  // A PNG header claiming 65535 x 65535: refused before the rows are read.
  std::string why;
  png_bomb[16] = 0, png_bomb[17] = 0, png_bomb[18] = 0xFF, png_bomb[19] = 0xFF;
  png_bomb[20] = 0, png_bomb[21] = 0, png_bomb[22] = 0xFF, png_bomb[23] = 0xFF;
  EXPECT_FALSE(Decode(png_bomb, ImageFormat::png, &why));  // the header CRC no longer matches
}

// The fuzz targets' seed corpus: written here from the writers (with
// TAVREL_WRITE_CORPUS set), and every seed decodes while every truncation of
// it is refused cleanly.
struct Seed {
  const char* target;
  const char* file;
  ImageFormat format;
  std::function<Bytes()> write;
};

std::vector<Seed> Seeds() {
  const Picture small_pal = test::indexed_picture(6, 5, 16, 1);
  const Picture small_rgba = test::colour_picture(5, 4, true, 2);
  const Picture small_rgb = test::colour_picture(5, 4, false, 3);
  const Picture mono = test::indexed_picture(9, 3, 2);
  using test::BmpCompression;
  return {
      {"image_png", "palette_trns.png", ImageFormat::png, [=] { return test::write_png(small_pal, {.trns = {255, 0, 128}}); }},
      {"image_png", "rgba_interlaced.png", ImageFormat::png, [=] { return test::write_png(small_rgba, {.interlaced = true, .with_alpha = true}); }},
      {"image_png", "grey16.png", ImageFormat::png, [=] { return test::write_png(small_rgb, {.depth = 16, .grey = true}); }},
      {"image_gif", "animated.gif", ImageFormat::gif, [] {
         return test::write_gif(4, 2, kGifPalette, {{.picture = Block(2, 2, 1), .transparent = 0, .disposal = 2, .delay = 5},
                                                    {.picture = Block(3, 3, 2, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}), .left = 2, .disposal = 3}});
       }},
      {"image_gif", "interlaced.gif", ImageFormat::gif, [=] {
         return test::write_gif(6, 5, small_pal.palette, {{.picture = {6, 5, {}, small_pal.indexes}, .interlaced = true}});
       }},
      {"image_jpeg", "baseline.jpg", ImageFormat::jpg, [=] { return test::write_jpeg(small_rgb); }},
      {"image_jpeg", "progressive.jpg", ImageFormat::jpg, [=] { return test::write_jpeg(small_rgb, test::JpegKind::colour, true); }},
      {"image_jpeg", "cmyk.jpg", ImageFormat::jpg, [=] { return test::write_jpeg(small_rgb, test::JpegKind::cmyk); }},
      {"image_tiff", "rgb.tif", ImageFormat::tif, [=] { return test::write_tiff(small_rgb); }},
      {"image_tiff", "rgba_deflate.tif", ImageFormat::tif, [=] { return test::write_tiff(small_rgba, true, true); }},
      {"image_bmp", "4bit.bmp", ImageFormat::bmp, [=] { return test::write_bmp(small_pal, {.bits = 4}); }},
      {"image_bmp", "rle8.bmp", ImageFormat::bmp, [=] { return test::write_bmp(small_pal, {.bits = 8, .compression = BmpCompression::rle8}); }},
      {"image_bmp", "rle4.bmp", ImageFormat::bmp, [=] { return test::write_bmp(small_pal, {.bits = 4, .compression = BmpCompression::rle4}); }},
      {"image_bmp", "fields565.bmp", ImageFormat::bmp, [=] { return test::write_bmp(small_rgb, {.bits = 16, .compression = BmpCompression::bitfields}); }},
      {"image_bmp", "32bit.bmp", ImageFormat::bmp, [=] { return test::write_bmp(small_rgba, {.bits = 32}); }},
      {"image_ico", "masked.ico", ImageFormat::ico, [=] { return test::write_ico(small_pal, {.bits = 4}, IcoMask(small_pal)); }},
      {"image_ico", "png.ico", ImageFormat::ico, [=] { return test::write_ico_with_png(test::write_png(small_rgba, {.with_alpha = true}), 5, 4); }},
      {"image_ico", "arrow.cur", ImageFormat::ico, [=] { return test::write_ico(small_rgb, {.bits = 24}, IcoMask(small_rgb), true, 2, 1); }},
      {"image_tga", "mapped_rle.tga", ImageFormat::tga, [=] { return test::write_tga(small_pal, {.bits = 8, .rle = true}); }},
      {"image_tga", "rgba.tga", ImageFormat::tga, [=] { return test::write_tga(small_rgba, {.bits = 32, .top_down = true}); }},
      {"image_tga", "16bit.tga", ImageFormat::tga, [=] { return test::write_tga(small_rgb, {.bits = 16}); }},
      {"image_pcx", "256.pcx", ImageFormat::pcx, [=] { return test::write_pcx(small_pal); }},
      {"image_pcx", "planes.pcx", ImageFormat::pcx, [=] { return test::write_pcx(small_pal, 4); }},
      {"image_pcx", "rgb.pcx", ImageFormat::pcx, [=] { return test::write_pcx(small_rgb); }},
      {"image_wbmp", "mono.wbmp", ImageFormat::wbmp, [=] { return test::write_wbmp(mono); }},
  };
}

TEST(ImageDecoder, SeedCorpusDecodesAndEveryTruncationIsRefused) {
  test::HeadlessPlatform platform;
  const char* source = std::getenv("TAVREL_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const std::filesystem::path corpus = std::filesystem::path(source) / "fuzz" / "corpus";
  const bool write = std::getenv("TAVREL_WRITE_CORPUS") != nullptr;
  for (const Seed& s : Seeds()) {
    SCOPED_TRACE(s.file);
    const std::filesystem::path path = corpus / s.target / s.file;
    Bytes bytes = s.write();
    if (write) {
      std::filesystem::create_directories(path.parent_path());
      std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "missing seed " << path;
    const Bytes stored((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(stored, bytes) << "seed differs from what the writer makes now";
    ASSERT_TRUE(Decode(stored, s.format));
    for (size_t n = 0; n < stored.size(); ++n)
      ASSERT_FALSE(Decode(Bytes(stored.begin(), stored.begin() + n), s.format)) << "cut at " << n;
  }
}

}  // namespace image_decoder_test
