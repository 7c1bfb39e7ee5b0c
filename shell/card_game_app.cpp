/*
 * Keeps one process-wide pointer to the card game's application and adds replay start-up and
 * connection-loss handling to the base application. The constructor fills the pointer and the
 * destructor clears it. A replay file named on the command line becomes the stored argument, which
 * later code reads back.
 */
#include "shell/card_game_app.h"

#include "platform/command_line.h"
#include "platform/file_system.h"
#include "platform/folders.h"
#include "shell/hall_command_line.h"
#include "shell/platform_helpers.h"

namespace {
CCardGameApp* g_card_app = nullptr;
}  // namespace

CCardGameApp* GetCardGameApp() { return g_card_app; }

CCardGameApp::CCardGameApp(const char* module_name, int default_port, int version_major,
                           int version_minor)
    : CGameAppBase(module_name, default_port, version_major, version_minor) {
  // A second instance made while the first lives does not replace it.
  if (!g_card_app) g_card_app = this;
}

CCardGameApp::~CCardGameApp() {
  if (g_card_app == this) g_card_app = nullptr;
}

bool CCardGameApp::InitInstance() {
  RegisterReplayFileType();
  return CGameAppBase::InitInstance();
}

int CCardGameApp::ExitInstance() { return CGameAppBase::ExitInstance(); }

int CCardGameApp::PlaySoundRes(int id, uint32_t flags) {
  // A nonzero answer ends the call and is itself the result.
  if (int off = IsSoundOff()) return off;
  return PlaySoundResource(id, flags);
}

void CCardGameApp::RegisterReplayFileType() {
  const std::string icon = GetHallFolder() + "share\\Image\\common\\replayico.ico";
  RegisterFileType(".tvrep", "TvReplay", "Korvane存盘文件", icon.c_str());
}

void CCardGameApp::ParseReplayCommandLine() {
  const std::string line = plat::full_command_line();
  const plat::Folders& f = plat::folders();
  const std::string argument = ReplayArgumentOf(line, f.program + f.program_file);
  if (argument.empty() || !plat::fs::exists(argument)) return;
  // The ending is tested on the whole line, so an existing file can become the argument without
  // replay mode.
  if (EndsWithReplayExtension(line)) SetReplayMode(true);
  replay_argument_ = argument;
}

void CCardGameApp::OnNetworkFailure() {
  if (IsOffline()) return;
  OnNetworkFailureView1();
  OnNetworkFailureView2();
  SetRelaunch(true);
  ShowMsgBox2("您的网络出现了异常，请重新登录大厅。", 10, 0, nullptr);
}
