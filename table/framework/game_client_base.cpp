/*
 * Connects a game view to the application around it: platform events enter through one switch and
 * leave as virtual calls, while requests go out through the application's channel. The idle kick
 * makes a full circle here: its time is read from the rules block, a delayed event is armed with
 * it, and that event returns to the switch and brings up a message box. The time starts at -1,
 * which arms nothing, so loading has to come before arming. The application is looked up in each
 * operation that needs it and checked for null before use.
 */
#include "table/framework/game_client_base.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "net/game_channel.h"
#include "rules/table_record.h"
#include "shell/card_game_app.h"
#include "shell/game_table_wnd.h"
#include "shell/replay_formats.h"
#include "shell/tiny_global.h"

CGameClientBase::~CGameClientBase() = default;

// Ids without a case and a null event give 1 as well, so the result does not tell whether a
// handler ran.
uint32_t CGameClientBase::OnPlatformNotify(EngineEvent* event) {
  if (!event) return 1;
  const uintptr_t p1 = event->p1;
  switch (event->id) {
    case kEventPlatformText: {
      // The record's text follows its head; a null record carries none.
      const char* text = p1 ? reinterpret_cast<const char*>(p1) + kPlatformTextHeadBytes : nullptr;
      // The handler receives the whole record, not the text, and a record with an empty text is
      // dropped here.
      if (text && *text) On80000063(p1);
      break;
    }
    case kEventUserStateChanged: OnUserStateChanged(p1); break;
    case kEventPlatformNotice66: On80000066(p1); break;
    case kEventPlatformNotice67: On80000067(p1); break;
    case kEventPlatformNotice68: On80000068(p1); break;
    case kEventPlatformNotice69: On80000069(p1); break;
    case kEventPlatformNotice70: On80000070(p1); break;
    // Arrives when the wait armed by ShowIdleKickNotice has run out.
    case kEventIdleKick:
      if (CCardGameApp* app = GetCardGameApp())
        app->ShowMsgBox2(kIdleKickText, 10, 0x30, kSorryFace);
      break;
    default:
      break;
  }
  return 1;
}

// ---- the replay object -------------------------------------------------------------

void CGameClientBase::CreateReplay() {
  CCardGameApp* app = GetCardGameApp();
  // An existing object ends the call, so repeated calls neither replace it nor add a second child.
  if (!app || Replay) return;
  // This game's recorder gate is off, so only replay mode makes the object.
  if (!app->IsRecorderOn() && !app->IsReplayMode()) return;
  if (app->IsMatchMode())
    Replay = new CReplayFormat2(*app);
  else
    Replay = new CReplayFormat1(*app);
  // The object tree takes over ownership here, which is why the destructor does not delete Replay.
  AddObject(Replay);
  Replay->SetTopmost();
  Replay->SetZ(kReplayDepth);
  Replay->SetMaxGap(kReplayMaxGapMs);
  // A recorder alone keeps its replay board out of the player's way.
  if (app->IsReplayMode())
    Replay->Show();
  else
    Replay->Hide();
  Replay->Invalidate();
}

// ---- the idle kick ---------------------------------------------------------------------

bool CGameClientBase::HasIdleKick() {
  CCardGameApp* app = GetCardGameApp();
  // Both bits must be set: the mask is 0xC0, so options holding just 0x40 leave 0x40 after the AND
  // and fail the comparison.
  return app && (app->GetRoomOptions() & kIdleKickOptions) == kIdleKickOptions;
}

void CGameClientBase::LoadIdleKickTime() {
  // Passing this test also proves that the application exists, which the unchecked call below
  // relies on. Without a rules block the previous time stays.
  if (!HasIdleKick()) return;
  if (TableStateRecord* block = GetCardGameApp()->GetTableInfoBlock())
    IdleKickSeconds = block->base.kickTime;
}

void CGameClientBase::ShowIdleKickNotice() {
  // Cancelling comes before the tests, so an earlier kick is dropped even if no new one may be
  // armed, and two cannot be pending together.
  CancelIdleKick();
  if (!HasIdleKick() || IdleKickSeconds <= 0) return;
  const EngineEvent kick{GetId(), kEventIdleKick, 0, 0};
  // A time from the server too long for the engine's milliseconds waits the longest it can.
  const uint64_t ms = std::min<uint64_t>(uint64_t(IdleKickSeconds) * 1000u, UINT32_MAX);
  // The product is formed in 64 bits: 5,000,000 seconds make 5,000,000,000 ms, beyond 32 bits, and
  // are cut to 4,294,967,295, which the cast can hold.
  IdleKickAction = StartWaitFrames(uint32_t(ms), &kick);
}

