#include "table/game/game_app.h"

#include <cstdio>

#include "engine/core/orvalis_wnd.h"
#include "net/net_log.h"
#include "panels/table_boxes_panels.h"
#include "platform/command_line.h"
#include "platform/message_box.h"
#include "platform/message_loop.h"
#include "platform/message_queue.h"
#include "shell/game_frame_wnd.h"
#include "platform/profile.h"
#include "platform/terminate_signal.h"
#include "platform/window.h"
#include "table/game/game_view.h"
#include "table/game/game_wnd.h"
#include "table/game/main_frame.h"

namespace {

CGameApp* g_app = nullptr;

// The settings' keys in the ini's order, with their defaults.
struct SettingKey {
  const char* key;
  int32_t CGameApp::GameSettings::*member;
  int fallback;
};
constexpr SettingKey kSettingKeys[] = {
    {"SoundEffect", &CGameApp::GameSettings::SoundEffect, 0},
    {"Music", &CGameApp::GameSettings::Music, 0},
    {"RejectKanPaiAsk", &CGameApp::GameSettings::RejectKanPaiAsk, 0},
    {"RejectPassSound", &CGameApp::GameSettings::RejectPassSound, 0},
    {"LikeReMaind", &CGameApp::GameSettings::LikeReMaind, 0},
    {"UnLikeTip", &CGameApp::GameSettings::UnLikeTip, 0},
    {"ShowRestCard", &CGameApp::GameSettings::ShowRestCard, 1},
};
constexpr const char* kSettingsSection = "GAMESET";

}  // namespace

CCardRulesTable& GetGameRules() {
  static CCardRulesTable rules;
  return rules;
}

CGameApp* GetGameApp() { return g_app; }

CGameApp::CGameApp() : CCardGameApp("vrsk", 21478, 4, 0) {
  requester_.SetGameApp(this);
  session_.SetGameApp(this);
  SetTableBoxes(PanelTableBoxes());
  // The game view answers once it exists; until then automatic play is off.
  requester_.SetAutoPlayProbe([] { return false; });
  if (!g_app) g_app = this;
}

CGameApp::~CGameApp() {
  // The communication thread reads the channel: it stops before the members go.
  StopCommThread();
  requester_.Disconnect();
  if (g_app == this) g_app = nullptr;
}

// ---- settings -----------------------------------------------------------------

void CGameApp::LoadGameSettings() {
  const std::string ini = GetIniPath();
  for (const SettingKey& k : kSettingKeys)
    settings.*k.member = plat::profile_int(kSettingsSection, k.key, k.fallback, ini);
}

bool CGameApp::SaveGameSettings() {
  const std::string ini = GetIniPath();
  for (const SettingKey& k : kSettingKeys) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", int(settings.*k.member));
    if (!plat::write_profile_string(kSettingsSection, k.key, text, ini)) {
      LogPrintf("settings not saved: %s cannot be written", ini.c_str());
      return false;
    }
  }
  return true;
}

// ---- start-up and shut-down ----------------------------------------------------

bool CGameApp::InitInstance() {
  RegisterReplayFileType();
  LoadGameSettings();
  ParseReplayCommandLine();
  // Started by hand, with neither the hall's command line nor a replay: the
  // demonstration table, offline.
  if (!IsOffline() && plat::command_arguments().empty()) SetOffline(true);
  if (IsOffline()) FillOfflineCommandLine();
  if (!CGameAppBase::InitInstance()) return false;
  if (!CreateMainFrame()) return false;
  if (!IsOffline()) return true;
  // A replay shows its file's table alone; the demonstration table is for a
  // start without one.
  if (IsReplayMode()) {
    if (const plat::Hwnd main = GetMainWnd()) plat::post_message(main, kMsgInitDone, 0, 0);
    return true;
  }
  FillDemoTable();
  return true;
}

int CGameApp::ExitInstance() {
  SaveGameSettings();
  return CCardGameApp::ExitInstance();
}

int CGameApp::Run() {
  if (!InitInstance()) {
    CCardGameApp::ExitInstance();
    return 0;
  }
  plat::run_message_loop();
  return ExitInstance();
}

std::unique_ptr<COrvalisWnd> CGameApp::NewMainFrame() {
  return std::make_unique<CMainFrame>(this);
}

CGameWnd* CGameApp::CreateGameWnd() { return new CGameWnd(this); }
CViewObject* CGameApp::CreateTableWnd() { return CreateGameWnd(); }

bool CGameApp::CreateMainFrame() {
  // A frame whose window or engine did not start cannot run the game: say so
  // and stop, rather than run a message loop without a window.
  if (!CGameAppBase::CreateMainFrame()) {
    LogPrintf("start-up stopped: the main window could not be created");
    return false;
  }
  COrvalisWnd* frame = GetMainFrame();
  if (!frame || !frame->GetRootObject()) {
    LogPrintf("start-up stopped: the engine did not start in the main window");
    return false;
  }
  // A terminate signal during start-up: the pictures not read by then were
  // left, so the table is not judged by them; the program ends at once.
  if (plat::ending()) {
    LogPrintf("start-up stopped: the program was asked to end");
    const plat::Hwnd main = GetMainWnd();
    if (!IsOffline()) SendStatusToHall(0);
    if (main) plat::destroy_window(main);
    return false;
  }
  // Without the table's own pictures the game cannot be played: the player
  // is told which pack to mend, and the program ends.
  auto* wnd = dynamic_cast<CGameWnd*>(frame->GetRootObject());
  if (wnd && !wnd->BrokenTablePack().empty()) {
    const bool missing = wnd->TablePackMissing();
    LogPrintf("start-up stopped: skin pack %s %s", wnd->BrokenTablePack().c_str(),
              missing ? "missing" : "refused");
    const plat::Hwnd main = GetMainWnd();
    if (main) plat::show_window(main, plat::Show::hide);
    const std::string text = "牌桌图片资源包" + wnd->BrokenTablePack() +
                             (missing ? "不存在" : "已损坏") +
                             "，无法显示牌桌。\r\n\r\n请重新安装游戏后再进入。";
    plat::message_box(0, text, GetTitle(), plat::Buttons::ok, plat::Icon::stop);
    if (!IsOffline()) SendStatusToHall(0);
    if (main) plat::destroy_window(main);
    return false;
  }
  return true;
}

// ---- the lost connection ----------------------------------------------------------

void CGameApp::OnNetworkFailureView1() {
  if (auto* view = dynamic_cast<CGameView*>(GetMainGame())) view->OnConnectionLost();
}

void CGameApp::OnNetworkFailureView2() {
  if (auto* view = dynamic_cast<CGameView*>(GetMainGame())) view->RestoreGameState();
}

// ---- the session's seam ------------------------------------------------------------

void CGameApp::MarkChairReady(int32_t chair) {
  if (chair < 0 || chair >= kChairSlots) {
    LogPrintf("ready mark refused: chair %d", int(chair));
    return;
  }
  state_.SetChairReady(chair);
}

std::span<uint8_t, sizeof(TableRecord)> CGameApp::GetTableRecordBytes() {
  return std::span<uint8_t, sizeof(TableRecord)>(
      reinterpret_cast<uint8_t*>(state_.GetTableRecord()), sizeof(TableRecord));
}
