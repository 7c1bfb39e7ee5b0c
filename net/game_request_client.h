// The card-table framework's requests over the game channel: the game message
// (a 20-byte game header and a body, sent as request 229510 and received as
// notification 229500), look-on asks, plays, passes and bids.  Requests above
// 220000 belong to a running game: they wait 5 s, and a failed one that
// wanted a reply leaves a line in the network log.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "net/game_channel.h"

constexpr size_t kGameHeaderBytes = 20;
constexpr uint32_t kRequestGameMessage = 229510;

// In front of every game body, little-endian.
struct GameHeader {
  uint32_t room_id = 0;
  uint32_t user_id = 0;
  uint32_t message_id = 0;
  uint32_t reserved = 0;
  uint32_t body_length = 0;

  void Write(uint8_t* out) const;
  static GameHeader Read(const uint8_t* in);
};

// The play record: a 64-byte head whose word 15 counts the 4-byte entries
// after it.  The pass record is 56 bytes.
constexpr size_t kPlayRecordHeadBytes = 64;
constexpr size_t kPassRecordBytes = 56;

class CGameRequestClient : public CGameChannel {
 public:
  CGameRequestClient() : CGameChannel(nullptr, 0, 0, 0) {}

  int SendRequest(std::string& err_text, uint32_t request_id, uint32_t& length, const void* data,
                  uint32_t& result, uint8_t*& reply, int want_reply) override {
    return ProcessRequest(err_text, request_id, length, data, result, reply, want_reply);
  }
  // The channel's request road; 0 whenever it failed, with one log line for
  // a game request (above 220000) that wanted a reply.
  virtual int ProcessRequest(std::string& err_text, uint32_t request_id, uint32_t& length,
                             const void* data, uint32_t& result, uint8_t*& reply, int want_reply);
  uint32_t GetRequestTimeout(uint32_t request_id) override;

  // 1 when sent.
  virtual int AskLookOn();
  // The result code, or 10100 when the request failed.  A play record whose
  // word 15 is negative or counts entries past the record sends nothing.
  virtual uint32_t Request221080(std::string& err_text, std::span<const uint8_t> record);
  virtual uint32_t Request223000(std::string& err_text,
                                 std::span<const uint8_t, kPassRecordBytes> record);
  // 1 only when the server answered 10.
  virtual int Request221070(uint32_t a, uint32_t b);

  // Sends a game message.  The result code (0 when no reply was wanted), or
  // 10100 on any failure.
  uint32_t SendGameData(uint32_t message_id, uint32_t body_length, const void* body,
                        int want_reply);
  // Sends a game message and waits for the reply: its block and length, or
  // null with `result` 10100 and `length` 0 on failure.  `length` is the body
  // length in.
  std::unique_ptr<uint8_t[]> SendGameDataWait(uint32_t message_id, uint32_t& result,
                                              uint32_t& length, const void* body);

 private:
  int Send(std::string& err_text, uint32_t id, std::span<const uint8_t> payload, int want_reply,
           uint32_t& result, std::unique_ptr<uint8_t[]>& reply, uint32_t& reply_length);
};
