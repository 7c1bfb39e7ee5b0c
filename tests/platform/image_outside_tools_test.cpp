// MNG and WMF pictures as outside tools write them (ImageMagick's convert
// and Inkscape; tests/platform/pictures/make_pictures.sh): frames, delays,
// pixels and the picture's size, and the refusal of every cut file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/image_decoder.h"
#include "tests/support/headless_platform.h"

namespace image_outside_tools_test {

using plat::DecodedImage;
using plat::ImageFormat;
using Bytes = std::vector<uint8_t>;

Bytes ReadPicture(const std::string& name) {
  const char* source = std::getenv("TAVREL_SOURCE_DIR");
  if (!source) return {};
  std::ifstream in(std::filesystem::path(source) / "tests" / "platform" / "pictures" / name,
                   std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), {});
}

// Pixel (x, y) of a 32-bit frame as 0xAARRGGBB.
uint32_t Pixel(const DecodedImage& image, size_t frame, uint32_t x, uint32_t y) {
  const uint8_t* p = image.frames.at(frame).pixels.data() + (size_t(y) * image.width + x) * 4;
  return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kLime = 0xFF00FF00,
                   kYellow = 0xFFFFFF00, kWhite = 0xFFFFFFFF, kClear = 0x00000000;

struct Probe {
  size_t frame;
  uint32_t x, y;
  uint32_t colour;
};

struct PictureCase {
  const char* file;
  ImageFormat format;
  uint32_t width, height;
  std::vector<uint32_t> delays;  // one a frame, hundredths of a second
  bool alpha_valid;
  std::vector<Probe> probes;
};

std::vector<PictureCase> Cases() {
  return {
      // Frames of 8 x 6 shown for 0.2, 0.5 and 0.3 s; the file loops for ever
      // and one pass is kept.  The third frame's yellow block lands on the
      // second's green.
      {"animated.mng", ImageFormat::mng, 8, 6, {20, 50, 30}, false,
       {{0, 0, 0, kBlue}, {0, 3, 2, kBlue}, {0, 4, 2, kRed}, {0, 0, 3, kRed}, {0, 7, 5, kRed},
        {1, 0, 0, kLime}, {1, 7, 5, kLime},
        {2, 1, 1, kLime}, {2, 2, 2, kYellow}, {2, 5, 4, kYellow}, {2, 6, 4, kLime}}},
      {"still.mng", ImageFormat::mng, 8, 6, {0}, false, {{0, 3, 2, kBlue}, {0, 4, 3, kRed}}},
      {"clear.mng", ImageFormat::mng, 8, 6, {0}, true,
       {{0, 0, 0, kClear}, {0, 2, 2, kYellow}, {0, 5, 4, kYellow}, {0, 6, 5, kClear}}},
      // 40 x 30 at the file's frame (1200 units an inch) and 96 pixels an inch.
      {"square.wmf", ImageFormat::wmf, 40, 30, {0}, false,
       {{0, 0, 0, kRed}, {0, 39, 29, kRed}, {0, 8, 15, kRed}, {0, 12, 7, kBlue},
        {0, 20, 15, kBlue}, {0, 27, 22, kBlue}, {0, 32, 15, kRed}}},
      // What nothing covers stays white.
      {"corners.wmf", ImageFormat::wmf, 40, 30, {0}, false,
       {{0, 2, 2, kRed}, {0, 37, 27, kBlue}, {0, 37, 2, kWhite}, {0, 2, 27, kWhite}}},
  };
}

TEST(ImageOutsideTools, FramesDelaysAndPixelsComeOutAsDrawn) {
  test::HeadlessPlatform platform;
  for (const PictureCase& c : Cases()) {
    SCOPED_TRACE(c.file);
    const Bytes bytes = ReadPicture(c.file);
    ASSERT_FALSE(bytes.empty()) << "missing picture";
    std::string why;
    const auto image = plat::decode_image(bytes, c.format, &why);
    ASSERT_TRUE(image) << why;
    EXPECT_EQ(image->width, c.width);
    EXPECT_EQ(image->height, c.height);
    EXPECT_FALSE(image->indexed);
    EXPECT_EQ(image->alpha_valid, c.alpha_valid);
    std::vector<uint32_t> delays;
    for (const auto& f : image->frames) {
      delays.push_back(f.delay);
      EXPECT_EQ(f.pixels.size(), size_t(c.width) * c.height * 4);
    }
    EXPECT_EQ(delays, c.delays);
    for (const Probe& p : c.probes)
      EXPECT_EQ(Pixel(*image, p.frame, p.x, p.y), p.colour)
          << "frame " << p.frame << " at " << p.x << "," << p.y;
  }
}

TEST(ImageOutsideTools, EveryCutFileAndAWrongSignatureIsRefused) {
  test::HeadlessPlatform platform;
  for (const PictureCase& c : Cases()) {
    SCOPED_TRACE(c.file);
    const Bytes bytes = ReadPicture(c.file);
    ASSERT_FALSE(bytes.empty());
    for (size_t n = 0; n < bytes.size(); ++n) {
      std::string why;
      ASSERT_FALSE(plat::decode_image(Bytes(bytes.begin(), bytes.begin() + n), c.format, &why))
          << "cut at " << n;
      EXPECT_FALSE(why.empty());
    }
  }
  std::string why;
  EXPECT_FALSE(plat::decode_image(ReadPicture("animated.mng"), ImageFormat::wmf, &why));
  EXPECT_FALSE(plat::decode_image(ReadPicture("square.wmf"), ImageFormat::mng, &why));
  EXPECT_NE(why.find("not an MNG"), std::string::npos) << why;
}

TEST(ImageOutsideTools, OversizedHeadersAreRefusedBeforeDrawing) {
  test::HeadlessPlatform platform;
  // MHDR's width and height: 65535 x 65535, past the decoded-size limit.
  Bytes mng = ReadPicture("still.mng");
  ASSERT_GT(mng.size(), 40u);
  for (int i : {16, 17, 20, 21}) mng[size_t(i)] = 0;
  mng[18] = mng[19] = mng[22] = mng[23] = 0xFF;
  std::string why;
  EXPECT_FALSE(plat::decode_image(mng, ImageFormat::mng, &why));
  EXPECT_FALSE(why.empty());
  // Placeable frames (right, bottom, units an inch; at 96 pixels an inch):
  // sides over the limit, and a frame of 8000 x 4000 pixels, under the
  // decoded-size limit but over the page limit (the gd picture libwmf would
  // draw into and ours would take 256 MB together).
  const Bytes square = ReadPicture("square.wmf");
  ASSERT_GT(square.size(), 22u);
  struct Frame {
    uint16_t right, bottom, inch;
    const char* reason;
  } frames[] = {
      {32767, 32767, 1, "out of range"},
      {8000, 4000, 96, "over the limit of 16777216 pixels"},
  };
  for (const Frame& f : frames) {
    SCOPED_TRACE(f.reason);
    Bytes wmf = square;
    auto put = [&](size_t at, uint16_t v) { wmf[at] = uint8_t(v), wmf[at + 1] = uint8_t(v >> 8); };
    put(6, 0), put(8, 0), put(10, f.right), put(12, f.bottom), put(14, f.inch);
    why.clear();
    EXPECT_FALSE(plat::decode_image(wmf, ImageFormat::wmf, &why));
    EXPECT_NE(why.find(f.reason), std::string::npos) << why;
  }
}

}  // namespace image_outside_tools_test
