// The emoticon board on the panel harness: pages, hover preview, picks sent
// to the side bar host, driven by injected moves and presses.
#include "panels/emoticon_board.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/core/image_object.h"
#include "engine/scene/view_object.h"
#include "engine/widgets/button_control.h"
#include "panels/emoticon_code_table.h"
#include "tests/support/panel_harness.h"

namespace emoticon_board_test {

constexpr int kPitch = 36;  // cell 32, margin 2

// The side bar host: records picks with the code text and index seen during
// the call.
class PickRecorder : public CGameObject {
 public:
  uint32_t OnEvent(EngineEvent* e) override {
    if (e->id == EMOTICON_EVENT_PICK || e->id == EMOTICON_EVENT_PICK_RIGHT)
      picks.push_back(std::to_string(e->id) + " " + reinterpret_cast<const char*>(e->p1) + " " +
                      std::to_string(*reinterpret_cast<const int32_t*>(e->p2)));
    return 1;
  }
  std::vector<std::string> picks;
};

// Face i is named by the table's code without its '#'.
std::string FaceName(size_t i) { return EmoticonCodeTable[i % EMOTICON_CODE_COUNT] + 1; }

struct BoardScene {
  explicit BoardScene(size_t faces, int columns = 10, int rows = 8) : h(400, 320) {
    std::vector<test::SkinPicture> skin = {{"wzf向前翻页", 30, 30, 4}, {"wzf向后翻页", 30, 30, 4}};
    for (size_t i = 0; i < faces && i < EMOTICON_CODE_COUNT; ++i) {
      skin.push_back({"wzfs" + FaceName(i), 16, 16});
      skin.push_back({"wzf" + FaceName(i), 24, 24, 3});
    }
    h.AddSkin(skin);
    host = h.Add(new PickRecorder);
    host->SetName("SubSystem");
    board = h.Add(new CEmoticonBoard);
    board->Create(columns, rows, 32, 2);
    for (size_t i = 0; i < faces; ++i)
      board->AddFace(FaceName(i).c_str(), ("#" + FaceName(i)).c_str(), int32_t(i));
    board->DrawPage();
    // Top-left corner at (0, 0) of the view.
    board->MoveTo(columns * kPitch / 2.0, rows * kPitch / 2.0);
    if (board->GetPageCount() > 0) board->Show();
    board->Invalidate();
    h.Frames(2);
  }
  // The pointer comes to the point, then presses there.
  void Press(int x, int y) {
    h.MouseMove(x, y);
    h.MouseDown(x, y);
    h.Frames(2);
  }
  void Click(int x, int y) {
    h.MouseMove(x, y);
    h.Click(x, y);
    h.Frames(2);
  }
  bool HighlightShown() { return board->GetHighlight()->IsVisible() != 0; }

