#include "net/game_comm_thread.h"

#include <cstring>

#include "net/net_channel_base.h"
#include "platform/event.h"
#include "platform/log.h"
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

}  // namespace

struct CGameCommThread::State {
  explicit State(CCommWaitOwner* owner) : dialog(owner) {}
  CCommWaitDlg dialog;
  HiddenWindowProc hidden_proc;
  plat::Hwnd hidden = 0;
  plat::Hwnd owner = 0;
  plat::Event ready{plat::Reset::manual, false};
  bool started = false;
};

CGameCommThread::CGameCommThread(CCommWaitOwner* owner)
    : state_(std::make_shared<State>(owner)) {}

// The thread's handlers are this object's: it must not go before the
// thread has ended.
CGameCommThread::~CGameCommThread() {
  if (thread_ && !Stop()) thread_->join_for(plat::kInfinite);
}

bool CGameCommThread::Start() {
  if (thread_) return false;
  // The thread body keeps the state alive, not this object.
  thread_ = plat::Thread::start("CGameCommThread", [this]() -> uint32_t { return Run(); });
  if (!thread_) return false;
  state_->ready.wait_for(kStartWaitMs);
  return state_->started;
}

uint32_t CGameCommThread::Run() {
  plat::ensure_queue();
  state_->started = InitInstance() != 0;
  state_->ready.set();
  if (!state_->started) return uint32_t(ExitInstance());
  const int code = plat::run_thread_loop([this](const plat::Msg& m) { OnThreadMessage(m); });
  (void)code;
  return uint32_t(ExitInstance());
}

int CGameCommThread::InitInstance() {
  plat::WindowParams p;
  p.kind = plat::WindowKind::message_only;
  state_->hidden = plat::create_window(plat::WindowClass{"CGameCommThread"}, p, &state_->hidden_proc);
  if (state_->hidden == 0) return 0;
  state_->dialog.Create(state_->hidden);
  return 1;
}

int CGameCommThread::ExitInstance() { return 0; }

void CGameCommThread::OnThreadMessage(const plat::Msg& m) {
  switch (m.id) {
    case kCommSetOwnerMessage: OnSetOwner(m.wparam); break;
    case kCommQuitMessage: OnQuit(); break;
    case kCommRelayMessage: OnRelay(m.wparam, m.lparam); break;
    case kCommWaitTextMessage: OnWaitText(m.wparam, m.lparam); break;
    default: break;
  }
}

void CGameCommThread::OnSetOwner(uintptr_t owner) { state_->owner = plat::Hwnd(owner); }

void CGameCommThread::OnQuit() {
  state_->dialog.Destroy();
  if (state_->hidden) plat::destroy_window(state_->hidden);
  state_->hidden = 0;
  plat::post_quit_message(0);
}

void CGameCommThread::OnRelay(uintptr_t context, uintptr_t record) {
  const plat::Hwnd owner = state_->owner;
  // The owner frees the pair; one gone before dispatch frees it through the
  // dropper.
  if (owner != 0 && plat::is_window(owner) &&
      plat::post_message(owner, kCommRelayMessage, context, record, DropRelay))
    return;
  FreeChannelNotification(context, record);
}

void CGameCommThread::OnWaitText(uintptr_t text, uintptr_t seconds) {
  if (text == 0) {
    state_->dialog.Hide();
    return;
  }
  char* block = reinterpret_cast<char*>(text);
  const std::string copy(block);
  delete[] block;
  state_->dialog.ShowWaitText(copy, uint32_t(seconds));
}

bool CGameCommThread::Stop(uint32_t ms) {
  if (!thread_) return true;
  if (thread_->exit_code()) {
    thread_->join_for(ms);
    thread_.reset();
    return true;
  }
  plat::post_thread_message(thread_->id(), kCommQuitMessage, 0, 0);
  if (thread_->join_for(ms)) {
    thread_.reset();
    return true;
  }
  // Left to finish on its own; the object keeps it until it ends.
  plat::log_line("the communication thread did not end within %u ms; it is left to finish", ms);
  return false;
}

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
