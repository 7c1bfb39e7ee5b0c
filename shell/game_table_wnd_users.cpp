// The table window passes users, onlookers and table changes on to the game
// view, then to the side-bar host, which may refresh its user list after.
#include <cstring>

#include "net/game_app_services.h"
#include "shell/game_app_base.h"
#include "shell/game_table_wnd.h"

namespace {

// The event {0, id, p1, 0}, delivered at once; nothing for a missing object.
void SendTo(CEngineObject* object, uint32_t id, uintptr_t p1, uintptr_t p2 = 0) {
  if (!object) return;
  EngineEvent event{0, id, p1, p2};
  object->OnEvent(&event);
}

}  // namespace

void CGameTableWnd::SendViewAndHost(uint32_t id, const void* p1, bool refresh) {
  const auto value = reinterpret_cast<uintptr_t>(p1);
  SendTo(gameView, id, value);
  SendTo(subSystem, id, value);
  if (refresh) SendTo(subSystem, kTableEventRefreshUserList, 0);
}

void CGameTableWnd::OnUserEnter(uint8_t* user) { SendViewAndHost(kTableEventUserEnter, user, true); }
void CGameTableWnd::OnUserLeave(uint8_t* user) { SendViewAndHost(kTableEventUserLeave, user, true); }
void CGameTableWnd::OnLookerEnter(uint8_t* user) {
  SendViewAndHost(kTableEventLookerEnter, user, true);
}

void CGameTableWnd::OnLookerLeave(uint8_t* user) {
  SendViewAndHost(kTableEventLookerLeave, user, false);
  // The onlooker's slot is free again.
  if (user) std::memset(user, 0, kUserRecordBytes);
  SendTo(subSystem, kTableEventRefreshUserList, 0);
}

void CGameTableWnd::OnRandomTable() { SendViewAndHost(kTableEventRandomTable, nullptr, true); }
void CGameTableWnd::OnTableChanged() { SendViewAndHost(kTableEventTableChanged, nullptr, true); }

// The body's length goes with it (p2): the side bar reads the broadcast's
// words within it.
void CGameTableWnd::OnSilverChanged(const uint8_t* data, uint32_t length) {
  const auto value = reinterpret_cast<uintptr_t>(data);
  SendTo(gameView, kTableEventSilverChanged, value, length);
  SendTo(subSystem, kTableEventSilverChanged, value, length);
}

void CGameTableWnd::OnEvent62(const uint8_t* names, uint32_t /*length*/) {
  if (!app_) return;
  const auto value = reinterpret_cast<uintptr_t>(names);
  SendTo(app_->GetMainGame(), kTableEventNamesChanged, value);
  SendTo(app_->GetSubSystem(), kTableEventNamesChanged, value);
}

void CGameTableWnd::OnEnterReply210200(const uint8_t*, uint32_t) {
  SendViewAndHost(kTableEventEntered, nullptr, false);
}
void CGameTableWnd::OnEnterReply210210(const uint8_t*, uint32_t) {
  SendViewAndHost(kTableEventEntered210, nullptr, false);
}
void CGameTableWnd::OnEnterReply210220(const uint8_t*, uint32_t) {
  SendViewAndHost(kTableEventEntered220, nullptr, false);
}
