// The program's top-level window: the engine's host window with the shell's
// duties.  It takes the hall's records, starts the game or match once the
// entry data has come, quits when the hall is gone, polls match notices,
// sends the keep-alive pulse, hands the server's notifications to the
// dispatcher under the engine's core lock, and applies the leave rules when
// the user closes it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/orvalis_wnd.h"
#include "platform/bus.h"
#include "shell/frame_app_services.h"
#include "shell/hall_messages.h"
#include "shell/notify_download.h"

struct RecvContext;
struct RequestRecord;

namespace plat {
class Transfer;
}

// The frame's own messages.
constexpr uint32_t kMsgCommNotify = 0x7E9;        // w: RecvContext*, l: RequestRecord*
constexpr uint32_t kMsgInitDone = 0x85B1;
constexpr uint32_t kMsgStatusClear = 0x8618;      // w: a block made by new uint8_t[], freed here; this process only
constexpr uint32_t kMsgSystemText = 0x85B5;       // w: a NUL-ended text, lent

// The frame's timers.
constexpr uint32_t kTimerHallWatch = 1;
constexpr uint32_t kTimerNotice = 2;
constexpr uint32_t kTimerLeaveClose = 3;
constexpr uint32_t kTimerPulse = 5;

// Engine events to the side-bar host.
constexpr uint32_t kEventNotice = 80000071;
// The OK event of the costly-leave box (to the table window).
constexpr uint32_t kEventConfirmLeave = 80000089;

// The frame's window style: a borderless pop-up, maximised, with a system
// menu and a minimise box.
constexpr uint32_t kFrameStyle = 0x830A0000;

// How long a force-exit request keeps the close waiting.
constexpr uint32_t kForceExitWaitMs = 30000;
// The colour of the waiting line.
constexpr uint32_t kForceExitTextColour = 2906200;
// Room flag: a player may not leave a running game.
constexpr int32_t kRoomFlagStayInGame = 0x4000;

// The window's placement and class as created.
struct CreateStruct {
  uint32_t style = 0;
  plat::Rect rect;
};

// A size query: the maximised size is the only field the frame sets.
struct MinMaxInfo {
  plat::Size maxSize;
  plat::Point maxPosition;
  plat::Size minTrackSize;
  plat::Size maxTrackSize;
};

class CGameFrameWnd : public COrvalisWnd {
 public:
  explicit CGameFrameWnd(CFrameAppServices* app);
  ~CGameFrameWnd() override;

  // The style and placement the window is created with.
  virtual bool PreCreateWindow(CreateStruct& cs);
  // Messages pass on unchanged.
  virtual bool PreTranslateMessage(const plat::Msg& msg);
  // The frame's class: double clicks, the arrow cursor.
  bool Create(const char* window_name, uint32_t style, uint32_t ex_style, const plat::Rect& rect,
              plat::Hwnd parent) override;
  // Creates the frame on the work area.
  bool CreateFrame(const char* title);

  virtual int FrameReservedOperationA() { return 0; }
  // The keep-alive timer, every `seconds`.
  virtual void SetAppTimer(int seconds);
  virtual void StartDefaultAppTimer() { SetAppTimer(60); }
  virtual void FrameReservedOperationB() {}
  virtual void OnDisconnected();
  virtual void OnPlayerQuitGameOver(const HallUserLeft& record);

  // The close rules; also what the table window's quit uses: 1 when the
  // server refused the leave (its text shown, the window stays), 0 when the
  // client left (status to the hall, communication thread stopped).
  int LeaveGame();
  // Starts one notice download.
  void StartNotifyDownload();
  // Stops the close that follows a player's leaving (the follow-hall flag).
  void ClearCloseFlag() { follow_hall_ = false; }
  bool FollowsHall() const { return follow_hall_; }
  uint32_t GetLastNotifyTick() const { return last_notify_tick_; }
  size_t NotifyDownloadCount() const { return downloads_.size(); }
  // The frame's own messages that carry an address (a block it frees, a
  // record or a text it reads) never come from another process; the hall's
  // records come as copy-data, its word that a page did not open as
  // kHallPageNotOpened.
  bool takes_from_other_process(uint32_t id) const override;

 protected:
  intptr_t WindowProc(uint32_t message, uintptr_t wparam, uintptr_t lparam) override;
  void OnDestroy() override;
  intptr_t OnCopyData(uintptr_t wparam, uintptr_t lparam) override;

  virtual void OnCreate();
  virtual void OnGetMinMaxInfo(MinMaxInfo* info);
  virtual void OnTimer(uint32_t id);
  virtual void OnClose();
  // The close of a terminate or interrupt signal: leaves without a box.
  virtual void OnTerminateSignal();
  virtual void OnInitDone();
  virtual void OnNotifyDownloaded(NotifyDownloadContext* context);
  virtual void OnStatusClear(uintptr_t buffer, uintptr_t failed = 0);
  virtual void OnCommNotify(RecvContext* context, RequestRecord* message);
  virtual void OnSystemTextMessage(const char* text);

  virtual void InitGame(const uint8_t* data, uint32_t length);
  virtual void InitMatch(const uint8_t* data, uint32_t length);

 private:
  struct NotifyDownload {
    std::shared_ptr<NotifyDownloadContext> context;
    std::shared_ptr<plat::Transfer> transfer;
  };

  void OnLookerRecord(uint8_t* record);
  void OnUserLeftRecord(const HallUserLeft& record);
  void OnUserClickedRecord(const uint8_t* record);
  void InitFailed(const char* text);
  void SendHostEvent(uint32_t id, uintptr_t p1, uintptr_t p2);
  void StopTimer(uint32_t& timer);
  void StopDownloads();

  CFrameAppServices* app_;
  uint32_t timer1_ = 0;
  uint32_t timer2_ = 0;
  uint32_t timer3_ = 0;
  uint32_t timer5_ = 0;
  uint32_t last_notify_tick_ = 0;
  std::vector<NotifyDownload> downloads_;
  bool follow_hall_ = true;
  bool left_ = false;  // the leave request was granted
};

// A splitter record whose left press is ignored while it is locked.
class CLockedSplitterWnd {
 public:
  void SetLocked(bool locked) { locked_ = locked; }
  bool IsLocked() const { return locked_; }
  // True when the press was handled (the splitter's default), false when the
  // lock swallowed it.
  bool OnLButtonDown(int32_t x, int32_t y);

 private:
  bool locked_ = false;
};
