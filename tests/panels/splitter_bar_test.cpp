// The splitter bar in the real table window: collapsed from the start on a
// narrow work area, the game view and the side bar both ways, presses on
// its arrow that collapse the side bar and bring it back at the width the
// window computes, the arrow's looks and sounds, and a skin without arrow.
#include "panels/splitter_bar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/scene/view_object.h"
#include "platform/glyph_source.h"
#include "platform/screen.h"
#include "tests/support/headless_platform.h"
#include "tests/support/panel_harness.h"

// Rectangles print as {left, top, right, bottom}.
inline void PrintTo(const RECT& r, std::ostream* os) {
  *os << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

namespace splitter_bar_test {

using test::SkinPicture;

std::vector<SkinPicture> Skin(bool with_arrow = true) {
  std::vector<SkinPicture> skin = {{"左右分隔条_bg", 8, 20}, {"箭头左", 8, 60, 2}};
  if (with_arrow) skin.push_back({"箭头右", 8, 60, 2});
  return skin;
}

// The table window with its two children and a real splitter bar; it notes
// the shown side-bar width at each layout of its children.
class SplitTableWnd : public CGameTableWnd {
 public:
  explicit SplitTableWnd(const std::vector<uint8_t>* pack) : pack_(pack) {}
  CViewObject* view = nullptr;
  CViewObject* host = nullptr;
  CSplitterBar* bar = nullptr;
  std::vector<int32_t> layouts;  // the shown width at each LayoutChildren

  void LoadSkins() override { LoadPackMemory(pack_->data(), uint32_t(pack_->size())); }
  void CreateChildren() override {
    SetSubSystem(host = new CViewObject);
    SetGameView(view = new CViewObject);
  }
  void LayoutChildren() override {
    layouts.push_back(shownSideBarWidth);
    CGameTableWnd::LayoutChildren();
  }

 protected:
  CTableSplitter* NewSplitterBar() override {
    bar = new CSplitterBar;
    AddObject(bar);
    return bar;
  }

 private:
  const std::vector<uint8_t>* pack_;
};

// The headless platform with a screen (the work area) of the size asked,
// then the engine with the table window as its root.
struct ScreenOf {
  ScreenOf(test::HeadlessPlatform&, plat::Size screen) {
    plat::set_screen_size(screen);
    plat::use_box_glyphs_for_test();
  }
};

class SplitScene {
 public:
  explicit SplitScene(plat::Size screen = {1920, 1080}, bool with_arrow = true)
      : screen_(platform_, screen),
        pack_(test::SkinPack(Skin(with_arrow))),
        wnd(new SplitTableWnd(&pack_)),
        engine(1000, 700, wnd) {
    engine.AddSound("SndTouchButton");
    engine.AddSound("SndHitButton");
    wnd->LayoutChildren();
    engine.Frames(1);
    wnd->layouts.clear();
    engine.TakeSounds();
  }

  static RECT RectOf(CViewObject* view) {
    RECT r{};
    view->GetViewRect(&r);
    return r;
  }
  // The arrow's picture and frame, read from its top-left pixel.
  uint32_t ArrowPixel() {
    return test::WidgetTestBed::CanvasPixel(wnd->bar->GetArrow(), 0, 0);
  }
  void PressArrow() {
    CCanvasObject* arrow = wnd->bar->GetArrow();
    engine.MouseMove(int(arrow->GetX()), int(arrow->GetY()));
    engine.Click(int(arrow->GetX()), int(arrow->GetY()));
  }

 private:
  test::HeadlessPlatform platform_;
  ScreenOf screen_;
  std::vector<uint8_t> pack_;

 public:
  SplitTableWnd* wnd;  // owned by the engine
  test::PanelEngine engine;
};

TEST(SplitterBar, ItIsBuiltNamedAndPlacedBetweenTheGameViewAndTheSideBar) {
  SplitScene scene;
  CSplitterBar* bar = scene.wnd->bar;
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(std::string(bar->GetName()), "SplitterBar");
  EXPECT_EQ(scene.wnd->FindObjectByName("SplitterBar"), bar);
  EXPECT_TRUE(bar->IsExpanded());
  // The window sizes it 8 wide down the game view's height; the body's
  // pixels follow, and the arrow stands at its centre, just above it.
  EXPECT_EQ(SplitScene::RectOf(scene.wnd->view), (RECT{4, 25, 706, 696}));
  CCanvasObject* body = bar->GetBodyCanvas();
  EXPECT_EQ(body->GetPixelWidth(), 8);
  EXPECT_EQ(body->GetPixelHeight(), 671);
  EXPECT_EQ(body->GetX(), 710);
  EXPECT_EQ(test::WidgetTestBed::CanvasPixel(body, 4, 300), test::SkinColour("左右分隔条_bg"));
  CCanvasObject* arrow = bar->GetArrow();
  EXPECT_EQ(arrow->GetPixelWidth(), 8);
  EXPECT_EQ(arrow->GetPixelHeight(), 60);
  EXPECT_EQ(arrow->GetX(), body->GetX());
  EXPECT_EQ(arrow->GetY(), body->GetY());
  EXPECT_GT(arrow->GetZ(), body->GetZ());
  EXPECT_EQ(scene.ArrowPixel(), test::SkinColour("箭头右", 0));
}

TEST(SplitterBar, TwoPressesCollapseTheSideBarAndBringItBackAtTheWindowsWidth) {
  SplitScene scene;
  SplitTableWnd& w = *scene.wnd;
  const int32_t width = w.GetSideBarWidth();

  scene.PressArrow();
  EXPECT_TRUE(w.bar->IsCollapsed());
  EXPECT_EQ(w.shownSideBarWidth, 0);
  EXPECT_EQ(SplitScene::RectOf(w.host), (RECT{1000, 25, 1000 + w.sideBarWidth, 696}));
  EXPECT_EQ(SplitScene::RectOf(w.view), (RECT{4, 25, 988, 696}));
  EXPECT_EQ(scene.ArrowPixel(), test::SkinColour("箭头左", 0));
  EXPECT_EQ(scene.engine.TakeSounds(),
            (std::vector<std::string>{"SndTouchButton", "SndHitButton"}));

  scene.PressArrow();
  EXPECT_TRUE(w.bar->IsExpanded());
  EXPECT_EQ(w.shownSideBarWidth, width);
  EXPECT_EQ(w.layouts, (std::vector<int32_t>{0, width}));
  EXPECT_EQ(SplitScene::RectOf(w.host).left, 1000 - width - 4);
  EXPECT_EQ(SplitScene::RectOf(w.view).right, 1000 - width - 4 - 8);
  EXPECT_EQ(scene.ArrowPixel(), test::SkinColour("箭头右", 0));

  // The width comes from the window at each restore, not from the bar:
  // a restored window gives 250.
  w.fillsWorkArea = 0;
  scene.PressArrow();
  scene.PressArrow();
  EXPECT_EQ(w.shownSideBarWidth, 250);
  EXPECT_EQ(SplitScene::RectOf(w.host).left, 1000 - 250 - 4);

  // Setting the flag alone leaves the window as it is.
  w.layouts.clear();
  EXPECT_EQ(w.bar->SetCollapsed(1), 1);
  EXPECT_EQ(w.shownSideBarWidth, 250);
  EXPECT_TRUE(w.layouts.empty());
}

TEST(SplitterBar, TheArrowLightsUnderThePointerAndLeavingAfterAPressShowsTheNewArrow) {
  SplitScene scene;
  CCanvasObject* arrow = scene.wnd->bar->GetArrow();
  const int x = int(arrow->GetX()), y = int(arrow->GetY());
  scene.engine.MouseMove(x, y);
  EXPECT_EQ(scene.ArrowPixel(), test::SkinColour("箭头右", 1));
  EXPECT_EQ(scene.engine.TakeSounds(), std::vector<std::string>{"SndTouchButton"});
  scene.engine.Click(x, y);
  EXPECT_EQ(scene.ArrowPixel(), test::SkinColour("箭头左", 0));
  // The collapsed bar stands at the view's right edge: the pointer has
  // left the arrow, which shows frame 0 of its new picture.
  ASSERT_GT(arrow->GetX(), x);
  scene.engine.MouseMove(x, y - 10);
  EXPECT_EQ(scene.ArrowPixel(), test::SkinColour("箭头左", 0));
  scene.engine.MouseMove(int(arrow->GetX()), int(arrow->GetY()));
  EXPECT_EQ(scene.ArrowPixel(), test::SkinColour("箭头左", 1));
  scene.engine.MouseMove(300, 300);
  EXPECT_EQ(scene.ArrowPixel(), test::SkinColour("箭头左", 0));
}

TEST(SplitterBar, ANarrowWorkAreaStartsCollapsedAndFittingOrRestoringCollapsesAgain) {
  SplitScene scene({800, 600});
  SplitTableWnd& w = *scene.wnd;
  EXPECT_TRUE(w.bar->IsCollapsed());
  EXPECT_EQ(w.shownSideBarWidth, 0);
  EXPECT_EQ(scene.ArrowPixel(), test::SkinColour("箭头左", 0));
  EXPECT_EQ(SplitScene::RectOf(w.view).right, 1000 - 4 - 8);

  // The player brings it back, then fits and restores the window: each
  // collapses it again.
  scene.PressArrow();
  ASSERT_TRUE(w.bar->IsExpanded());
  w.ToggleFitWindow();
  EXPECT_TRUE(w.bar->IsCollapsed());
  EXPECT_EQ(w.shownSideBarWidth, 0);
  scene.PressArrow();
  ASSERT_TRUE(w.bar->IsExpanded());
  w.ToggleFitWindow();
  EXPECT_TRUE(w.bar->IsCollapsed());
  EXPECT_EQ(w.shownSideBarWidth, 0);
}

TEST(SplitterBar, OneWiderThan800StartsExpandedAndASkinWithoutArrowGivesSixBy85) {
  {
    SplitScene scene({801, 600});
    EXPECT_TRUE(scene.wnd->bar->IsExpanded());
    EXPECT_GT(scene.wnd->shownSideBarWidth, 0);
  }
  SplitScene bare({1920, 1080}, false);
  CCanvasObject* arrow = bare.wnd->bar->GetArrow();
  EXPECT_EQ(arrow->GetPixelWidth(), 6);
  EXPECT_EQ(arrow->GetPixelHeight(), 85);
  // Nothing to draw but the press still works.
  bare.PressArrow();
  EXPECT_TRUE(bare.wnd->bar->IsCollapsed());
}

}  // namespace splitter_bar_test
