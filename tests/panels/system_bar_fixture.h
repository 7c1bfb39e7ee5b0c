// The side bar's host in a table window on the panel harness: the table
// window makes the host as the game's window does, loads a small test skin
// with every picture the bars ask for, and the application sends its system
// lines to the host through the table window.  The game channel records the
// chat and the requests instead of sending them.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "net/game_channel.h"
#include "panels/system_bar_host.h"
#include "shell/game_table_wnd.h"
#include "tests/support/card_test_app.h"
#include "tests/support/panel_harness.h"

namespace test {

constexpr int kHostScroll = 12;  // the horizontal scroll bar's thickness
constexpr int kHostInput = 62;
constexpr int kHostHeader = 22;
constexpr int kHostRow = 36;
constexpr int kHostMatchList = 330;

inline std::vector<SkinPicture> HostSkin() {
  return {
      {"SystemInputBar", 240, kHostInput},     {"InputBoxBkg", 30, 24},
      {"btnSendChat", 44, 24, 4},              {"btnQuickChat", 18, 24, 4},
      {"btnFace", 20, 20, 4},                  {"tv清屏按钮", 20, 20, 4},
      {"tv截屏按钮", 20, 20, 4},               {"tv投诉按钮", 20, 20, 4},
      {"tv保险箱按钮", 20, 20, 4},             {"SystemChatBox1", 40, 10},
      {"SystemChatBox2", 40, 16},              {"bit_SystemBar", 16, 8, 3},
      {"SystemUserListBar", 64, kHostHeader},  {"SystemDivide", 2, 18},
      {"UserListBlock", 64, kHostRow, 3},      {"滚动角", kHostScroll, kHostScroll},
      {"SystemMatchListBar", 250, kHostMatchList},
      {"btnAdvertTab", 60, 28, 4},             {"btnScoreTab", 60, 28, 4},
      {"bitHistoryTitle", 16, 22},             {"jf_line", 2, 14},
      {"ScrollBar_HorzBack", 16, kHostScroll}, {"ScrollBar_HorzBtn", 30, kHostScroll, 3},
      {"ScrollBar_HorzPattern", 6, 6},         {"ScrollBar_HorzLeftBtn", 12, kHostScroll, 4},
      {"ScrollBar_HorzRightBtn", 12, kHostScroll, 4},
      {"ScrollBar_VertBack", kHostScroll, 64}, {"ScrollBar_VertBtn", kHostScroll, 40, 3},
      {"ScrollBar_VertPattern", 8, 8},         {"ScrollBar_VertUpBtn", kHostScroll, kHostScroll, 4},
      {"ScrollBar_VertDownBtn", kHostScroll, kHostScroll, 4},
      {"wzf向前翻页", 32, 32, 4},              {"wzf向后翻页", 32, 32, 4},
      {"wzfs嗯哈", 28, 28},                    {"wzf嗯哈", 32, 32, 2},
      {"tv系统通知", 40, 16},                  {"tv星钻", 16, 16},
  };
}

// The requests the bars would send.
class RecordingChannel : public CGameChannel {
 public:
  std::vector<std::string> chats;
  std::vector<uint32_t> details;
  int SendChat(const char* text) override {
    chats.emplace_back(text);
    return 1;
  }
  int AnswerLookOn(uint32_t, uint32_t) override { return 1; }
  int Request201230(uint32_t value) override {
    details.push_back(value);
    return 1;
  }
};

class HostApp : public CardTestApp {
 public:
  RecordingChannel sent;
  CGameChannel* GetGameChannel() override { return &sent; }
  // The room: a silver room, its options, random tables, the own chair.
  void Room(bool silver, uint32_t options) {
    GetRoomInfo().roomFlags = silver ? int32_t(kRoomFlagSilver) : 0;
    GetRoomInfo().roomOptions = int32_t(options);
  }
};

// The game's table window as far as the side bar goes: the test skin (and
// any further pack) loaded, the host made as the side bar.
class HostTableWnd : public CGameTableWnd {
 public:
  HostTableWnd(CGameAppBase* app, const std::vector<std::vector<uint8_t>>* packs)
      : CGameTableWnd(app), packs_(packs) {}
  CSystemBarHost* host = nullptr;
  void LoadSkins() override {
    for (const std::vector<uint8_t>& p : *packs_) LoadPackMemory(p.data(), uint32_t(p.size()));
  }
  void CreateChildren() override {
    host = new CSystemBarHost(app());
    SetSubSystem(host);
    SetGameView(new CViewObject);
  }

 private:
  const std::vector<std::vector<uint8_t>>* packs_;
};

// The scene: the application as `setup` leaves it, then the window and its
// host; the host's rectangle set by the test.
struct HostScene {
  explicit HostScene(const std::function<void(HostApp&)>& setup = {},
                     std::vector<std::vector<uint8_t>> extra = {}, int width = 640,
                     int height = 760)
      : packs(Packs(std::move(extra))),
        app_ready((setup ? setup(app) : void(), true)),
        wnd(new HostTableWnd(&app, &packs)),
        h(width, height, wnd) {
    app.AttachTableWnd(wnd);
    h.UseTableSettings(kHostScroll);
  }
  ~HostScene() { app.AttachTableWnd(nullptr); }

  CSystemBarHost* host() { return wnd->host; }
  void Place(int32_t left, int32_t top, int32_t width, int32_t height) {
    RECT r{left, top, left + width, top + height};
    host()->SetViewRect(&r);
    h.Frames(2);
  }
  // The event as the shell raises it on the host: at once.
  uint32_t Raise(uint32_t id, uintptr_t p1 = 0, uintptr_t p2 = 0) {
    EngineEvent e{0, id, p1, p2};
    return host()->OnEvent(&e);
  }

  static std::vector<std::vector<uint8_t>> Packs(std::vector<std::vector<uint8_t>> extra) {
    extra.insert(extra.begin(), SkinPack(HostSkin()));
    return extra;
  }

  HeadlessPlatform platform;
  std::vector<std::vector<uint8_t>> packs;
  HostApp app;
  bool app_ready;
  HostTableWnd* wnd;  // the engine owns it
  PanelEngine h;
};

}  // namespace test
