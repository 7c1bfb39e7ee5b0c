// The frame window over a test application: records of a six-chair game, a
// game channel that plays scripted answers, a notification handler that
// notes whether the engine's core lock is held, and a table window that
// writes down what it is asked.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/engine_object.h"
#include "net/table_notify_handler.h"
#include "platform/messages.h"
#include "platform/window.h"
#include "shell/frame_app_services.h"
#include "shell/game_frame_wnd.h"
#include "tests/support/fake_game_app.h"
#include "tests/support/records_app.h"

namespace test {

using Calls = std::vector<std::string>;

// Writes its calls into a list owned by FrameApp, which the notification handler and the host
// share, so a test can check the order across all three.
class FrameTable : public CFrameTableWindow {
 public:
  explicit FrameTable(Calls* calls) : calls_(calls) {}
  bool fitted = true;
  // The user whose detail board counts as open; a test sets it to steer IsShowingUserDetail.
  int32_t detail_shown_id = 0;

  uint32_t GetObjectId() override { return 42; }
  void OnInitDone() override { calls_->push_back("OnInitDone"); }
  // Reads the user id from the first four bytes of the record, so a test must pass at least that
  // many.
  void OnLookerEnter(uint8_t* user) override {
    calls_->push_back("OnLookerEnter " + std::to_string(*reinterpret_cast<int32_t*>(user)));
  }
  void ShowPlayerDetail(const uint8_t* user) override {
    calls_->push_back("ShowPlayerDetail " +
                      std::to_string(*reinterpret_cast<const int32_t*>(user)));
  }
  bool IsShowingUserDetail(int32_t user_id) override { return user_id == detail_shown_id; }
  void ShowSmallPlayerBoard(int32_t user_id, int32_t, int32_t) override {
    calls_->push_back("ShowSmallPlayerBoard " + std::to_string(user_id));
  }
  void ShowQuitConfirmBoard() override { calls_->push_back("ShowQuitConfirmBoard"); }
  void ShowForceExitDialog() override { calls_->push_back("ShowForceExitDialog"); }
  bool IsFitted() override { return fitted; }
  int32_t GetMinTrackWidth() override { return 1000; }
  int32_t GetMinTrackHeight() override { return 700; }

 private:
  Calls* calls_;
};

// Notes each call with whether the core lock was held; throws for id 666.
class FrameNotifyHandler : public CTableNotifyHandler {
 public:
  explicit FrameNotifyHandler(Calls* calls) : calls_(calls) {}
  // Null until a test sets it, and until then each call is noted as unlocked.
  GameCore* core = nullptr;

  // The call is noted before the throw, so the list shows that a failing handler was reached. The
  // matching OnDispatched line is then up to the caller's handling of the exception.
  void Dispatch(uint32_t id, const uint8_t* body, uint32_t length) override {
    calls_->push_back("Dispatch " + std::to_string(id) + " " + std::to_string(length) +
                      Held());
    (void)body;
    if (id == 666) throw std::runtime_error("handler failed");
  }
  void OnDispatched(uint32_t id, const uint8_t*, uint32_t length) override {
    calls_->push_back("OnDispatched " + std::to_string(id) + " " + std::to_string(length) +
                      Held());
  }

 private:
  std::string Held() const { return core && core->IsLocked() ? " locked" : " unlocked"; }
  Calls* calls_;
};

// The side-bar host: notes events with their text.
class FrameHost : public CEngineObject {
 public:
  explicit FrameHost(Calls* calls) : calls_(calls) {}
  // Takes p1 as the address of a NUL-ended string, or 0 for no text. An event that carries a plain
  // number there would be read as a pointer.
  uint32_t OnEvent(EngineEvent* e) override {
    calls_->push_back("Host " + std::to_string(e->id) + " " +
                      (e->p1 ? std::string(reinterpret_cast<const char*>(e->p1)) : ""));
    return 1;
  }

