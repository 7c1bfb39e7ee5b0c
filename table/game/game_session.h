// This game's handler of the server's notifications.  It takes the ids that
// change the table of a running game (the round's start and end, the full
// table record, plays, passes, bids, game messages, robot mode) and this
// game's own game-message ids, keeps the application's table state in step
// and calls the game view; every other id goes on to the card-table
// session.  Each id it takes has a least length, the furthest its handler
// reads: a shorter body is dropped with one log line before anything
// changes.
#pragma once

#include <cstdint>

#include "net/game_client_session.h"

class CGameApp;
class CGameView;

// Notification ids this session takes besides the card-table session's.
inline constexpr uint32_t kNotifyReady = 201160;
inline constexpr uint32_t kNotifyRoundStart = 211040;
inline constexpr uint32_t kNotifyRoundOver = 211080;
inline constexpr uint32_t kNotifyTableRecord = 211160;
inline constexpr uint32_t kNotifyPlayerOffline = 211240;
inline constexpr uint32_t kNotifyBidResult = 221168;
inline constexpr uint32_t kNotifyRobotMode = 229522;
inline constexpr uint32_t kNotifyRobotStart = 229523;
inline constexpr uint32_t kNotifyRobotClose = 229527;
inline constexpr uint32_t kNotifyBuyThree = 19840340;
inline constexpr uint32_t kNotifyDeclare = 19840344;
inline constexpr uint32_t kNotifyRevolution = 19840345;
inline constexpr uint32_t kNotifyClaimLead = 19840346;
inline constexpr uint32_t kNotifyBurn = 19840347;
inline constexpr uint32_t kNotifyBurnAsk = 19840348;
// The base dispatcher's ids this session answers in its own way.
inline constexpr uint32_t kNotifyPlayerLeft = 211000;
inline constexpr uint32_t kNotifyChat = 211200;

class CGameSession : public CGameClientSession {
 public:
  // The frame's entry: OnNotify.
  void Dispatch(uint32_t id, const uint8_t* body, uint32_t length) override {
    OnNotify(id, body, length);
  }
  // The session's ids to their handlers, any other to OnServerMessage.
  virtual void OnNotify(uint32_t id, const uint8_t* body, uint32_t length);

  // The handlers of the session's ids; each gets a body of at least its
  // least length.
  virtual void OnRoundStarted(const uint8_t* body, uint32_t length);
  virtual void OnRoundOver(const uint8_t* body, uint32_t length);
  virtual void OnTableRecord(const uint8_t* body, uint32_t length);
  virtual void OnBidResult(const uint8_t* body, uint32_t length);
  virtual void OnPlayerThrow(const uint8_t* body, uint32_t length);
  virtual void OnPlayerPass(const uint8_t* body, uint32_t length);
  virtual void OnRobotMode(const uint8_t* body, uint32_t length);
  virtual void OnRobotStart(const uint8_t* body, uint32_t length);
  virtual void OnRobotClose(const uint8_t* body, uint32_t length);
  virtual void OnBuyThree(const uint8_t* body, uint32_t length);
  virtual void OnDeclare(const uint8_t* body, uint32_t length);
  virtual void OnRevolution(const uint8_t* body, uint32_t length);
  virtual void OnClaimLead(const uint8_t* body, uint32_t length);
  virtual void OnBurn(const uint8_t* body, uint32_t length);
  virtual void OnBurnAsk(const uint8_t* body, uint32_t length);

  // The base dispatcher's handlers, this game's way.
  // 211000: the game is over for this client; the quit box names who left.
  void OnPlayerLeft(const uint8_t* body, uint32_t length) override;
  // 211200: the chat by the sender's board, then the chat box's line.
  void OnChat(const uint8_t* body, uint32_t length) override;
  void OnChatNotify(const uint8_t* body, uint32_t length) { OnChat(body, length); }
  // The start block behind a table snapshot (211028): the round as if it
  // had just started.
  void OnRandomTableData(const uint8_t* block, uint32_t length) override;
  void OnTableSnapshotBlock(const uint8_t* block, uint32_t length) {
    OnRandomTableData(block, length);
  }

  // The least length of the body of `id` as this session or the one below
  // reads it; -1 for an id none knows.
  static int64_t MinimumBodyLength(uint32_t id);

 protected:
  // The game's application and view; null while missing.
  CGameApp* App();
  CGameView* View();
};
