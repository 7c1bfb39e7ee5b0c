// The scene the input bar, the safe box and the amount dialogs are tested
// in: the panel harness with their pictures, the recording table window for
// the message boxes, temporary program folders for the game ini and the
// user's file, a side-bar host that records what the bar sends it, and the
// game channel connected to the loopback game server.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine_event.h"
#include "net/game_channel.h"
#include "panels/deposit_dlg.h"
#include "panels/input_box.h"
#include "panels/system_input_bar.h"
#include "platform/file_system.h"
#include "platform/folders.h"
#include "shell/game_app_base.h"
#include "tests/net/game_server_peer.h"
#include "tests/panels/msg_box_skin.h"
#include "tests/support/panel_harness.h"

namespace test {

// The side-bar host: records, and frees the chat text it is handed.
class RecordingHost : public RecordingObject {
 public:
  RecordingHost() { text_ids = {INPUT_BAR_EVENT_TEXT, INPUT_BAR_EVENT_PHRASE}; }
  uint32_t OnEvent(EngineEvent* event) override {
    const uint32_t r = RecordingObject::OnEvent(event);
    if (event && event->id == INPUT_BAR_EVENT_TEXT) FreeEventText(event->p1);
    return r;
  }
};

class DepositScene {
 public:
  static constexpr int kViewW = 640, kViewH = 480;
  static constexpr int32_t kUser = 5000, kChair = 2;

  DepositScene() {
    h.UseTableSettings();
    AddMsgBoxSkin(h, packs);
    h.AddSkin({{INPUT_BAR_IMAGE, 240, 62},
               {INPUT_BOX_IMAGE, 30, 24},
               {INPUT_BAR_PHRASE_IMAGE, 18, 24, 4},
               {INPUT_BAR_SEND_IMAGE, 44, 24, 4},
               {DEPOSIT_BUTTON_IMAGE, 34, 30, 4},
               {"保险箱按钮", 96, 28, 4},
               {"保险箱广告", 330, 44},
               {"保险箱框线", 240, 64},
               {"快速设银图标", 16, 16},
               {"保险箱图标", 16, 16}},
              {"SndTouchButton", "SndHitButton", "snd_msg"});
    CardTestApp& app = h.app();
    app.AttachTableWnd(&app.table);
    h.SeatSelf(kChair, kUser, "Me", 800);
    app.GetRoomInfo().roomFlags = int32_t(kRoomFlagSilver);
    app.GetRoomInfo().roomOptions = 0x1000000;
    std::snprintf(app.GetCommandLine().title, sizeof app.GetCommandLine().title, "%s", "六人牌");
    plat::fs::create_directories(plat::folders().program + "users");

    host = h.Add(new RecordingHost);
    host->SetName(INPUT_BAR_HOST);
    bar = h.Add(new CSystemInputBar);
    bar->SetApp(&app);
    bar->Build();
    bar->MoveTo(kViewW - 130, kViewH - 40);
    bar->Layout();
  }
  ~DepositScene() {
    h.app().channel.Disconnect();
    h.app().AttachTableWnd(nullptr);
  }

  // Connects the application's channel to the game server.
  bool Connect() {
    server = std::make_unique<GameServer>();
    CGameChannel& channel = h.app().channel;
    channel.SetTimings(GameChannelTimings{});
    channel.EnableEncryption();
    channel.SetNotifyThread(notes.thread());
    int proxy_failed = 0;
    return server->port() != 0 && channel.Connect("", "127.0.0.1", server->port(), &proxy_failed);
  }
  // The next request the server logged: "ID HEX".
  std::string Request() {
    const std::string line = server->wait_event("request", 3000);
    // "request SEQ WANT ID HEX"
    size_t at = line.find(' ', 8);
    at = line.find(' ', at + 1);
    return at == std::string::npos ? line : line.substr(at + 1);
  }
  // Word `index` of a logged request's data.
  static uint32_t Word(const std::string& request, size_t index) {
    const size_t space = request.find(' ');
    const std::string hex = request.substr(space + 1 + index * 8, 8);
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | uint32_t(std::stoul(hex.substr(size_t(i) * 2, 2), nullptr, 16));
    return v;
  }
  // Whether the server logged any request within a short wait.
  bool NoRequest() { return server->wait_event("request", 300).empty(); }

  // The message boxes shown since the last call, as logged.
  std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    AppLog& log = h.app().log;
    for (; seen < log.size(); ++seen)
      if (log[seen].rfind("ShowMsgBox1 ", 0) == 0) out.push_back(log[seen].substr(12));
    return out;
  }
  // Presses OK on a logged box: its OK record, when it has one, delivered.
  void AnswerOk(const std::string& box) {
    const size_t at = box.find("|ok ");
    if (at == std::string::npos) return;
    uint32_t target = 0, id = 0;
    std::sscanf(box.c_str() + at + 4, "%u %u", &target, &id);
    if (CEngineObject* object = h.root()->FindObjectById(target)) {
      EngineEvent ok{target, id, 0, 0};
      object->OnEvent(&ok);
    }
  }

  UserRecord* Own() { return h.app().GetSeatUser(kChair); }
  // OS paths (the harness's temporary program folder is ASCII).
  std::string UserFile() { return plat::folders().program + "users/5000.dat"; }
  std::string GameIni() { return plat::folders().program + "vrsk.ini"; }

  std::list<std::vector<uint8_t>> packs;  // outlive the engine
  PanelHarness h{kViewW, kViewH};
  std::unique_ptr<GameServer> server;  // started by Connect
  NotifyCollector notes;
  RecordingHost* host = nullptr;  // owned by the object module
  CSystemInputBar* bar = nullptr;
  size_t seen = 0;
};

inline std::string Box(const std::string& text, int style = 48) {
  return text + "|10|" + std::to_string(style) + "|wzf打牌";
}

}  // namespace test
