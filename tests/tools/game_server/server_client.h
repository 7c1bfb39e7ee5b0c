// A test's client of the game server at the protocol level: the hello, then
// requests and replies and the pushed notices, through the network layer's
// own packet code.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "net/packet_receiver.h"
#include "platform/socket.h"
#include "tools/game_server/game_notices.h"

namespace test {

using game_server::Bytes;
using game_server::Notice;

struct Reply {
  uint32_t code = 0;
  Bytes data;
};

class ServerClient : public IAssemblySink {
 public:
  // Connects and sends the hello (`hello` replaces it when given).
  bool Connect(uint16_t port, const std::optional<Bytes>& hello = {});
  // Sends a request and waits for its reply, keeping the notices that come
  // first.  Nothing when no reply came within `ms`.
  std::optional<Reply> Request(uint32_t id, const Bytes& data, int ms = 5000);
  bool Send(uint32_t id, const Bytes& data);
  // The next notice (waiting up to `ms`); nothing on time-out or close.
  std::optional<Notice> Next(int ms = 5000);
  // The next notice with the id, the others before it kept in `skipped`.
  std::optional<Notice> WaitFor(uint32_t id, int ms = 10000);
  bool Closed() const { return closed_; }
  std::vector<Notice> skipped;

  // The enter record of a user (244 bytes).
  static Bytes EnterRecord(int32_t user, int32_t room, int32_t table, int chair, bool looker);
  // A game message request's payload.
  static Bytes GameMessage(uint32_t messageId, const std::vector<int32_t>& words);

  void OnMessageComplete(CByteBuffer& assembled) override;
  void OnReplyComplete(CByteBuffer& assembled) override;

 private:
  bool Write(uint32_t id, const Bytes& data, bool wantReply, uint32_t* sequence);
  // Reads what is there (waiting up to `ms` for the first bytes).
  void Pump(int ms);

  plat::Socket socket_;
  CPacketReceiver receiver_;
  std::atomic<uint32_t> counter_{0};
  uint32_t sequence_ = 0;
  std::deque<Notice> notices_;
  std::optional<Reply> reply_;
  bool closed_ = false;
};

}  // namespace test
