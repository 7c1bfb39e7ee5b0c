// Where the chat bubble stands on the real table, at the window sizes
// players use, for every seat, with the boards the felt shows (the result
// board, a question board, the return board with its prompt) and without:
// where the view is 600 pixels high or more, the bubble lies over no seat's
// plate and over or under no board, whether the board came before the words
// or after them, and its words show on the screen; in a lower view none
// shows.  Where no place clears a board (the result board in a view just
// over 600 pixels high), the bubble stands above it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/core/image_object.h"
#include "engine/core/rect.h"
#include "table/game/game_messages.h"
#include "table/game/game_player_board.h"
#include "table/game/result_board.h"
#include "table/game/seat_geometry.h"
#include "tests/table/game/turn_end_view.h"

namespace chat_bubble_place_test {

// The window's size and whether a chat bubble shows in it: only where the
// view is 600 pixels high or more (the window's frame and bars take 29 of
// its height).  A window 629 pixels high, of odd height, has a view of
// exactly 600.
struct WindowSize {
  int width, height;
  bool bubble;
};
const WindowSize kSizes[] = {{1920, 1080, true}, {1280, 1024, true}, {1050, 600, false},
                             {1024, 768, true},  {1024, 628, false}, {1024, 629, true},
                             {1024, 630, true}};

// The bubble's words: 宋体 15 in this colour (a COLORREF).
constexpr uint32_t kWordsColour = 0x01CFFB;

std::string Text(const RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" +
         std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
}

// Pictures drawn through a canvas may lose a shade in the blend.
bool Near(uint32_t a, uint32_t b) {
  for (int shift : {0, 8, 16})
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 2) return false;
  return true;
}

RECT Bounds(CEngineObject* o) {
  return RECT{int32_t(o->GetLeft()), int32_t(o->GetTop()), int32_t(o->GetRight()),
              int32_t(o->GetBottom())};
}

// A seat's plate as the screen shows it: the side plates stand on end.
RECT PlateOnScreen(CGamePlayerBoard* board) {
  CCanvasObject* plate = board->GetPlate();
  const int seat = board->GetSeat();
  const bool on_end = seat == 1 || seat == 2 || seat == 4 || seat == 5;
  const double w = on_end ? plate->GetHeight() : plate->GetWidth();
  const double h = on_end ? plate->GetWidth() : plate->GetHeight();
  return RECT{int32_t(plate->GetX() - w / 2), int32_t(plate->GetY() - h / 2),
              int32_t(plate->GetX() + w / 2), int32_t(plate->GetY() + h / 2)};
}

// What the felt shows besides the plates and the cards.
enum class Felt { nothing, result, declare, give_back };
const char* Name(Felt f) {
  switch (f) {
    case Felt::nothing: return "no board";
    case Felt::result: return "the result board";
    case Felt::declare: return "the declare board";
    case Felt::give_back: return "the return board and the tribute prompt";
  }
  return "";
}

// The table of six at a window size, every seat taken, the game's results
// stored for the result board.
class BubbleTable : public ::testing::Test {
 protected:
  explicit BubbleTable(WindowSize size) : t(size.width, size.height) {
    t.app().SeatTable(0);
    view = t.MakeView<test::TurnEndView>();
    for (int c = 0; c < 6; ++c) view->Boards[view->SeatOfChair(c)]->SetChair(c);
    std::vector<int32_t> over(kOverWords, 0);
    for (int c = 0; c < 6; ++c) over[size_t(kOverFinishPlace + c)] = c + 1;
    for (int i = 0; i < 6 * kOverRemainingPerChair; ++i) over[size_t(kOverRemainingCards + i)] = -1;
    over[kOverStandoffChair] = -1;
    t.app().GetGameTableState().LoadResultsBlock(reinterpret_cast<const uint8_t*>(over.data()));
    t.scene().Frames(2);
  }

  CGamePlayerBoard* Board(int seat) { return dynamic_cast<CGamePlayerBoard*>(view->Boards[seat]); }

