// Start-up and shut-down of the application: the command line, the
// communication thread, the connection and the enter requests, the main
// window, the hall's records, relaunching and the replay file type.
#include <cstdio>
#include <cstring>

#include "engine/core/orvalis_wnd.h"
#include "engine/scene/view_object.h"
#include "net/game_channel.h"
#include "net/game_comm_thread.h"
#include "net/net_log.h"
#include "platform/bus.h"
#include "platform/clock.h"
#include "platform/command_line.h"
#include "platform/end_now.h"
#include "platform/event.h"
#include "platform/file_system.h"
#include "platform/folders.h"
#include "platform/message_box.h"
#include "platform/message_loop.h"
#include "platform/message_queue.h"
#include "platform/messages.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/screen.h"
#include "platform/thread.h"
#include "platform/window.h"
#include "shell/app_table_window.h"
#include "shell/game_app_base.h"
#include "shell/game_frame_wnd.h"
#include "shell/game_table_wnd.h"
#include "shell/hall_cipher.h"
#include "shell/hall_command_line.h"
#include "shell/hall_messages.h"
#include "shell/platform_helpers.h"
#include "shell/program_resources.h"

// ---- construction ------------------------------------------------------------

CGameAppBase::CGameAppBase(const char* module_name, int default_port, int version_major,
                           int version_minor)
    : module_name_(module_name ? module_name : ""),
      default_port_(default_port),
      version_major_(version_major),
      version_minor_(version_minor) {
  cmd_.tableNo = -1;
  cmd_.chair = -1;
  small_screen_ = plat::screen_size().width <= 800;
  const std::string ini = GetIniPath();
  match_mode_ = plat::profile_int("Test", "IsMatch", 0, ini) != 0;

  char path[260] = {};
  plat::profile_string("SKIN", "Path", "", path, sizeof path, ini);
  if (path[0] && plat::fs::exists(path)) {
    skin_ini_path_ = path;
  } else {
    const std::string fallback = ProgramFolder() + "skins\\skin.ini";
    if (plat::fs::exists(fallback)) skin_ini_path_ = fallback;
  }

  struct ColourKey {
    const char* key;
    uint32_t fallback;
  };
  static constexpr ColourKey kColours[kSkinColourCount] = {
      {"AdvHeader", 0x355808}, {"AdvText", 0},        {"AdvBk", 0xE5F1E1},
      {"AdvGrid", 0xD9E6D8},   {"PlayerViewHeader", 0}, {"PlayerViewText", 0},
      {"TitleText", 0}};
  for (int i = 0; i < kSkinColourCount; ++i) {
    char text[64] = {};
    if (!skin_ini_path_.empty())
      plat::profile_string("CommColors", kColours[i].key, "", text, sizeof text, skin_ini_path_);
    colours_[i] = ParseRgbText(text, kColours[i].fallback);
  }
  // A program that ends at once (a thread that would not end) still tells
  // its hall.
  end_hook_ = plat::add_end_hook([this] { TellHallTheEnd(true); });
}

CGameAppBase::~CGameAppBase() {
  // The comm thread may still hold a posted text or answer a sign request:
  // it is stopped before the requests go.
  StopCommThread();
  {
    // An opener still running is left to the desktop; its watch stops here.
    std::lock_guard<std::mutex> hold(url_lock_);
    url_openers_.clear();
  }
  plat::remove_end_hook(end_hook_);
  if (relaunch_on_exit_) RelaunchSelf();
  if (main_frame_ && main_frame_->GetSafeHwnd()) plat::destroy_window(main_frame_->GetSafeHwnd());
  main_frame_.reset();
  table_wnd_ = nullptr;
}

// ---- start-up ---------------------------------------------------------------------

bool CGameAppBase::InitInstance() {
  LogInit("Game", 0);
  if (!ParseCommandLine()) return false;
  if (!StartCommThread()) {
    LogPrintf("start-up stopped: the communication thread did not start");
    plat::message_box(0, "通讯线程创建失败。", "", plat::Buttons::ok, plat::Icon::stop);
    TellHallTheEnd(false);
    return false;
  }
  return ConnectServer();
}

bool CGameAppBase::ParseCommandLine() {
  if (offline_) return true;
  if (!ParseHallCommandLine(plat::command_tail(), default_port_, cmd_)) {
    const int answer = plat::message_box(
        0, "该程序必须从游戏大厅中启动,是否启动游戏大厅？\r\n\r\n(frame2.0)", "",
        plat::Buttons::yes_no, plat::Icon::question);
    if (answer == plat::answer_yes) LaunchHall();
    return false;
  }
  hall_line_ = true;
  return true;
}

