// Cursor files the tests write: a .cur keeps its hot spot and mask, a .ani
// gives its frames, order and rates and steps in sixtieths of a second as the
// loop runs; malformed files give no cursor and a log line.
#include "platform/cursor_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/cursor.h"
#include "platform/journal.h"
#include "platform/message_loop.h"
#include "tests/support/cursor_writer.h"
#include "tests/support/headless_platform.h"
#include "tests/support/image_writers.h"
#include "tests/support/temp_folder.h"

namespace cursor_file_test {

using test::Bytes;

// A 4 x 4 cursor of one colour, its top-left pixel masked out.
Bytes Cur(uint8_t blue, uint16_t hot_x = 1, uint16_t hot_y = 2, uint32_t side = 4) {
  test::Picture p;
  p.width = p.height = side;
  // Pixels are stored blue, green, red, alpha. Only the blue byte varies between the cursors made
  // here, so it tells the frames of an animation apart.
  for (uint32_t i = 0; i < side * side; ++i) p.bgra.insert(p.bgra.end(), {blue, 0x20, 0x30, 0xFF});
  std::vector<uint8_t> mask(side * side, 0);
  mask[0] = 1;
  return test::write_ico(p, test::BmpOptions{}, mask, true, hot_x, hot_y);
}

class CursorFiles : public ::testing::Test {
 protected:
  // Goes through a real file so that the path-taking loader is what runs; a result of 0 means no
  // cursor.
  plat::Cursor Load(const Bytes& bytes, const char* name = "c.ani") {
    const std::string path = folder / name;
    test::write_text(path, std::string(bytes.begin(), bytes.end()));
    return plat::load_cursor_file(path);
  }
  test::HeadlessPlatform platform;
  test::TempFolder folder;
};

TEST_F(CursorFiles, StillCursorKeepsItsHotSpotAndMask) {
  const plat::Cursor c = Load(Cur(0x10, 3, 1), "arrow.cur");
  ASSERT_NE(c, 0u);
  auto picture = plat::cursor_picture(c);
  ASSERT_TRUE(picture);
  ASSERT_EQ(picture->frames.size(), 1u);
  EXPECT_TRUE(picture->steps.empty());
  const plat::CursorFrame& f = picture->frames[0];
  EXPECT_EQ(f.width, 4u);
  EXPECT_EQ(f.hot_x, 3);
  EXPECT_EQ(f.hot_y, 1);
  // Four bytes a pixel: byte 3 is the alpha of the top-left pixel, cleared by the mask, and bytes
  // 4 to 7 are its right neighbour, which must keep its colour and full alpha.
  EXPECT_EQ(f.pixels[3], 0);  // masked
  EXPECT_EQ((std::vector<uint8_t>(f.pixels.begin() + 4, f.pixels.begin() + 8)),
            (std::vector<uint8_t>{0x10, 0x20, 0x30, 0xFF}));
  EXPECT_EQ(plat::cursor_picture(plat::system_cursor(plat::SystemCursor::arrow)), nullptr);
}

TEST_F(CursorFiles, AnimatedCursorStepsThroughItsSequence) {
  test::AniOptions o;
  o.sequence = {0, 1, 2, 1};
  o.rates = {6, 12, 6, 3};  // 100, 200, 100 and 50 ms
  const plat::Cursor c = Load(test::write_ani({Cur(1), Cur(2), Cur(3)}, o));
  ASSERT_NE(c, 0u);
  auto picture = plat::cursor_picture(c);
  ASSERT_EQ(picture->frames.size(), 3u);
  // Byte 4 is the blue of the second pixel, as the first is masked out; Cur(3) put 3 there.
  EXPECT_EQ(picture->frames[2].pixels[4], 3);
  ASSERT_EQ(picture->steps.size(), 4u);
  EXPECT_EQ(picture->steps[3].frame, 1u);
  EXPECT_EQ(picture->steps[1].jiffies, 12u);

  plat::set_cursor(c);
  // Cleared after the cursor is set, so that only the steps made by the loop below are counted.
  plat::Journal::clear();
  std::vector<int64_t> frames;
  // Turns of 10 ms are shorter than the shortest step of 50 ms, so no step can be skipped between
  // two pumps.
  for (int t = 0; t < 55; ++t) {  // 550 ms: once round (450 ms) and into the next
    platform.clock().advance(10);
    plat::pump();
  }
  for (const auto& e : plat::Journal::entries(plat::JournalKind::cursor))
    if (e.text == "frame") frames.push_back(e.values[1]);
  // Frame 0 shows from the start and is not listed. The changes fall at 100, 300, 400, 450 and 550
  // ms, the last on the final turn of the loop.
  EXPECT_EQ(frames, (std::vector<int64_t>{1, 2, 1, 0, 1}));
}

TEST_F(CursorFiles, MalformedFilesGiveNoCursor) {
  const Bytes good = test::write_ani({Cur(1), Cur(2)});
  // Each change is made to a fresh copy of the good file, so a case carries one defect only.
  auto with = [&](auto change) {
    Bytes b = good;
    change(b);
    return b;
  };
  test::AniOptions bad_seq;
  // Two frames allow the indices 0 and 1 only.
  bad_seq.sequence = {0, 5};
  test::AniOptions short_rates;
  // One rate for two steps: without a sequence each frame is a step of its own.
  short_rates.rates = {6};
  test::AniOptions miscounted;
  miscounted.frames = 3;
  std::vector<Bytes> many(65, Cur(1));
  struct Case {
    const char* name;
    Bytes bytes;
  };
  // In a RIFF file bytes 4 to 7 hold the size, low byte first, so the two 0xFF bytes claim at
  // least 65535 bytes, far more than two 4 x 4 frames fill. Byte 16 is the low byte of the first
  // chunk's size, here the header's, which 8 makes too short. The 65 frames and the side of 257
  // each lie one past their limit.
  const Case cases[] = {
      {"empty", {}},
      {"not a cursor", Bytes(64, 0x41)},
      {"truncated", Bytes(good.begin(), good.begin() + long(good.size() / 2))},
      {"RIFF size past the end", with([](Bytes& b) { b[4] = 0xFF; b[5] = 0xFF; })},
      {"header cut short", with([](Bytes& b) { b[16] = 8; })},
      {"a sequence names a missing frame", test::write_ani({Cur(1), Cur(2)}, bad_seq)},
      {"rates shorter than the steps", test::write_ani({Cur(1), Cur(2)}, short_rates)},
      {"frames miscounted", test::write_ani({Cur(1), Cur(2)}, miscounted)},
      {"more than 64 frames", test::write_ani(many)},
      {"a frame over 256 pixels", test::write_ani({Cur(1, 0, 0, 257)})},
      {"a frame that is no icon", test::write_ani({Bytes(40, 7)})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Counted anew for each case, so a line logged for an earlier one cannot satisfy the check.
    const size_t lines = platform.log_lines().size();
    EXPECT_EQ(Load(c.bytes), 0u);
    EXPECT_GT(platform.log_lines().size(), lines);
  }
  EXPECT_EQ(plat::load_cursor_file(folder / "missing.cur"), 0u);
}

// Writes the fuzz seed corpus when TAVREL_WRITE_CORPUS names its folder;
// otherwise checks that the stored seeds still read.
TEST_F(CursorFiles, SeedCorpusReads) {
  // Writing does not replace the check: the stored seeds under TAVREL_SOURCE_DIR are read below in
  // either case.
  if (const char* to = std::getenv("TAVREL_WRITE_CORPUS")) {
    test::AniOptions o;
    o.sequence = {1, 0};
    o.rates = {3, 9};
    // The names start with a slash because they are appended directly to the folder's name.
    const std::pair<const char*, Bytes> seeds[] = {
        {"/still.cur", Cur(9, 1, 1)},
        {"/plain.ani", test::write_ani({Cur(1), Cur(2)})},
        {"/sequenced.ani", test::write_ani({Cur(1), Cur(2)}, o)},
    };
    for (const auto& [name, bytes] : seeds)
      test::write_text(std::string(to) + name, std::string(bytes.begin(), bytes.end()));
  }
  const char* source = std::getenv("TAVREL_SOURCE_DIR");
  // Must stop the test here, since a std::string cannot be built from a null pointer.
  ASSERT_NE(source, nullptr);
  int seeds = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::string(source) + "/fuzz/corpus/cursor_file")) {
    const std::string bytes = test::read_text(entry.path());
    // The seeds go to the parser as bytes in memory, without load_cursor_file.
    EXPECT_TRUE(plat::read_cursor_file(
        {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}))
        << entry.path();
    ++seeds;
  }
  // An empty folder would pass the loop without checking anything; the count prevents that, and
  // must change when a seed is added or removed.
  EXPECT_EQ(seeds, 3);
}

}  // namespace cursor_file_test