  // Shows what the felt is to show; the boards it brought up.
  std::vector<CEngineObject*> Show(Felt felt) {
    switch (felt) {
      case Felt::nothing: return {};
      case Felt::result: view->ShowResultBoard(); return {view->ResultBoard};
      case Felt::declare: view->ShowDeclareBoard(1); return {view->DeclareBoard};
      case Felt::give_back:
        view->ShowReturnTributeBoard(1, kReturnPoint, 2);
        view->ShowPrompt(1, view->WaitTributePrompt, 0);
        return {view->ReturnTributeBoard, view->WaitTributePrompt};
    }
    return {};
  }
  void Hide(Felt felt) {
    if (view->ResultBoard) {
      view->ResultBoard->Hide();
      view->ResultBoard->Invalidate();
    }
    if (felt == Felt::declare) view->ShowDeclareBoard(0);
    if (felt == Felt::give_back) {
      view->ShowReturnTributeBoard(0, 0, 0);
      view->ShowPrompt(0, view->WaitTributePrompt, 0);
    }
  }

  // The faults of a shown bubble: over a plate or a board, out of the view,
  // or its words not on the screen where the bubble's text canvas has them.
  std::vector<std::string> Faults(CGamePlayerBoard* board,
                                  const std::vector<CEngineObject*>& boards) {
    std::vector<std::string> faults;
    const RECT bubble = Bounds(board->chatBubble);
    RECT area;
    view->GetViewRect(&area);
    if (bubble.left < area.left || bubble.top < area.top || bubble.right > area.right ||
        bubble.bottom > area.bottom)
      faults.push_back("the bubble " + Text(bubble) + " reaches out of the view " + Text(area));
    for (int seat = 0; seat < 6; ++seat)
      if (Overlap(bubble, PlateOnScreen(Board(seat))))
        faults.push_back("the bubble " + Text(bubble) + " covers the plate of seat " +
                         std::to_string(seat) + " " + Text(PlateOnScreen(Board(seat))));
    // Over a board only where no place in the view clears the plates and
    // the boards, and then above it.
    std::vector<RECT> clear;
    for (int seat = 0; seat < 6; ++seat) clear.push_back(PlateOnScreen(Board(seat)));
    for (CEngineObject* b : boards)
      if (b && b->IsVisible()) clear.push_back(Bounds(b));
    const POINT centre{int32_t(board->chatBubble->GetX()), int32_t(board->chatBubble->GetY())};
    const auto clear_place = seat_geometry::NearestClearPlace(
        centre, seat_geometry::kChatBubbleWidth, seat_geometry::kChatBubbleHeight, area, clear);
    for (CEngineObject* b : boards) {
      if (!b || !b->IsVisible() || !Overlap(bubble, Bounds(b))) continue;
      if (clear_place)
        faults.push_back("the bubble " + Text(bubble) + " lies on the board " + Text(Bounds(b)) +
                         " though a place clears it");
      else if (board->chatBubble->GetZ() <= b->GetZ())
        faults.push_back("the bubble " + Text(bubble) + " lies under the board " +
                         Text(Bounds(b)));
    }
    faults.push_back(WordsFault(board));
    if (faults.back().empty()) faults.pop_back();
    return faults;
  }

  // Every pixel of the words on the bubble's text canvas shows on the
  // screen: nothing lies over them.  Empty when they do.
  std::string WordsFault(CGamePlayerBoard* board) {
    t.scene().Frames(2);
    CCanvasObject* words = board->chatText;
    const int left = int(words->GetLeft()), top = int(words->GetTop());
    int drawn = 0, hidden = 0;
    for (int y = 0; y < words->GetPixelHeight(); ++y)
      for (int x = 0; x < words->GetPixelWidth(); ++x) {
        if (words->GetPixelColour(x, y) != kWordsColour) continue;
        ++drawn;
        if (!Near(t.scene().ScreenPixel(left + x, top + y), kWordsColour)) ++hidden;
      }
    if (drawn == 0) return "the bubble has no words";
    if (hidden) return std::to_string(hidden) + " of the words' " + std::to_string(drawn) +
                       " pixels are hidden";
    return "";
  }

