// The text renderer with the installed Chinese fonts: "测试ABC" in 宋体 and
// 黑体 at 12, 16 and 24 px, and in bold 宋体 (its letters a pixel apart), must
// match the golden pictures kept beside this file, within a small tolerance
// for FreeType's own rounding.  Run with
// TAVREL_UPDATE_GOLDEN=1 to write the pictures anew (then look at them).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/render/text_renderer.h"
#include "platform/file_system.h"
#include "platform/image_decoder.h"
#include "tests/support/child_process.h"
#include "tests/support/headless_platform.h"
#include "tests/support/png_writer.h"

namespace text_renderer_font_test {

struct GoldenCase {
  const char* face;
  const char* file;  // under tests/engine/render/golden/
  int px;
  int weight = 400;
};

const GoldenCase kCases[] = {
    {"宋体", "text_song_12", 12}, {"宋体", "text_song_16", 16}, {"宋体", "text_song_24", 24},
    {"黑体", "text_hei_12", 12},  {"黑体", "text_hei_16", 16},  {"黑体", "text_hei_24", 24},
    {"宋体", "text_song_bold_12", 12, 700}, {"宋体", "text_song_bold_16", 16, 700},
};

struct Drawn {
  int width, height;
  std::vector<uint8_t> bgra;
};

// Dark blue text on opaque white, 2 px of border.
Drawn DrawSample(CTextRenderer& renderer, const char* face, int px, int weight) {
  Drawn d;
  d.width = 2 * px + 3 * SingleByteAdvance(px, weight) + 4;
  d.height = px + 4;
  d.bgra.assign(size_t(d.width) * d.height * 4, 0xFF);
  TextStyle style{};
  std::strcpy(style.face, face);
  style.size = px;
  style.full_advance = px;
  style.weight = weight;
  style.colour = 0x00602010;  // red 0x10, green 0x20, blue 0x60
  style.wrap = 1;
  style.alpha = 255;
  renderer.RecreateFont(&style);
  renderer.DrawText(d.bgra.data(), d.width, d.height, 2, 2, "测试ABC");
  return d;
}

TEST(TextRendererFonts, SampleTextMatchesTheGoldenPictures) {
  test::HeadlessPlatform platform;
  CTextRenderer renderer;
  const bool update = std::getenv("TAVREL_UPDATE_GOLDEN") != nullptr;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.file);
    const Drawn got = DrawSample(renderer, c.face, c.px, c.weight);
    const std::string path = test::source_dir() + "tests/engine/render/golden/" + c.file + ".png";
    if (update) {
      ASSERT_TRUE(test::WritePng(path, got.bgra.data(), got.width, got.height));
      continue;
    }
    const auto bytes = plat::fs::read_file(path);
    ASSERT_TRUE(bytes) << path;
    const auto golden = plat::decode_image(*bytes, plat::ImageFormat::png);
    ASSERT_TRUE(golden);
    ASSERT_EQ(int(golden->width), got.width);
    ASSERT_EQ(int(golden->height), got.height);
    ASSERT_FALSE(golden->indexed);
    const std::vector<uint8_t>& want = golden->frames.at(0).pixels;
    ASSERT_EQ(want.size(), got.bgra.size());
    int ink = 0, off = 0;
    for (size_t i = 0; i < want.size(); i += 4) {
      ink += got.bgra[i] != 0xFF;
      int worst = 0;
      for (int k = 0; k < 4; ++k) worst = std::max(worst, std::abs(want[i + k] - got.bgra[i + k]));
      off += worst > 24;
    }
    EXPECT_GT(ink, c.px * 8);  // the text is there at all
    EXPECT_LE(off, int(want.size() / 4 / 100)) << "pixels off";
    if (off > int(want.size() / 4 / 100))
      test::WriteFailurePng(c.file, got.bgra.data(), got.width, got.height);
  }
}

}  // namespace text_renderer_font_test
