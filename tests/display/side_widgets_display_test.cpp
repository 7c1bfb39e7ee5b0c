// The side panels' small widgets in a real SDL window on the X server: a
// popup menu with an icon row, bold rows, separators and one row under the
// mouse, a vertical and a horizontal skinned scroll bar, and the splitter
// bar of a table window on a screen narrow enough to collapse it.  The X
// server shows what the headless backend draws; the pictures are kept under
// screenshots/ for a person to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "engine/core/canvas_object.h"
#include "panels/popup_menu.h"
#include "panels/popup_menu_item.h"
#include "panels/skin_scroll_bar.h"
#include "panels/splitter_bar.h"
#include "platform/screen.h"
#include "tests/display/display_check.h"
#include "tests/support/band_picture.h"
#include "tests/support/default_skin_table_wnd.h"
#include "tests/support/panel_harness.h"
#include "tests/support/png_writer.h"
#include "tools/table_skin/table_skin.h"

namespace side_widgets_display_test {

constexpr int kW = 320, kH = 200;

class SideWidgetsScene {
 public:
  plat::Hwnd Draw() {
    engine.AddSkin({{"face", 30, 30}, {"grip", 6, 6}, {"btn", 14, 14, 4}});
    // Track and thumb with end caps round a middle that stretches.
    using test::BandPicture;
    CViewObject* root = engine.root();
    const std::vector<uint32_t> track = {0x303030, 0x606060, 0x505050, 0x505050, 0x606060,
                                         0x303030};
    const std::vector<uint32_t> thumb = {0x40A0E0, 0x80C0F0, 0x80C0F0, 0x40A0E0};
    pictures.Add(root, "track_v", BandPicture::Rows(14, track, -1));
    pictures.Add(root, "track_h", BandPicture::Columns(14, track, -1));
    pictures.Add(root, "thumb_v", BandPicture::Rows(14, thumb, -1));
    pictures.Add(root, "thumb_h", BandPicture::Columns(14, thumb, -1));
    const uint32_t owner = engine.recorder()->GetId();

    menu = engine.Add(new CPopupMenu);
    menu->Create(140, 26, 12, 0xF0F0F0);
    menu->MoveTo(90, 80);
    const ControlNotifyRecord notify{owner, 80000030, 0, 0};
    CPopupMenuItem* named = menu->AddItem("玩家甲", &notify, 0x000000, 0);
    menu->AddSeparator();
    menu->AddItem("加为好友", &notify, 0x000000, 1);
    hovered = menu->AddItem("踢出房间", &notify, 0x000000, 1);
    menu->AddSeparator();
    menu->AddItem("复制名字", &notify, 0x0000C0, 0);
    const ImageFrameRecord face = engine.Picture("face");
    named->SetIcon(&face);
    named->Draw(CAPTION_STATE_NORMAL);
    hovered->Draw(CAPTION_STATE_HOVER);

    const ImageFrameRecord button = engine.Picture("btn"), grip = engine.Picture("grip");
    down = engine.Add(new CSkinScrollBar);
    down->Create(owner, 14, 100, 1, 0);
    const ImageFrameRecord track_v = engine.Picture("track_v"), thumb_v = engine.Picture("thumb_v");
    down->SetTrack(&track_v);
    down->SetThumb(&thumb_v);
    down->SetPattern(&grip);
    down->CreateUpButton(&button);
    down->CreateDownButton(&button);
    down->MoveTo(290, 90);
    down->Resize(14, 160);
    down->Layout(300, 250, 1000, -1.0);

    across = engine.Add(new CSkinScrollBar);
    across->Create(owner, 100, 14, 0, 0);
    const ImageFrameRecord track_h = engine.Picture("track_h"), thumb_h = engine.Picture("thumb_h");
    across->SetTrack(&track_h);
    across->SetThumb(&thumb_h);
    across->SetPattern(&grip);
    across->CreateLeftButton(&button);
    across->CreateRightButton(&button);
    across->MoveTo(160, 185);
    across->Resize(240, 14);
    across->Layout(600, 200, 1000, -1.0);

    // Shown after they were placed: the store hears of it.
    for (CEngineObject* object : std::initializer_list<CEngineObject*>{menu, down, across}) {
      object->Show();
      object->Invalidate();
    }
    engine.Frames(2);
    return engine.window();
  }

