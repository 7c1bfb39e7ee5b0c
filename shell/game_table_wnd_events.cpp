// The table window's event switch for its own buttons and boxes, and leaving
// the table: the quit, the costly-leave confirmation and the force-exit
// request with its wait.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/input_module.h"
#include "engine/widgets/event_sequencer.h"
#include "net/game_channel.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/window.h"
#include "shell/game_app_base.h"
#include "shell/game_frame_wnd.h"
#include "shell/game_table_wnd.h"
#include "shell/tiny_global.h"

namespace {

// The reason the force-exit request carries: at most 60 bytes of text.
constexpr size_t kReasonTextBytes = 60;

// The event's heap block in p1 is freed here, once, and forgotten.
void FreeReason(EngineEvent* event) {
  if (!event->p1) return;
  FreeEventText(event->p1);
  event->p1 = 0;
}
void FreeSequencerData(EngineEvent* event) {
  // Match blocks are released by the sequencer's own function and reason texts by FreeEventText,
  // so the two helpers are not interchangeable.
  if (!event->p1) return;
  CEventSequencer::FreeData(event->p1);
  event->p1 = 0;
}

}  // namespace

// Returns 1 for the events handled here, even when a missing channel or pointer means nothing was
// done, and leaves the rest to the base class.
uint32_t CGameTableWnd::OnEvent(EngineEvent* event) {
  if (!event) return 0;
  CGameChannel* channel = app_ ? app_->GetGameChannel() : nullptr;
  switch (event->id) {
    case kTableEventMatchBegun:
      if (channel) channel->Request201221();
      return 1;
    case kTableEventForceExitOk:
      // The reason is copied into the request before the text is freed on the next line.
      SendForceExitRequest(reinterpret_cast<const char*>(event->p1));
      FreeReason(event);
      // Forgetting the box lets ShowForceExitDialog open another one later.
      forceExitBox = nullptr;
      return 1;
    case kTableEventForceExitCancel:
      forceExitBox = nullptr;
      return 1;
    case kTableEventExitAnswer:
      if (channel) channel->AnswerExitRequest(uint32_t(event->p1), uint32_t(event->p2));
      return 1;
    case kTableEventMatchEnd:
    case kTableEventMatchResult: {
      if (eventSequencer) eventSequencer->Next();
      const auto* data = reinterpret_cast<const uint8_t*>(event->p1);
      // Missing data goes on with length 0, whatever p2 says.
      const uint32_t length = data ? uint32_t(event->p2) : 0;
      if (event->id == kTableEventMatchEnd)
        OnMatchEnd(data, length);
      else
        ShowMatchResult(data, length);
      // The block is freed once the handler returns, so OnMatchEnd and ShowMatchResult must not
      // keep the pointer.
      FreeSequencerData(event);
      return 1;
    }
    case kTableEventRoundDelay:
      OnRoundDelayElapsed();
      return 1;
    case kTableEventCountdownTick:
      OnCountdownTick();
      return 1;
    case kTableEventSignUp:
      OnSignUpButton();
      return 1;
    case kTableEventGiveUp:
      OnGiveUpButton();
      return 1;
    case kTableEventCharacterShop:
      // characterId1 is the character of the player last put on the detail board, or -1 after a
      // reset.
      OpenCharacterShop(characterId1);
      return 1;
    case kTableEventPlayerBoardClicked:
      if (const auto* at = reinterpret_cast<const MouseState*>(event->p2))
        OnPlayerBoardClicked(int32_t(event->p1), at->x, at->y);
      return 1;
    case kTableEventPlayerBoardLeft:
    case kTableEventDetailEntered:
    case kTableEventDetailLeft:
    case kTableEventDetailClosed:
      OnDetailBoardEvent(*event);
      return 1;
    case kTableEventSettings:
      OnSettingsButton();
      return 1;
    case kTableEventHelp:
      OnHelpButton();
      return 1;
    case kTableEventShop:
      OnShopButton();
      return 1;
    // These two only close the window; kTableEventQuitConfirmed below goes through QuitGame, which
    // leaves the game first.
    case kTableEventClose:
    case kTableEventQuitBoardOk:
      CloseMainWindow();
      return 1;
    case kTableEventAward:
      OpenAwardPage();
      return 1;
    case kTableEventExchange:
      OpenExchangePage();
      return 1;
    case kTableEventQuitConfirmed:
      QuitGame();
      return 1;
    case kTableEventFit:
      ToggleFitWindow();
      return 1;
    case kTableEventMinimise:
      MinimizeWindow();
      return 1;
    case kTableEventDrag:
      DragWindow();
      return 1;
    case kTableEventDragBegin:
      if (const auto* state = reinterpret_cast<const MouseState*>(event->p2))
        BeginDrag(state->x, state->y);
      return 1;
    case kTableEventDragEnd:
      EndDrag();
      return 1;
    default:
      return CAppTableWindow::OnEvent(event);
  }
}

