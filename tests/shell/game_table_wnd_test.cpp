// The table window as the root of a headless engine: its frame drawn from a
// test skin (or without one), the layout of the game view and the side bar
// for a work area, and the player's fit, restore and drag of the window.
#include "shell/game_table_wnd.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/core/image_object.h"
#include "engine/core/input_module.h"
#include "engine/widgets/button_control.h"
#include "platform/cursor.h"
#include "platform/glyph_source.h"
#include "platform/journal.h"
#include "platform/screen.h"
#include "platform/window.h"
#include "tests/support/headless_platform.h"
#include "tests/support/panel_harness.h"

// Rectangles print as {left, top, right, bottom}.
inline void PrintTo(const RECT& r, std::ostream* os) {
  *os << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

namespace game_table_wnd_test {

using test::SkinPicture;

// Every picture the frame and the table use, each of its own size.
std::vector<SkinPicture> FullSkin() {
  // The last number of a button entry is not part of its width: btnFrameFit reports 22 whole. The
  // seven button widths all differ, so a test can tell from GetWidth() which picture a button
  // carries, as the fit button's 22 against 24 does. Keep them distinct.
  return {{"Frame_Top", 16, 30},       {"Frame_Left", 5, 40},        {"Frame_Right", 6, 40},
          {"Frame_Bottom", 20, 7},     {"FramePatternLeft", 40, 30}, {"FramePatternRight", 40, 30},
          {"FramePatternMiddle", 60, 30}, {"GameIcon", 16, 16},      {"TablePatten", 32, 32},
          {"TableHalo", 50, 50},       {"TableCornerLT", 10, 12},    {"TableCornerRT", 10, 12},
          {"TableCornerLB", 10, 12},   {"TableCornerRB", 10, 12},    {"btnFrameClose", 20, 18, 4},
          {"btnFrameFit", 22, 18, 4},  {"btnFrameMax", 24, 18, 4},   {"btnFrameMin", 26, 18, 4},
          {"btnSet2", 30, 18, 4},      {"btnHelp2", 32, 18, 4},      {"btnShop2", 34, 18, 4},
          {"左右分隔条_bg", 8, 20},    {"bit_hscroll", 30, 9}};
}

// The skin is taken by value, so the caller's list stays as it was. A name that is not in the skin
// removes nothing and raises no error, so a misspelt name would quietly test the full skin.
std::vector<SkinPicture> Without(std::vector<SkinPicture> skin,
                                 const std::vector<std::string>& names) {
  std::erase_if(skin, [&](const SkinPicture& p) {
    return std::find(names.begin(), names.end(), p.name) != names.end();
  });
  return skin;
}

// A view that counts its init-done calls.
class InitView : public CViewObject {
 public:
  // Tests compare this with an exact count, so a second call shows as well as a lost one.
  int inits = 0;
  void OnInitDone() override { ++inits; }
};

// The side panels' bar, as far as the window sees it.
class FakeSplitter : public CEngineObject, public CTableSplitter {
 public:
  // Tests ask for more than zero here, since the number of layout passes during start-up is not
  // part of what they check.
  int arranged = 0;
  int32_t collapsed = 0;
  CEngineObject* GetSplitterObject() override { return this; }
  void Arrange() override { ++arranged; }
  // The flag is stored as given and handed back, so a test can read what the window decided as
  // well as set the state itself through the field.
  int32_t SetCollapsed(int32_t flag) override { return collapsed = flag; }
  bool IsCollapsed() override { return collapsed != 0; }
  bool IsExpanded() override { return collapsed == 0; }
};

// The defaults give two children and no splitter. Scenes override single fields with designated
// initialisers, which must follow the order of declaration.
struct WindowOptions {
  bool children = true;
  bool splitter = false;
  // Null leaves the setting alone.
  const char* scroll_back = nullptr;  // string setting 27
};

// This game's window as far as the tests need it: the skin from a pack,
// two children, and a splitter when asked.
class SkinnedTableWnd : public CGameTableWnd {
 public:
  // The pack is kept as a pointer and read later in LoadSkins(), so the vector must outlive the
  // start of the engine.
  SkinnedTableWnd(const std::vector<uint8_t>* pack, WindowOptions options)
      : pack_(pack), options_(options) {}
  // These three stay null until the window has created the objects. view and host remain null when
  // children is false, and fake_splitter when splitter is false, so such scenes must not read
  // through them.
  InitView* view = nullptr;
  InitView* host = nullptr;
  FakeSplitter* fake_splitter = nullptr;

  // The pack comes from memory, so no skin file is needed. The setting is written here so that it
  // is in place together with the pictures.
  void LoadSkins() override {
    LoadPackMemory(pack_->data(), uint32_t(pack_->size()));
    if (options_.scroll_back) SetStringSetting(kScrollBackSetting, options_.scroll_back);
  }
  // The window gives the two children their roles, and tests later find host as "SubSystem" and
  // view as "MainGame".
  void CreateChildren() override {
    if (!options_.children) return;
    SetSubSystem(host = new InitView);
    SetGameView(view = new InitView);
  }

 protected:
  // A null result means a window without a bar, where the game view then reaches right up to the
  // side bar. With a bar, the pointer is kept so that tests can inspect what the window did to it.
  CTableSplitter* NewSplitterBar() override {
    if (!options_.splitter) return nullptr;
    fake_splitter = new FakeSplitter;
    AddObject(fake_splitter);
    return fake_splitter;
  }

 private:
  const std::vector<uint8_t>* pack_;
  WindowOptions options_;
};

// The headless platform with a screen of the size asked, box glyphs, then
// the engine with the table window as its root.
struct ScreenOf {
  // The platform parameter is unused and unnamed: asking for it states that a platform must exist
  // before its screen is set. The journal is cleared last, so it starts empty for the scene.
  ScreenOf(test::HeadlessPlatform&, plat::Size screen) {
    plat::set_screen_size(screen);
    plat::use_box_glyphs_for_test();
    plat::Journal::clear();
  }
};

// The members are built in order of declaration: platform, screen, pack, window, engine. The
// window reads the screen size in its constructor and the engine's start reads the pack, so moving
// a member breaks the set-up. Destruction runs the other way, so the engine goes while the pack
// and platform still exist.
class TableScene {
 public:
  explicit TableScene(std::vector<SkinPicture> skin = FullSkin(), int width = 640,
                      int height = 480, plat::Size screen = {1920, 1080},
                      WindowOptions options = {})
      : screen_(platform_, screen),
        pack_(test::SkinPack(skin)),
        wnd(new SkinnedTableWnd(&pack_, options)),
        engine(width, height, wnd) {
    // The bed clears the background after its start; the table goes back.
    wnd->LayoutChildren();
    // One frame is run so that tests start from a drawn scene.
    engine.Frames(1);
  }

  // This is the window's rectangle on the screen, while RectOf() gives a child's rectangle within
  // the view. The two agree only for a window at the origin.
  plat::Rect Window() { return plat::window_rect(engine.window()); }
  static RECT RectOf(CViewObject* view) {
    RECT r{};
    view->GetViewRect(&r);
    return r;
  }

 private:
  // These stand before the public members because of the initialisation order, not for reasons of
  // access.
  test::HeadlessPlatform platform_;
  ScreenOf screen_;
  std::vector<uint8_t> pack_;

 public:
  SkinnedTableWnd* wnd;  // owned by the engine
  test::PanelEngine engine;
};

::testing::AssertionResult Near(uint32_t got, uint32_t want) {
  // The low three bytes are compared one by one and the top byte is ignored. A channel may be
  // equal or exactly one lower: for a wanted 0x80, 0x7F passes and 0x81 fails.
  for (int shift : {0, 8, 16}) {
    const int g = int(got >> shift & 0xFF), w = int(want >> shift & 0xFF);
    if (g != w && g + 1 != w)
      return ::testing::AssertionFailure() << std::hex << got << " is not " << want;
  }
  return ::testing::AssertionSuccess();
}

// ---- widths and sizes from the work area ----

TEST(TableWindowSizes, SideBarAndMinimumTrackFollowTheWorkAreaWidth) {
  // The rows sit on both sides of the jump at 1280. Two ninths of 1280 would still be 284, yet 282
  // is expected from there on, and the minimum track width goes from 800 to 1050 at the same
  // point. For 800 the share is 177, raised to 250 like that of 1024.
  struct Case {
    int32_t work_width;
    int32_t fitted_side_bar;
    int32_t min_track_width;
  };
  const Case cases[] = {
      {1279, 284, 800},  // 1279 * 2 / 9
      {1280, 282, 1050},  // the system's own jump down from 284
      {1024, 250, 800},  // 227 raised to 250
      {1920, 282, 1050},
      {800, 250, 800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.work_width);
    test::HeadlessPlatform platform;
    // The size must be set before the window is built, as the constructor already works out the
    // side bar from it.
    plat::set_screen_size({c.work_width, 1024});
    CGameTableWnd wnd;
    EXPECT_EQ(wnd.sideBarWidth, c.fitted_side_bar);
    EXPECT_EQ(wnd.shownSideBarWidth, c.fitted_side_bar);
    EXPECT_EQ(wnd.GetMinTrackWidth(), c.min_track_width);
    EXPECT_EQ(wnd.GetMinTrackHeight(), 600);
    // With the flag cleared the result no longer depends on the work area: even the 1279 case
    // drops from 284 to 250.
    wnd.fillsWorkArea = 0;
    EXPECT_EQ(wnd.GetSideBarWidth(), 250);  // a restored window
  }
}

// A window without an engine shows the values that other tests build on: 100, 100 is where the
// first restore puts the window, and -1 in the drag fields means that no drag is under way. The 25
// and 3 are the frame sizes for a skin without border pictures.
TEST(TableWindowSizes, InitialMembers) {
  test::HeadlessPlatform platform;
  CGameTableWnd wnd;
  EXPECT_EQ(wnd.fitted, 1);
  EXPECT_EQ(wnd.restoreX, 100);
  EXPECT_EQ(wnd.restoreY, 100);
  EXPECT_EQ(wnd.dragX, -1);
  EXPECT_EQ(wnd.dragY, -1);
  EXPECT_EQ(wnd.fillsWorkArea, 1);
  EXPECT_EQ(wnd.defaultTopHeight, 25);
  EXPECT_EQ(wnd.defaultSideWidth, 3);
  EXPECT_EQ(wnd.defaultBottomHeight, 3);
  EXPECT_EQ(wnd.matchValue15, 15);
  EXPECT_EQ(wnd.characterId1, -1);
  EXPECT_EQ(wnd.characterId2, -1);
}

TEST(TableWindowSizes, FullWorkAreaComparesSizesOnly) {
  TableScene scene;
  const plat::Rect area = plat::work_area();
  EXPECT_EQ(scene.wnd->IsFullWorkArea(), 0);
  EXPECT_EQ(scene.wnd->fillsWorkArea, 0);
  // The window gets the area's size but starts at (50, 60), so it hangs over the right and bottom
  // edges. It still counts as filling the area, since position plays no part.
  plat::set_window_rect(scene.engine.window(),
                        {50, 60, 50 + area.width(), 60 + area.height()});
  EXPECT_EQ(scene.wnd->IsFullWorkArea(), 1);
  EXPECT_EQ(scene.wnd->fillsWorkArea, 1);
}

// ---- creation ----

TEST(TableWindowCreation, NamesItselfAndStoresTheLayoutValues) {
  // This is the one scene that names a scroll picture, so string setting 27 is filled here before
  // the values below are read.
  TableScene scene(FullSkin(), 640, 480, {1920, 1080}, {.scroll_back = "bit_hscroll"});
  GameCore& core = scene.engine.core();
  EXPECT_EQ(scene.wnd->FindObjectByName("GameFrame"), scene.wnd);
  EXPECT_EQ(scene.wnd->FindObjectByName("MainGame"), scene.wnd->view);
  EXPECT_EQ(scene.wnd->FindObjectByName("SubSystem"), scene.wnd->host);
  const std::pair<int32_t, int32_t> values[] = {{50007, 28}, {50008, 22}, {50009, 26},
                                                {50010, 70}, {50011, 9},  {50012, 1}};
  // The key is printed on failure, since the values alone would not tell which setting is wrong.
  for (auto [key, value] : values) EXPECT_EQ(core.GetIntSetting(key), value) << key;
}

TEST(TableWindowCreation, InitDoneReachesBothChildren) {
  TableScene scene;
  // The call is made by hand. The exact count of 1 also shows that building the scene had not
  // already passed it on to the children.
  scene.wnd->OnInitDone();
  EXPECT_EQ(scene.wnd->view->inits, 1);
  EXPECT_EQ(scene.wnd->host->inits, 1);
}

// ---- the frame ----

TEST(TableWindowFrame, WindowButtonsCloseUpWhenSomeAreMissing) {
  // View 640 wide, top bar 30 high (centre 15): close, fit and minimise from
  // the right, 4 pixels in; then help, settings and shop, each present one
  // right after the one before.
  struct Case {
    const char* name;
    std::vector<std::string> missing;
    double help, settings, shop;  // centre x; 0 for a missing button
  };
  // Traced for "all": close is 20 wide and ends at 636, so its centre is 626 and its left edge
  // 616. Fit (22) is then centred on 605 and minimise (26) on 581, with its left edge at 568. Help
  // (32) follows at 552, settings (30) at 521 and shop (34) at 489. Without help, settings starts
  // from 568 itself: 568 - 15 = 553.
  const Case cases[] = {
      {"all", {}, 552, 521, 489},
      {"no help", {"btnHelp2"}, 0, 553, 521},
      {"no help, no settings", {"btnHelp2", "btnSet2"}, 0, 0, 551},
      {"none of the three", {"btnHelp2", "btnSet2", "btnShop2"}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TableScene scene(Without(FullSkin(), c.missing));
    SkinnedTableWnd& w = *scene.wnd;
    EXPECT_EQ(w.btnClose->GetX(), 626);
    EXPECT_EQ(w.btnFit->GetX(), 605);
    EXPECT_EQ(w.btnMin->GetX(), 581);
    for (CButtonControl* b : {w.btnClose, w.btnFit, w.btnMin}) EXPECT_EQ(b->GetY(), 15);
    const std::pair<CButtonControl*, double> others[] = {
        {w.btnHelp, c.help}, {w.btnSettings, c.settings}, {w.btnShop, c.shop}};
    for (auto [button, x] : others) {
      if (x == 0) {
        // A button whose picture is missing still exists as an object, with no width, so the
        // pointer may be used here.
        EXPECT_EQ(button->GetWidth(), 0);
      } else {
        EXPECT_EQ(button->GetX(), x);
        EXPECT_EQ(button->GetY(), 15);
      }
    }
  }
}

TEST(TableWindowFrame, TopBarTilesItsPictureAndCarriesTheTitle) {
  TableScene scene;
  SkinnedTableWnd& w = *scene.wnd;
  ASSERT_NE(w.frameTop, nullptr);
  // The bar takes its height from Frame_Top, 30, and its width from the view. The 16 pixel wide
  // picture is repeated to fill it.
  EXPECT_EQ(w.frameTop->GetPixelWidth(), 640);
  EXPECT_EQ(w.frameTop->GetPixelHeight(), 30);
  EXPECT_EQ(w.frameTop->GetZ(), kFrameTopDepth);
  // GetX() and GetY() give an object's centre, so a bar from 0 to 640 stands at 320.
  EXPECT_EQ(w.frameTop->GetX(), 320);
  EXPECT_EQ(w.frameTop->GetY(), 15);
  // The pattern ends and middle over the tiled bar.
  using test::WidgetEngine;
  // The left pattern covers x 0 to 39, the right one 600 to 639 and the middle one, 60 wide and
  // centred, 290 to 349. At x 100 no pattern lies over the bar, so the tile itself shows.
  EXPECT_EQ(WidgetEngine::CanvasPixel(w.frameTop, 5, 5), test::SkinColour("FramePatternLeft"));
  EXPECT_EQ(WidgetEngine::CanvasPixel(w.frameTop, 635, 5), test::SkinColour("FramePatternRight"));
  EXPECT_EQ(WidgetEngine::CanvasPixel(w.frameTop, 320, 5), test::SkinColour("FramePatternMiddle"));
  EXPECT_EQ(WidgetEngine::CanvasPixel(w.frameTop, 100, 5), test::SkinColour("Frame_Top"));
  EXPECT_EQ(WidgetEngine::CanvasPixel(w.frameTop, 639, 29), test::SkinColour("FramePatternRight"));

  // The title: 200 wide, its left edge on the bar's, at the bar's centre.
  ASSERT_NE(w.titleCanvas, nullptr);
  EXPECT_EQ(w.titleCanvas->GetPixelWidth(), 200);
  // A canvas 200 wide with its left edge at 0 has its centre at 100.
  EXPECT_EQ(w.titleCanvas->GetX(), 100);
  EXPECT_EQ(w.titleCanvas->GetY(), 15);
  // The tiny step keeps the title and the bar from sharing one depth.
  EXPECT_DOUBLE_EQ(w.titleCanvas->GetZ(), kFrameTopDepth + 0.0000001);
  // The icon at (10, 15 - 8).
  EXPECT_EQ(WidgetEngine::CanvasPixel(w.titleCanvas, 10, 7), test::SkinColour("GameIcon"));
  // The 16 x 16 icon spans x 10 to 25 and y 7 to 22, so this is its last pixel. One column to the
  // left of its first pixel the title canvas must still be fully transparent, or it would hide the
  // bar.
  EXPECT_EQ(WidgetEngine::CanvasPixel(w.titleCanvas, 25, 22), test::SkinColour("GameIcon"));
  EXPECT_EQ(WidgetEngine::CanvasAlpha(w.titleCanvas, 9, 7), 0);
}

TEST(TableWindowFrame, BordersStretchTheirPictures) {
  TableScene scene;
  SkinnedTableWnd& w = *scene.wnd;
  using test::WidgetEngine;
  EXPECT_EQ(w.frameLeft->GetPixelWidth(), 5);
  EXPECT_EQ(w.frameLeft->GetPixelHeight(), 480);
  // Borders keep their picture's thickness, which gives half-pixel centres for odd sizes: 5 / 2 =
  // 2.5 on the left and 480 - 7 / 2.0 = 476.5 at the bottom. The right border is 6 wide, hence 640
  // - 3 = 637.
  EXPECT_EQ(w.frameLeft->GetX(), 2.5);
  EXPECT_EQ(w.frameRight->GetX(), 637);
  EXPECT_EQ(w.frameBottom->GetPixelWidth(), 640);
  EXPECT_EQ(w.frameBottom->GetPixelHeight(), 7);
  EXPECT_EQ(w.frameBottom->GetY(), 476.5);
  EXPECT_EQ(w.frameBottom->GetZ(), kFrameBottomDepth);
  EXPECT_EQ(w.frameLeft->GetZ(), kFrameSideDepth);
  // Row 470 lies far below the picture's own 40 rows, so the colour there shows that the picture
  // fills the whole height.
  EXPECT_EQ(WidgetEngine::CanvasPixel(w.frameLeft, 2, 470), test::SkinColour("Frame_Left"));
  // The bottom bar's corners: the sides' top 6 rows over the bar's picture.
  EXPECT_EQ(WidgetEngine::CanvasPixel(w.frameBottom, 4, 5), test::SkinColour("Frame_Left"));
  // Row 6 is the seventh and last row of the bar, one below the six that the side picture covers.
  EXPECT_EQ(WidgetEngine::CanvasPixel(w.frameBottom, 4, 6), test::SkinColour("Frame_Bottom"));
  // The right corner is 6 wide and starts at 640 - 6 = 634, so this is its first pixel.
  EXPECT_EQ(WidgetEngine::CanvasPixel(w.frameBottom, 634, 0), test::SkinColour("Frame_Right"));
  EXPECT_EQ(WidgetEngine::CanvasPixel(w.frameBottom, 300, 3), test::SkinColour("Frame_Bottom"));
}

TEST(TableWindowFrame, ASkinWithoutBorderPicturesGetsPlainThreePixelBorders) {
  // The three top patterns stay in the skin, so the top bar is sampled at x 100, where none of
  // them lies.
  TableScene scene(Without(FullSkin(), {"Frame_Top", "Frame_Left", "Frame_Right", "Frame_Bottom"}));
  SkinnedTableWnd& w = *scene.wnd;
  using test::WidgetEngine;
  struct Part {
    const char* name;
    CCanvasObject* canvas;
    int width, height;
    int x, y;  // a pixel of the plain colour (the top bar has its patterns)
  };
  // The left, bottom and top samples lie on the last row of their canvas, and the right one on its
  // first pixel, so a fill that stops short would show.
  for (const Part& p :
       {Part{"left", w.frameLeft, 3, 480, 2, 479}, Part{"right", w.frameRight, 3, 480, 0, 0},
        Part{"bottom", w.frameBottom, 640, 3, 639, 2}, Part{"top", w.frameTop, 640, 25, 100, 24}}) {
    SCOPED_TRACE(p.name);
    ASSERT_NE(p.canvas, nullptr);
    EXPECT_EQ(p.canvas->GetPixelWidth(), p.width);
    EXPECT_EQ(p.canvas->GetPixelHeight(), p.height);
    EXPECT_EQ(WidgetEngine::CanvasPixel(p.canvas, p.x, p.y), kFrameFallbackColour);
  }
  // On screen: the borders' colour at the window's edges (opaque canvas
  // pixels pass the alpha blend, which may take one step off a channel; an
  // odd width centred on a half pixel leaves the right border one short).
  scene.engine.Frames(2);
  for (auto [x, y] : {std::pair{0, 240}, {638, 240}, {320, 478}, {100, 2}})
    EXPECT_TRUE(Near(scene.engine.ScreenPixel(x, y), kFrameFallbackColour)) << x << ", " << y;
}

TEST(TableWindowFrame, ATablePatternThatDoesNotDecodeOrHasNoSizeTilesNothing) {
  std::vector<SkinPicture> skin = Without(FullSkin(), {"TablePatten"});
  // The entry is still found by name but measures 0 by 0. A tiling loop that steps by the
  // picture's size would not advance on it, so getting past the layout at all is the main check.
  skin.push_back({"TablePatten", 0, 0});
  TableScene scene(skin);
  scene.wnd->LayoutChildren();  // finishes
  EXPECT_NE(scene.wnd->frameTop, nullptr);
}

TEST(TableWindowFrame, TheTableIsTiledWithHaloAndCornersOnTheGameView) {
  TableScene scene;
  scene.engine.Frames(2);
  // In a view of 640 x 480 with a side bar of 282 the game view is {4, 25, 354, 476}. The samples
  // are offset from its corners to stay clear of the frame, whose top bar reaches down to y 30 and
  // whose bottom bar begins at 473.
  const RECT game = TableScene::RectOf(scene.wnd->view);
  auto rgb = [](const char* name) { return test::SkinColour(name); };
  // The corners (10 x 12) partly lie under the frame.
  EXPECT_EQ(scene.engine.ScreenPixel(game.left + 6, game.top + 8), rgb("TableCornerLT"));
  EXPECT_EQ(scene.engine.ScreenPixel(game.right - 1, game.top + 8), rgb("TableCornerRT"));
  EXPECT_EQ(scene.engine.ScreenPixel(game.left + 6, game.bottom - 8), rgb("TableCornerLB"));
  EXPECT_EQ(scene.engine.ScreenPixel(game.right - 1, game.bottom - 8), rgb("TableCornerRB"));
  // The right corners are 10 wide and begin at right - 10, so this pixel is the first one beside
  // them and must show the plain table.
  EXPECT_EQ(scene.engine.ScreenPixel(game.right - 11, game.bottom - 8), rgb("TablePatten"));
  // The halo is 50 x 50 and centred on the game view, so its middle is also the middle of the
  // view.
  EXPECT_EQ(scene.engine.ScreenPixel((game.left + game.right) / 2, (game.top + game.bottom) / 2),
            rgb("TableHalo"));
  EXPECT_EQ(scene.engine.ScreenPixel(game.left + 20, game.top + 40), rgb("TablePatten"));
}

// ---- layout ----

TEST(TableWindowLayout, SideBarAndGameViewShareTheView) {
  TableScene scene(FullSkin(), 1000, 700);
  SkinnedTableWnd& w = *scene.wnd;
  ASSERT_EQ(w.sideBarWidth, 282);
  // The layout leaves 4 pixels at the left, right and bottom and 25 at the top. The side bar's
  // left edge is 1000 - 4 - 282 = 714, and the game view ends exactly there.
  EXPECT_EQ(TableScene::RectOf(w.host), (RECT{714, 25, 996, 696}));
  EXPECT_EQ(TableScene::RectOf(w.view), (RECT{4, 25, 714, 696}));

  // A part-shown side bar is cut at the view's right edge.
  w.SetShownSideBarWidth(100);
  w.LayoutChildren();
  EXPECT_EQ(TableScene::RectOf(w.host), (RECT{896, 25, 1178, 696}));
  EXPECT_EQ(TableScene::RectOf(w.view), (RECT{4, 25, 896, 696}));

  // The free look-ups find them through the main window's engine.
  RECT r{};
  // The look-ups fill the caller's rectangle and return a pointer to it, so r can be used again
  // for the second one.
  EXPECT_EQ(*GetGameViewRect(&r), (RECT{4, 25, 896, 696}));
  EXPECT_EQ(*GetSubSystemRect(&r), (RECT{896, 25, 1178, 696}));
}

TEST(TableWindowLayout, WithoutChildrenTheLookUpsGiveTheWholeView) {
  // With no child to measure, both look-ups fall back to the full 640 x 480, without the 4 and 25
  // pixel margins.
  TableScene scene(FullSkin(), 640, 480, {1920, 1080}, {.children = false});
  RECT r{};
  EXPECT_EQ(*GetGameViewRect(&r), (RECT{0, 0, 640, 480}));
  EXPECT_EQ(*GetSubSystemRect(&r), (RECT{0, 0, 640, 480}));
}

TEST(TableWindowLayout, TheSplitterStandsRightOfTheGameView) {
  TableScene scene(FullSkin(), 1000, 700, {1920, 1080}, {.splitter = true});
  SkinnedTableWnd& w = *scene.wnd;
  FakeSplitter* bar = scene.wnd->fake_splitter;
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(TableScene::RectOf(w.host), (RECT{714, 25, 996, 696}));
  // The bar takes its 8 pixels from the game view, not from the side bar: 714 - 8 = 706. It spans
  // 706 to 714, so its centre is 710.
  EXPECT_EQ(TableScene::RectOf(w.view), (RECT{4, 25, 706, 696}));
  EXPECT_EQ(bar->GetWidth(), 8);
  EXPECT_EQ(bar->GetHeight(), 671);
  EXPECT_EQ(bar->GetX(), 710);
  // Half of the height 671 is 335.5, and the expected centre is rounded up to 336.
  EXPECT_EQ(bar->GetY(), 25 + 336);
  EXPECT_GT(bar->arranged, 0);

  // Collapsed: the side bar lies just outside the view.
  bar->collapsed = 1;
  // Setting the fake's flag does not touch the window's widths, so the shown width has to be set
  // to 0 as well before the new layout.
  w.SetShownSideBarWidth(0);
  w.LayoutChildren();
  EXPECT_EQ(TableScene::RectOf(w.host), (RECT{1000, 25, 1282, 696}));
  // The bar stays visible when collapsed and keeps its place inside the right margin: 1000 - 4 - 8
  // = 988.
  EXPECT_EQ(TableScene::RectOf(w.view), (RECT{4, 25, 988, 696}));
}

// A work area of 800 leaves no room for the side bar, so start-up collapses it through the
// splitter. The full width of 250 is kept beside the shown width of 0, and the game view ends at
// 640 - 4 - 8 = 628.
TEST(TableWindowLayout, ANarrowWorkAreaStartsWithTheSideBarCollapsed) {
  TableScene scene(FullSkin(), 640, 480, {800, 600}, {.splitter = true});
  SkinnedTableWnd& w = *scene.wnd;
  EXPECT_EQ(w.fake_splitter->collapsed, 1);
  EXPECT_EQ(w.shownSideBarWidth, 0);
  EXPECT_EQ(w.sideBarWidth, 250);
  EXPECT_EQ(TableScene::RectOf(w.view), (RECT{4, 25, 628, 476}));
}

TEST(TableWindowLayout, RestoringToAMinimumOf800CollapsesTheSideBar) {
  // A work area of 1024: fitting keeps the side bar, restoring to the
  // minimum track width of 800 collapses it.
  TableScene scene(FullSkin(), 640, 480, {1024, 768}, {.splitter = true});
  SkinnedTableWnd& w = *scene.wnd;
  ASSERT_EQ(w.fake_splitter->collapsed, 0);
  // The window of 640 x 480 does not fill the work area, so this toggle fits it and the next one
  // restores it.
  w.ToggleFitWindow();
  EXPECT_EQ(w.fake_splitter->collapsed, 0);
  EXPECT_EQ(w.shownSideBarWidth, 250);
  w.ToggleFitWindow();
  // The restored window starts at the initial restore point (100, 100) and takes the minimum track
  // size of 800 x 600.
  EXPECT_EQ(scene.Window(), (plat::Rect{100, 100, 900, 700}));
  EXPECT_EQ(w.fake_splitter->collapsed, 1);
  EXPECT_EQ(w.shownSideBarWidth, 0);
  EXPECT_EQ(w.sideBarWidth, 250);
  EXPECT_EQ(TableScene::RectOf(w.view), (RECT{4, 25, 800 - 4 - 8, 596}));
}

// The objects are put straight into the window's members, as no match is running to create them.
// One layout pass must then place each by its own rule within the game view.
TEST(TableWindowLayout, MatchObjectsAreRecentredOnTheGameView) {
  TableScene scene(FullSkin(), 1000, 700);
  SkinnedTableWnd& w = *scene.wnd;
  // This 50 x 50 picture serves every image and button here, so half of an object's size is 25.
  // That half size matters for the give-up button, whose corner, not centre, is placed.
  const ImageFrameRecord picture = scene.engine.Picture("TableHalo");
  auto image = [&] { return w.CreateImage(&picture); };
  auto button = [&] {
    auto* b = new CButtonControl;
    w.AddObject(b);
    b->Create(&picture, nullptr, 0, 0);
    return b;
  };
  w.placedBoard = image();
  w.waitAnimation = image();
  w.autoPlaying = image();
  w.matchResultDlg = w.CreateCanvas(picture.width, picture.height, 0xFF00FF);
  w.btnSignUp = button();
  w.btnGiveUp = button();
  w.LayoutChildren();
  // The game view: x 4, y 25, 710 x 671.
  struct Case {
    const char* name;
    CEngineObject* object;
    double x, y;
  };
  const Case cases[] = {
      {"placed board", w.placedBoard, 4 + 355, 25 + 671 / 3.0},
      {"wait animation", w.waitAnimation, 4 + 355, 25 + 335.5},
      {"result dialog", w.matchResultDlg, 4 + 355, 25 + 3 * 671 / 5.0},
      {"sign-up", w.btnSignUp, 4 + 355, 25 + 2 * 671 / 3.0},
      {"give-up: bottom-left on the view's", w.btnGiveUp, 4 + 25, 696 - 25},
      {"auto-playing", w.autoPlaying, 4 + 355, 25 + 335.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Thirds and fifths of 671 are not whole numbers, so the positions are compared with a small
    // tolerance.
    EXPECT_NEAR(c.object->GetX(), c.x, 1e-6);
    EXPECT_NEAR(c.object->GetY(), c.y, 1e-6);
  }
}

// ---- the main window ----

TEST(TableWindowControl, FitAndRestoreSwapTheWindowAndTheFitButton) {
  TableScene scene;
  SkinnedTableWnd& w = *scene.wnd;
  // Not filling the work area: the first toggle fits.
  w.ToggleFitWindow();
  // The screen is 1080 high but the work area 1040, and the fit uses the latter.
  EXPECT_EQ(scene.Window(), (plat::Rect{0, 0, 1920, 1040}));
  EXPECT_EQ(w.fitted, 1);
  EXPECT_EQ(w.fillsWorkArea, 1);
  EXPECT_EQ(w.sideBarWidth, 282);
  EXPECT_EQ(w.shownSideBarWidth, 282);
  // The two pictures differ in width, so the width shows which of them the button has: 22 while
  // the window is fitted, 24 once it is restored.
  EXPECT_EQ(w.btnFit->GetWidth(), 22);  // "btnFrameFit"
  EXPECT_EQ(w.GetViewWidth(), 1920);  // laid out anew through the host
  EXPECT_EQ(w.frameTop->GetPixelWidth(), 1920);

  w.ToggleFitWindow();
  // From the restore point (100, 100) the window takes the minimum track size of 1050 x 600 for
  // this work area.
  EXPECT_EQ(scene.Window(), (plat::Rect{100, 100, 1150, 700}));
  EXPECT_EQ(w.fitted, 0);
  EXPECT_EQ(w.fillsWorkArea, 0);
  EXPECT_EQ(w.sideBarWidth, 250);
  EXPECT_EQ(w.shownSideBarWidth, 250);
  EXPECT_EQ(w.btnFit->GetWidth(), 24);  // "btnFrameMax"
  // The side bar now has the restored width: 1050 - 4 - 250 = 796 on the left, and 600 - 4 = 596
  // at the bottom.
  EXPECT_EQ(TableScene::RectOf(w.host), (RECT{1050 - 254, 25, 1050 - 4, 596}));
}

TEST(TableWindowControl, DraggingAFittedWindowRestoresItUnderTheCursor) {
  TableScene scene;
  SkinnedTableWnd& w = *scene.wnd;
  w.ToggleFitWindow();
  // The fitted window lies at (0, 0), so the view position and the screen position of the press
  // are the same.
  w.BeginDrag(300, 10);
  EXPECT_EQ(w.dragX, 300);
  EXPECT_EQ(w.dragY, 10);
  plat::set_cursor_pos({960, 20});
  w.DragWindow();
  // 960 * (1920 - 1050) / 1920 and 20 * (1040 - 1040) / 1040.
  EXPECT_EQ(w.restoreX, 435);
  EXPECT_EQ(w.restoreY, 0);
  // The cursor was halfway across the 1920 pixels and is halfway across the restored window too:
  // 435 + 525 = 960. The new position also replaces the old restore point.
  EXPECT_EQ(scene.Window(), (plat::Rect{435, 0, 1485, 600}));
  EXPECT_EQ(w.fitted, 0);
}

TEST(TableWindowControl, DraggingARestoredWindowMovesIt) {
  TableScene scene;
  SkinnedTableWnd& w = *scene.wnd;
  plat::set_window_rect(scene.engine.window(), {100, 100, 740, 580});
  w.BeginDrag(50, 10);
  // The drag point is kept in screen coordinates: the window's origin is added to the press, 100 +
  // 50 and 100 + 10. Window coordinates would shift along with the window while it moves.
  EXPECT_EQ(w.dragX, 150);
  EXPECT_EQ(w.dragY, 110);
  plat::set_cursor_pos({170, 135});
  w.DragWindow();
  // The window moves by the cursor's way since the last point, (20, 25), and keeps its size of 640
  // x 480. The cursor then becomes the new point, so the next step counts from here and not from
  // the press.
  EXPECT_EQ(scene.Window(), (plat::Rect{120, 125, 760, 605}));
  EXPECT_EQ(w.dragX, 170);
  EXPECT_EQ(w.dragY, 135);
  w.EndDrag();
  EXPECT_EQ(w.dragX, -1);
  EXPECT_EQ(w.dragY, -1);
}

// Without BeginDrag() the drag fields hold -1. The cursor is moved first, so a step that ignored
// this mark would visibly move the window or change the restore point.
TEST(TableWindowControl, ADragStepWithoutAPressDoesNothing) {
  TableScene scene;
  SkinnedTableWnd& w = *scene.wnd;
  const plat::Rect before = scene.Window();
  plat::set_cursor_pos({400, 300});
  w.DragWindow();
  EXPECT_EQ(scene.Window(), before);
  EXPECT_EQ(w.restoreX, 100);
  EXPECT_EQ(w.restoreY, 100);
}

TEST(TableWindowControl, TheTopBarStartsAndEndsADrag) {
  TableScene scene;
  SkinnedTableWnd& w = *scene.wnd;
  // The point lies on the top bar, just right of the title canvas, which ends at x 199, and well
  // left of the window buttons. The press therefore has to reach the bar's own drag handling.
  scene.engine.MouseMove(200, 12);
  scene.engine.MouseDown(200, 12);
  EXPECT_EQ(w.dragX, 200);
  EXPECT_EQ(w.dragY, 12);
  scene.engine.MouseUp(200, 12);
  EXPECT_EQ(w.dragX, -1);
}

// The events are sent in an order that matters: the fit comes first, so that the later drag step
// meets a fitted window and has something to restore. Each handled event must return 1.
TEST(TableWindowControl, TheWindowsEventsReachTheirOperations) {
  TableScene scene;
  SkinnedTableWnd& w = *scene.wnd;
  EngineEvent fit{w.GetId(), kTableEventFit, 0, 0};
  EXPECT_EQ(w.OnEvent(&fit), 1u);
  EXPECT_EQ(scene.Window(), (plat::Rect{0, 0, 1920, 1040}));
  MouseState press;
  press.x = 30;
  press.y = 8;
  // The press travels as a pointer in the event's last field, so it must stay alive until
  // OnEvent() returns. The other events here pass 0.
  EngineEvent begin{w.GetId(), kTableEventDragBegin, 0, reinterpret_cast<uintptr_t>(&press)};
  EXPECT_EQ(w.OnEvent(&begin), 1u);
  EXPECT_EQ(w.dragX, 30);
  EngineEvent drag{w.GetId(), kTableEventDrag, 0, 0};
  plat::set_cursor_pos({0, 0});
  EXPECT_EQ(w.OnEvent(&drag), 1u);  // a fitted window restores
  EXPECT_EQ(w.fitted, 0);
  EngineEvent end{w.GetId(), kTableEventDragEnd, 0, 0};
  EXPECT_EQ(w.OnEvent(&end), 1u);
  EXPECT_EQ(w.dragX, -1);
  EngineEvent minimise{w.GetId(), kTableEventMinimise, 0, 0};
  EXPECT_EQ(w.OnEvent(&minimise), 1u);
  EXPECT_TRUE(plat::is_iconic(scene.engine.window()));
}

}  // namespace game_table_wnd_test
