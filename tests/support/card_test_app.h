// A test application over the card-table framework's: six chairs (settable),
// module "vrsk", version 4.0, a real game channel, a notification handler that
// records what it dispatches, a table state, and a table window that records
// every box, reply screen and bar event it is asked for.  The panel harness
// hosts the same window in its own engine.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/engine_object.h"
#include "net/game_channel.h"
#include "net/game_comm_thread.h"
#include "net/table_notify_handler.h"
#include "panels/table_boxes_panels.h"
#include "platform/message_queue.h"
#include "shell/app_table_window.h"
#include "shell/card_game_app.h"
#include "shell/tiny_global.h"

namespace test {

// The shell's table-state base with the words alone: the table's own
// operations answer 0 and do nothing.
class TinyGlobalStub : public CTinyGlobal {
 public:
  int IsPhaseFlag1() override { return 0; }
  int32_t GetRecordWord12() override { return 0; }
  int IsChairReady(int) override { return 0; }
  int32_t GetPhaseFlags() override { return 0; }
  void SetPhaseFlags(int32_t) override {}
  int32_t GetGameNumber() override { return 0; }
  int32_t GetBaseSilver() override { return 0; }
  int32_t GetBaseScore() override { return 0; }
  int32_t GetActingChair() override { return 0; }
  int32_t GetRecordWord13() override { return 0; }
  void ResetTableRecord() override {}
  void SetActingChair(int32_t) override {}
  int32_t MarkChairReady(const uint8_t*, size_t) override { return -1; }
};

using AppLog = std::vector<std::string>;

// An engine object that records the events it is given: "Name event p1 p2",
// p1 as text for a system line.
class AppRecordingObject : public CEngineObject {
 public:
  AppRecordingObject(std::string name, AppLog* log, uint32_t id = 0)
      : name_(std::move(name)), log_(log), id_(id) {}
  uint32_t GetId() override { return id_; }
  uint32_t OnEvent(EngineEvent* e) override {
    std::string p1 = std::to_string(e->p1);
    if (e->id == 80000057 && e->p1) p1 = reinterpret_cast<const char*>(e->p1);
    log_->push_back(name_ + " " + std::to_string(e->id) + " " + p1 + " " +
                    std::to_string(e->p2));
    return 1;
  }

 private:
  std::string name_;
  AppLog* log_;
  uint32_t id_;
};

// A table window without skin: the game view, the system bar host and its
// bars are recording objects; boxes and screens go to the log.
class RecordingTableWindow : public CAppTableWindow {
 public:
  explicit RecordingTableWindow(AppLog* log)
      : log_(log),
        main_game_("MainGame", log),
        sub_system_("SubSystem", log),
        input_bar_("InputBar", log, 4242),
        advert_bar_("AdvertBar", log),
        user_list_bar_("UserListBar", log) {}

  bool has_input_bar = true;
  int box_answer = 0;

  CEngineObject* GetMainGameObject() override { return &main_game_; }
  CEngineObject* GetSubSystemObject() override { return &sub_system_; }
  CEngineObject* FindBar(const char* name) override {
    const std::string n = name;
    if (n == "InputBar") return has_input_bar ? &input_bar_ : nullptr;
    if (n == "AdvertBar") return &advert_bar_;
    if (n == "UserListBar") return &user_list_bar_;
    return nullptr;
  }

  int ShowMsgBox1(const char* text, const EngineEvent* ok, const EngineEvent* cancel,
                  int seconds, int style, const char* picture) override {
    std::string line = "ShowMsgBox1 " + std::string(text) + "|" + std::to_string(seconds) +
                       "|" + std::to_string(style) + "|" + (picture ? picture : "-");
    if (ok) line += "|ok " + std::to_string(ok->target) + " " + std::to_string(ok->id) + " " +
                    std::to_string(ok->p1);
    if (cancel) line += "|cancel " + std::to_string(cancel->id);
    log_->push_back(line);
    return box_answer;
  }
  int ShowQuitBox(const char* text, int seconds, int style, const char* picture) override {
    log_->push_back("ShowQuitBox " + std::string(text) + "|" + std::to_string(seconds) + "|" +
                    std::to_string(style) + "|" + (picture ? picture : "-"));
    return box_answer;
  }
  int ShowQuitBox2(const char* title, const char* text, int, int seconds, int, const char*,
                   const char*, const char*) override {
    log_->push_back("ShowQuitBox2 " + std::string(title) + "|" + text + "|" +
                    std::to_string(seconds));
    return box_answer;
  }
  void OnEnterReply210200(const uint8_t*, uint32_t n) override { Body("OnEnterReply210200", n); }
  void OnEnterReply210210(const uint8_t*, uint32_t n) override { Body("OnEnterReply210210", n); }
  void OnEnterReply210220(const uint8_t*, uint32_t n) override { Body("OnEnterReply210220", n); }
  void UpdateMatchSignUp(const uint8_t*, uint32_t n) override { Body("UpdateMatchSignUp", n); }
  void ShowNoSignUp(const uint8_t*, uint32_t n) override { Body("ShowNoSignUp", n); }
  void ShowWashout(const uint8_t*, uint32_t n) override { Body("ShowWashout", n); }
  void ShowMatchEndPicture(const uint8_t*, uint32_t n) override { Body("ShowMatchEndPicture", n); }
  void ShowMatchLate(const uint8_t*, uint32_t n) override { Body("ShowMatchLate", n); }
  void ShowMatchStarted(const uint8_t*, uint32_t n) override { Body("ShowMatchStarted", n); }
  void ShowSelfCancel(const uint8_t*, uint32_t n) override { Body("ShowSelfCancel", n); }
  void ShowWaitSignUpCheck(const uint8_t*, uint32_t n) override { Body("ShowWaitSignUpCheck", n); }
  void ShowSystemRejected(const uint8_t*, uint32_t n) override { Body("ShowSystemRejected", n); }
  void ShowSystemCancel() override { log_->push_back("ShowSystemCancel"); }

