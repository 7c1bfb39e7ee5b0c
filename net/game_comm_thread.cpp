#include "net/game_comm_thread.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "net/net_channel_base.h"
#include "platform/event.h"
#include "platform/log.h"
#include "platform/terminate_signal.h"
#include "platform/message_loop.h"
#include "platform/window.h"

namespace {

// The thread's hidden main window answers nothing itself.
struct HiddenWindowProc : plat::WindowProc {
  intptr_t on_message(plat::Hwnd, uint32_t, uintptr_t, uintptr_t) override { return 0; }
};

void DropRelay(const plat::Msg& m) { FreeChannelNotification(m.wparam, m.lparam); }
void DropWaitText(const plat::Msg& m) { delete[] reinterpret_cast<char*>(m.wparam); }

constexpr uint32_t kStartWaitMs = 5000;

// The bodies still running, also those left running by Stop.
struct Running {
  std::mutex mutex;
  std::condition_variable ended;
  int count = 0;
};
Running& running() {
  static Running* r = new Running;  // never destroyed: a body may end at exit
  return *r;
}

}  // namespace

struct CGameCommThread::State {
  explicit State(CCommWaitOwner* owner) : dialog(owner) {}
  CCommWaitDlg dialog;
  HiddenWindowProc hidden_proc;
  plat::Hwnd hidden = 0;
  plat::Hwnd owner = 0;
  std::shared_ptr<CNotifyRoute> route = std::make_shared<CNotifyRoute>();
  plat::Event ready{plat::Reset::manual, false};
  std::atomic<bool> started{false};
  // Set by Stop before it posts the quit message, which fails before the
  // thread has its queue: then the thread sees this instead.
  std::atomic<bool> stop{false};

  uint32_t Run();
  int InitInstance();
  int ExitInstance() { return 0; }
  void OnThreadMessage(const plat::Msg& m);
  void OnSetOwner(uintptr_t window) {
    owner = plat::Hwnd(window);
    route->SetWindow(owner);
  }
  void OnQuit();
  void OnRelay(uintptr_t context, uintptr_t record);
  void OnWaitText(uintptr_t text, uintptr_t seconds);
};

CGameCommThread::CGameCommThread(CCommWaitOwner* owner)
    : state_(std::make_shared<State>(owner)) {}

CGameCommThread::~CGameCommThread() { Stop(); }

bool CGameCommThread::Start() {
  if (thread_) return false;
  {
    std::lock_guard<std::mutex> hold(running().mutex);
    ++running().count;
  }
  // The body holds the state, never this object.
  thread_ = plat::Thread::start("CGameCommThread", [state = state_]() mutable -> uint32_t {
    const uint32_t code = state->Run();
    state.reset();
    std::lock_guard<std::mutex> hold(running().mutex);
    if (--running().count == 0) running().ended.notify_all();
    return code;
  });
  if (!thread_) {
    std::lock_guard<std::mutex> hold(running().mutex);
    if (--running().count == 0) running().ended.notify_all();
    return false;
  }
  // A terminate signal cuts this wait short: start-up ends, and the thread,
  // ready or not, is told to end and joined by Stop.
  state_->ready.wait_for(kStartWaitMs);
  return state_->started.load();
}

bool CGameCommThread::WaitUntilNoneRuns(uint32_t ms) {
  std::unique_lock<std::mutex> hold(running().mutex);
  return running().ended.wait_for(hold, std::chrono::milliseconds(ms),
                                  [] { return running().count == 0; });
}

uint32_t CGameCommThread::State::Run() {
  plat::ensure_queue();
  started = !stop && InitInstance() != 0;
  ready.set();
  if (!started) return uint32_t(ExitInstance());
  const int code = plat::run_thread_loop([this](const plat::Msg& m) { OnThreadMessage(m); });
  (void)code;
  return uint32_t(ExitInstance());
}

int CGameCommThread::State::InitInstance() {
  // A program that is ending shows no wait any more: the dialog (its font
  // opened, its skin read) is not made.
  if (plat::ending()) return 0;
  plat::WindowParams p;
  p.kind = plat::WindowKind::message_only;
  hidden = plat::create_window(plat::WindowClass{"CGameCommThread"}, p, &hidden_proc);
  if (hidden == 0) return 0;
  dialog.Create(hidden);
  return 1;
}

void CGameCommThread::State::OnThreadMessage(const plat::Msg& m) {
  switch (m.id) {
    case kCommSetOwnerMessage: OnSetOwner(m.wparam); break;
    case kCommQuitMessage: OnQuit(); break;
    case kCommRelayMessage: OnRelay(m.wparam, m.lparam); break;
    case CNotifyRoute::kHeldMessage:
      OnRelay(m.wparam, m.lparam);
      route->Released();  // once the pair is in the window's queue
      break;
    case kCommWaitTextMessage: OnWaitText(m.wparam, m.lparam); break;
    default: break;
  }
}

void CGameCommThread::State::OnQuit() {
  route->SetWindow(0);  // a thread that ends passes nothing on any more
  dialog.Destroy();
  if (hidden) plat::destroy_window(hidden);
  hidden = 0;
  plat::post_quit_message(0);
}

void CGameCommThread::State::OnRelay(uintptr_t context, uintptr_t record) {
  const plat::Hwnd to = owner;
  // The owner frees the pair; one gone before dispatch frees it through the
  // dropper.
  if (to != 0 && plat::is_window(to) &&
      plat::post_message(to, kCommRelayMessage, context, record, DropRelay))
    return;
  FreeChannelNotification(context, record);
}

void CGameCommThread::State::OnWaitText(uintptr_t text, uintptr_t seconds) {
  if (text == 0) {
    dialog.Hide();
    return;
  }
  char* block = reinterpret_cast<char*>(text);
  const std::string copy(block);
  delete[] block;
  dialog.ShowWaitText(copy, uint32_t(seconds));
}

void CGameCommThread::Stop() {
  if (!thread_) return;
  state_->stop = true;
  if (!thread_->exit_code()) plat::post_thread_message(thread_->id(), kCommQuitMessage, 0, 0);
  thread_->join();
  thread_.reset();
}

std::shared_ptr<CNotifyRoute> CGameCommThread::GetNotifyRoute() const { return state_->route; }

plat::ThreadId CGameCommThread::GetThreadId() const { return thread_ ? thread_->id() : 0; }

bool CGameCommThread::PostSetOwner(plat::Hwnd owner) {
  return thread_ && plat::post_thread_message(thread_->id(), kCommSetOwnerMessage, owner, 0);
}

bool CGameCommThread::PostWaitText(const char* text, uint32_t seconds) {
  if (!thread_) return false;
  char* block = nullptr;
  if (text) {
    const size_t n = std::strlen(text);
    block = new char[n + 1];
    std::memcpy(block, text, n + 1);
  }
  const uintptr_t w = reinterpret_cast<uintptr_t>(block);
  if (plat::post_thread_message(thread_->id(), kCommWaitTextMessage, w, seconds, DropWaitText))
    return true;
  delete[] block;
  return false;
}

CCommWaitDlg* CGameCommThread::GetWaitDialog() { return &state_->dialog; }

plat::Hwnd CGameCommThread::GetMainWnd() const { return state_->hidden; }
