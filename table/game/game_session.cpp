/*
 * Takes the server's notifications, checks them and turns them into changes of the application's
 * table state and calls on the game view. OnNotify looks the id up in one route table, which also
 * holds the least body length, and calls the handler through a member pointer; unknown ids go to
 * the base session. Leaving players, chat and table snapshots have no route, so their length
 * checks, where there are any, stand in the handlers themselves. Application and view are fetched
 * anew for each notification, and either may be null.
 */
#include "table/game/game_session.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "net/markup_escape.h"
#include "net/net_log.h"
#include "net/packet_records.h"
#include "panels/system_bar_host.h"
#include "platform/message_queue.h"
#include "platform/messages.h"
#include "platform/window.h"
#include "table/game/game_app.h"
#include "table/game/game_view.h"
#include "table/game/main_frame.h"
#include "table/game/play_notice.h"
#include "table/game/view_helpers.h"

namespace {

using Handler = void (CGameSession::*)(const uint8_t*, uint32_t);
using BaseHandler = void (CGameClientSession::*)(const uint8_t*, uint32_t);

// One notification id with its handler. Handlers inherited from the base session are cast to this
// class's pointer type so that one table can hold both kinds; a call through the pointer still
// reaches the override of a virtual handler.
struct Route {
  uint32_t id;
  uint32_t min_length;  // the furthest byte its handler reads
  Handler handler;
};

// The start block, the game-over record and the table record are read
// whole; the game messages of this game by their specified bodies.
constexpr Route kRoutes[] = {
    {kNotifyReady, 16, static_cast<Handler>(&CGameClientSession::OnGameStarted)},
    {kNotifyRoundStart, sizeof(TableStartBlock), &CGameSession::OnRoundStarted},
    {kNotifyRoundOver, 1800, &CGameSession::OnRoundOver},
    {kNotifyTableRecord, sizeof(TableRecord), &CGameSession::OnTableRecord},
    {kNotifyPlayerOffline, 4, static_cast<Handler>(&CGameClientSession::OnPlayerOffline)},
    {kNotifyBidResult, 20, &CGameSession::OnBidResult},
    {kNotifyPlay, kPlayNoticeHeadBytes, &CGameSession::OnPlayerThrow},
    {kNotifyPass, kPassNoticeBytes, &CGameSession::OnPlayerPass},
    {kNotifyGameMessage, kGameHeaderBytes, static_cast<Handler>(&CGameClientSession::OnGamePacket)},
    {kNotifyRobotMode, 1, &CGameSession::OnRobotMode},
    {kNotifyRobotStart, 0, &CGameSession::OnRobotStart},
    {kNotifyRobotClose, 0, &CGameSession::OnRobotClose},
    {kNotifyBuyThree, 144, &CGameSession::OnBuyThree},
    {kNotifyDeclare, 20, &CGameSession::OnDeclare},
    {kNotifyRevolution, 28, &CGameSession::OnRevolution},
    {kNotifyClaimLead, 24, &CGameSession::OnClaimLead},
    {kNotifyBurn, 56, &CGameSession::OnBurn},
    {kNotifyBurnAsk, 28, &CGameSession::OnBurnAsk},
};

const Route* FindRoute(uint32_t id) {
  for (const Route& r : kRoutes)
    if (r.id == id) return &r;
  return nullptr;
}

// 211000 reads its words up to the silver change (word 6).
constexpr uint32_t kPlayerLeftBytes = 28;

// Stands in for a null body, so that handlers get a valid pointer even when the notification
// carries nothing.
constexpr uint8_t kNoBody[4] = {};

// The index counts four-byte words, not bytes: word 6 covers bytes 24 to 27, which is why a body
// read up to it needs 28 bytes.
int32_t Word(const uint8_t* body, size_t index) { return int32_t(ReadU32(body + 4 * index)); }

}  // namespace

// The route table is asked first, so its length wins over the base session's for an id both know.
// 211000 is named separately because it has no route here.
int64_t CGameSession::MinimumBodyLength(uint32_t id) {
  if (const Route* route = FindRoute(id)) return route->min_length;
  if (id == kNotifyPlayerLeft) return kPlayerLeftBytes;
  return CGameClientSession::MinimumBodyLength(id);
}

CGameApp* CGameSession::App() { return dynamic_cast<CGameApp*>(GetGameApp()); }

// Null when there is no application, or when its main game is not of this game's view type;
// callers must test the result.
CGameView* CGameSession::View() {
  CGameApp* app = App();
  return app ? dynamic_cast<CGameView*>(app->GetMainGame()) : nullptr;
}