  test::PanelEngine engine{kW, kH};
  test::BandPictures pictures;
  CPopupMenu* menu = nullptr;  // all owned by the object module
  CPopupMenuItem* hovered = nullptr;
  CSkinScrollBar* down = nullptr;
  CSkinScrollBar* across = nullptr;
};

// Within a step of each channel (the blend onto the view may lose one), with
// the colour given as a COLORREF.
bool Near(uint32_t rgb, uint32_t colour) {
  const uint32_t want = (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
  for (int shift : {0, 8, 16})
    if (std::abs(int(rgb >> shift & 0xFF) - int(want >> shift & 0xFF)) > 1) return false;
  return true;
}

TEST(SideWidgetsDisplay, XServerShowsTheMenuAndBothSkinScrollBarsAsDrawnHeadless) {
  test::Rgb expected;
  {
    test::HeadlessPlatform platform;
    SideWidgetsScene scene;
    expected = test::HeadlessScreenRgb(scene.Draw());
    ASSERT_EQ(expected.size(), size_t(kW * kH));
    auto at = [&](int x, int y) { return expected[size_t(y) * kW + x]; };
    CCanvasObject* body = scene.menu->GetBodyCanvas();
    const int left = int(body->GetLeft()), top = int(body->GetTop());
    EXPECT_EQ(at(left, top), 0u);                                  // the black frame
    EXPECT_PRED2(Near, at(left + 3, top + 3), 0xF0F0F0u);          // the first row
    EXPECT_PRED2(Near, at(left + 2 + 8 + 12, top + 2 + 13), test::SkinColour("face"));
    const int hover_top = int(scene.hovered->GetTop());
    EXPECT_PRED2(Near, at(left + 3, hover_top + 1), POPUP_ITEM_HOVER_COLOUR);
    EXPECT_PRED2(Near, at(left + 2 + 60, top + 2 + 24), POPUP_ITEM_SEPARATOR_DARK);
    // The bars' buttons at their ends and the thumbs on their tracks.
    EXPECT_PRED2(Near, at(290, 10 + 7), test::SkinColour("btn"));
    EXPECT_PRED2(Near, at(40 + 7, 185), test::SkinColour("btn"));
    const int thumb_y = int(scene.down->GetThumb()->GetY());
    EXPECT_PRED2(Near, at(290, thumb_y - 8), 0x80C0F0u);
    EXPECT_PRED2(Near, at(290, thumb_y), test::SkinColour("grip"));
    const int thumb_x = int(scene.across->GetThumb()->GetX());
    EXPECT_PRED2(Near, at(thumb_x - 8, 185), 0x80C0F0u);
  }
  const test::Rgb shown = test::ShowOnXServer<SideWidgetsScene>(kW, kH, expected);
  EXPECT_EQ(test::CountMismatches("side_widgets_display", shown, expected, kW, kH), 0)
      << "see render-failures/side_widgets_display_{shown,expected}.png";

  test::KeepScreenshot("side_widgets_display.png", shown.empty() ? expected : shown, kW, kH);
}

// ---- the splitter bar ----

constexpr int kTableW = 480, kTableH = 320;

// A table window in the project's default skin with its two children and
// the splitter bar.
class SplitTableWnd : public test::DefaultSkinTableWnd {
 public:
  CSplitterBar* bar = nullptr;

 protected:
  CTableSplitter* NewSplitterBar() override {
    bar = new CSplitterBar;
    AddObject(bar);
    return bar;
  }
};

class SplitterScene {
 public:
  plat::Hwnd Draw() {
    // The engine's start clears the background: the table goes back.
    wnd->LayoutChildren();
    engine.Frames(3);
    return engine.window();
  }

  SplitTableWnd* wnd = new SplitTableWnd;  // owned by the engine
  test::PanelEngine engine{kTableW, kTableH, wnd};
};

TEST(SideWidgetsDisplay, XServerShowsTheCollapsedSplitterAsDrawnHeadless) {
  test::Rgb expected;
  {
    // The X server's screen, 640 wide: at most 800, so the side bar starts
    // collapsed.
    test::HeadlessPlatform platform;
    plat::set_screen_size({640, 480});
    SplitterScene scene;
    ASSERT_NE(scene.wnd->bar, nullptr);
    EXPECT_TRUE(scene.wnd->bar->IsCollapsed());
    expected = test::HeadlessScreenRgb(scene.Draw());
    ASSERT_EQ(expected.size(), size_t(kTableW * kTableH));
    // The bar stands at the right edge, its arrow (pointing left) at the
    // middle of its height.
    CCanvasObject* arrow = scene.wnd->bar->GetArrow();
    EXPECT_GT(arrow->GetX(), kTableW - 20);
    EXPECT_NE(expected[size_t(arrow->GetY()) * kTableW + size_t(arrow->GetX())],
              expected[size_t(arrow->GetY() - 50) * kTableW + size_t(arrow->GetX())]);
  }
  const test::Rgb shown = test::ShowOnXServer<SplitterScene>(kTableW, kTableH, expected);
  EXPECT_EQ(test::CountMismatches("splitter_display", shown, expected, kTableW, kTableH), 0)
      << "see render-failures/splitter_display_{shown,expected}.png";
  test::KeepScreenshot("splitter_display.png", shown.empty() ? expected : shown, kTableW, kTableH);
}

}  // namespace side_widgets_display_test
