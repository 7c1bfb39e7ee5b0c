/*
 * Builds the byte payloads of table and game requests, sends them over the channel and turns the
 * outcome into plain values for the caller. A public request fills a payload, partly from the
 * application's ids, and passes it to Send. Send goes through the virtual SendRequest, which leads
 * by way of ProcessRequest to the base channel. Reply blocks come back as raw pointers and Send
 * puts them under a unique_ptr at once. The class keeps no state of its own here; without an
 * application object the requests that need its ids fail before anything is sent.
 */
#include "net/game_request_client.h"

#include <cstring>
#include <vector>

#include "net/net_log.h"
#include "net/packet_records.h"

namespace {

constexpr uint32_t kFirstGameRequest = 220000;
constexpr uint32_t kGameRequestSeconds = 5;
// The payload's length must fit the request's 32-bit length word.
constexpr uint32_t kMaxGameBody = UINT32_MAX - kGameHeaderBytes;

// The four words every table request opens with, then zeros.
std::vector<uint8_t> PrefixedBody(CGameAppServices& app, size_t size) {
  // The size must be at least 16, since four words are written without a check; the callers pass
  // 32 and 40.
  std::vector<uint8_t> p(size, 0);
  WriteU32(&p[0], app.GetUserId());
  WriteU32(&p[4], app.GetRoomId());
  WriteU32(&p[8], app.GetTableNo());
  WriteU32(&p[12], app.GetMyChair());
  return p;
}

}  // namespace

// The buffer must have room for kGameHeaderBytes. Read uses the same offsets, so a change of
// layout has to be made in both.
void GameHeader::Write(uint8_t* out) const {
  WriteU32(out + 0, room_id);
  WriteU32(out + 4, user_id);
  WriteU32(out + 8, message_id);
  WriteU32(out + 12, reserved);
  WriteU32(out + 16, body_length);
}

// The braces fill the fields in their declaration order: reordering the struct would move words to
// other fields without a compile error.
GameHeader GameHeader::Read(const uint8_t* in) {
  return {ReadU32(in), ReadU32(in + 4), ReadU32(in + 8), ReadU32(in + 12), ReadU32(in + 16)};
}

int CGameRequestClient::ProcessRequest(std::string& err_text, uint32_t request_id, uint32_t& length,
                                       const void* data, uint32_t& result, uint8_t*& reply,
                                       int want_reply) {
  // The call names the base class on purpose: the class's own SendRequest comes back to this
  // method and would recurse without end.
  const int ok =
      CGameChannel::SendRequest(err_text, request_id, length, data, result, reply, want_reply);
  // A send without reply that failed is a failure too: the caller must not
  // take the message as delivered.
  if (!ok && request_id > kFirstGameRequest && want_reply)
    LogPrintf("ProcoessRequest Faild,ReQuestid:%ld,nResponse:%ld", long(request_id), long(result));
  return ok ? 1 : 0;
}

uint32_t CGameRequestClient::GetRequestTimeout(uint32_t request_id) {
  // The limit itself is not a game request: 220000 keeps the channel's time, 220001 gets 5.
  return request_id > kFirstGameRequest ? kGameRequestSeconds
                                        : CGameChannel::GetRequestTimeout(request_id);
}

int CGameRequestClient::Send(std::string& err_text, uint32_t id, std::span<const uint8_t> payload,
                             int want_reply, uint32_t& result, std::unique_ptr<uint8_t[]>& reply,
                             uint32_t& reply_length) {
  uint32_t length = uint32_t(payload.size());
  uint8_t* block = nullptr;
  result = 0;
  const int ok = SendRequest(err_text, id, length, payload.data(), result, block, want_reply);
  // A block is taken over even when the request failed, so it is still freed. Without a block the
  // reply length must be set to 0 here, because `length` may still hold the size of the request.
  reply.reset(block);
  reply_length = block ? length : 0;
  return ok;
}

int CGameRequestClient::AskLookOn() {
  CGameAppServices* app = GetGameApp();
  if (!app) return 0;
  std::string err_text;
  uint32_t result = 0, length = 0;
  std::unique_ptr<uint8_t[]> reply;
  return Send(err_text, 229550, PrefixedBody(*app, 32), 0, result, reply, length);
}

