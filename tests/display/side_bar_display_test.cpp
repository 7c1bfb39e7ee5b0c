// The whole side bar beside an empty table in the project's default skin, in
// a real SDL window on the X server: the score page with three players'
// hands, the user list, the welcome line and a chat line with an emoticon,
// and the input bar with its five bar buttons.  Drawn once headless and
// once on the server, pixel for pixel; the picture is kept under
// screenshots/ for a person to look at.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "panels/advert_bar.h"
#include "panels/chat_box.h"
#include "panels/system_bar_host.h"
#include "panels/system_chat_box.h"
#include "panels/system_input_bar.h"
#include "platform/screen.h"
#include "tests/display/display_check.h"
#include "tests/support/card_test_app.h"
#include "tests/support/default_skin_table_wnd.h"
#include "tests/support/panel_harness.h"

namespace side_bar_display_test {

// Tall enough for the chat bar under six chairs' scores and the user list.
constexpr int kW = 900, kH = 760;
constexpr int32_t kSideBar = 282;

class SideBarTableWnd : public test::DefaultSkinTableWnd {
 public:
  using DefaultSkinTableWnd::DefaultSkinTableWnd;
  CSystemBarHost* host = nullptr;
  void CreateChildren() override {
    host = new CSystemBarHost(app());
    SetSubSystem(host);
    // Fixed: the window's own rule reads the screen, which differs between
    // the headless screen and the X server's.
    SetSideBarWidth(kSideBar);
    SetShownSideBarWidth(kSideBar);
    SetGameView(new CViewObject);
  }
};

class SideBarScene {
 public:
  ~SideBarScene() { app.AttachTableWnd(nullptr); }

  plat::Hwnd Draw() {
    engine.UseTableSettings();
    wnd->LayoutChildren();
    app.AttachTableWnd(wnd);
    app.SeatOwnUser(1001, 0, "我自己");
    app.GetCommandLine().tableNo = 11;
    Seat(1, 1002, "对手甲");
    Seat(2, 1003, "对手乙");
    for (int hand = 1; hand <= 3; ++hand)
      app.AddRoundScores(std::vector<int32_t>{hand * 10, -hand * 5, -hand * 5, 0, 0, 0});
    std::strcpy(app.GetRoomInfo().roomName, "新手房");
    std::strcpy(app.GetRoomInfo().locationText, "大厅");
    wnd->host->OnInitDone();
    if (auto* advert = dynamic_cast<CAdvertBar*>(wnd->host->FindBar("AdvertBar")))
      advert->ShowScorePage();
    std::vector<uint8_t> chat(36, 0);
    const int32_t sender = 1002, kind = 8;
    std::memcpy(chat.data(), &sender, 4);
    std::memcpy(chat.data() + 8, &kind, 4);
    const std::string text = "你好#加油";
    chat.insert(chat.end(), text.begin(), text.end());
    chat.push_back(0);
    EngineEvent e{0, SYSTEMBAR_EVENT_CHAT_NOTICE, uintptr_t(chat.data()), chat.size()};
    wnd->host->OnEvent(&e);
    engine.Frames(4);
    return engine.window();
  }

  void Seat(int chair, int32_t id, const char* name) {
    UserRecord* u = app.GetSeatUser(chair);
    std::memset(u, 0, sizeof *u);
    u->userId = id;
    u->chair = chair;
    std::strncpy(u->nickname, name, sizeof u->nickname - 1);
  }

  test::CardTestApp app;
  // A silver room with the safe box: five bar buttons.
  bool room = [this] {
    app.GetRoomInfo().roomFlags = int32_t(kRoomFlagSilver);
    app.GetRoomInfo().roomOptions = int32_t(SYSTEMBAR_SAFE_BOX_OPTION);
    return true;
  }();
  SideBarTableWnd* wnd = new SideBarTableWnd(&app);  // owned by the engine
  test::PanelEngine engine{kW, kH, wnd};
};

TEST(TableWindowDisplay, TheSideBarOnTheXServerMatchesItsHeadlessRender) {
  test::Rgb expected;
  {
    test::HeadlessPlatform platform;
    plat::set_screen_size({kW, kH});
    SideBarScene scene;
    expected = test::HeadlessScreenRgb(scene.Draw());
    ASSERT_EQ(expected.size(), size_t(kW * kH));
    CSystemBarHost* host = scene.wnd->host;
    auto* chat = dynamic_cast<CSystemChatBox*>(host->FindBar("ChatBox"));
    ASSERT_NE(chat, nullptr);
    EXPECT_TRUE(chat->IsVisible());
    EXPECT_GT(chat->GetDisplay()->GetItemCount(), 10);
    auto* input = dynamic_cast<CSystemInputBar*>(host->FindBar("InputBar"));
    int buttons = 0;
    for (int i = 0; i < INPUT_BAR_BUTTONS; ++i) buttons += input->GetBarButton(i) != nullptr;
    EXPECT_EQ(buttons, 5);
    auto* advert = dynamic_cast<CAdvertBar*>(host->FindBar("AdvertBar"));
    EXPECT_TRUE(advert->IsScorePageShown());
  }
  const test::Rgb shown = test::ShowOnXServer<SideBarScene>(kW, kH, expected);
  EXPECT_EQ(test::CountMismatches("side_bar_display", shown, expected, kW, kH), 0)
      << "see render-failures/side_bar_display_{shown,expected}.png";
  test::KeepScreenshot("side_bar_display.png", shown.empty() ? expected : shown, kW, kH);
}

}  // namespace side_bar_display_test
