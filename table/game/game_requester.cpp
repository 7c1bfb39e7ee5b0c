/*
 * Sends requests whose body begins with the client's own seat. Each public sender passes its id,
 * body length and conditions to SendIdent, which asks CanSend, fills a zeroed body and gives it to
 * the game channel.
 */
#include "table/game/game_requester.h"

#include <string>
#include <vector>

#include "net/game_app_services.h"
#include "net/packet_records.h"

void CGameRequester::TableIdentBody(uint8_t* body) {
  CGameAppServices* app = GetGameApp();
  WriteU32(body + 0, app ? app->GetUserId() : 0);
  WriteU32(body + 4, app ? app->GetRoomId() : 0);
  WriteU32(body + 8, app ? app->GetTableNo() : 0);
  WriteU32(body + 12, app ? app->GetMyChair() : 0);
}

// An unset probe counts as automatic play not engaged, so such requests stay unsent.
bool CGameRequester::CanSend(bool needs_auto_play) {
  CGameAppServices* app = GetGameApp();
  if (!app || app->IsLooker()) return false;
  return !needs_auto_play || (auto_play_ && auto_play_());
}

// The server sends no reply to these, so the answer can only be whether the
// request left: judging a result code that never comes made them all fail.
int CGameRequester::SendIdent(uint32_t request_id, size_t length, bool needs_auto_play,
                              int extra_byte16) {
  if (!CanSend(needs_auto_play)) return 0;
  std::vector<uint8_t> body(length, 0);
  TableIdentBody(body.data());
  // Byte 16 is the first one behind the seat words, so a nonzero extra byte needs a length of at
  // least 17; the deposit-ready request passes 1 with a length of 20.
  if (extra_byte16) body[16] = uint8_t(extra_byte16);
  std::string err;
  uint32_t size = uint32_t(length);
  uint32_t result = 0;
  uint8_t* reply = nullptr;
  const int sent = ProcessRequest(err, request_id, size, body.data(), result, reply, 0);
  delete[] reply;
  return sent ? 1 : 0;
}

int CGameRequester::SendKeepAlive() { return SendIdent(kRequestKeepAlive, 16, false, 0); }
int CGameRequester::SendDepositShort() { return SendIdent(kRequestDepositShort, 36, true, 0); }
int CGameRequester::SendDepositReady() { return SendIdent(kRequestDepositReady, 20, true, 1); }
int CGameRequester::SendIdleTurn() { return SendIdent(kRequestIdleTurn, 16, true, 0); }
