// What the frame window needs of the application: its records, its flags,
// the connection, the notification handler, the table window's operations,
// and the hall operations built over them (SendStatusToHall,
// SendStringToHall, NotifyMainWindow, PostToHall).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/message_queue.h"
#include "platform/thread.h"

class CEngineObject;
class CGameAppBase;
class CGameChannel;
class CTableNotifyHandler;
struct EngineEvent;

// The table window's operations that the frame calls.
class CFrameTableWindow {
 public:
  virtual ~CFrameTableWindow() = default;
  // Its engine object's id.
  virtual uint32_t GetObjectId() = 0;
  // Sends the enter request (game or match).
  virtual void OnInitDone() = 0;
  virtual void OnLookerEnter(uint8_t* user) = 0;
  virtual void ShowPlayerDetail(const uint8_t* user) = 0;
  // The user-details board is visible and shows this user.
  virtual bool IsShowingUserDetail(int32_t user_id) = 0;
  virtual void ShowSmallPlayerBoard(int32_t user_id, int32_t x, int32_t y) = 0;
  virtual void ShowQuitConfirmBoard() = 0;
  virtual void ShowForceExitDialog() = 0;
  // The window was fitted to the screen (then the frame maximises to the
  // work area); else its least size bounds the maximised size.
  virtual bool IsFitted() = 0;
  virtual int32_t GetMinTrackWidth() = 0;
  virtual int32_t GetMinTrackHeight() = 0;
};

class CFrameAppServices {
 public:
  virtual ~CFrameAppServices() = default;

  // ---- what the application supplies -------------------------------------
  // The command line, room, table and user records and their loaders.
  virtual CGameAppBase& GetAppBase() = 0;
  virtual bool IsOffline() = 0;
  virtual bool IsRelaunchOnExit() = 0;
  virtual bool IsGamePlaying() = 0;
  virtual bool IsDisconnected() = 0;
  virtual void SetDisconnected(bool on) = 0;
  // The connection of a running game is lost for good (the card table
  // clears and restores its table and the program starts again on exit).
  virtual void OnNetworkFailure() = 0;
  // The version the server's version check required.
  virtual int32_t GetRequiredVersionMajor() = 0;
  virtual int32_t GetRequiredVersionMinor() = 0;
  // The temporary folder, ending in a separator, created when missing.
  virtual std::string GetTempDir() = 0;
  virtual plat::Hwnd GetMainWnd() = 0;
  // The communication thread, 0 when none runs.
  virtual plat::ThreadId GetCommThreadId() = 0;
  virtual void StopCommThread() = 0;
  // Another force-exit request may be offered in this game.
  virtual bool CanOfferForceExit() = 0;
  // The tick of the last force-exit request of this game, 0 for none.
  virtual uint32_t GetForceExitRequestTick() = 0;
  virtual CGameChannel* GetGameChannel() = 0;
  virtual CTableNotifyHandler* GetNotifyHandler() = 0;
  virtual CFrameTableWindow* GetTableWindow() = 0;
  // The side-bar host ("SubSystem"), null when missing.
  virtual CEngineObject* GetSubSystem() = 0;
  virtual int ShowMsgBox(const char* text, const EngineEvent* ok_event,
                         const EngineEvent* cancel_event, int seconds, int style,
                         const char* picture) = 0;
  virtual int ShowMsgBox2(const char* text, int seconds, uint32_t style, const char* picture) = 0;
  // The communication wait text; null hides it.
  virtual void ShowWaitText(const char* text, int show) = 0;
  // The wait text for `seconds`, then hidden by the wait dialog itself.
  virtual void ShowWaitTextTimed(const char* text, int seconds) = 0;

  // ---- the hall operations -------------------------------------------------
  // The status record to the hall (kind 2, or 5 when disconnected), waiting
  // at most 5000 ms; nothing when the program will start again, runs
  // offline or the hall is gone.  The hall's answer, or nothing.  Once the
  // program is ending, or `at_once`, it is sent without asking for the
  // hall's window and without waiting for the answer (nothing is returned
  // then).
  std::optional<intptr_t> SendStatusToHall(int32_t code, bool at_once = false);
  // A status record went to the hall.
  bool StatusTold() const { return status_told_; }
  // The text record, enciphered; false when the hall is gone.
  bool SendStringToHall(const char* text, int32_t kind);
  // Names the main window to the communication thread and (with the hall)
  // to the hall.
  void NotifyMainWindow(plat::Hwnd window);
  // Posts to the hall's frame window found by its class; false when none.
  static bool PostToHall(uint32_t message, uintptr_t wparam, uintptr_t lparam);
  // The hall's window (command-line field 3).
  plat::Hwnd GetHallWnd();

 private:
  bool status_told_ = false;
};