void CGameSession::OnNotify(uint32_t id, const uint8_t* body, uint32_t length) {
  const Route* route = FindRoute(id);
  if (!route) {
    OnServerMessage(id, body, length);
    return;
  }
  // A missing body counts as empty, whatever length came with it. Only routes with a least length
  // of 0, robot start and robot close, can then still run.
  if (!body) {
    body = kNoBody;
    length = 0;
  }
  // A body of exactly the least length passes: a bid result of 20 bytes is handled, one of 19 is
  // dropped. Longer bodies pass too, and the handler gets their full length.
  if (length < route->min_length) {
    LogPrintf("notification %u dropped: %u bytes, its handler reads %u", id, length,
              route->min_length);
    return;
  }
  (this->*route->handler)(body, length);
}

// ---- the round ---------------------------------------------------------------------------

void CGameSession::OnRoundStarted(const uint8_t* body, uint32_t) {
  CGameApp* app = App();
  if (!app) return;
  // The own cards become sprites' codes: a block naming a card that does not
  // exist is dropped before anything changes.
  for (int32_t i = 0; i < kStartBlockHandCards; ++i) {
    int32_t code;
    // Copied out bytewise because nothing guarantees that the body is aligned for an int32_t.
    std::memcpy(&code, body + offsetof(TableStartBlock, cards) + 4 * size_t(i), sizeof code);
    // Besides the card codes from 0 to kCardCodeCount - 1, a slot may hold -1. A code of -2 or of
    // kCardCodeCount itself drops the whole block.
    if (code < -1 || code >= kCardCodeCount) {
      LogPrintf("start block dropped: own card %d has code %d", i, code);
      return;
    }
  }
  app->SetGamePlaying();
  app->GetGameTableState().LoadStartBlock(body);
  // The view comes last, so that it finds the new round already in the table state.
  if (CGameView* view = View()) view->OnRoundStart();
}

void CGameSession::OnRoundOver(const uint8_t* body, uint32_t length) {
  CGameApp* app = App();
  if (!app) return;
  app->ClearGamePlaying();
  CGameTableState& state = app->GetGameTableState();
  // Takes no length, so it relies on the 1800 bytes the route demands. It must run before the
  // standoff question below, which is put to the state just loaded.
  state.LoadResultsBlock(body);
  CGameView* view = View();
  // A standoff ends here: no game result is applied and no finish order is shown.
  if (state.IsStandoff()) {
    if (view) view->OnStandoff();
    return;
  }
  app->ApplyGameResult(body, length);
  if (view) view->ShowFinishOrder();
}

void CGameSession::OnTableRecord(const uint8_t* body, uint32_t) {
  CGameApp* app = App();
  if (!app) return;
  CGameView* view = View();
  // The view is reset before the new record is copied in, so nothing the reset does can touch the
  // new data; the seated boards are refreshed only after the copy.
  if (view) view->ResetRound();
  std::memcpy(app->GetGameTableState().GetTableRecord(), body, sizeof(TableRecord));
  if (app->IsMatchMode()) {
    if (auto* host = dynamic_cast<CSystemBarHost*>(app->GetSubSystem())) host->RefreshMatchList();
  }
  if (view) view->RefreshSeatedBoards();
}

void CGameSession::OnBidResult(const uint8_t* body, uint32_t length) {
  CGameApp* app = App();
  if (!app) return;
  const int32_t chair = Word(body, 0);
  // Checked before any change, since the chair is stored in the table state as the acting one.
  if (!IsChair(chair)) {
    LogPrintf("notification %u dropped: chair %d is no chair of the table", kNotifyBidResult,
              chair);
    return;
  }
  CGameTableState& state = app->GetGameTableState();
  state.ClearPhaseFlags(kPhaseBid);
  state.AddPhaseFlags(kPhasePlay);
  state.SetRecordWord13(chair);
  state.SetActingChair(chair);
  state.SetBidScore(Word(body, 1));
  TableStartBlock& start = state.GetTableRecord()->start;
  // Words 2 to 4 are the three cards set aside; the last ends at byte 20, exactly the route's
  // least length.
  for (int i = 0; i < 3; ++i) start.setAsideCards[i] = Word(body, 2 + i);
  if (CGameView* view = View()) view->OnBidEnd(body, length);
}

// ---- plays and passes ----------------------------------------------------------------------

void CGameSession::OnPlayerThrow(const uint8_t* body, uint32_t length) {
  // The route guarantees only the head of a play notice, so the parsed notice is checked as a
  // whole before the view sees it. The check returns null when the notice is good, otherwise the
  // text for the log.
  const PlayNotice play = MakePlayNotice(body, length);
  if (const char* fault = CheckPlayNotice(play)) {
    LogPrintf("notification %u dropped: %s", kNotifyPlay, fault);
    return;
  }
  if (CGameView* view = View()) view->OnPlayNotice(play);
}

void CGameSession::OnPlayerPass(const uint8_t* body, uint32_t length) {
  const PassNotice pass = MakePassNotice(body, length);
  if (const char* fault = CheckPassNotice(pass)) {
    LogPrintf("notification %u dropped: %s", kNotifyPass, fault);
    return;
  }
  if (CGameView* view = View()) view->OnPassNotice(pass);
}