bool CGameAppBase::StartCommThread() {
  if (comm_ || comm_thread_) return true;
  std::function<uint32_t()> body = CommThreadBody();
  if (!body) {
    auto thread = std::make_unique<CGameCommThread>(this);
    if (!thread->Start()) return false;
    comm_thread_id_ = thread->GetThreadId();
    // Made before Start returned; only its handle is read here.
    wait_dialog_ = thread->GetWaitDialog() ? thread->GetWaitDialog()->GetHwnd() : 0;
    comm_ = std::move(thread);
    return true;
  }
  // A stand-in body: posts fail until the thread has its queue, so start-up
  // waits for it.
  auto ready = std::make_shared<plat::Event>(plat::Reset::manual, false);
  comm_thread_ = plat::Thread::start("comm", [ready, body = std::move(body)]() -> uint32_t {
    plat::ensure_queue();
    ready->set();
    return body();
  });
  if (!comm_thread_) return false;
  comm_thread_id_ = comm_thread_->id();
  ready->wait_for(plat::kInfinite);
  return true;
}

void CGameAppBase::StopCommThread() {
  // Told to end, the thread is joined: one still inside a long call (its
  // dialog's font being opened) is waited for, and one that does not end
  // ends the program at once (plat::Thread::join).
  if (comm_) {
    comm_->Stop();
    comm_.reset();
  }
  if (comm_thread_) {
    plat::post_thread_message(comm_thread_id_, kCommQuitMessage, 0, 0);
    comm_thread_->join();
    comm_thread_.reset();
  }
  comm_thread_id_ = 0;
  wait_dialog_ = 0;
}

void CGameAppBase::TellHallTheEnd(bool at_once) {
  if (!hall_line_ || offline_ || StatusTold()) return;
  SendStatusToHall(int32_t(made_main_wnd_), at_once);
}

bool CGameAppBase::ConnectServer() {
  if (offline_) return true;
  CGameChannel* channel = GetGameChannel();
  if (!channel) return false;
  ShowWaitText("正在连接游戏服务器......", 1);
  channel->LoadProxySettings(GetHallIniPath().c_str());
  channel->EnableEncryption();
  channel->SetNotifyThread(comm_thread_id_);
  channel->SetNotifyRoute(comm_ ? comm_->GetNotifyRoute() : nullptr);
  int proxy_failed = 0;
  const std::string address = GetServerAddress();
  if (channel->Connect("", address.c_str(), uint16_t(cmd_.port), &proxy_failed)) {
    std::string err_text;
    if (channel->CheckVersion(err_text, required_major_, required_minor_)) {
      ShowWaitText(nullptr, 0);
      return true;
    }
    ShowWaitText(err_text.c_str(), 1);
    plat::Clock::sleep_ms(timings_.version_failed_ms);
    SendStatusToHall(0);
    return false;
  }
  char text[256];
  if (proxy_failed)
    std::snprintf(text, sizeof text, "无法连接代理服务器【%s】，请检查设置是否正确。",
                  channel->GetProxyHost());
  else
    std::snprintf(text, sizeof text, "%s", "无法连接游戏服务器，请稍后再试。");
  ShowWaitText(text, 1);
  plat::Clock::sleep_ms(timings_.connect_failed_ms);
  SendStatusToHall(0);
  return false;
}

bool CGameAppBase::EnterGame() { return IsMatchMode() ? EnterMatch() : EnterTable(); }
bool CGameAppBase::EnterTable() { return SendRequestOrClose(true); }
bool CGameAppBase::EnterMatch() { return SendRequestOrClose(false); }

namespace {

// Server codes that say the room serves no such request: for a match entry,
// a room that holds no match.
bool RefusedAsUnsupported(uint32_t result) { return result == 10000 || result == 60017; }

}  // namespace

std::string CGameAppBase::MatchSettingLine() const {
  const std::string ini = GetIniPath();
  if (plat::profile_int("Test", "IsMatch", 0, ini) == 0) return std::string();
  char value[64] = {};
  plat::profile_string("Test", "IsMatch", "", value, sizeof value, ini);
  return std::string("IsMatch=") + value;
}

