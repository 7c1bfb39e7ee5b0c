// The card counter: counting the unseen cards, the glyph columns it draws,
// the players' rows with their unknown cards, the menu and its entries, and
// where the board and its row panels stand.
#include "table/game/card_counter_board.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/core/input_module.h"
#include "engine/widgets/text_list.h"
#include "engine/widgets/text_list_item.h"
#include "tests/support/glyph_runs.h"
#include "tests/table/framework/table_scene.h"

namespace card_counter_board_test {

constexpr int32_t kOwnChair = 2;

std::vector<test::SkinPicture> CounterPictures() {
  return {
      {kCounterPicture, 250, 262, 1},        {kCounterRankPicture, 16, 13, 15},
      {kCounterRowPicture, 150, 166, 1},     {kCounterClosePicture, 16, 16, 4},
      {kCounterMenuPicture, 48, 18, 4},      {kCounterSmallCardPicture, 20, 28, 54},
      {"牌正面50x68", 50, 68, 54},           {"牌背面50x68", 50, 68, 1},
  };
}

class CounterTest : public ::testing::Test {
 protected:
  CounterTest() : s(1024, 768) {}
  void SetUp() override {
    s.h.AddSkin(CounterPictures());
    s.SetViewRect({0, 0, 1024, 768});
    for (int chair = 0; chair < 6; ++chair)
      s.h.SeatUser(chair, 100 + chair, "P" + std::to_string(chair));
    s.h.SeatSelf(kOwnChair, 100 + kOwnChair, "Me");
    // The player boards' name plates that the row panels stand by.
    for (int seat = 0; seat < 6; ++seat) {
      CEngineObject* plate = s.h.Add(new CEngineObject);
      char name[32];
      std::snprintf(name, sizeof name, "玩家姓名板%d", seat);
      plate->SetName(name);
      plate->MoveTo(100 + 150 * seat, 300);
      plates.push_back(plate);
    }
    board = s.h.Add(new CCardCounterBoard);
    board->Relayout();
  }
  uint32_t Send(uint32_t id, uintptr_t p1 = 0, uintptr_t p2 = 0) {
    EngineEvent e{board->GetId(), id, p1, p2};
    return board->OnEvent(&e);
  }
  uint32_t Body(int x, int y) { return test::PanelHarness::CanvasPixel(board->GetBodyCanvas(), x, y); }
  static uint32_t Glyph(int rank) { return test::SkinColour(kCounterRankPicture, rank - 1); }
  bool RowShown(int seat) {
    CCanvasObject* panel = board->GetRowPanel(seat);
    return panel && panel->IsVisible();
  }