// ---- robot mode ----------------------------------------------------------------------------

void CGameSession::OnRobotMode(const uint8_t* body, uint32_t) {
  CGameApp* app = App();
  // A first byte of 0 does nothing; it does not switch robot mode off again.
  if (!app || body[0] == 0) return;
  if (auto* frame = dynamic_cast<CMainFrame*>(app->GetMainFrame())) frame->SetDrawingOff();
  if (CGameView* view = View()) view->EnterRobotMode();
}

void CGameSession::OnRobotStart(const uint8_t*, uint32_t) {
  CGameApp* app = App();
  CGameView* view = View();
  // Acts like a press of the start button, but only while the view has automatic play engaged and
  // the client is not an onlooker.
  if (!app || !view || !view->AutoPlayEngaged || app->IsSelfLooker()) return;
  view->OnStartButton();
}

void CGameSession::OnRobotClose(const uint8_t*, uint32_t) {
  CGameApp* app = App();
  CGameView* view = View();
  if (!app || !view || !view->AutoPlayEngaged) return;
  // The close is posted to the window's queue instead of being carried out inside this handler.
  if (const plat::Hwnd wnd = app->GetMainWnd()) plat::post_message(wnd, plat::msg::close, 0, 0);
}

// ---- this game's own game messages ----------------------------------------------------------

void CGameSession::OnBuyThree(const uint8_t* body, uint32_t length) {
  // This and the following game messages are passed on unread; without a view they are dropped
  // silently and the table state stays as it is.
  if (CGameView* view = View()) view->OnBuyThree(body, length);
}

void CGameSession::OnDeclare(const uint8_t* body, uint32_t length) {
  if (CGameView* view = View()) view->OnDeclare(body, length);
}

void CGameSession::OnRevolution(const uint8_t* body, uint32_t length) {
  if (CGameView* view = View()) view->OnRevolution(body, length);
}

void CGameSession::OnClaimLead(const uint8_t* body, uint32_t length) {
  if (CGameView* view = View()) view->OnClaimLead(body, length);
}

void CGameSession::OnBurn(const uint8_t* body, uint32_t length) {
  if (CGameView* view = View()) view->OnBurn(body, length);
}

void CGameSession::OnBurnAsk(const uint8_t* body, uint32_t length) {
  if (CGameView* view = View()) view->OnBurnAsk(body, length);
}

// ---- the base dispatcher's ids ------------------------------------------------------------

void CGameSession::OnPlayerLeft(const uint8_t* body, uint32_t length) {
  CGameApp* app = App();
  if (!app) return;
  // This id does not come through the route table, so the length is tested here, before words 1 to
  // 6 are read.
  if (length < kPlayerLeftBytes) {
    LogPrintf("notification %u dropped: %u bytes, its handler reads %u", kNotifyPlayerLeft, length,
              kPlayerLeftBytes);
    return;
  }
  const int32_t chair = Word(body, 1);
  if (!IsChair(chair)) {
    LogPrintf("notification %u dropped: chair %d is no chair of the table", kNotifyPlayerLeft,
              chair);
    return;
  }
  CGameClientSession::OnPlayerLeft(body, length);
  app->SetPlayerLeft();
  if (const plat::Hwnd wnd = app->GetMainWnd()) plat::raise(wnd);
  // The name is escaped so that markup characters in it show as plain text in the message box.
  const std::string name = EscapeMarkup(app->GetChairDisplayName(chair));
  char text[512];
  // A nonzero word 2 selects the text for a forced exit with its deductions. With word 6 at -500
  // and word 5 at -20, the box shows 500 and 20.
  if (Word(body, 2) != 0) {
    // The deductions show as positive amounts; widened so that the most
    // negative word still turns round.
    std::snprintf(text, sizeof text, "%s 已经强行退出，游戏结束。(扣除%lld两,%lld分)", name.c_str(),
                  -static_cast<long long>(Word(body, 6)), -static_cast<long long>(Word(body, 5)));
  } else {
    std::snprintf(text, sizeof text, "%s 已经离开，游戏结束。", name.c_str());
  }
  app->ShowMsgBox2(text, 10, 0x30, "wzf抱歉");
}

void CGameSession::OnChat(const uint8_t* body, uint32_t length) {
  if (CGameView* view = View()) view->ShowChatAtBoard(body, length);
  CGameClientSession::OnChat(body, length);
}

void CGameSession::OnRandomTableData(const uint8_t* block, uint32_t length) {
  // A snapshot's block bypasses the length check in OnNotify, so it is made here. OnRoundStarted
  // then checks the cards as it does for a block sent at the start of a round.
  if (length < sizeof(TableStartBlock)) {
    LogPrintf("table snapshot: its start block dropped: %u bytes of %zu", length,
              sizeof(TableStartBlock));
    return;
  }
  OnRoundStarted(block, length);
}
