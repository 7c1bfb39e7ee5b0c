// Long names where the table draws them, read back from the pixels: a table
// of names (31 bytes of Chinese, 31 Latin letters, names that look like
// markup, shorter ones) on the six seat plates and on the result board of
// both room kinds, at the window sizes players use.  Each name shows whole
// or as its first characters and "..", inside its box: on a plate the
// middle half of the plate and 56 pixels (along the plate's length on the
// side seats), beside the character picture where it fits there whole and
// over it where a longer name needs the room; on the result board before the
// silver column, or before the 串三户 badge in a score room.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/core/image_object.h"
#include "table/game/game_player_board.h"
#include "table/game/result_board.h"
#include "tests/support/glyph_runs.h"
#include "tests/support/png_writer.h"
#include "tests/table/game/turn_end_view.h"

namespace long_names_test {

struct NameCase {
  const char* what;
  const char* name;
  bool full;  // fills the 31 bytes of the field: too long for every box
};

// One a chair; the own chair is 0.
const NameCase kNames[6] = {
    {"31 bytes of Chinese", "长长长长长长长长长长长长长长长W", true},
    {"31 Latin letters", "abcdefghijklmnopqrstuvwxyzABCDE", true},
    {"tags", "<size=40><c=255>大大大大大大大", false},
    {"a link, colour letters and a face", "<url=http://e.x>u<>#r粗#嗯哈", false},
    {"short", "Bob", false},
    {"twenty bytes", "二十个字节的名字长长", false},
};

struct WindowSize {
  int width, height;
};
const WindowSize kSizes[] = {{1920, 1080}, {1280, 1024}, {1050, 600}, {1024, 768}};

// The plate's name: 宋体 14 in 0x22D6F4; the character picture the test
// gives every player is pure red.
constexpr uint32_t kPlateNameColour = 0x22D6F4;
constexpr uint32_t kPictureColour = 0x0000FF;
constexpr int kPlateFont = 14;
// The plate's rims at each end: a name stays inside them.
constexpr int kRim = 4;

// Pictures drawn through a canvas may lose a shade in the blend.
bool Near(uint32_t a, uint32_t b) {
  for (int shift : {0, 8, 16})
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 2) return false;
  return true;
}

class LongNames : public ::testing::TestWithParam<WindowSize> {
 protected:
  void SetUp() override {
    t.app().SeatTable(0);
    for (int c = 0; c < 6; ++c) {
      UserRecord* u = t.app().GetSeatUser(c);
      std::memset(u->nickname, 0, sizeof u->nickname);
      std::memcpy(u->nickname, kNames[c].name, std::strlen(kNames[c].name));
      u->state = 0;  // character 0: the picture below
    }
    t.scene().AddPicture("Character0Type1", 32, 32, {kPictureColour});
    view = t.MakeView<test::TurnEndView>();
    for (int c = 0; c < 6; ++c) view->Boards[view->SeatOfChair(c)]->SetChair(c);
    t.scene().Frames(3);
  }

  void Keep(const std::string& what) {
    if (!std::getenv("TAVREL_KEEP_PICTURES")) return;
    const std::vector<uint32_t> rgb = t.scene().ScreenRgb();
    std::vector<uint8_t> bgra(rgb.size() * 4);
    for (size_t i = 0; i < rgb.size(); ++i) {
      bgra[i * 4] = uint8_t(rgb[i]);
      bgra[i * 4 + 1] = uint8_t(rgb[i] >> 8);
      bgra[i * 4 + 2] = uint8_t(rgb[i] >> 16);
      bgra[i * 4 + 3] = 0xFF;
    }
    std::filesystem::create_directories("screenshots");
    test::WritePng("screenshots/long_names_" + what + "_" + std::to_string(GetParam().width) +
                       "x" + std::to_string(GetParam().height) + ".png",
                   bgra.data(), t.scene().width(), t.scene().height());
  }

  test::TableFixture t{GetParam().width, GetParam().height};
  test::TurnEndView* view = nullptr;
};

// ---- the plates -------------------------------------------------------------