bool CGameAppBase::SendRequestOrClose(bool enter_table) {
  if (offline_) return true;
  CGameChannel* channel = GetGameChannel();
  std::string err_text;
  const int ok = channel ? (enter_table ? channel->EnterGame(err_text)
                                        : channel->EnterGameEx(err_text))
                         : 0;
  if (ok) {
    ShowWaitText(nullptr, 0);
    if (enter_table) StartDefaultAppTimer();
    return true;
  }
  // The reason in the player's words: the server's answer when it gave one,
  // else what became of the request or the connection.
  const CGameChannel::EnterAnswer answer =
      channel ? channel->LastEnterAnswer() : CGameChannel::EnterAnswer{};
  std::string reason = err_text;
  if (!channel || (answer.asked && !answer.answered && !channel->IsConnected()))
    reason = "与游戏服务器的连接已断开。";
  else if (reason.empty())
    reason = "服务器未回应登入请求!";
  ShowWaitText(reason.c_str(), 1);
  plat::Clock::sleep_ms(timings_.enter_failed_ms);
  // The wait text may never reach the screen while this thread sleeps: the
  // player reads why in a box before the program ends.  Only a match asked
  // for by the program's ini, in a room whose server serves none, names that
  // setting, as its line stands.
  std::string text = (enter_table ? "进入游戏桌失败：" : "进入比赛失败：") + reason;
  const std::string setting = enter_table ? std::string() : MatchSettingLine();
  if (!setting.empty() && answer.answered && RefusedAsUnsupported(answer.result)) {
    const std::string ini = GetIniPath();
    const size_t slash = ini.find_last_of("\\/");
    text += "\r\n\r\n本程序设置为比赛模式（" +
            (slash == std::string::npos ? ini : ini.substr(slash + 1)) + " 中 [Test] 的 " +
            setting + "），此房间不提供比赛。若此房间不是比赛房间，请将 IsMatch 改为 0 "
            "或删去这一行，再从游戏大厅重新进入。";
  } else {
    text += "\r\n\r\n请稍后从游戏大厅重新进入。";
  }
  LogPrintf("enter failed: %s (answered %d, result %u)", reason.c_str(), int(answer.answered),
            unsigned(answer.result));
  const plat::Hwnd w = GetMainWnd();
  plat::message_box(w, text, GetTitle(), plat::Buttons::ok, plat::Icon::stop);
  if (w) plat::post_message(w, plat::msg::close, 0, 0);
  return false;
}

std::unique_ptr<COrvalisWnd> CGameAppBase::NewMainFrame() {
  return std::make_unique<CGameFrameWnd>(this);
}

void CGameAppBase::StartDefaultAppTimer() {
  if (auto* frame = dynamic_cast<CGameFrameWnd*>(main_frame_.get())) frame->StartDefaultAppTimer();
}

// The object module takes the window over once the engine starts with it.
CViewObject* CGameAppBase::CreateTableWnd() { return new CGameTableWnd(this); }

void CGameAppBase::SetMainWindowIcon(plat::Hwnd window) {
  plat::set_icon(window, FindProgramResource("icon", 128));
}

bool CGameAppBase::CreateMainFrame() {
  const plat::Size screen = plat::screen_size();
  const plat::Rect rect{0, 0, screen.width, screen.height - 2 * plat::caption_height()};
  std::unique_ptr<COrvalisWnd> frame = NewMainFrame();
  if (!frame) return false;
  constexpr uint32_t kFrameStyle = 0x23080000;
  if (!frame->Create(cmd_.title, kFrameStyle, 0, rect, 0)) return false;
  main_frame_ = std::move(frame);
  const plat::Hwnd w = main_frame_->GetSafeHwnd();
  made_main_wnd_ = w;
  plat::set_main_window(w);
  table_wnd_ = CreateTableWnd();
  if (table_wnd_) main_frame_->StartEngine(table_wnd_, nullptr);
  plat::show_window(w, plat::Show::show);
  SetMainWindowIcon(w);
  plat::raise(w);
  NotifyMainWindow(w);
  return true;
}

int CGameAppBase::Run() {
  if (!InitInstance()) {
    ExitInstance();
    return 0;
  }
  if (!CreateMainFrame()) {
    ExitInstance();
    return 0;
  }
  plat::run_message_loop();
  return ExitInstance();
}

int CGameAppBase::ExitInstance() {
  // Every way out after the command line tells the hall, also one that did
  // not pass by a record of its own.
  TellHallTheEnd(false);
  LogTerm();
  StopCommThread();
  return 0;
}

// ---- relaunching and the hall ---------------------------------------------------------

bool CGameAppBase::RelaunchSelf() {
  cmd_.relaunched = 1;
  cmd_.looker = 0;
  return plat::relaunch_self(BuildRelaunchLine(cmd_));
}

bool CGameAppBase::RelaunchWithArgs(const char* text) {
  cmd_.relaunched = 1;
  cmd_.looker = 0;
  return plat::relaunch_self(text ? text : "");
}

void CGameAppBase::LaunchHall() {
  const std::string hall = GetHallExePath();
  if (!HallExePathUsable()) {
    LogPrintf("The hall's program path \"%s\" cannot be started", hall.c_str());
    return;
  }
  plat::spawn(hall, {});
}

void CGameAppBase::QuitAndDisconnect() {
  CGameChannel* channel = GetGameChannel();
  if (!channel) return;
  channel->Request201120(GetUserId(), GetMyChair());
  channel->Disconnect();
}

bool CGameAppBase::RegisterFileType(const char* extension, const char* type,
                                    const char* description, const char* icon_path) {
  const std::string root = "HKEY_CLASSES_ROOT\\";
  char command[600];
  std::snprintf(command, sizeof command, "%s %%1", (ProgramFolder() + "Replayer.exe").c_str());
  bool all = true;
  all &= plat::registry_set(root + extension, "", type);
  all &= plat::registry_set(root + type, "", description);
  all &= plat::registry_set(root + type + "\\DefaultIcon", "", icon_path);
  all &= plat::registry_set(root + type + "\\Shell\\Open\\Command", "", command);
  return all;
}