  test::PanelHarness h;
  PickRecorder* host = nullptr;
  CEmoticonBoard* board = nullptr;
};

TEST(EmoticonBoard, PageCountsAndPageButtons) {
  struct Case {
    const char* name;
    size_t faces;
    int columns, rows;
    int pages;
  };
  const Case cases[] = {
      {"77 faces on 10 x 8: one page", 77, 10, 8, 1},
      {"78 fill the faces' cells: a second, empty page", 78, 10, 8, 2},
      {"80 faces", 80, 10, 8, 2},
      {"1 x 2 leaves no face cell", 5, 1, 2, 0},
  };
  for (const Case& c : cases) {
    BoardScene s(c.faces, c.columns, c.rows);
    EXPECT_EQ(s.board->GetPageCount(), c.pages) << c.name;
    if (c.pages == 0) {
      EXPECT_FALSE(s.board->IsVisible()) << c.name;
      continue;
    }
    // Both moves stay within the pages; previous is off on the first.
    CButtonControl* previous = s.board->GetPreviousButton();
    CButtonControl* next = s.board->GetNextButton();
    ASSERT_NE(previous, nullptr);
    EXPECT_EQ(previous->GetImageObject()->GetFrame(), BUTTON_FRAME_DISABLED) << c.name;
    EXPECT_EQ(next->GetImageObject()->GetFrame() == BUTTON_FRAME_DISABLED, c.pages == 1) << c.name;
    // Previous stands in cell 78 (column 8, row 7), next in cell 79.
    EXPECT_EQ(previous->GetX(), 8 * kPitch + kPitch / 2.0);
    EXPECT_EQ(next->GetX(), 9 * kPitch + kPitch / 2.0);
    EXPECT_EQ(next->GetY(), 7 * kPitch + kPitch / 2.0);
    s.Click(int(next->GetX()), int(next->GetY()));
    EXPECT_EQ(s.board->GetCurrentPage(), c.pages - 1) << c.name;
    s.Click(int(next->GetX()) + 1, int(next->GetY()));
    EXPECT_EQ(s.board->GetCurrentPage(), c.pages - 1) << c.name;
    s.Click(int(previous->GetX()), int(previous->GetY()));
    EXPECT_EQ(s.board->GetCurrentPage(), 0) << c.name;
    EXPECT_TRUE(s.host->picks.empty()) << c.name;
  }
}

TEST(EmoticonBoard, DrawsTheSmallFacesOnAGridWithAFrame) {
  BoardScene s(77);
  CCanvasObject* grid = s.board->GetGridCanvas();
  EXPECT_EQ(test::WidgetEngine::CanvasPixel(grid, 2 + 5, 2 + 5), test::SkinColour("wzfs" + FaceName(0)));
  // Face 12 in cell (2, 1).
  EXPECT_EQ(test::WidgetEngine::CanvasPixel(grid, 2 * kPitch + 10, kPitch + 10),
            test::SkinColour("wzfs" + FaceName(12)));
  EXPECT_EQ(test::WidgetEngine::CanvasPixel(grid, kPitch, 20), EMOTICON_GRID_LINE);
  EXPECT_EQ(test::WidgetEngine::CanvasPixel(grid, 20, kPitch), EMOTICON_GRID_LINE);
  EXPECT_EQ(test::WidgetEngine::CanvasPixel(grid, 0, 20), 0u);
  EXPECT_EQ(test::WidgetEngine::CanvasPixel(grid, 20, 8 * kPitch - 1), 0u);
  // Cell 77, after the last face, stays empty.
  EXPECT_EQ(test::WidgetEngine::CanvasPixel(grid, 7 * kPitch + 10, 7 * kPitch + 10),
            EMOTICON_GRID_BACKGROUND);
}

TEST(EmoticonBoard, HoverHighlightsAndPreviewsAwayFromThePointer) {
  BoardScene s(77);
  s.h.MouseMove(100, 40);  // cell (2, 1): face 12
  EXPECT_EQ(s.board->GetHoveredIndex(), 12);
  ASSERT_TRUE(s.HighlightShown());
  EXPECT_EQ(s.board->GetHighlight()->GetX(), 2 * kPitch + kPitch / 2);
  EXPECT_EQ(s.board->GetHighlight()->GetY(), kPitch + kPitch / 2);
  CCanvasObject* box = s.board->GetPreviewBox();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->IsVisible());
  EXPECT_EQ(box->GetX(), 10 * kPitch - kPitch);  // top right
  EXPECT_EQ(box->GetY(), kPitch);
  EXPECT_EQ(s.board->GetPreviewAnimation()->GetWidth(), EMOTICON_PREVIEW_FACE_SIZE);
  EXPECT_EQ(s.board->GetPreviewAnimation()->GetX(), box->GetX());
  EXPECT_TRUE(s.board->GetPreviewAnimation()->IsVisible());
  EXPECT_EQ(test::WidgetEngine::CanvasPixel(box, 0, 30), 0u);  // its black frame

  s.h.MouseMove(200, 40);  // cell (5, 1)
  EXPECT_EQ(s.board->GetHoveredIndex(), 15);
  EXPECT_EQ(box->GetX(), kPitch);  // top left
  EXPECT_EQ(box->GetY(), kPitch);

  // A second move in the cell does nothing: the hidden highlight stays hidden.
  s.board->GetHighlight()->Hide();
  s.h.MouseMove(201, 41);
  EXPECT_FALSE(s.HighlightShown());
  s.h.MouseMove(120, 40);  // another cell
  EXPECT_TRUE(s.HighlightShown());

  // Leaving hides only the highlight; back into the same cell shows none.
  s.h.MouseMove(395, 315);
  EXPECT_FALSE(s.HighlightShown());
  EXPECT_TRUE(box->IsVisible());
  s.h.MouseMove(120, 40);
  EXPECT_FALSE(s.HighlightShown());

  // An empty cell hides highlight and preview.
  s.h.MouseMove(7 * kPitch + 5, 7 * kPitch + 5);
  EXPECT_FALSE(s.HighlightShown());
  EXPECT_FALSE(box->IsVisible());
}

TEST(EmoticonBoard, PicksReachTheHostAndHideTheBoard) {
  BoardScene s(77);
  s.Press(7 * kPitch + 5, 7 * kPitch + 5);  // empty cell 77
  EXPECT_TRUE(s.host->picks.empty());
  EXPECT_TRUE(s.board->GetGridCanvas()->IsVisible());

  s.board->SendPick2(100, 40);
  EXPECT_EQ(s.host->picks, std::vector<std::string>{"80000073 #" + FaceName(12) + " 12"});
  s.board->Show();
  s.Press(kPitch * 9 + 3, kPitch * 6 + 3);  // face 69
  ASSERT_EQ(s.host->picks.size(), 2u);
  EXPECT_EQ(s.host->picks[1], "80000072 #" + FaceName(69) + " 69");
  EXPECT_FALSE(s.board->GetGridCanvas()->IsVisible());
}

TEST(EmoticonBoard, WithoutAHostAPickStillHidesTheBoard) {
  BoardScene s(3);
  s.host->SetName("Other");
  s.board->SendPick(5, 5);
  EXPECT_TRUE(s.host->picks.empty());
  EXPECT_FALSE(s.board->GetGridCanvas()->IsVisible());
}

}  // namespace emoticon_board_test