 private:
  Calls* calls_;
};

// Stands in for the application behind the frame. The public fields are switches a test sets and
// the overrides return; requests for action are written to `calls` and do nothing else.
class FrameApp : public CFrameAppServices {
 public:
  // `calls` is declared before the table, handler and host, so it is built before they are and
  // destroyed after them. The command line describes user 5000 playing, not watching, on chair 2
  // of table 3.
  FrameApp() : table(&calls), handler(&calls), host(&calls) {
    HallCommandLine& cmd = records.GetCommandLine();
    cmd.gameKind = 1001;
    cmd.hallSideId = 7;
    cmd.userId = 5000;
    cmd.tableNo = 3;
    cmd.chair = 2;
    cmd.looker = 0;
    channel.SetGameApp(&channel_app);
    channel.SetConnectionId(9);
  }

  RecordsApp records;
  // Declared before the channel that points to it, so it is still there while the channel is
  // destroyed.
  FakeGameApp channel_app;
  CaptureChannel channel;
  Calls calls;
  FrameTable table;
  FrameNotifyHandler handler;
  FrameHost host;
  bool offline = false;
  bool relaunch = false;
  bool playing = false;
  bool disconnected = false;
  bool force_exit_ok = false;
  uint32_t force_exit_tick = 0;
  plat::Hwnd main = 0;
  std::string temp_dir;

  CGameAppBase& GetAppBase() override { return records; }
  bool IsOffline() override { return offline; }
  bool IsRelaunchOnExit() override { return relaunch; }
  bool IsGamePlaying() override { return playing; }
  bool IsDisconnected() override { return disconnected; }
  // Writes the field IsDisconnected returns, so a change made by the frame is visible to its own
  // later question and to the test.
  void SetDisconnected(bool on) override { disconnected = on; }
  void OnNetworkFailure() override { calls.push_back("OnNetworkFailure"); }
  int32_t GetRequiredVersionMajor() override { return 4; }
  int32_t GetRequiredVersionMinor() override { return 2; }
  std::string GetTempDir() override { return temp_dir; }
  plat::Hwnd GetMainWnd() override { return main; }
  plat::ThreadId GetCommThreadId() override { return 0; }
  void StopCommThread() override { calls.push_back("StopCommThread"); }
  bool CanOfferForceExit() override { return force_exit_ok; }
  uint32_t GetForceExitRequestTick() override { return force_exit_tick; }
  CGameChannel* GetGameChannel() override { return &channel; }
  CTableNotifyHandler* GetNotifyHandler() override { return &handler; }
  CFrameTableWindow* GetTableWindow() override { return &table; }
  CEngineObject* GetSubSystem() override { return &host; }
  // Notes text, seconds, style and picture, with - for a null picture, then target and id of the
  // OK event if there is one. Text "Quit" with 10 seconds, style 2, no picture and an OK event 7
  // for object 42 becomes "ShowMsgBox Quit 10,2,- ok 42,7". The cancel event is not noted.
  int ShowMsgBox(const char* text, const EngineEvent* ok, const EngineEvent*, int seconds,
                 int style, const char* picture) override {
    calls.push_back("ShowMsgBox " + std::string(text) + " " + std::to_string(seconds) + "," +
                    std::to_string(style) + "," + (picture ? picture : "-") +
                    (ok ? " ok " + std::to_string(ok->target) + "," + std::to_string(ok->id) : ""));
    return 0;
  }
  // The picture is joined to the line without a null check, unlike in ShowMsgBox, so callers must
  // pass a string.
  int ShowMsgBox2(const char* text, int seconds, uint32_t style, const char* picture) override {
    calls.push_back("ShowMsgBox2 " + std::string(text) + " " + std::to_string(seconds) + "," +
                    std::to_string(style) + "," + picture);
    return 0;
  }
  // A null text is noted as -, which keeps it apart from an empty one.
  void ShowWaitText(const char* text, int show) override {
    calls.push_back("ShowWaitText " + std::string(text ? text : "-") + " " +
                    std::to_string(show));
  }
  void ShowWaitTextTimed(const char* text, int seconds) override {
    calls.push_back("ShowWaitTextTimed " + std::string(text ? text : "-") + " " +
                    std::to_string(seconds));
  }
};

}  // namespace test
