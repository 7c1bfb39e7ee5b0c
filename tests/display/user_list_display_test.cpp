// The side bar's user list in a table window dressed in the project's
// default skin, in a real SDL window on the X server: three seated players
// with their pictures (the own row bold), an onlooker with the look-on mark
// and his watched player, a hovered row and the context menu open.  Drawn
// once headless and once on the server, pixel for pixel; the picture is kept
// under screenshots/ for a person to look at.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/core/input_module.h"
#include "engine/core/resource_pack_writer.h"
#include "panels/popup_menu.h"
#include "panels/user_list_bar.h"
#include "platform/screen.h"
#include "tests/display/display_check.h"
#include "tests/support/card_test_app.h"
#include "tests/support/default_skin_table_wnd.h"
#include "tests/support/panel_harness.h"
#include "tests/support/png_writer.h"
#include "tools/table_skin/table_skin.h"

namespace user_list_display_test {

constexpr int kW = 640, kH = 480;

// Character 0's small picture under the names the table window looks for:
// its bare key and the picture itself.  The resource module reads the pack
// in place for as long as an engine lives.
const std::vector<uint8_t>& CharacterPack() {
  static const std::vector<uint8_t> pack = [] {
    const std::vector<uint8_t> png = CharacterPicture(1);
    const std::string_view bytes(reinterpret_cast<const char*>(png.data()), png.size());
    return CResourcePackWriter()
        .add("Character0Type1", ".png", bytes)
        .add("Character0Type1.imge", ".png", bytes)
        .build();
  }();
  return pack;
}

class UserListScene {
 public:
  ~UserListScene() { app.AttachTableWnd(nullptr); }

  plat::Hwnd Draw() {
    wnd->LoadPackMemory(CharacterPack().data(), uint32_t(CharacterPack().size()));
    wnd->LayoutChildren();
    app.AttachTableWnd(wnd);
    app.SeatOwnUser(1001, 0, "我自己");
    Seat(app.GetSeatUser(1), 1002, "对手甲", 1, false, 8200, "新手上路");
    Seat(app.GetSeatUser(2), 1003, "对手乙", 2, false, 150000, "白银三级");
    Seat(app.GetLookerUser(0), 2001, "旁观的人", 1, true, 300, "");
    app.GetSeatUser(0)->silver = 56000;
    app.GetSeatUser(0)->score = 88;

    bar = new CUserListBar;
    wnd->GetSubSystem()->AddObject(bar);
    bar->SetApp(&app);
    bar->AddColumn(0, 138, "用户名", 0, 0, 0);
    bar->AddColumn(1, 60, "积分", 0, 0, 0);
    bar->AddColumn(3, 80, "级别", 0, 0, 0);
    bar->AddColumn(2, 60, "银子", 0, 0, 0);
    bar->AddColumn(5, 80, "旁观对象", 0, 0, 0);
    RECT side;
    wnd->GetSubSystem()->GetViewRect(&side);
    const double width = side.right - side.left - 2;
    const double height = 22 + 12 + 7 * 36;  // header, horizontal bar, seven rows
    bar->SetSize(width, height);
    bar->MoveTo(side.left + 1 + width / 2, side.top + height / 2);
    bar->SetZ(1000);
    bar->Show();
    bar->Create();

    // The pointer rests on the second row; the menu is open on the third.
    CUserListBlock* block = bar->GetBlock();
    MouseState over{};
    over.x = int32_t(block->GetLeft()) + 60;
    over.y = int32_t(block->GetTop()) + block->GetRowHeight() + block->GetRowHeight() / 2;
    EngineEvent hover{block->GetId(), USERLIST_EVENT_HOVER, 0, reinterpret_cast<uintptr_t>(&over)};
    block->OnEvent(&hover);
    block->SelectRow(2);
    block->ShowPopup(1, int32_t(block->GetLeft()) + 40,
                     int32_t(block->GetTop()) + 2 * block->GetRowHeight() + 20);
    engine.Frames(3);
    return engine.window();
  }

  static void Seat(UserRecord* u, int32_t id, const char* name, int32_t chair, bool looker,
                   int32_t silver, const char* level) {
    std::memset(u, 0, sizeof *u);
    u->userId = id;
    std::strncpy(u->nickname, name, sizeof u->nickname - 1);
    std::strncpy(u->levelName, level, sizeof u->levelName - 1);
    u->chair = chair;
    u->looker = looker;
    u->silver = silver;
    u->score = id % 100;
  }

  test::CardTestApp app;
  test::DefaultSkinTableWnd* wnd = new test::DefaultSkinTableWnd;  // owned by the engine
  test::PanelEngine engine{kW, kH, wnd};
  CUserListBar* bar = nullptr;  // owned by the object module
};

TEST(UserListDisplay, XServerShowsTheListWithAHoveredRowAndTheMenuAsDrawnHeadless) {
  test::Rgb expected;
  {
    // The X server's screen, whose width gives the side bar's.
    test::HeadlessPlatform platform;
    plat::set_screen_size({kW, kH});
    UserListScene scene;
    expected = test::HeadlessScreenRgb(scene.Draw());
    ASSERT_EQ(expected.size(), size_t(kW * kH));
    CUserListBlock* block = scene.bar->GetBlock();
    ASSERT_EQ(block->GetRowCount(), 9);
    EXPECT_EQ(block->GetHoveredRow(), 1);
    CPopupMenu* menu = block->GetMenu();
    ASSERT_TRUE(menu->IsVisible());
    // The menu stays inside the side bar, and the rows differ: the hovered
    // one lit, its neighbours in their two stripes.
    RECT side;
    scene.wnd->GetSubSystem()->GetViewRect(&side);
    EXPECT_LE(menu->GetRight(), side.right);
    auto at = [&](int x, int y) { return expected[size_t(y) * kW + x]; };
    const int x = int(scene.bar->GetRight()) - 24;
    const int top = int(block->GetTop());
    const int row = block->GetRowHeight();
    EXPECT_NE(at(x, top + 2), at(x, top + row + 2));
    EXPECT_NE(at(x, top + row + 2), at(x, top + 2 * row + 2));
    EXPECT_EQ(at(x, top + 2), at(x, top + 2 * row + 2));
  }
  const test::Rgb shown = test::ShowOnXServer<UserListScene>(kW, kH, expected);
  EXPECT_EQ(test::CountMismatches("user_list_display", shown, expected, kW, kH), 0)
      << "see render-failures/user_list_display_{shown,expected}.png";

  test::KeepScreenshot("user_list_display.png", shown.empty() ? expected : shown, kW, kH);
}

}  // namespace user_list_display_test