  test::TableScene s;
  std::vector<CEngineObject*> plates;
  CCardCounterBoard* board = nullptr;
};

TEST_F(CounterTest, CountsEverySeenCardOff) {
  for (int code = 0; code < 216; ++code) board->AddCard(code);
  board->AddCard(7);    // no 217th place
  board->AddCard(216);  // no card
  board->AddCard(-1);
  EXPECT_EQ(board->GetUnseenCount(), 216);
  for (int code = 0; code < 49; ++code) board->RemoveCard(code * 4);
  EXPECT_EQ(board->GetUnseenCount(), 167);
  // Kept without holes.
  const int32_t* unseen = board->GetUnseenCards();
  for (int i = 0; i < 216; ++i) EXPECT_EQ(unseen[i] == -1, i >= 167) << i;
  board->RemoveCard(0);  // not unseen any more
  EXPECT_EQ(board->GetUnseenCount(), 167);
  board->Clear();
  EXPECT_EQ(board->GetUnseenCount(), 0);
  EXPECT_EQ(board->GetUnseenCards()[0], -1);
}

TEST_F(CounterTest, RemovingAnAbsentCodeStillRedrawsAShownBoard) {
  board->AddCard(5);
  board->Show();
  board->DrawRemainCounts();
  // Code 5 is a seven (rank 6), in the first column after the jokers'.
  EXPECT_EQ(Body(27, 31), Glyph(6));
  board->GetBodyCanvas()->Clear();
  board->RemoveCard(77);
  EXPECT_EQ(board->GetUnseenCount(), 1);
  EXPECT_EQ(Body(27, 31), Glyph(6));
}

TEST_F(CounterTest, GlyphColumnsGoByRankWithTheJokersInColumnZero) {
  // Two big jokers, a small joker, two twos, an ace and a king of two suits.
  for (int code : {53, 107, 52, 0, 54, 12, 11, 24, 11 + 54}) board->AddCard(code);
  board->DrawRemainCounts();
  struct Case {
    const char* what;
    int column, row, rank;
  } cases[] = {
      {"big joker", 0, 0, 15},  {"big joker", 0, 1, 15}, {"small joker", 0, 2, 14},
      {"two", 1, 0, 1},         {"two", 1, 1, 1},        {"ace", 2, 0, 13},
      {"king", 3, 0, 12},       {"king", 3, 1, 12},      {"king", 3, 2, 12},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Body(c.column * 16 + 10 + 1, c.row * 14 + 30 + 1), Glyph(c.rank))
        << c.what << " at column " << c.column << " row " << c.row;
  EXPECT_NE(Body(4 * 16 + 11, 31), Glyph(12));
  // Within a rank the higher suit first: the king of clubs (24) before the
  // two kings of diamonds.
  EXPECT_EQ(board->GetUnseenCards()[6], 24);
}

TEST_F(CounterTest, NothingUnseenDrawsTheCountAlone) {
  board->DrawRemainCounts();
  const uint32_t background = test::SkinColour(kCounterPicture);
  EXPECT_EQ(Body(11, 31), background);
  EXPECT_EQ(Body(26 + 1, 31), background);
  // "剩余0张" in box glyphs from (50, 16).
  EXPECT_NE(Body(51, 17), background);
}

TEST_F(CounterTest, SeatOffsetCountsUpwardFromTheOwnChair) {
  const int32_t expected[][2] = {{2, 0}, {3, 1}, {5, 3}, {0, 4}, {1, 5}, {6, -1}, {-1, -1}};
  for (const auto& [chair, seat] : expected) EXPECT_EQ(board->GetSeatOffset(chair), seat) << chair;
}

TEST_F(CounterTest, PlayerRowsFillUnknownPlacesFirst) {
  for (int i = 0; i < 3; ++i) board->AddPlayerCard(4, kUnknownCard);
  board->AddPlayerCard(4, 60);
  board->AddPlayerCard(4, 61);
  board->AddPlayerCard(9, 62);   // no seat: nothing
  board->AddPlayerCard(-1, 62);
  const int32_t* row = board->GetPlayerRow(2);
  EXPECT_EQ(row[0], 60);
  EXPECT_EQ(row[1], 61);
  EXPECT_EQ(row[2], kUnknownCard);
  EXPECT_EQ(row[3], -1);
  board->AddPlayerCard(4, kUnknownCard);  // after the last entry
  EXPECT_EQ(row[3], kUnknownCard);

  for (int i = 0; i < 60; ++i) board->AddPlayerCard(5, i);
  const int32_t* full = board->GetPlayerRow(3);
  EXPECT_EQ(full[48], 48);
  board->AddPlayerCard(5, kUnknownCard);
  EXPECT_EQ(full[48], 48);
  for (int seat : {0, 1, 4, 5}) EXPECT_EQ(board->GetPlayerRow(seat)[0], -1) << seat;
}

TEST_F(CounterTest, RowPanelShowsCardCornersByThePlayersBoard) {
  board->AddPlayerCard(3, 70);
  for (int i = 0; i < 10; ++i) board->AddPlayerCard(3, kUnknownCard);
  board->AddPlayerCard(3, 71);  // replaces the first unknown: entry 1
  board->ShowPlayerRow(3);
  CCanvasObject* panel = board->GetRowPanel(1);
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->IsVisible());
  EXPECT_EQ(panel->GetX(), plates[1]->GetX());
  EXPECT_EQ(panel->GetY(), plates[1]->GetY());
  EXPECT_DOUBLE_EQ(panel->GetZ(), kCounterDepth + 1);
  const auto pixel = [&](int x, int y) { return test::PanelHarness::CanvasPixel(panel, x, y); };
  EXPECT_EQ(pixel(13, 20), test::SkinColour("牌正面50x68", 70 % 54));
  EXPECT_EQ(pixel(25 + 11, 20 + 27), test::SkinColour("牌正面50x68", 71 % 54));
  EXPECT_EQ(pixel(13 + 12 * 9, 20), test::SkinColour("牌背面50x68"));
  EXPECT_EQ(pixel(13, 48), test::SkinColour("牌背面50x68"));  // entry 10: the next line
  EXPECT_EQ(pixel(25, 48), test::SkinColour(kCounterRowPicture));  // entry 11 is empty

  // A plate near the corner keeps the panel inside the view.
  plates[5]->MoveTo(1020, 760);
  board->ShowPlayerRow(1);
  CCanvasObject* corner = board->GetRowPanel(5);
  ASSERT_NE(corner, nullptr);
  EXPECT_EQ(corner->GetRight(), 1024);
  EXPECT_EQ(corner->GetBottom(), 768);
}

