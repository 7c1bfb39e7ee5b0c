// The communication thread: a thread of its own, owning no socket, that
// passes the channel's notifications on to the main window and shows the
// wait dialog while the main thread is blocked in a request.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "net/comm_wait_dlg.h"
#include "net/net_channel_base.h"
#include "platform/message_queue.h"
#include "platform/thread.h"

// The thread messages.
constexpr uint32_t kCommSetOwnerMessage = 0x8000 + 1357;  // 0x854D: w owner window
constexpr uint32_t kCommQuitMessage = 0x8000 + 1358;      // 0x854E
constexpr uint32_t kCommRelayMessage = kChannelNotifyMessage;  // 0x7E9: w RecvContext, l RequestRecord
constexpr uint32_t kCommWaitTextMessage = 0x8000 + 1360;  // 0x8550: w heap text or 0, l seconds

class CGameCommThread {
 public:
  // `owner` (the application) is called by the thread until Stop returns,
  // never after.
  explicit CGameCommThread(CCommWaitOwner* owner);
  virtual ~CGameCommThread();  // Stop
  CGameCommThread(const CGameCommThread&) = delete;
  CGameCommThread& operator=(const CGameCommThread&) = delete;

  // Starts the thread; true once InitInstance ran and it takes messages.
  // False when it could not start, and when the program began to end before
  // it was ready (the thread, told to end by Stop, is joined then).
  bool Start();
  // Posts the quit message and joins the thread (plat::Thread::join): one
  // inside a long call (its dialog's font being opened) is waited for; one
  // that does not end within the join's bound ends the program at once.
  void Stop();

  // [tests] Waits up to `ms` (real time) until no communication thread's
  // body runs any more, also one left running; true then.
  static bool WaitUntilNoneRuns(uint32_t ms);

  plat::ThreadId GetThreadId() const;
  // The route a channel's notifications to this thread take: straight to
  // the window named by PostSetOwner once the thread holds none.
  std::shared_ptr<CNotifyRoute> GetNotifyRoute() const;

  // The application's posts.  A text is copied to a new heap block whose
  // ownership passes with the message; a null text hides the dialog.
  bool PostSetOwner(plat::Hwnd owner);
  bool PostWaitText(const char* text, uint32_t seconds);

  // [this thread] The dialog, for the thread's own handlers and tests.
  CCommWaitDlg* GetWaitDialog();
  plat::Hwnd GetMainWnd() const;

 private:
  // The thread's whole state; the thread's body holds it, so that a thread
  // left running never touches this object.
  struct State;

  std::shared_ptr<State> state_;
  std::unique_ptr<plat::Thread> thread_;
};
