#include "shell/frame_app_services.h"

#include <cstring>
#include <span>

#include "net/game_comm_thread.h"
#include "platform/bus.h"
#include "platform/terminate_signal.h"
#include "platform/window.h"
#include "shell/game_app_base.h"
#include "shell/hall_messages.h"

plat::Hwnd CFrameAppServices::GetHallWnd() {
  return plat::Hwnd(uint32_t(GetAppBase().GetCommandLine().hallWnd));
}

std::optional<intptr_t> CFrameAppServices::SendStatusToHall(int32_t code, bool at_once) {
  const plat::Hwnd hall = GetHallWnd();
  if (IsRelaunchOnExit() || IsOffline() || !hall) return std::nullopt;
  // Once the program is ending (a terminate signal, at any moment of the
  // start-up too) the record goes without a question before it and without
  // waiting for the answer: what is left of the ending's grace may be
  // nothing, and a hall that never hears of the end waits for the client
  // to come back.  To a hall that is gone it goes nowhere.
  const bool ending = at_once || plat::ending();
  if (!ending && !plat::is_window(hall)) return std::nullopt;
  const HallCommandLine& cmd = GetAppBase().GetCommandLine();
  HallStatusMessage m{};
  m.code = code;
  m.userId = cmd.userId;
  m.tableNo = cmd.tableNo;
  m.chair = cmd.chair;
  m.versionMajor = GetRequiredVersionMajor();
  m.looker = cmd.looker;
  m.disconnected = IsDisconnected() ? 1 : 0;
  m.gameKind = cmd.gameKind;
  m.versionMinor = GetRequiredVersionMinor();
  status_told_ = true;
  return SendHallStatus(hall, m, ending ? 0 : kHallSendTimeoutMs);
}

bool CFrameAppServices::SendStringToHall(const char* text, int32_t kind) {
  const plat::Hwnd hall = GetHallWnd();
  if (!hall || !plat::is_window(hall)) return false;
  const HallCommandLine& cmd = GetAppBase().GetCommandLine();
  const plat::Hwnd main = GetMainWnd();
  const std::vector<uint8_t> cipher =
      BuildHallTextMessage(int32_t(main), cmd.userId, cmd.gameKind, cmd.hallSideId, kind, text);
  plat::send_copy_data(hall, main, kCopyText, cipher, kHallSendTimeoutMs);
  return true;
}

void CFrameAppServices::NotifyMainWindow(plat::Hwnd window) {
  if (const plat::ThreadId comm = GetCommThreadId())
    plat::post_thread_message(comm, kCommSetOwnerMessage, window, 0);
  const plat::Hwnd hall = GetHallWnd();
  if (IsOffline() || !hall || !plat::is_window(hall)) return;
  const HallCommandLine& cmd = GetAppBase().GetCommandLine();
  if (GetAppBase().IsMatchMode())
    plat::post_message(hall, kHallMatchStarted, window, uint32_t(cmd.userId));
  else
    plat::post_message(hall, kHallGameStarted, window, uint32_t(cmd.tableNo));
}

bool CFrameAppServices::PostToHall(uint32_t message, uintptr_t wparam, uintptr_t lparam) {
  return PostToHallFrame(message, wparam, lparam);
}