TEST_F(CounterTest, MenuListsTheOtherPlayersAndItsThreeCommands) {
  board->Show();
  Send(kCounterEventMenu);
  CTextList* menu = board->GetPopupMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->IsVisible());
  std::vector<std::string> captions;
  for (int i = 0; i < menu->GetItemCount(); ++i) captions.push_back(menu->GetItemAt(i)->GetCaption());
  const std::vector<std::string> expected = {"P0", "P1", "P3", "P4", "P5",
                                             "全部展开", "全部关闭", "取消"};
  EXPECT_EQ(captions, expected);
  EXPECT_EQ(menu->GetItemAt(2)->GetNotify().p1, 3u);
  // The lower left corner on the board's top centre.
  EXPECT_DOUBLE_EQ(menu->GetLeft(), board->GetX());
  EXPECT_DOUBLE_EQ(menu->GetBottom(), board->GetTop());
  Send(kCounterEventMenu);
  EXPECT_FALSE(menu->IsVisible());

  // A right press near the right edge: kept inside the view; near the top: moved down.
  MouseState mouse;
  mouse.x = 1000;
  mouse.y = 10;
  Send(ORVALIS_EVENT_RBUTTON_DOWN, 0, reinterpret_cast<uintptr_t>(&mouse));
  EXPECT_TRUE(menu->IsVisible());
  EXPECT_DOUBLE_EQ(menu->GetRight(), 1024);
  EXPECT_DOUBLE_EQ(menu->GetY(), menu->GetHeight());

  s.h.SeatUser(3, 203, "Newcomer");
  board->RefreshMenuNames();
  EXPECT_EQ(menu->GetItemAt(2)->GetCaption(), "Newcomer");
}

// A name that fills its 31 bytes shows its start and ".." inside its row
// panel and its menu row, centred as a short one is.
TEST_F(CounterTest, ALongNameEndsInDotsInsideItsPanelAndItsMenuRow) {
  const std::string name = "长长长长长长长长长长长长长长长W";
  s.h.SeatUser(3, 203, name);
  const auto read = [&](CCanvasObject* canvas, int line, int size) {
    const int width = canvas->GetPixelWidth();
    const std::vector<test::GlyphRun> runs = test::GlyphRuns(0, width, [&](int x) {
      // White, less the shade a blend may take.
      const uint32_t pixel = test::PanelHarness::CanvasPixel(canvas, x, line);
      return (pixel & 0xFF) >= 0xFD && (pixel >> 8 & 0xFF) >= 0xFD && (pixel >> 16 & 0xFF) >= 0xFD;
    });
    EXPECT_FALSE(runs.empty());
    if (runs.empty()) return std::string();
    EXPECT_GT(runs.front().start, 0);
    EXPECT_LT(runs.back().end(), width);
    // Centred: as much room on either side, to a pixel.
    EXPECT_LE(std::abs(runs.front().start - (width - runs.back().end())), 2);
    return test::ShownName(test::FirstText(runs), name, size);
  };
  board->ShowPlayerRow(3);
  CCanvasObject* panel = board->GetRowPanel(1);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(read(panel, 10, 12), "长长长长长长长长长长长..");

  board->Show();
  Send(kCounterEventMenu);
  CTextList* menu = board->GetPopupMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(read(menu->GetItemAt(2)->GetCanvas(), 15, 12), "长长长长长长长..");
}

TEST_F(CounterTest, ExpandAllAndCloseAllKeepTheOwnRow) {
  board->ShowPlayerRow(kOwnChair);
  Send(kCounterEventMenu);
  Send(kCounterEventExpandAll);
  for (int seat = 0; seat < 6; ++seat) EXPECT_TRUE(RowShown(seat)) << seat;
  EXPECT_FALSE(board->GetPopupMenu()->IsVisible());
  Send(kCounterEventCloseAll);
  EXPECT_TRUE(RowShown(0));
  for (int seat = 1; seat < 6; ++seat) EXPECT_FALSE(RowShown(seat)) << seat;
  Send(kCounterEventPlayer, 0);
  EXPECT_TRUE(RowShown(4));
  board->Clear();
  for (int seat = 0; seat < 6; ++seat) EXPECT_FALSE(RowShown(seat)) << seat;
}

TEST_F(CounterTest, BoardStandsInTheLowerRightCornerHiddenUntilShown) {
  EXPECT_FALSE(board->IsVisible());
  EXPECT_DOUBLE_EQ(board->GetRight(), 1024);
  EXPECT_DOUBLE_EQ(board->GetBottom(), 768 - 30);
  EXPECT_DOUBLE_EQ(board->GetZ(), kCounterDepth);
  const ImageFrameRecord small = board->GetSmallCardImage(54 + 7);
  EXPECT_EQ(small.frame, 7);
}

}  // namespace card_counter_board_test
