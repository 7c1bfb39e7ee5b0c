/*
 * Turns hand-made window pictures into RGB, writes RGB buffers as JPEG files and captures a
 * headless main window, then decodes the files and compares pixels. RGB buffers hold the bottom
 * row first while window pictures and decoded images start at the top, so helpers and row indices
 * flip between the two. The fixture gives each test its own platform and temporary folder, so the
 * journal of message boxes and the folder listing show what that test caused. The cut-off write
 * runs in a child process, which gets its folder through an environment variable.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "panels/jpeg_file.h"
#include "platform/file_system.h"
#include "platform/image_decoder.h"
#include "platform/journal.h"
#include "platform/message_loop.h"
#include "platform/messages.h"
#include "platform/presenter.h"
#include "platform/screen.h"
#include "platform/window.h"
#include "tests/support/child_process.h"
#include "tests/support/headless_platform.h"
#include "tests/support/temp_folder.h"

namespace jpeg_file_test {

using Bytes = std::vector<uint8_t>;

// Empty both when the file cannot be read and when it does not decode, so asserting on the result
// covers the two failures at once.
std::optional<plat::DecodedImage> DecodeFile(const std::string& path) {
  std::optional<Bytes> bytes = plat::fs::read_file(path);
  if (!bytes) return std::nullopt;
  return plat::decode_image(*bytes, plat::ImageFormat::jpg);
}

// Pixel (x, y) of a decoded picture as {R, G, B}.
std::vector<int> RgbAt(const plat::DecodedImage& image, uint32_t x, uint32_t y) {
  // Decoded pixels take four bytes in the order B, G, R, A, so red is read from p[2].
  const uint8_t* p = &image.frames[0].pixels[(size_t(y) * image.width + x) * 4];
  return {p[2], p[1], p[0]};
}

// Width x height R, G, B bytes, bottom row first, of `colour(x, y)` with y
// counted from the top.
template <class Colour>
Bytes BottomUpRgb(int width, int height, Colour colour) {
  // Rows are packed at three bytes a pixel with no padding, whatever the width.
  Bytes rgb(size_t(width) * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::vector<int> c = colour(x, y);
      // In a picture 16 rows high, y = 0 at the top is written to row 15 of the buffer.
      uint8_t* out = &rgb[(size_t(height - 1 - y) * width + x) * 3];
      for (int i = 0; i < 3; ++i) out[i] = uint8_t(c[i]);
    }
  return rgb;
}

// The files in an OS folder, by name.
std::vector<std::string> FilesIn(const std::string& folder) {
  // Names keep the order list_dir gives. The tests compare against one name or none, so that order
  // does not matter to them.
  std::vector<std::string> names;
  for (const plat::fs::DirEntry& e : plat::fs::list_dir(folder)) names.push_back(e.name);
  return names;
}

class JpegFileTest : public ::testing::Test {
 protected:
  test::HeadlessPlatform platform;
  test::TempFolder folder;
};

TEST_F(JpegFileTest, ScreenPixelsBecomeRgb) {
  struct Case {
    const char* name;
    int depth;
    Bytes pixel;
    std::vector<int> rgb;
  };
  // The 16-bit words are low byte first with five bits a channel. A level n above 0 becomes 8 * (n
  // + 1), capped at 255: 0x0421 holds 1 in each channel and gives 16, blue 30 gives 248, and 31
  // would give 256 and becomes 255. Level 0 stays 0. In 32 bits the bytes are B, G, R and a fourth
  // that is ignored.
  const Case cases[] = {
      {"16-bit white", 16, {0xFF, 0x7F}, {255, 255, 255}},
      {"16-bit lowest grey", 16, {0x21, 0x04}, {16, 16, 16}},
      {"16-bit black", 16, {0x00, 0x00}, {0, 0, 0}},
      {"16-bit red", 16, {0x00, 0x7C}, {255, 0, 0}},
      {"16-bit blue 30", 16, {0x1E, 0x00}, {0, 0, 248}},
      {"32-bit bytes 10 20 30 40", 32, {10, 20, 30, 40}, {30, 20, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plat::WindowPicture p{1, 1, c.depth, 4, c.pixel};
    // A 16-bit pixel fills only two bytes of its four-byte row. The filler would show up in the
    // result if it were read as a pixel.
    p.rows.resize(4, 0xEE);
    // Starting values that no case expects, so a channel left unwritten is noticed.
    uint8_t rgb[3] = {1, 2, 3};
    ASSERT_TRUE(ConvertScreenToRgb(p, rgb));
    EXPECT_EQ((std::vector<int>{rgb[0], rgb[1], rgb[2]}), c.rgb);
  }
  plat::WindowPicture other{1, 1, 24, 4, Bytes(4)};
  uint8_t rgb[3];
  EXPECT_FALSE(ConvertScreenToRgb(other, rgb));
}

TEST_F(JpegFileTest, SixteenBitRowsAreReadAtTheirPaddedStrideAndTurnedBottomUp) {
  // 1366 * 2 = 2732 is already a multiple of 4, while 1365 * 2 = 2730 is padded by two bytes. The
  // odd width is used below because only there do stride and pixel bytes differ.
  EXPECT_EQ(plat::padded_row_bytes(1366, 16), 2732);
  EXPECT_EQ(plat::padded_row_bytes(1365, 16), 2732);
  constexpr int kWidth = 1365, kHeight = 3, kStride = 2732;
  plat::WindowPicture p{kWidth, kHeight, 16, kStride, Bytes(size_t(kStride) * kHeight, 0xFF)};
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      // Red sits in bits 10 to 14 and blue in bits 0 to 4. Reading rows at 2730 instead of 2732
      // bytes would shift the blue pattern from the second row on.
      const uint16_t word = uint16_t((y + 1) << 10 | (x % 32));  // red counts rows, blue columns
      std::memcpy(&p.rows[size_t(y) * kStride + size_t(x) * 2], &word, 2);
    }
  Bytes rgb(size_t(kWidth) * kHeight * 3);
  ASSERT_TRUE(ConvertScreenToRgb(p, rgb.data()));
  // Indexed by the red level: rows 0 to 2 hold levels 1 to 3, which become 16, 24 and 32.
  const uint8_t levels[4] = {0, 16, 24, 32};
  for (int y = 0; y < kHeight; ++y) {
    // The output is bottom row first, so source row 0 is looked up in the last row.
    const uint8_t* row = &rgb[size_t(kHeight - 1 - y) * kWidth * 3];
    // The columns cover level 0, the lowest step, the cap at 31 and the last pixel before the
    // padding: 1364 % 32 = 20, which gives 8 * 21 = 168.
    for (int x : {0, 1, 31, kWidth - 1}) {
      SCOPED_TRACE(testing::Message() << "row " << y << " column " << x);
      EXPECT_EQ(row[x * 3], levels[y + 1]);
      EXPECT_EQ(row[x * 3 + 2], x % 32 == 0 ? 0 : x % 32 == 31 ? 255 : 8 * (x % 32 + 1));
    }
  }
  p.rows.resize(p.rows.size() - 1);  // shorter than its stride says
  EXPECT_FALSE(ConvertScreenToRgb(p, rgb.data()));
}

TEST_F(JpegFileTest, TheTopRowComesFirstInTheFile) {
  const std::string path = folder / "two.jpg";
  // Eight rows of each so that no chroma block mixes the two.
  const Bytes rgb = BottomUpRgb(8, 16, [](int, int y) {
    return y < 8 ? std::vector<int>{0, 0, 255} : std::vector<int>{255, 0, 0};
  });
  ASSERT_TRUE(JpegFile::RGBToJpegFile(path, rgb.data(), 8, 16, 75));
  std::optional<plat::DecodedImage> image = DecodeFile(path);
  ASSERT_TRUE(image);
  ASSERT_EQ(image->width, 8u);
  ASSERT_EQ(image->height, 16u);
  const std::vector<int> top = RgbAt(*image, 3, 0), bottom = RgbAt(*image, 3, 15);
  // JPEG loses some precision, so the colours are tested with wide limits. Swapped rows or swapped
  // red and blue would still miss them by far.
  EXPECT_GT(top[2], 200);
  EXPECT_LT(top[0], 50);
  EXPECT_GT(bottom[0], 200);
  EXPECT_LT(bottom[2], 50);
  EXPECT_EQ(FilesIn(folder.path()), std::vector<std::string>{"two.jpg"});
}

TEST_F(JpegFileTest, APatternRoundTripsWithinJpegTolerance) {
  constexpr int kWidth = 48, kHeight = 32;
  auto colour = [](int x, int y) {
    // The channels stay within a byte over the whole picture: red reaches 47 * 5 = 235, green 31 *
    // 7 = 217, and blue falls to 255 - 78 * 3 = 21. A wrapped value would make a sharp edge that
    // JPEG blurs.
    return std::vector<int>{x * 5, y * 7, 255 - (x + y) * 3};
  };
  const Bytes rgb = BottomUpRgb(kWidth, kHeight, colour);
  const std::string path = folder / "pattern.jpg";
  ASSERT_TRUE(JpegFile::RGBToJpegFile(path, rgb.data(), kWidth, kHeight, 75));
  std::optional<Bytes> bytes = plat::fs::read_file(path);
  ASSERT_TRUE(bytes);
  // Baseline: a start-of-frame 0 marker, never a progressive one.
  const std::string text(bytes->begin(), bytes->end());
  EXPECT_NE(text.find("\xFF\xC0"), std::string::npos);
  // Inside the scan data an FF byte of the picture is followed by a stuffed 00, so compressed
  // pixels cannot look like this marker.
  EXPECT_EQ(text.find("\xFF\xC2"), std::string::npos);
  std::optional<plat::DecodedImage> image = DecodeFile(path);
  ASSERT_TRUE(image);
  int worst = 0;
  double total = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const std::vector<int> want = colour(x, y), got = RgbAt(*image, x, y);
      for (int i = 0; i < 3; ++i) {
        worst = std::max(worst, std::abs(want[i] - got[i]));
        total += std::abs(want[i] - got[i]);
      }
    }
  // Two limits: the worst single channel may be off by 24, but the mean over all 48 * 32 * 3 =
  // 4608 samples only by 4, which a general colour shift would exceed.
  EXPECT_LE(worst, 24);
  EXPECT_LE(total / (kWidth * kHeight * 3), 4.0);
}

TEST_F(JpegFileTest, AMissingFolderShowsTheBoxAndWritesNothing) {
  // The subfolder is never created, so the file cannot be opened.
  const std::string path = folder / "missing/shot.jpg";
  const Bytes rgb(4 * 4 * 3, 128);
  EXPECT_FALSE(JpegFile::RGBToJpegFile(path, rgb.data(), 4, 4, 75));
  const auto boxes = plat::Journal::entries(plat::JournalKind::message_box);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "JpegFile :\nCan't open " + path + "\n");
  EXPECT_FALSE(plat::fs::exists(path));
  EXPECT_TRUE(FilesIn(folder.path()).empty());
}

TEST_F(JpegFileTest, NoPixelsOrImpossibleSidesGiveFalseWithoutABox) {
  const Bytes rgb(4 * 4 * 3, 128);
  struct Case { const char* name; const uint8_t* bytes; int width, height; };
  // The buffer holds 48 bytes, far less than a side of 16385 needs, so sizes have to be refused
  // before any pixel is read.
  const Case cases[] = {{"no buffer", nullptr, 4, 4},     {"no width", rgb.data(), 0, 4},
                        {"no height", rgb.data(), 4, 0},  {"negative", rgb.data(), -4, 4},
                        {"too wide", rgb.data(), 16385, 1}, {"too tall", rgb.data(), 1, 16385}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(JpegFile::RGBToJpegFile(folder / "x.jpg", c.bytes, c.width, c.height, 75));
  }
  // The box belongs to a file that cannot be opened; bad arguments are reported by the return
  // value alone.
  EXPECT_TRUE(plat::Journal::entries(plat::JournalKind::message_box).empty());
  EXPECT_TRUE(FilesIn(folder.path()).empty());
}

// Run in a child process under a small file-size limit by the test below.
TEST(JpegFileChild, DISABLED_AWriteCutOffByTheSizeLimitLeavesNoFile) {
  // Set by the parent test only. The DISABLED_ prefix keeps an ordinary run from coming here
  // without it.
  const char* dir = std::getenv("TAVREL_JPEG_LIMIT_DIR");
  ASSERT_TRUE(dir);
  test::HeadlessPlatform platform;
  // The names are appended directly, so the folder's path has to end with a slash.
  const std::string big = std::string(dir) + "big.jpg", small = std::string(dir) + "small.jpg";
  // Noise compresses badly: far more than the limit.
  const Bytes noise = BottomUpRgb(400, 400, [](int x, int y) {
    // Unsigned multiplication wraps without undefined behaviour, so the noise is the same on every
    // run.
    const uint32_t h = uint32_t(x * 73856093u) ^ uint32_t(y * 19349663u);
    return std::vector<int>{int(h & 255), int(h >> 8 & 255), int(h >> 16 & 255)};
  });
  // 480000 bytes of noise at quality 95 against a limit of 20000. Going over a file-size limit
  // also raises SIGXFSZ, which by default ends the process, so returning false here means that the
  // signal did not kill it.
  EXPECT_FALSE(JpegFile::RGBToJpegFile(big, noise.data(), 400, 400, 95));
  EXPECT_FALSE(plat::fs::exists(big));
  EXPECT_TRUE(plat::Journal::entries(plat::JournalKind::message_box).empty());
  // The process goes on and can write what fits.
  const Bytes grey(8 * 8 * 3, 100);
  EXPECT_TRUE(JpegFile::RGBToJpegFile(small, grey.data(), 8, 8, 75));
  EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"small.jpg"});
}

TEST_F(JpegFileTest, AFullDiskPartWayGivesFalseAndNoFile) {
  char self[4096];
  // readlink writes no terminating zero, so one byte is kept free for it.
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  self[n] = 0;
  ASSERT_EQ(setenv("TAVREL_JPEG_LIMIT_DIR", folder.path().c_str(), 1), 0);
  // prlimit sets the limit for the child alone, so the parent's own files are not affected. The
  // filter picks the single child test, and the other flag lets it run although it is disabled.
  test::ChildProcess child({"prlimit", "--fsize=20000", self, "--gtest_also_run_disabled_tests",
                            "--gtest_filter=JpegFileChild.*"});
  unsetenv("TAVREL_JPEG_LIMIT_DIR");
  ASSERT_TRUE(child.running());
  std::string output, line;
  while (!(line = child.read_line(60000)).empty()) output += line + "\n";
  // The test program ends with 0 only if its expectations held, so the child's checks count here,
  // with its output as the message.
  EXPECT_EQ(child.stop(), 0) << output;
  EXPECT_EQ(FilesIn(folder.path()), std::vector<std::string>{"small.jpg"});
}

// A headless main window showing `bytes` at `depth` bits.
struct PresentingProc : plat::WindowProc {
  plat::PixelView frame;
  // The picture is drawn only in answer to a paint message, so the messages must be pumped before
  // a capture finds it.
  intptr_t on_message(plat::Hwnd self, uint32_t id, uintptr_t, uintptr_t) override {
    if (id == plat::msg::paint) plat::begin_paint(self).present(frame);
    return 0;
  }
};

class CaptureTest : public JpegFileTest {
 protected:
  // The view keeps a bare pointer to `bytes`, which therefore must outlive the painting. The depth
  // is set before the window is made, and the frame before pump delivers the paint message. A
  // second call makes a new window and puts it in the main window's place.
  void Show(int width, int height, int depth, const Bytes& bytes) {
    ASSERT_TRUE(plat::set_screen_depth(depth));
    plat::WindowParams p;
    p.rect = {0, 0, width, height};
    p.visible = true;
    proc.frame = plat::PixelView{bytes.data(), width, height, width * depth / 8, depth};
    plat::Hwnd w = plat::create_window(plat::WindowClass{"frame"}, p, &proc);
    ASSERT_NE(w, 0u);
    plat::set_main_window(w);
    plat::pump();
  }
  PresentingProc proc;
};

TEST_F(CaptureTest, TheMainWindowIsSavedUprightAtSixteenAndThirtyTwoBits) {
  constexpr int kWidth = 16, kHeight = 16;
  // Top half yellow, bottom half blue, in each depth's own layout.
  Bytes at32(size_t(kWidth) * kHeight * 4), at16(size_t(kWidth) * kHeight * 2);
  for (int i = 0; i < kWidth * kHeight; ++i) {
    const bool top = i < kWidth * kHeight / 2;
    // Yellow is full red and green: 0xFFFFFF00 with alpha on top, or the upper eleven bits in
    // 5-6-5. Blue is the lowest byte, or the lowest five bits.
    const uint32_t bgra = top ? 0xFFFFFF00u : 0xFF0000FFu;
    const uint16_t rgb565 = top ? 0xFFE0 : 0x001F;
    std::memcpy(&at32[size_t(i) * 4], &bgra, 4);
    std::memcpy(&at16[size_t(i) * 2], &rgb565, 2);
  }
  for (int depth : {32, 16}) {
    SCOPED_TRACE(depth);
    Show(kWidth, kHeight, depth, depth == 32 ? at32 : at16);
    const std::string path = folder / ("shot" + std::to_string(depth) + ".jpg");
    ASSERT_TRUE(CaptureScreenToJpeg(path, 75));
    std::optional<plat::DecodedImage> image = DecodeFile(path);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, uint32_t(kWidth));
    // The first and last rows lie deep inside their halves, away from the colour edge, so a
    // tolerance of 12 is enough. An upside-down file would swap them.
    for (auto [y, want] : {std::pair{0, std::vector<int>{255, 255, 0}},
                          std::pair{kHeight - 1, std::vector<int>{0, 0, 255}}}) {
      const std::vector<int> got = RgbAt(*image, 5, uint32_t(y));
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 12) << "row " << y;
    }
  }
}

TEST_F(CaptureTest, OtherDepthsAndNoWindowWriteNothing) {
  // No window has been shown yet in this test, so there is no main window to capture.
  EXPECT_FALSE(CaptureScreenToJpeg(folder / "none.jpg", 75));
  for (int depth : {8, 24}) {
    SCOPED_TRACE(depth);
    // 64 bytes are enough for 4 x 4 pixels at either depth, so the refusal comes from the depth
    // and not from a short buffer.
    Show(4, 4, depth, Bytes(4 * 4 * 4, 0x55));
    EXPECT_FALSE(CaptureScreenToJpeg(folder / "shot.jpg", 75));
  }
  EXPECT_TRUE(FilesIn(folder.path()).empty());
  EXPECT_TRUE(plat::Journal::entries(plat::JournalKind::message_box).empty());
}

}  // namespace jpeg_file_test
