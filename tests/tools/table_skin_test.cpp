// The default skin the build draws: every picture of its table loads and
// decodes through the engine with its size and frame count, every sound is
// there, the ini and the character pictures read back, and two runs write
// the same bytes.
#include "tools/table_skin/table_skin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "engine/core/resource_module.h"
#include "engine/scene/view_object.h"
#include "platform/file_system.h"
#include "platform/glyph_source.h"
#include "platform/image_decoder.h"
#include "panels/emoticon_code_table.h"
#include "panels/system_chat_box.h"
#include "platform/profile.h"
#include "tests/support/default_skin_table_wnd.h"
#include "tests/support/headless_platform.h"
#include "tests/support/widget_test_bed.h"
#include "tools/table_skin/skin_painter.h"
#include "tools/table_skin/skin_text.h"

namespace table_skin_test {

TEST(DefaultSkin, EveryPictureAndSoundLoadsThroughTheEngine) {
  std::vector<std::vector<uint8_t>> packs;  // read in place until the engine goes
  test::WidgetTestBed bed;
  SkinPainter painter;
  packs.push_back(BuildSkinPack(painter, SkinPack::frame));
  packs.push_back(BuildSkinPack(painter, SkinPack::common));
  for (auto& pack : packs) bed.root()->LoadPackMemory(pack.data(), uint32_t(pack.size()));
  for (const SkinRow& row : SkinPictures()) {
    SCOPED_TRACE(row.name);
    const ImageFrameRecord frame = bed.Picture(row.name);
    ASSERT_NE(frame.image, nullptr);
    EXPECT_EQ(frame.image->width, row.width);
    EXPECT_EQ(frame.image->height, row.height);
    EXPECT_EQ(frame.image->frames, SkinFrameCount(row));
    // Drawn, not left empty: some pixel of the first frame shows.
    bool shows = false;
    for (uint32_t i = 0; i < uint32_t(row.width) * row.height && !shows; ++i)
      shows = frame.image->pixels[i * 4 + 3] != 0;
    EXPECT_TRUE(shows);
  }
  for (const SkinSound& sound : SkinSounds()) {
    SCOPED_TRACE(sound.name);
    EXPECT_NE(bed.resources()->GetDataPointer(MakeNameKey(std::string(sound.name) + ".sound")),
              nullptr);
  }
}

// The chat and its board find every emoticon's animation and small face,
// and the board its page buttons, each named once.
TEST(DefaultSkin, EveryEmoticonHasItsAnimationAndSmallFace) {
  std::map<std::string, int> names;
  for (const SkinRow& row : SkinPictures()) ++names[row.name];
  for (const auto& [name, count] : names) EXPECT_EQ(count, 1) << name;
  for (const char* code : EmoticonCodeTable) {
    EXPECT_EQ(names.count(std::string("wzf") + (code + 1)), 1u) << code;
    EXPECT_EQ(names.count(std::string("wzfs") + (code + 1)), 1u) << code;
  }
  EXPECT_EQ(names.count("wzf向前翻页"), 1u);
  EXPECT_EQ(names.count("wzf向后翻页"), 1u);
}

// The chat shows an emoticon's animation from its first frame on: every
// frame is the face (its disc covers the middle, where a ring of dots would
// leave a hole), and an animation's frames differ, so that it moves.
TEST(DefaultSkin, TheChatsEmoticonsAreFacesFromTheirFirstFrame) {
  std::vector<std::vector<uint8_t>> packs;
  test::WidgetTestBed bed;
  SkinPainter painter;
  packs.push_back(BuildSkinPack(painter, SkinPack::common));
  bed.root()->LoadPackMemory(packs[0].data(), uint32_t(packs[0].size()));
  for (const char* code : EmoticonCodeTable) {
    const std::string name = std::string("wzf") + (code + 1);
    SCOPED_TRACE(name);
    ImageFrameRecord frame = bed.Picture(name.c_str());
    ASSERT_NE(frame.image, nullptr);
    const uint32_t w = frame.image->width, h = frame.image->height;
    std::vector<std::vector<uint8_t>> frames;
    ASSERT_LE(frame.image->frames_per_row, 1u);  // the frames one under another
    ASSERT_GE(frame.image->size, w * h * 4 * frame.image->frames);
    for (uint32_t f = 0; f < frame.image->frames; ++f) {
      const uint8_t* pixels = frame.image->pixels + size_t(f) * w * h * 4;
      // The middle ninth of the frame is covered.
      int covered = 0, all = 0;
      for (uint32_t y = h / 3; y < 2 * h / 3; ++y)
        for (uint32_t x = w / 3; x < 2 * w / 3; ++x, ++all)
          covered += pixels[(y * w + x) * 4 + 3] != 0;
      EXPECT_EQ(covered, all) << "frame " << f;
      frames.emplace_back(pixels, pixels + size_t(w) * h * 4);
    }
    // (A face painted for another use is a still picture of one frame.)
    if (frames.size() > 1) {
      EXPECT_NE(frames[0], frames[1]);
    }
  }
}

// The chat bar's face index, in the common pack: one face a code, in the
// code table's order, each with its small face among the pictures.
TEST(DefaultSkin, TheFaceIndexNamesEveryEmoticon) {
  std::vector<std::vector<uint8_t>> packs;  // read in place until the engine goes
  test::WidgetTestBed bed;
  SkinPainter painter;
  packs.push_back(BuildSkinPack(painter, SkinPack::common));
  bed.root()->LoadPackMemory(packs[0].data(), uint32_t(packs[0].size()));
  const ResourceEntry* entry = bed.resources()->GetData(MakeNameKey(kEmoticonIndexResource));
  ASSERT_NE(entry, nullptr);
  const std::vector<EmoticonIndexEntry> faces = ParseEmoticonIndex(
      std::string_view(reinterpret_cast<const char*>(entry->data.get()), entry->size));
  ASSERT_EQ(faces.size(), EMOTICON_CODE_COUNT);
  for (size_t i = 0; i < faces.size(); ++i) {
    EXPECT_EQ("#" + faces[i].name, EmoticonCodeTable[i]);
    EXPECT_EQ(faces[i].number, int32_t(i));
    EXPECT_TRUE(bed.Picture(("wzfs" + faces[i].name).c_str()).image) << faces[i].name;
  }
}

TEST(DefaultSkin, GlyphStripsHoldOneCellPerCharacter) {
  for (const SkinRow& row : SkinPictures()) {
    if (row.kind != SkinKind::glyphs) continue;
    SCOPED_TRACE(row.name);
    EXPECT_EQ(SkinFrameCount(row), int(SplitGbk(row.caption).size()));
  }
  const SkinRow* words = nullptr;
  for (const SkinRow& row : SkinPictures())
    if (std::string(row.name) == "word_waitmatchstart") words = &row;
  ASSERT_NE(words, nullptr);
  EXPECT_EQ(words->width, 40);
  EXPECT_EQ(words->height, 42);
  EXPECT_EQ(SkinFrameCount(*words), 18);  // 17 characters and the colon
}

// Every strip of digits holds its 0 whole: across the 0's middle row its
// left and right strokes are alike (a 0 cut by its cell kept its left stroke
// and lost most of its right one).
TEST(DefaultSkin, DigitStripsHoldTheirZeroWhole) {
  test::HeadlessPlatform platform;
  SkinPainter painter;
  int strips = 0;
  for (const SkinRow& row : SkinPictures()) {
    if (row.kind != SkinKind::glyphs || std::string(row.caption).rfind("0123456789", 0) != 0)
      continue;
    SCOPED_TRACE(row.name);
    ++strips;
    const SkinBitmap digits = painter.Paint(row);
    const uint32_t* zero = digits.pixels.data();  // frame 0
    const auto strong = [&](int x, int y) { return (zero[size_t(y) * digits.width + x] >> 24) >= 128; };
    int top = digits.height, bottom = -1, left = digits.width, right = -1;
    for (int y = 0; y < digits.height; ++y)
      for (int x = 0; x < digits.width; ++x)
        if (strong(x, y)) {
          top = std::min(top, y), bottom = std::max(bottom, y);
          left = std::min(left, x), right = std::max(right, x);
        }
    ASSERT_GE(bottom, top);
    const int middle = (top + bottom) / 2, centre2 = left + right;  // twice the centre
    int left_stroke = 0, right_stroke = 0;
    for (int x = left; x <= right; ++x)
      if (strong(x, middle)) (2 * x < centre2 ? left_stroke : right_stroke) += 1;
    EXPECT_LE(std::abs(left_stroke - right_stroke), 1)
        << left_stroke << " pixels on the left, " << right_stroke << " on the right";
    EXPECT_GT(right_stroke, 1);
  }
  EXPECT_GE(strips, 10);
}

// A joker's face writes its two characters one above the other, apart: each
// face size's middle shows two runs of inked rows with paper between.
TEST(DefaultSkin, AJokersTwoCharactersDoNotRunIntoEachOther) {
  test::HeadlessPlatform platform;
  SkinPainter painter;
  int sizes = 0;
  for (const SkinRow& row : SkinPictures()) {
    if (row.kind != SkinKind::card_faces || std::string(row.name).rfind("牌正面", 0) != 0) continue;
    ++sizes;
    const SkinBitmap faces = painter.Paint(row);
    for (int frame : {52, 53}) {
      SCOPED_TRACE(std::string(row.name) + " frame " + std::to_string(frame));
      const uint32_t* face = faces.pixels.data() + size_t(frame) * faces.width * faces.height;
      int runs = 0;
      bool inked_before = false;
      // Below the corner's index, above the bottom edge; the middle half.
      for (int y = faces.height / 5; y < faces.height * 9 / 10; ++y) {
        bool inked = false;
        for (int x = faces.width / 4; x < faces.width * 3 / 4; ++x) {
          const uint32_t p = face[size_t(y) * faces.width + x];
          inked = inked || std::min({p & 0xFF, (p >> 8) & 0xFF, (p >> 16) & 0xFF}) < 0xD0;
        }
        runs += inked && !inked_before;
        inked_before = inked;
      }
      EXPECT_EQ(runs, 2);
    }
  }
  EXPECT_EQ(sizes, 4);
}

// The side bar's page tabs: the chosen one (held down, frame 2) stands out
// over any tab not chosen, whichever two they are, and runs into its page
// (square and filled down to its bottom row); the tabs not chosen look
// alike, so that none looks chosen by its colour, and lighten under the
// pointer.
TEST(DefaultSkin, TheChosenPageTabStandsOutOverTheOthers) {
  test::HeadlessPlatform platform;
  SkinPainter painter;
  std::vector<SkinBitmap> tabs;
  for (const SkinRow& row : SkinPictures())
    for (const char* tab : {"btnAdvertTab", "btnScoreTab", "btnDepositTab"})
      if (std::string(row.name) == tab) tabs.push_back(painter.Paint(row));
  ASSERT_EQ(tabs.size(), 3u);
  auto pixel = [](const SkinBitmap& b, int frame, int x, int y) {
    return b.pixels[(size_t(frame) * b.height + size_t(y)) * b.width + size_t(x)];
  };
  // The plate halfway down its left end, clear of the caption; its lightness.
  auto plate = [&](const SkinBitmap& b, int frame) {
    return pixel(b, frame, 4, b.height / 2) & 0xFFFFFF;
  };
  auto light = [](uint32_t p) {
    return 0.11 * (p & 0xFF) + 0.59 * (p >> 8 & 0xFF) + 0.3 * (p >> 16 & 0xFF);
  };
  for (const SkinBitmap& chosen : tabs) {
    EXPECT_EQ(pixel(chosen, 2, 0, chosen.height - 1) >> 24, 0xFFu);
    EXPECT_EQ(pixel(chosen, 0, 0, chosen.height - 1) >> 24, 0u);
    EXPECT_GT(light(plate(chosen, 1)), light(plate(chosen, 0)));
    for (const SkinBitmap& other : tabs) {
      EXPECT_EQ(plate(other, 0), plate(chosen, 0));
      EXPECT_GT(light(plate(chosen, 2)), light(plate(other, 1)) + 20);
    }
  }
}

TEST(DefaultSkin, TwoRunsWriteTheSameFiles) {
  test::HeadlessPlatform platform;
  const std::string root = platform.folders().data();
  const std::string a = root + "a/", b = root + "b/";
  ASSERT_TRUE(WriteDefaultSkin(a));
  ASSERT_TRUE(WriteDefaultSkin(b));
  ASSERT_TRUE(WriteCharacterPictures(a + "hall/"));
  ASSERT_TRUE(WriteCharacterPictures(b + "hall/"));
  for (const char* file : {"skins/frame.wzr", "skins/common.wzr", "skins/skin.ini",
                           "skins/commdlg.bmp", "hall/Share/Image/Character/0/32x32.png",
                           "hall/Share/Image/Character/0/48x48.png",
                           "hall/Share/Image/Character/0/135x270.png"}) {
    SCOPED_TRACE(file);
    const auto first = plat::fs::read_file(a + file);
    const auto second = plat::fs::read_file(b + file);
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(first->empty());
    EXPECT_EQ(*first, *second);
  }
}

// The tests read the packs the build drew (test::DefaultSkinPacks): they are
// the packs a drawing gives now, in the real glyphs and in the box glyphs.
TEST(DefaultSkin, ThePacksTheBuildDrewAreTheDrawnOnes) {
  for (const bool boxes : {false, true}) {
    SCOPED_TRACE(boxes ? "box glyphs" : "real glyphs");
    test::HeadlessPlatform platform;
    if (boxes) plat::use_box_glyphs_for_test();
    const std::string folder = test::BuiltSkinFolder(boxes);
    SkinPainter painter;
    const auto frame = plat::fs::read_file(folder + "frame.wzr");
    const auto common = plat::fs::read_file(folder + "common.wzr");
    ASSERT_TRUE(frame && common) << "the build draws them into " << folder;
    EXPECT_EQ(*frame, BuildSkinPack(painter, SkinPack::frame));
    EXPECT_EQ(*common, BuildSkinPack(painter, SkinPack::common));
    // The installed skin is the one written.
    const std::string installed = platform.folders().data() + std::string("installed/");
    const std::string written = platform.folders().data() + std::string("written/");
    ASSERT_TRUE(test::InstallDefaultSkin(installed));
    ASSERT_TRUE(WriteDefaultSkin(written));
    for (const char* file : {"skins/frame.wzr", "skins/common.wzr", "skins/skin.ini",
                             "skins/commdlg.bmp"}) {
      SCOPED_TRACE(file);
      EXPECT_EQ(plat::fs::read_file(installed + file), plat::fs::read_file(written + file));
    }
  }
}

TEST(DefaultSkin, TheIniAndTheCharacterPicturesReadBack) {
  test::HeadlessPlatform platform;
  const std::string folder = platform.folders().data() + std::string("p/");
  ASSERT_TRUE(WriteDefaultSkin(folder));
  const std::string ini = folder + "skins/skin.ini";
  EXPECT_EQ(plat::profile_value("CommColors", "WaitBarfg", ini), "46 70 26");
  EXPECT_EQ(plat::profile_value("CommColors", "WaitBarbg", ini), "115 148 66");
  const auto bitmap_name = plat::profile_value("BitmapResource", "CommDlgBK", ini);
  ASSERT_TRUE(bitmap_name);
  const auto bitmap = plat::fs::read_file(folder + "skins/" + *bitmap_name);
  ASSERT_TRUE(bitmap);
  EXPECT_TRUE(plat::decode_image(*bitmap, plat::ImageFormat::bmp));

  const std::pair<int, plat::Size> sizes[] = {{1, {32, 32}}, {2, {48, 48}}, {3, {135, 270}}};
  for (auto [kind, size] : sizes) {
    const std::vector<uint8_t> png = CharacterPicture(kind);
    const auto image = plat::decode_image(png, plat::ImageFormat::png);
    ASSERT_TRUE(image) << kind;
    EXPECT_EQ(int(image->width), size.width);
    EXPECT_EQ(int(image->height), size.height);
  }
}

}  // namespace table_skin_test