// A plate on the screen, read along its length: `along` 0 is the plate
// canvas's left column, wherever the plate turns it.
struct PlateOnScreen {
  int seat = 0;
  int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
  int length = 0;

  bool Vertical() const { return seat == 1 || seat == 2 || seat == 4 || seat == 5; }
  // The screen point `along` the plate's length on the line `across`
  // (a screen column of a side plate, a row of the others).
  POINT At(int along, int across) const {
    if (!Vertical()) return {left + along, across};
    // Turned 270 degrees on the left, the start lies at the top; turned 90
    // on the right, at the bottom.
    return seat <= 2 ? POINT{across, top + along} : POINT{across, bottom - 1 - along};
  }
  bool Inside(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
  // Between the rims along its length.
  bool InsideRims(int x, int y) const {
    if (!Inside(x, y)) return false;
    const int a = Vertical() ? y - top : x - left;
    return a >= kRim && a < length - kRim;
  }
};

PlateOnScreen PlateOf(CGamePlayerBoard* board, int seat) {
  CCanvasObject* plate = board->GetPlate();
  PlateOnScreen p;
  p.seat = seat;
  p.length = plate->GetPixelWidth();
  const int w = p.Vertical() ? plate->GetPixelHeight() : plate->GetPixelWidth();
  const int h = p.Vertical() ? plate->GetPixelWidth() : plate->GetPixelHeight();
  p.left = int(plate->GetX() - w / 2.0);
  p.top = int(plate->GetY() - h / 2.0);
  p.right = p.left + w;
  p.bottom = p.top + h;
  return p;
}

// Along a plate: the first and last places of its pixels of a colour, and
// the middle of them across.
struct Extent {
  int first = 1 << 30, last = -1;
  int across_min = 1 << 30, across_max = -1;
  bool Empty() const { return last < 0; }
};

TEST_P(LongNames, EachPlateShowsItsNameInsideItsBox) {
  Keep("plates");
  RECT area;
  view->GetViewRect(&area);
  std::vector<PlateOnScreen> plates;
  for (int seat = 0; seat < 6; ++seat)
    plates.push_back(PlateOf(dynamic_cast<CGamePlayerBoard*>(view->Boards[seat]), seat));

  // No name pixel anywhere on the table but between a plate's rims.
  int outside = 0;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) {
      if (!Near(t.scene().ScreenPixel(x, y), kPlateNameColour)) continue;
      if (std::none_of(plates.begin(), plates.end(),
                       [&](const PlateOnScreen& p) { return p.InsideRims(x, y); }))
        ++outside;
    }
  EXPECT_EQ(outside, 0) << "name pixels outside every plate's rims";

  for (const PlateOnScreen& p : plates) {
    const int chair = view->ChairOfSeat(p.seat);
    const NameCase& c = kNames[chair];
    SCOPED_TRACE(std::string("seat ") + std::to_string(p.seat) + ": " + c.what);
    const int across_size = p.Vertical() ? p.right - p.left : p.bottom - p.top;
    const int across_start = p.Vertical() ? p.left : p.top;
    Extent name, picture;
    for (int a = 0; a < p.length; ++a)
      for (int k = 0; k < across_size; ++k) {
        const POINT at = p.At(a, across_start + k);
        const uint32_t pixel = t.scene().ScreenPixel(at.x, at.y);
        Extent* e = Near(pixel, kPlateNameColour) ? &name
                    : Near(pixel, kPictureColour) ? &picture
                                                  : nullptr;
        if (!e) continue;
        e->first = std::min(e->first, a);
        e->last = std::max(e->last, a);
        e->across_min = std::min(e->across_min, across_start + k);
        e->across_max = std::max(e->across_max, across_start + k);
      }
    ASSERT_FALSE(name.Empty());
    ASSERT_FALSE(picture.Empty());
    // The name's box: half the plate and 56 pixels, centred on it.
    const int box = p.length / 2 + 56;
    EXPECT_GE(name.first, p.length / 2 - box / 2);
    EXPECT_LE(name.last + 1, p.length / 2 - box / 2 + box);
    // A name that fits beside the picture keeps clear of it.
    if (std::string(c.name) == "Bob") {
      EXPECT_LT(picture.last + 1, name.first);
    }
    // Across, the name lies on the plate.
    EXPECT_GE(name.across_min, across_start);
    EXPECT_LT(name.across_max, across_start + across_size);

    // Read along the name's middle: the name whole, or its start and "..".
    const int line = (name.across_min + name.across_max) / 2;
    const std::vector<test::GlyphRun> runs = test::FirstText(test::GlyphRuns(0, p.length, [&](int a) {
      const POINT at = p.At(a, line);
      return Near(t.scene().ScreenPixel(at.x, at.y), kPlateNameColour);
    }));
    const std::string shown = test::ShownName(runs, c.name, kPlateFont);
    EXPECT_FALSE(shown.empty()) << "the runs are neither the name nor a cut of it";
    if (c.full) {
      EXPECT_NE(shown, c.name) << "a full name fits no plate";
    }
    if (std::string(c.name) == "Bob") {
      EXPECT_EQ(shown, "Bob");
    }
  }
}