// Sends the reason in a 64-byte record that starts as zeros, with room for 60 bytes of text and a
// NUL. A null reason sends the zeros alone. The tick stored afterwards is what OnExitRequest
// measures its wait from.
void CGameTableWnd::SendForceExitRequest(const char* reason) {
  std::array<uint8_t, 64> record{};
  if (reason)
    CopyTextField(reinterpret_cast<char*>(record.data()), kReasonTextBytes + 1, reason,
                  std::strlen(reason) + 1);
  if (!app_) return;
  if (CGameChannel* channel = app_->GetGameChannel()) channel->Request201212(record);
  if (CTinyGlobal* state = app_->GetTableState()) {
    ++state->exitRequestsSent;
    // 0 means none sent; a request at tick 0 counts from tick 1.
    state->lastExitRequestTick = std::max<uint32_t>(plat::Clock::tick_ms(), 1);
    state->exitRequestPending = 1;
  }
}

void CGameTableWnd::CloseMainWindow() {
  if (!app_) return;
  // The close is posted rather than sent, so the handler that asked for it finishes before the
  // window acts on it.
  if (const plat::Hwnd main = app_->GetMainWnd())
    plat::post_message(main, plat::msg::close, 0, 0);
}

// ---- leaving ------------------------------------------------------------------

void CGameTableWnd::OnExitRequest() {
  // Goes from the cheapest way out to the most restricted: a looker, or a player whose leave query
  // returns 0, quits at once. Otherwise a pending request means waiting, then a new force-exit
  // request is offered if allowed, then a confirmed costly quit, and at last only a message to
  // play on.
  if (!app_) return;
  if (app_->IsSelfLooker()) {
    QuitGame();
    return;
  }
  CGameChannel* channel = app_->GetGameChannel();
  std::string err;
  if (!channel || channel->QueryLeave(err) == 0) {
    QuitGame();
    return;
  }
  // Leaving costs the player.
  const CTinyGlobal* state = app_->GetTableState();
  const uint32_t asked = state ? state->lastExitRequestTick : 0;
  const uint32_t since = plat::ticks_since(asked, plat::Clock::tick_ms());
  // A request tick of 0 means none was sent, so it never counts as waiting. A request made at tick
  // 10000 and checked at 22500 gives since = 12500, and the text says 30 - 12 = 18 seconds.
  if (app_->IsGamePlaying() && asked != 0 && since < kForceExitWaitMs) {
    char text[256];
    std::snprintf(text, sizeof text, " <c=%d>已经请求退出，请耐心等候其他玩家回应(%d秒)。\r\n",
                  int(kForceExitTextColour), int(30 - since / 1000));
    app_->ShowSystemText(text);
    return;
  }
  if (app_->CanRequestForceExit()) {
    ShowForceExitDialog();
    return;
  }
  if (!app_->HasRoomFlag4000()) {
    // Only OK has an event, which brings OnEvent to QuitGame; cancelling has none and the game
    // goes on.
    const EngineEvent ok{GetId(), kTableEventQuitConfirmed, 0, 0};
    ShowMsgBox1("游戏还没有结束，现在退出要扣你分，还要扣你银子。确定退出吗？", &ok, nullptr, 5,
                0x35, "wzf疑问");
    return;
  }
  ShowMsgBox1(
      "生命不息，战斗不止，请继续游戏。\r\n(如果游戏中有玩家长时间不活动，请您等待2分钟后再退出)",
      nullptr, nullptr, 5, 0x31, "wzf打牌");
}

void CGameTableWnd::QuitGame() {
  if (!app_) return;
  // The frame's leave helper also marks the frame as left, so that the close
  // posted here only closes.
  if (auto* frame = dynamic_cast<CGameFrameWnd*>(app_->GetMainFrame())) {
    // Only a result of 0 closes the window. Either way the steps below are skipped, since they are
    // the path for a main frame of another type.
    if (frame->LeaveGame() == 0) CloseMainWindow();
    return;
  }
  if (CGameChannel* channel = app_->GetGameChannel()) {
    std::string err;
    const HallCommandLine& cmd = app_->GetCommandLine();
    // A refused leave shows the channel's error text and keeps the player at the table, with the
    // connection running.
    if (channel->LeaveGame(err, uint32_t(cmd.userId), uint32_t(cmd.chair)) != 0) {
      ShowMsgBox1(err.c_str(), nullptr, nullptr, 5, 0, nullptr);
      return;
    }
  }
  // Reached after the leave succeeded or when there is no channel. The hall is told and the
  // communication thread stopped before the close is posted.
  app_->SendStatusToHall(int32_t(app_->GetMainWnd()));
  app_->StopCommThread();
  CloseMainWindow();
}