uint32_t CGameRequestClient::Request221080(std::string& err_text, std::span<const uint8_t> record) {
  if (record.size() < kPlayRecordHeadBytes) return kResultRequestFailed;
  const int32_t entries = int32_t(ReadU32(record.data() + 60));
  // The sum is made in 64 bits, as four times a large count does not fit in 32. With 3 entries it
  // is 64 + 12 = 76: a record of 70 bytes is refused, and one of 100 is sent cut to its first 76.
  const uint64_t size = kPlayRecordHeadBytes + 4 * uint64_t(entries);
  if (entries < 0 || size > record.size()) {
    LogPrintf("request 221080 not sent: %d entries do not fit in %zu bytes", entries,
              record.size());
    return kResultRequestFailed;
  }
  uint32_t result = 0, length = 0;
  std::unique_ptr<uint8_t[]> reply;
  if (!Send(err_text, 221080, record.first(size_t(size)), 1, result, reply, length))
    return kResultRequestFailed;
  return result;
}

uint32_t CGameRequestClient::Request223000(std::string& err_text,
                                           std::span<const uint8_t, kPassRecordBytes> record) {
  uint32_t result = 0, length = 0;
  std::unique_ptr<uint8_t[]> reply;
  if (!Send(err_text, 223000, record, 1, result, reply, length)) return kResultRequestFailed;
  return result;
}

int CGameRequestClient::Request221070(uint32_t a, uint32_t b) {
  CGameAppServices* app = GetGameApp();
  if (!app) return 0;
  std::vector<uint8_t> p = PrefixedBody(*app, 40);
  WriteU32(&p[16], a);
  WriteU32(&p[20], b);
  std::string err_text;
  uint32_t result = 0, length = 0;
  std::unique_ptr<uint8_t[]> reply;
  // The condition covers both parts: the request went through and the server's code was
  // kResultDone.
  return Send(err_text, 221070, p, 1, result, reply, length) && result == kResultDone ? 1 : 0;
}

namespace {

// The game header and the body behind it; empty when the application is
// missing or the body cannot be sent.
std::vector<uint8_t> GamePayload(CGameAppServices* app, uint32_t message_id, uint32_t body_length,
                                 const void* body) {
  // A null body is accepted with length 0. An empty vector can stand for failure because a valid
  // payload has at least the 20 header bytes; a body of 12 gives 32.
  if (!app || (body_length > 0 && !body) || body_length > kMaxGameBody) return {};
  std::vector<uint8_t> payload(kGameHeaderBytes + size_t(body_length), 0);
  GameHeader{app->GetRoomId(), app->GetUserId(), message_id, 0, body_length}.Write(payload.data());
  if (body_length > 0) std::memcpy(payload.data() + kGameHeaderBytes, body, body_length);
  return payload;
}

}  // namespace

uint32_t CGameRequestClient::SendGameData(uint32_t message_id, uint32_t body_length,
                                          const void* body, int want_reply) {
  const std::vector<uint8_t> payload = GamePayload(GetGameApp(), message_id, body_length, body);
  if (payload.empty()) return kResultRequestFailed;
  std::string err_text;
  uint32_t result = 0, length = 0;
  std::unique_ptr<uint8_t[]> reply;
  if (!Send(err_text, kRequestGameMessage, payload, want_reply ? 1 : 0, result, reply, length))
    return kResultRequestFailed;
  // Without a reply there is no server code to pass on, so a successful send is reported as 0.
  return want_reply ? result : 0;
}

std::unique_ptr<uint8_t[]> CGameRequestClient::SendGameDataWait(uint32_t message_id,
                                                                uint32_t& result, uint32_t& length,
                                                                const void* body) {
  // The payload must be built first: `length` still holds the body's length here and is cleared
  // just below, where both outputs take their failure values for the early returns.
  const std::vector<uint8_t> payload = GamePayload(GetGameApp(), message_id, length, body);
  result = kResultRequestFailed;
  length = 0;
  if (payload.empty()) return nullptr;
  std::string err_text;
  uint32_t code = 0, reply_length = 0;
  std::unique_ptr<uint8_t[]> reply;
  if (!Send(err_text, kRequestGameMessage, payload, 1, code, reply, reply_length)) return nullptr;
  // If the send succeeded without a reply block, null is returned here too, but `result` then
  // holds the server's code.
  result = code;
  length = reply_length;
  return reply;
}
