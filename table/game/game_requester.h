// This game's request sender: the application's game channel, with the four
// requests that name the client's seat (user id, room, table, chair) and get
// no reply from the server.  Requests that only a robot-driven client sends
// go only while the game view has engaged automatic play.
#pragma once

#include <cstdint>
#include <functional>

#include "net/game_request_client.h"

inline constexpr uint32_t kRequestKeepAlive = 229521;
inline constexpr uint32_t kRequestDepositShort = 229525;
inline constexpr uint32_t kRequestDepositReady = 229526;
inline constexpr uint32_t kRequestIdleTurn = 229528;
inline constexpr size_t kTableIdentBytes = 16;

class CGameRequester : public CGameRequestClient {
 public:
  // Writes user id, room id, table number and own chair (little-endian) into
  // the first 16 bytes of `body`.
  void TableIdentBody(uint8_t* body);

  // Each answers 1 when the request went out, 0 when it did not: an
  // onlooker's client (or, for the last three, one whose game view has not
  // engaged automatic play) sends nothing; no connection or a failed send
  // is 0 too.  The server answers none of them.
  int SendKeepAlive();
  int SendDepositShort();
  int SendDepositReady();
  int SendIdleTurn();

  // Asks the game view whether automatic play is engaged; none: never.
  void SetAutoPlayProbe(std::function<bool()> probe) { auto_play_ = std::move(probe); }

 private:
  bool CanSend(bool needs_auto_play);
  int SendIdent(uint32_t request_id, size_t length, bool needs_auto_play, int extra_byte16);

  std::function<bool()> auto_play_;
};