  test::TableFixture t;
  test::TurnEndView* view = nullptr;
};

class ChatBubblePlace : public BubbleTable, public ::testing::WithParamInterface<WindowSize> {
 protected:
  ChatBubblePlace() : BubbleTable(GetParam()) {}
};

// For every seat and every board, the board shown before the words and
// after them: the bubble shows, clear of the plates and the board, inside
// the view, its words on top.  Below 600 pixels of view (the restored
// window's, a window 628 pixels high) no bubble shows.
TEST_P(ChatBubblePlace, ClearOfEveryPlateAndBoardItsWordsInSight) {
  const bool shown = GetParam().bubble;
  for (Felt felt : {Felt::nothing, Felt::result, Felt::declare, Felt::give_back})
    for (bool board_first : {true, false})
      for (int seat = 0; seat < 6; ++seat) {
        SCOPED_TRACE(std::string(Name(felt)) + (board_first ? ", then" : ", after") +
                     " the words at seat " + std::to_string(seat));
        CGamePlayerBoard* board = Board(seat);
        std::vector<CEngineObject*> boards;
        if (board_first) boards = Show(felt);
        board->ShowPlayerChat("大家好，快点出牌吧！");
        if (!board_first) boards = Show(felt);
        ASSERT_EQ(board->chatBubble->IsVisible() != 0, shown);
        if (shown)
          for (const std::string& f : Faults(board, boards)) ADD_FAILURE() << f;
        Hide(felt);
        t.scene().RunFor(kChatShowMs);
        ASSERT_EQ(board->chatBubble->IsVisible(), 0u);
      }
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, ChatBubblePlace, ::testing::ValuesIn(kSizes),
                         [](const ::testing::TestParamInfo<WindowSize>& info) {
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

// A window 630 pixels high leaves a view of 601: the result board leaves
// less than the bubble's height above and below it, and the plates hold
// the sides.  The bubble then stands clear of the plates, above the board,
// its words in sight; with the board gone it goes back below it.
class NoRoomBesideTheBoard : public BubbleTable {
 protected:
  NoRoomBesideTheBoard() : BubbleTable(WindowSize{1024, 630, true}) {}
};

TEST_F(NoRoomBesideTheBoard, TheBubbleStandsAboveTheBoard) {
  view->ShowResultBoard();
  CGamePlayerBoard* own = Board(0);
  own->ShowPlayerChat("hello #嗯哈");
  ASSERT_TRUE(own->chatBubble->IsVisible());
  ASSERT_FALSE(own->chatFaces.empty());
  const RECT bubble = Bounds(own->chatBubble);
  EXPECT_TRUE(Overlap(bubble, Bounds(view->ResultBoard))) << Text(bubble);
  for (int seat = 0; seat < 6; ++seat)
    EXPECT_FALSE(Overlap(bubble, PlateOnScreen(Board(seat)))) << seat;
  // Above the board, the buttons on it and its badge; the words and the
  // face above the bubble.
  EXPECT_GT(own->chatBubble->GetZ(), view->ResultBoard->GetZ() + 1);
  EXPECT_GT(own->chatText->GetZ(), own->chatBubble->GetZ());
  EXPECT_GT(own->chatFaces.front()->GetZ(), own->chatText->GetZ());
  EXPECT_EQ(WordsFault(own), "");

  // The board closed, the next words stand at the bubble's own depth.
  view->ResultBoard->Hide();
  own->ShowPlayerChat("again");
  EXPECT_DOUBLE_EQ(own->chatBubble->GetZ(), 2000.0);
  EXPECT_EQ(WordsFault(own), "");
}

}  // namespace chat_bubble_place_test