 private:
  void Body(const char* what, uint32_t n) {
    log_->push_back(std::string(what) + " " + std::to_string(n));
  }
  AppLog* log_;
  AppRecordingObject main_game_, sub_system_, input_bar_, advert_bar_, user_list_bar_;
};

// A notification handler that records each dispatched id before handling it.
class RecordingNotifyHandler : public CTableNotifyHandler {
 public:
  explicit RecordingNotifyHandler(AppLog* log) : log_(log) {}
  void Dispatch(uint32_t id, const uint8_t* body, uint32_t length) override {
    log_->push_back("Dispatch " + std::to_string(id) + " " + std::to_string(length));
    CTableNotifyHandler::Dispatch(id, body, length);
  }
  // The record a call hands over, as its raw bytes.
  void OnCalled(const uint8_t* body, uint32_t length) override {
    log_->push_back("OnCalled " +
                    std::string(reinterpret_cast<const char*>(body), body ? length : 0));
    CTableNotifyHandler::OnCalled(body, length);
  }

 private:
  AppLog* log_;
};

class CardTestApp : public CCardGameApp {
 public:
  CardTestApp() : CCardGameApp("vrsk", 21478, 4, 0), handler(&log), table(&log) {
    SetTableBoxes(PanelTableBoxes());
    channel.SetGameApp(this);
    handler.SetGameApp(this);
  }
  ~CardTestApp() override {
    StopCommThread();
    channel.Disconnect();
  }

  uint32_t player_count = 6;
  AppLog log;  // the table window's, the handler's and the app's own lines
  CGameChannel channel;
  RecordingNotifyHandler handler;
  TinyGlobalStub table_state;
  RecordingTableWindow table;

  // Seats the own user (the command line's id and chair) so that requests
  // that send the own record can be built.
  void SeatOwnUser(int32_t user_id, int32_t chair, const char* nickname = "Me") {
    SetOwnUser(user_id, chair);
    UserRecord* u = GetSeatUser(chair);
    u->userId = user_id;
    u->chair = chair;
    std::strncpy(u->nickname, nickname, sizeof u->nickname - 1);
  }

  // What the communication thread was given: "show <text>|<seconds>",
  // "hide", "owner <window>".
  std::vector<std::string> WaitTexts() {
    std::lock_guard<std::mutex> hold(comm_record_->mutex);
    return comm_record_->texts;
  }

  uint32_t GetPlayerCount() override { return player_count; }
  CGameChannel* GetGameChannel() override { return &channel; }
  CTableNotifyHandler* GetNotifyHandler() override { return &handler; }
  CTinyGlobal* GetTableState() override { return &table_state; }

 protected:
  void OnNetworkFailureView1() override { log.push_back("OnNetworkFailureView1"); }
  void OnNetworkFailureView2() override { log.push_back("OnNetworkFailureView2"); }
  // The record is shared with the thread, which may be left running after
  // this object has gone.
  std::function<uint32_t()> CommThreadBody() override {
    return [comm = comm_record_]() -> uint32_t {
      plat::Msg m;
      while (plat::get_message(m)) {
        std::string line;
        if (m.id == kCommQuitMessage) break;
        if (m.id == kCommWaitTextMessage) {
          char* text = reinterpret_cast<char*>(m.wparam);
          line = text ? "show " + std::string(text) + "|" + std::to_string(m.lparam) : "hide";
          delete[] text;
        } else if (m.id == kCommSetOwnerMessage) {
          line = "owner " + std::to_string(m.wparam);
        } else {
          continue;
        }
        std::lock_guard<std::mutex> hold(comm->mutex);
        comm->texts.push_back(line);
      }
      return 0;
    };
  }

 private:
  struct CommRecord {
    std::mutex mutex;
    std::vector<std::string> texts;
  };
  std::shared_ptr<CommRecord> comm_record_ = std::make_shared<CommRecord>();
};

}  // namespace test
