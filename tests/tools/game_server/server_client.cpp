/*
 * Turns test calls into encrypted wire packets on one socket and turns the received bytes back
 * into replies and notices. Connect comes first; after it, Write builds and sends a message, while
 * Pump feeds what arrives to the receiver, which calls back into this object with each assembled
 * message. The callbacks fill `reply_` or the `notices_` queue, and Request and Next pump until
 * theirs is filled, the time is up or the connection closes. Nothing is read between those calls.
 */
#include "tests/tools/game_server/server_client.h"

#include "net/packet.h"
#include "net/wire_packet.h"
#include "platform/deadline.h"

namespace test {
namespace {

constexpr uint8_t kKey[16] = {0x5a, 0xb3, 0x1c, 0x07, 0xe9, 0x4d, 0x2f, 0x68,
                              0xa0, 0xc7, 0x13, 0xbe, 0x4d, 0x99, 0x52, 0xf1};

bool Parse(CByteBuffer& b, uint32_t& id, Bytes& data) {
  ParsedMessage m;
  if (!ParseMessage(b.Data(), b.Size(), kKey, 128, kMaxChunkSize, m)) return false;
  id = m.record->head.id;
  if (m.record->data) data.assign(m.record->data, m.record->data + m.record->data_length);
  return true;
}

}  // namespace

bool ServerClient::Connect(uint16_t port, const std::optional<Bytes>& hello) {
  auto s = plat::Socket::tcp();
  if (!s || !s->connect(plat::Ipv4{0x7F000001}, port, 5000)) return false;
  socket_ = std::move(*s);
  Bytes h;
  if (hello) {
    h = *hello;
  } else {
    // The array's size includes the closing zero, so the length word is 21 for 20 visible
    // characters and the whole hello is 25 bytes.
    const char text[] = "Hello! Game Channel.";
    h.resize(4 + sizeof text);
    WriteU32(h.data(), sizeof text);
    std::copy(text, text + sizeof text, h.begin() + 4);
  }
  return socket_.send(h).bytes == h.size();
}

bool ServerClient::Write(uint32_t id, const Bytes& data, bool wantReply, uint32_t* sequence) {
  RequestRecord record;
  record.head.id = id;
  SetRequestData(&record, data.data(), uint32_t(data.size()));
  CPacket packet(kKey, 128, kStageModeAes, kStageModePlain);
  CByteBuffer pieces;
  if (!BuildMessagePieces(record, packet, kMaxChunkSize, pieces)) return false;
  ++sequence_;
  if (sequence) *sequence = sequence_;
  // The reply slot for this sequence number is reset before the first byte goes out, so that a
  // quick answer cannot arrive ahead of it.
  if (wantReply) receiver_.Replies().ResetReply(sequence_);
  CWirePacketWriter writer(pieces.Data(), pieces.Size(), sequence_, wantReply, true);
  std::vector<uint8_t> wire;
  while (writer.Next(counter_, wire)) {
    size_t sent = 0;
    // The socket may take part of a packet; the rest is sent from where it stopped, since a gap
    // would break the stream.
    while (sent < wire.size()) {
      const plat::IoResult r = socket_.send(std::span(wire.data() + sent, wire.size() - sent));
      if (r.kind == plat::IoResult::Kind::would_block) {
        socket_.wait(plat::Want::write, 100);
        continue;
      }
      if (r.kind != plat::IoResult::Kind::done) return false;
      sent += r.bytes;
    }
  }
  return true;
}

bool ServerClient::Send(uint32_t id, const Bytes& data) { return Write(id, data, false, nullptr); }

std::optional<Reply> ServerClient::Request(uint32_t id, const Bytes& data, int ms) {
  // Drops the previous answer, which would otherwise end the wait at once.
  reply_.reset();
  if (!Write(id, data, true, nullptr)) return {};
  const plat::Deadline deadline{uint32_t(ms)};
  while (!reply_ && !closed_ && deadline.remaining_ms() > 0) Pump(int(deadline.remaining_ms()));
  return reply_;
}

void ServerClient::Pump(int ms) {
  if (closed_) return;
  if (!socket_.wait(plat::Want::read, uint32_t(ms))) return;
  uint8_t buffer[16384];
  for (;;) {
    const plat::IoResult r = socket_.recv(buffer);
    if (r.kind == plat::IoResult::Kind::would_block) break;
    // A finished read of zero bytes means the peer has closed. The loop still falls through to
    // Process, so messages received before the close are delivered.
    if (r.kind != plat::IoResult::Kind::done || r.bytes == 0) {
      closed_ = true;
      break;
    }
    receiver_.Append(buffer, r.bytes);
  }
  receiver_.Process(*this);
}

void ServerClient::OnMessageComplete(CByteBuffer& assembled) {
  Notice n;
  if (Parse(assembled, n.id, n.body)) notices_.push_back(std::move(n));
}

void ServerClient::OnReplyComplete(CByteBuffer& assembled) {
  Reply r;
  if (Parse(assembled, r.code, r.data)) reply_ = std::move(r);
}

std::optional<Notice> ServerClient::Next(int ms) {
  const plat::Deadline deadline{uint32_t(ms)};
  while (notices_.empty() && !closed_ && deadline.remaining_ms() > 0)
    Pump(int(deadline.remaining_ms()));
  if (notices_.empty()) return {};
  Notice n = std::move(notices_.front());
  notices_.pop_front();
  return n;
}

std::optional<Notice> ServerClient::WaitFor(uint32_t id, int ms) {
  const plat::Deadline deadline{uint32_t(ms)};
  for (;;) {
    // One deadline covers the whole search, so skipped notices do not extend it. With no time
    // left, Next still hands out what is already queued.
    auto n = Next(int(deadline.remaining_ms()));
    if (!n) return {};
    if (n->id == id) return n;
    skipped.push_back(std::move(*n));
  }
}

Bytes ServerClient::EnterRecord(int32_t user, int32_t room, int32_t table, int chair, bool looker) {
  Bytes r(244, 0);
  WriteU32(r.data(), uint32_t(user));
  WriteU32(r.data() + 12, uint32_t(room));
  WriteU32(r.data() + 16, uint32_t(table));
  WriteU32(r.data() + 20, uint32_t(chair));
  WriteU32(r.data() + 56, looker ? 1 : 0);
  return r;
}

Bytes ServerClient::GameMessage(uint32_t messageId, const std::vector<int32_t>& words) {
  // A 20-byte head comes before the words, with the id at byte 8 and the payload length at 16. Two
  // words give 28 bytes and a length of 8.
  Bytes b(20 + 4 * words.size(), 0);
  WriteU32(b.data() + 8, messageId);
  WriteU32(b.data() + 16, uint32_t(4 * words.size()));
  for (size_t i = 0; i < words.size(); ++i) WriteU32(b.data() + 20 + 4 * i, uint32_t(words[i]));
  return b;
}

}  // namespace test
