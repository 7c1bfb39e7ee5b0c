// The card-table framework's notification session: the table notifications
// of its base plus those of a running card game (start, throw, pass, look-on,
// game messages), which it hands to the game view, and the replay recorder's
// feed.  The game's own session takes its ids first and passes the rest here.
#pragma once

#include <cstdint>

#include "net/table_notify_handler.h"

constexpr uint32_t kNotifyGameMessage = 229500;

class CGameClientSession : public CTableNotifyHandler {
 public:
  // Takes the session's eleven ids, passes any other to the table dispatcher,
  // then offers the message to the replay recorder.
  void Dispatch(uint32_t id, const uint8_t* body, uint32_t length) override {
    OnServerMessage(id, body, length);
  }
  void OnDispatched(uint32_t id, const uint8_t* body, uint32_t length) override {
    RememberLastMessage(id, body, length);
  }

  virtual void OnServerMessage(uint32_t id, const uint8_t* body, uint32_t length);
  // The last-message words, with the game message id of a 229500.
  virtual void RememberLastMessage(uint32_t id, const uint8_t* body, uint32_t length);

  virtual void OnGameStarted(const uint8_t* body, uint32_t length);
  virtual void OnGamePacket(const uint8_t* body, uint32_t length);
  virtual void OnPlayerOffline(const uint8_t* body, uint32_t length);
  virtual void OnLookOnRequest(const uint8_t* body, uint32_t length);
  virtual void OnLookOnAnswer(const uint8_t* body, uint32_t length);
  virtual void On229580(const uint8_t* body, uint32_t length);
  virtual void On223100(const uint8_t* body, uint32_t length);
  virtual void On221170(const uint8_t* body, uint32_t length);
  virtual void On221165(const uint8_t* body, uint32_t length);
  virtual void On221168(const uint8_t* body, uint32_t length);
  virtual void On211300(const uint8_t* body, uint32_t length);

  // How many bytes the session's handler of `id` reads at least, or the table
  // dispatcher's; -1 for an id neither knows.
  static int64_t MinimumBodyLength(uint32_t id);
};