// ---- the result board -------------------------------------------------------

TEST_P(LongNames, TheResultBoardEndsEachNameBeforeTheNextColumn) {
  std::vector<int32_t> over(kOverWords, 0);
  for (int c = 0; c < 6; ++c) over[size_t(kOverFinishPlace + c)] = c + 1;
  for (int i = 0; i < 6 * 49; ++i) over[size_t(kOverRemainingCards + i)] = -1;
  over[kOverStandoffChair] = -1;
  over[kOverSweep] = 1;  // the badge beside the own block's first row
  for (bool silver : {true, false}) {
    SCOPED_TRACE(silver ? "silver room" : "score room");
    t.app().GetRoomInfo().roomFlags = silver ? int32_t(kRoomFlagSilver) : 0;
    for (int c = 0; c < 6; ++c) over[size_t(kOverSilverChange + c)] = -123456;
    t.app().GetGameTableState().LoadResultsBlock(reinterpret_cast<const uint8_t*>(over.data()));
    view->ShowResultBoard();
    t.scene().Frames(2);
    Keep(silver ? "result_silver" : "result_score");
    auto* board = dynamic_cast<CCanvasObject*>(view->ResultBoard);
    ASSERT_NE(board, nullptr);
    // What follows a name on its row: the silver column, or the badge.
    int next = kResultSilverX;
    if (!silver) {
      CImageObject* badge = view->ResultBadge();
      ASSERT_TRUE(badge && badge->IsVisible());
      next = int(badge->GetLeft() - board->GetLeft());
    }
    for (const ResultRow& row : ResultRows(0)) {
      const NameCase& c = kNames[row.chair];
      SCOPED_TRACE(c.what);
      const uint32_t colour = row.own ? kResultOwnColour : kResultOtherColour;
      const POINT at = ResultNamePoint(silver, row);
      const int line = at.y + kResultNameFont / 2;
      const std::vector<test::GlyphRun> runs = test::FirstText(
          test::GlyphRuns(at.x, board->GetPixelWidth(),
                          [&](int x) { return Near(board->GetPixelColour(x, line), colour); }));
      ASSERT_FALSE(runs.empty());
      EXPECT_EQ(runs.front().start, at.x + 1);  // a box glyph is inset by a pixel
      EXPECT_LT(runs.back().end(), next) << "the name runs into what follows it";
      const std::string shown = test::ShownName(runs, c.name, kResultNameFont);
      EXPECT_FALSE(shown.empty()) << "the runs are neither the name nor a cut of it";
      if (c.full) {
        EXPECT_NE(shown, c.name);
      } else if (std::strlen(c.name) <= 20) {
        EXPECT_EQ(shown, c.name) << "room enough";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, LongNames, ::testing::ValuesIn(kSizes),
                         [](const ::testing::TestParamInfo<WindowSize>& info) {
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

}  // namespace long_names_test
