/*
 * Looks up each notification id in a fixed table and calls the matching member handler, leaving
 * unlisted ids to the base table dispatcher. The handlers share no state of their own: each
 * fetches the app afresh, and nearly all the work is then handed to its game view, so a
 * notification has little or no effect while either is absent. Length checks happen before the
 * call, which lets handlers read their fixed fields unchecked. Once handling is over, the same
 * bytes may go on to the replay recorder.
 */
#include "net/game_client_session.h"

#include <algorithm>
#include <iterator>

#include "net/game_app_services.h"
#include "net/game_request_client.h"
#include "net/net_log.h"
#include "net/packet_records.h"

namespace {

using Handler = void (CGameClientSession::*)(const uint8_t*, uint32_t);

// `min_length` must cover the furthest byte the handler reads without checking; raise it whenever
// a handler starts reading further.
struct Route {
  uint32_t id;
  uint32_t min_length;
  Handler handler;
};

// OnGameStarted, for example, reads four bytes at offset 12, hence 16. A minimum of 0 means the
// handler passes the body on with its length or ignores it.
constexpr Route kRoutes[] = {
    {201160, 16, &CGameClientSession::OnGameStarted},
    {kNotifyGameMessage, kGameHeaderBytes, &CGameClientSession::OnGamePacket},
    {211240, 4, &CGameClientSession::OnPlayerOffline},
    {229550, 4, &CGameClientSession::OnLookOnRequest},
    {229570, 0, &CGameClientSession::OnLookOnAnswer},
    {229580, 0, &CGameClientSession::On229580},
    {223100, 0, &CGameClientSession::On223100},
    {221170, 0, &CGameClientSession::On221170},
    {221165, 0, &CGameClientSession::On221165},
    {221168, 0, &CGameClientSession::On221168},
    {211300, 0, &CGameClientSession::On211300},
};

const Route* FindRoute(uint32_t id) {
  for (const Route& r : kRoutes)
    if (r.id == id) return &r;
  return nullptr;
}

// Stands in for a null body, so handlers and the recorder get a valid pointer with length 0.
constexpr uint8_t kNoBody[4] = {};

constexpr uint32_t kPhaseBidEnd = 0x101;

}  // namespace

int64_t CGameClientSession::MinimumBodyLength(uint32_t id) {
  const Route* route = FindRoute(id);
  // The signed 64-bit result can hold any 32-bit length as well as the base's -1.
  return route ? int64_t(route->min_length) : CTableNotifyHandler::MinimumBodyLength(id);
}

void CGameClientSession::OnServerMessage(uint32_t id, const uint8_t* body, uint32_t length) {
  if (!body) {
    body = kNoBody;
    length = 0;
  }
  if (const Route* route = FindRoute(id)) {
    // A short message skips its handler but still reaches the recorder step below.
    if (length < route->min_length)
      LogPrintf("notification %u dropped: %u bytes, its handler reads %u", id, length,
                route->min_length);
    else
      (this->*route->handler)(body, length);
  } else {
    CTableNotifyHandler::Dispatch(id, body, length);
  }
  CGameAppServices* app = GetGameApp();
  // The app is fetched only after the handler has run. Replay mode is excluded, so a replay does
  // not feed the recorder.
  if (!app || app->IsReplayMode() || !app->IsRecorderOn()) return;
  if (CGameViewServices* view = app->GetGameView()) view->FeedReplayRecorder(id, body, length);
}

void CGameClientSession::RememberLastMessage(uint32_t id, const uint8_t* body, uint32_t length) {
  // The length test must precede the read at offset 8; other messages store 0 as their game
  // message id.
  const bool game_message = id == kNotifyGameMessage && body && length >= kGameHeaderBytes;
  RememberMessage(id, game_message ? ReadU32(body + 8) : 0, length);
}

void CGameClientSession::OnGameStarted(const uint8_t* body, uint32_t) {
  CGameAppServices* app = GetGameApp();
  const int32_t chair = ChairOf(ReadU32(body + 12));
  if (!app || chair < 0) return;
  // The chair is marked even when there is no view to tell.
  app->MarkChairReady(chair);
  if (CGameViewServices* view = app->GetGameView()) view->OnGameStarted(chair);
}

void CGameClientSession::OnGamePacket(const uint8_t* body, uint32_t length) {
  CGameAppServices* app = GetGameApp();
  CGameViewServices* view = app ? app->GetGameView() : nullptr;
  if (!view) return;
  // The header's body length may not promise more than came.
  const uint32_t promised = ReadU32(body + 16);
  // The route's minimum keeps this subtraction from wrapping below zero. With 80 bytes after the
  // header, a promise of 100 is dropped and one of 60 passes.
  if (promised > length - kGameHeaderBytes) {
    LogPrintf("game message %u dropped: its header promises %u bytes, %u came", ReadU32(body + 8),
              promised, length - uint32_t(kGameHeaderBytes));
    return;
  }
  view->OnGameMessage(body, length);
}

void CGameClientSession::OnPlayerOffline(const uint8_t* body, uint32_t) {
  CGameAppServices* app = GetGameApp();
  if (CGameViewServices* view = app ? app->GetGameView() : nullptr)
    view->OnPlayerOffline(ReadU32(body));
}

void CGameClientSession::OnLookOnRequest(const uint8_t* body, uint32_t length) {
  CGameAppServices* app = GetGameApp();
  // The user's field is looked up only if the request was not already rejected, and any nonzero
  // value ends it silently.
  if (!app || app->RejectKanPaiAsk() || app->GetUserField41(ReadU32(body)) != 0) return;
  if (CGameViewServices* view = app->GetGameView()) view->OnLookOnRequest(body, length);
}

void CGameClientSession::OnLookOnAnswer(const uint8_t* body, uint32_t length) {
  CGameAppServices* app = GetGameApp();
  if (CGameViewServices* view = app ? app->GetGameView() : nullptr)
    view->OnLookOnPermission(body, length);
}

void CGameClientSession::On229580(const uint8_t* body, uint32_t length) {
  CGameAppServices* app = GetGameApp();
  if (CGameViewServices* view = app ? app->GetGameView() : nullptr) view->On229580(body, length);
}

void CGameClientSession::On223100(const uint8_t* body, uint32_t length) {
  CGameAppServices* app = GetGameApp();
  if (CGameViewServices* view = app ? app->GetGameView() : nullptr)
    view->OnPlayerPass(body, length);
}

void CGameClientSession::On221170(const uint8_t* body, uint32_t length) {
  CGameAppServices* app = GetGameApp();
  if (CGameViewServices* view = app ? app->GetGameView() : nullptr)
    view->OnPlayerThrow(body, length);
}

void CGameClientSession::On221165(const uint8_t* body, uint32_t length) {
  CGameAppServices* app = GetGameApp();
  if (CGameViewServices* view = app ? app->GetGameView() : nullptr) view->On221165(body, length);
}

void CGameClientSession::On221168(const uint8_t* body, uint32_t length) {
  CGameAppServices* app = GetGameApp();
  if (!app) return;
  // Set before the view is called, and even without one, so the view's handler runs with the flags
  // already updated.
  app->SetPhaseFlags(kPhaseBidEnd);
  if (CGameViewServices* view = app->GetGameView()) view->On221168(body, length);
}

void CGameClientSession::On211300(const uint8_t*, uint32_t) {
  CGameAppServices* app = GetGameApp();
  // Ignored while a game is being played.
  if (!app || app->IsGamePlaying()) return;
  if (CGameViewServices* view = app->GetGameView()) view->On211300();
}