void CGameClientBase::CancelIdleKick() {
  if (IdleKickAction == 0) return;
  CancelAction(IdleKickAction);
  // Clearing the id makes a second cancel do nothing.
  IdleKickAction = 0;
}

// ---- platform requests ------------------------------------------------------------------

void CGameClientBase::Request201302() {
  CCardGameApp* app = GetCardGameApp();
  if (!app || !app->HasOption2()) return;
  if (CGameChannel* channel = app->GetGameChannel()) {
    std::string text;
    channel->Request201302(text);
  }
}

// The wait text is switched on with 1 and off with 0 around the channel call; a return added
// between the two would leave it on. A nonzero result counts as success, and text and record are
// passed on in either case.
void CGameClientBase::RequestLowAllowanceConfig(int32_t arg) {
  CCardGameApp* app = GetCardGameApp();
  CGameChannel* channel = app ? app->GetGameChannel() : nullptr;
  if (!channel) return;
  std::string text;
  uint8_t record[124] = {};
  app->ShowWaitText(kAllowanceConfigWait, 1);
  const int result =
      channel->GetAllowanceConfig(text, uint32_t(arg), std::span<uint8_t, 124>(record));
  app->ShowWaitText(kAllowanceConfigWait, 0);
  app->ShowReliefConfigResult(result != 0, text.c_str(), arg, record);
}

// Value starts at 0, so the application gets a defined amount even if the channel does not fill it
// in.
void CGameClientBase::RequestLowAllowance(int32_t a, int32_t b) {
  CCardGameApp* app = GetCardGameApp();
  CGameChannel* channel = app ? app->GetGameChannel() : nullptr;
  if (!channel) return;
  std::string text;
  int32_t value = 0;
  app->ShowWaitText(kAllowanceWait, 1);
  const int result = channel->TakeAllowance(text, uint32_t(a), uint32_t(b), value);
  app->ShowWaitText(kAllowanceWait, 0);
  app->ShowReliefGrantResult(result != 0, text.c_str(), a, b, value);
}

// Differs from RequestLowAllowance just in the channel call; wait text and result display are
// shared.
void CGameClientBase::RequestLowAllowance2(int32_t a, int32_t b) {
  CCardGameApp* app = GetCardGameApp();
  CGameChannel* channel = app ? app->GetGameChannel() : nullptr;
  if (!channel) return;
  std::string text;
  int32_t value = 0;
  app->ShowWaitText(kAllowanceWait, 1);
  const int result = channel->TakeAllowance2(text, uint32_t(a), uint32_t(b), value);
  app->ShowWaitText(kAllowanceWait, 0);
  app->ShowReliefGrantResult(result != 0, text.c_str(), a, b, value);
}

void CGameClientBase::RequestSilverReward(int32_t arg) {
  CCardGameApp* app = GetCardGameApp();
  CGameChannel* channel = app ? app->GetGameChannel() : nullptr;
  if (!channel) return;
  std::string text;
  app->ShowWaitText(kSilverRewardWait, 1);
  const int result = channel->TakeSilverReward(text, arg);
  app->ShowWaitText(kSilverRewardWait, 0);
  // Success stays silent here; a zero result shows the channel's text in a box.
  if (result == 0) app->ShowMsgBox(text.c_str(), nullptr, nullptr, 10, 0x30, kSorryFace);
}

// ---- accessors -------------------------------------------------------------------------------

CTinyGlobal* GetAppGameData() {
  CCardGameApp* app = GetCardGameApp();
  return app ? app->GetTableState() : nullptr;
}

CGameTableWnd* GetAppInfoObject() {
  CCardGameApp* app = GetCardGameApp();
  // A table window of another type gives null, just like a missing one.
  return app ? dynamic_cast<CGameTableWnd*>(app->GetAppTableWnd()) : nullptr;
}

CEventSequencer* GetTableEventSequencer() {
  CGameTableWnd* wnd = GetAppInfoObject();
  return wnd ? wnd->eventSequencer : nullptr;
}
