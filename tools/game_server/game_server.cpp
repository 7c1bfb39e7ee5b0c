/*
 * Serves game clients over a loopback socket with one loop, which works in passes. Each pass reads
 * every connection, hands the complete requests to the request handler, queues the replies, ticks
 * the handler, then queues the notices left in each client's outbox and sends what the sockets
 * take. A connection and its client slot are tied by the slot id, and bytes that cannot go yet
 * stay in the connection for the next pass. The pass runs under one mutex, so the public getters
 * see the state between passes. New connections are accepted after a pass and first read in the
 * next one.
 */
#include "tools/game_server/game_server.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "net/packet.h"
#include "net/packet_receiver.h"
#include "net/wire_packet.h"
#include "platform/clock.h"
#include "platform/deadline.h"
#include "platform/file_system.h"
#include "platform/socket.h"

namespace game_server {
namespace {

// The game channel's settings: its fixed AES key, cipher on, no compression.
constexpr uint8_t kGameKey[16] = {0x5a, 0xb3, 0x1c, 0x07, 0xe9, 0x4d, 0x2f, 0x68,
                                  0xa0, 0xc7, 0x13, 0xbe, 0x4d, 0x99, 0x52, 0xf1};
constexpr char kHello[] = "Hello! Game Channel.";
constexpr size_t kHelloBytes = sizeof kHello;  // with its NUL
// The most bytes that may wait unsent for one connection, 67108864. Flush closes a peer that lets
// more pile up.
constexpr size_t kMaxOutBytes = 64u << 20;

// One client message, kept from the moment the receiver completes it until Loop answers it later
// in the same pass.
struct Request {
  uint32_t id = 0;
  uint32_t sequence = 0;
  bool wantReply = false;
  Bytes data;
};

// Collects what CPacketReceiver::Process completes during Read. It does not answer anything
// itself: Loop takes the requests, and Read ends the connection once failures is above 0. As
// failures is not reset, a single bad message is enough.
class RequestSink : public IAssemblySink {
 public:
  void OnMessageComplete(CByteBuffer& b) override {
    ParsedMessage m;
    if (!ParseMessage(b.Data(), b.Size(), kGameKey, 128, kMaxChunkSize, m)) {
      ++failures;
      return;
    }
    Request r;
    r.id = m.record->head.id;
    r.sequence = m.context.message_sequence;
    r.wantReply = m.context.reply_wanted != 0;
    // The bytes are copied, so the request owns its data after this call. A record with a null
    // data pointer leaves the vector empty.
    if (m.record->data) r.data.assign(m.record->data, m.record->data + m.record->data_length);
    requests.push_back(std::move(r));
  }
  // A client sends no replies.
  void OnReplyComplete(CByteBuffer&) override { ++failures; }

  std::vector<Request> requests;
  int failures = 0;
};

}  // namespace

// A reply the hold option keeps until its time.
struct HeldReply {
  // On the tick clock, which wraps around, so it is compared by signed difference and not by size.
  uint32_t dueMs = 0;
  uint32_t id = 0;
  uint32_t code = 0;
  uint32_t sequence = 0;
  Bytes data;
};

// All that belongs to one socket. The slot is the id that AddClient gave, and Loop looks up the
// ClientSlot by it in each pass. The sequence numbers notices alone, since a reply carries its
// request's number, while packetCounter runs through the packets of both.
struct CGameServer::Connection {
  plat::Socket socket;
  int slot = 0;
  bool helloDone = false;
  Bytes helloBuffer;
  CPacketReceiver receiver;
  RequestSink sink;
  Bytes out;
  std::atomic<uint32_t> packetCounter{0};
  uint32_t sequence = 0;
  // Both flags lead to removal at the end of the pass, and neither kind of connection is flushed
  // before it goes. They differ in cause: closing follows a failed read or send, dropped comes
  // from the dropAfterPlays option.
  bool closing = false;
  bool dropped = false;
  int notices = 0;  // notifications queued (replies not counted)
  std::vector<HeldReply> held;
};

struct CGameServer::Impl {
  explicit Impl(const ServerConfig& c, LogFunction log)
      : handler(c.table, c.options, std::move(log)) {}
  // Empty until Open succeeds. StartThread and Run open it themselves when it is still empty.
  std::optional<plat::LoopbackListener> listener;
  CRequestHandler handler;
  std::vector<std::unique_ptr<Connection>> connections;
  bool dropDone = false;
};

// The handler is built from config_, not from the parameter, which has been moved from by then.
// The log callback holds this, which works because the server cannot be copied.
CGameServer::CGameServer(ServerConfig config) : config_(std::move(config)) {
  impl_ = std::make_unique<Impl>(config_, [this](const std::string& line) { Log(line); });
  impl_->handler.SetNoticeObserver(config_.observe);
}

CGameServer::~CGameServer() { Stop(); }

// Loop calls this with mutex_ held, so the configured log function must not call a getter that
// locks it, such as Results or Snapshot: the mutex is not recursive and the thread would wait for
// itself.
void CGameServer::Log(const std::string& line) {
  if (config_.log) config_.log(line);
}

bool CGameServer::Open() {
  impl_->listener = plat::LoopbackListener::open();
  if (!impl_->listener) return false;
  port_ = impl_->listener->port();
  return true;
}

// Call Open first when the port is needed before the loop runs; otherwise the listener is opened
// here. False means that the listener or the thread could not be had.
bool CGameServer::StartThread() {
  if (!impl_->listener && !Open()) return false;
  thread_ = plat::Thread::start("game server", [this] {
    Loop();
    return 0u;
  });
  return thread_ != nullptr;
}

void CGameServer::Run() {
  if (!impl_->listener && !Open()) return;
  Loop();
}

// The flag is set before the event, so a loop woken from its idle wait finds it. A second call
// finds no thread to join, which lets the destructor call this after an explicit Stop. The flag is
// not cleared again, so a later Run makes no pass.
void CGameServer::Stop() {
  stop_ = true;
  wake_.set();
  if (thread_) {
    thread_->join_for(10000);
    thread_.reset();
  }
}

// Like the other locking getters, this waits for a pass in progress to end, because Loop holds
// mutex_ through the whole pass.
std::vector<GameSummary> CGameServer::Results() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return impl_->handler.Table().Results();
}

int CGameServer::RefusalCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return impl_->handler.RefusalCount();
}

int CGameServer::PlaysMade() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return impl_->handler.Table().PlaysMade();
}

bool CGameServer::AutoPlay(int chair) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return impl_->handler.Table().IsAutoPlay(chair);
}

ServerSnapshot CGameServer::Snapshot(int32_t userId) const {
  std::lock_guard<std::mutex> lock(mutex_);
  ServerSnapshot s;
  s.passes = passes_;
  s.idle = idle_;
  for (const auto& cp : impl_->connections)
    for (const ClientSlot& slot : impl_->handler.Clients())
      if (slot.id == cp->slot && slot.entered && slot.userId == userId) {
        s.userConnected = true;
        // Counts notices queued, not bytes sent. Together with idle being true, the queue was also
        // empty at the end of the last pass.
        s.noticesToUser = cp->notices;
      }
  return s;
}

// The count is a total, not a number of further passes. After a Snapshot with passes 7, waiting
// for 8 gives one pass that ran wholly after the snapshot. A connection accepted after pass 8 is
// first read in pass 9.
bool CGameServer::WaitForPasses(uint64_t passes, uint32_t realMs) {
  const plat::Deadline deadline(realMs);
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (passes_ >= passes) return true;
    }
    if (deadline.passed()) return false;
    wake_.set();
    // A pass that ended before this wait leaves the event set: the count is
    // looked at again either way.
    passed_.wait_for(std::min<uint32_t>(deadline.remaining_ms(), 20));
  }
}

std::vector<int> CGameServer::ChairCards(int chair) const {
  std::lock_guard<std::mutex> lock(mutex_);
  int hand[kComboCards];
  std::fill(hand, hand + kComboCards, -1);
  if (chair < 0 || chair >= kTableChairs) return {};
  const int n = impl_->handler.Table().Rules().GetChairCards(chair, hand);
  // The clamp keeps the copied range inside the array whatever count the rules return.
  return std::vector<int>(hand, hand + std::clamp(n, 0, kComboCards));
}

Bytes CGameServer::ChairRecord(int chair, bool onlooker) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return impl_->handler.Table().RecordFor(chair, onlooker);
}

// Takes at most one connection per call, so several waiting clients are let in over several
// passes. Loop passes 0 and does not wait here.
void CGameServer::Accept(uint32_t waitMs) {
  plat::Socket s = impl_->listener->accept(waitMs);
  if (!s.valid()) return;
  auto c = std::make_unique<Connection>();
  c->socket = std::move(s);
  c->slot = impl_->handler.AddClient().id;
  Log("connection " + std::to_string(c->slot) + " opened");
  impl_->connections.push_back(std::move(c));
}

// Builds the wire packets of one message and appends them to c.out; Flush sends them later. For a
// reply, id is the result code and sequence is the request's number, by which the client matches
// it. For a notice the sequence argument is ignored and the connection's next number is used,
// starting at 1.
void CGameServer::Queue(Connection& c, uint32_t id, const Bytes& data, uint32_t sequence,
                        bool reply) {
  RequestRecord record;
  record.head.id = id;
  SetRequestData(&record, data.data(), uint32_t(data.size()));
  CPacket packet(kGameKey, 128, kStageModeAes, kStageModePlain);
  CByteBuffer pieces;
  // Leaves before a number is taken, so a message that cannot be built makes no gap in the notice
  // sequence.
  if (!BuildMessagePieces(record, packet, kMaxChunkSize, pieces)) return;
  if (!reply) {
    sequence = ++c.sequence;
    ++c.notices;
  }
  CWirePacketWriter writer(pieces.Data(), pieces.Size(), sequence, false, true);
  std::vector<uint8_t> wire;
  while (writer.Next(c.packetCounter, wire)) {
    if (reply) {
      // The same packet as a reply: kind 2, its CRC again.
      WriteU32(wire.data() + 4, kPacketKindReply);
      // The flag and the CRC field are zeroed before the CRC is computed, so it covers the changed
      // kind with both fields at 0. Both are filled in afterwards.
      WriteU32(wire.data() + 4 + PacketInfo::kCrcFlagOffset, 0);
      WriteU32(wire.data() + 4 + PacketInfo::kCrcOffset, 0);
      const uint32_t crc = WirePacketCrc(wire.data(), wire.size());
      WriteU32(wire.data() + 4 + PacketInfo::kCrcFlagOffset, 1);
      WriteU32(wire.data() + 4 + PacketInfo::kCrcOffset, crc);
    }
    c.out.insert(c.out.end(), wire.begin(), wire.end());
  }
}

// Reads until the socket has nothing more. A recv of 0 bytes means that the peer has closed, and
// gives false like an error. Requests completed before a failure stay in the sink, and Loop still
// handles them in this pass.
bool CGameServer::Read(Connection& c) {
  uint8_t buffer[8192];
  for (;;) {
    const plat::IoResult r = c.socket.recv(buffer);
    if (r.kind == plat::IoResult::Kind::would_block) break;
    if (r.kind != plat::IoResult::Kind::done || r.bytes == 0) return false;
    size_t used = 0;
    if (!c.helloDone) {
      // [u32 length][the hello with its NUL], before any packet.
      while (used < r.bytes && c.helloBuffer.size() < 4 + kHelloBytes)
        c.helloBuffer.push_back(buffer[used++]);
      // The hello may arrive in parts. It takes 25 bytes, 4 of length and 21 of text with the NUL.
      // If 10 bytes come and then 20, the first 10 wait here, 15 of the next complete the hello
      // and the last 5 go to the receiver as packet data.
      if (c.helloBuffer.size() < 4 + kHelloBytes) continue;
      if (ReadU32(c.helloBuffer.data()) != kHelloBytes ||
          std::memcmp(c.helloBuffer.data() + 4, kHello, kHelloBytes) != 0) {
        Log("connection " + std::to_string(c.slot) + ": bad hello");
        return false;
      }
      c.helloDone = true;
      Log("connection " + std::to_string(c.slot) + ": hello");
    }
    c.receiver.Append(buffer + used, r.bytes - used);
    if (!c.receiver.Process(c.sink) || c.sink.failures > 0) {
      Log("connection " + std::to_string(c.slot) + ": bad packet");
      return false;
    }
  }
  return true;
}

// Sends as much as the socket takes and keeps the rest, in order, for the next pass. A full socket
// is no failure; a send error or an oversized backlog is.
bool CGameServer::Flush(Connection& c) {
  if (c.out.size() > kMaxOutBytes) return false;
  size_t sent = 0;
  while (sent < c.out.size()) {
    const plat::IoResult r = c.socket.send(std::span<const uint8_t>(c.out.data() + sent,
                                                                      c.out.size() - sent));
    if (r.kind == plat::IoResult::Kind::would_block) break;
    if (r.kind != plat::IoResult::Kind::done) return false;
    sent += r.bytes;
  }
  c.out.erase(c.out.begin(), c.out.begin() + ptrdiff_t(sent));
  return true;
}

// The order inside a pass matters: requests come first, then the tick, then the outboxes, so
// notices caused by either leave in the same pass.
void CGameServer::Loop() {
  while (!stop_) {
    bool busy = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      CRequestHandler& handler = impl_->handler;
      handler.SetNow(plat::Clock::tick_ms());
      for (auto& cp : impl_->connections) {
        Connection& c = *cp;
        if (!Read(c)) c.closing = true;
        ClientSlot* slot = nullptr;
        for (ClientSlot& s : handler.Clients())
          if (s.id == c.slot) slot = &s;
        const uint32_t now = plat::Clock::tick_ms();
        for (Request& r : c.sink.requests) {
          busy = true;
          uint32_t code = 0;
          Bytes reply;
          // Without a slot, or when the handler returns false, no reply is queued.
          if (!slot || !handler.Handle(*slot, r.id, r.data.data(), r.data.size(), r.wantReply, code, reply))
            continue;
          if (config_.holdReplyMs > 0 && r.id == config_.holdRequestId) {
            Log("holding the reply to request " + std::to_string(r.id) + " for " +
                std::to_string(config_.holdReplyMs) + " ms");
            c.held.push_back({now + config_.holdReplyMs, r.id, code, r.sequence, std::move(reply)});
            continue;
          }
          Queue(c, code, reply, r.sequence, true);
        }
        // Handled requests must go now, or the next pass would answer them again.
        c.sink.requests.clear();
        const bool released = !c.held.empty() && !config_.releaseFile.empty() &&
                              plat::fs::exists(config_.releaseFile);
        for (auto h = c.held.begin(); h != c.held.end();) {
          // The signed difference survives the wrap of the tick count. With dueMs 0x10 and now
          // 0xFFFFFFF8, the difference is -24 and the reply still waits; a plain comparison would
          // release it too early.
          if (int32_t(now - h->dueMs) < 0 && !released) {
            ++h;
            continue;
          }
          Queue(c, h->code, h->data, h->sequence, true);
          Log("sent the held reply to request " + std::to_string(h->id));
          h = c.held.erase(h);
          busy = true;
        }
      }
      handler.Tick(plat::Clock::tick_ms());
      // The test option: every player's connection goes once, after n plays.
      if (config_.dropAfterPlays > 0 && !impl_->dropDone &&
          handler.Table().PlaysMade() >= config_.dropAfterPlays) {
        // Set before the connections are marked, so players who connect later are not dropped
        // again. Onlookers keep their connections.
        impl_->dropDone = true;
        for (auto& cp : impl_->connections)
          for (ClientSlot& s : handler.Clients())
            if (s.id == cp->slot && s.entered && !s.looker) cp->dropped = true;
      }
      for (auto& cp : impl_->connections) {
        Connection& c = *cp;
        for (ClientSlot& s : handler.Clients())
          if (s.id == c.slot) {
            for (const Notice& n : s.outbox) Queue(c, n.id, n.body, 0, false);
            busy = busy || !s.outbox.empty();
            s.outbox.clear();
          }
        if (!c.dropped && !c.closing && !Flush(c)) c.closing = true;
      }
      bool flushed = true;
      for (auto it = impl_->connections.begin(); it != impl_->connections.end();) {
        Connection& c = **it;
        if (c.closing || c.dropped) {
          Log("connection " + std::to_string(c.slot) + (c.dropped ? " dropped" : " closed"));
          // The handler's client is removed first, while c still exists to give its slot id.
          handler.RemoveClient(c.slot);
          c.socket.close();
          it = impl_->connections.erase(it);
          busy = true;
        } else {
          flushed = flushed && c.out.empty() && c.held.empty();
          ++it;
        }
      }
      ++passes_;
      // Idle needs more than a quiet pass: unsent bytes or a held reply also count as work left.
      // The loop still waits between such passes, since the wait looks at busy alone.
      idle_ = !busy && flushed;
    }
    passed_.set();
    Accept(0);
    // A busy pass goes on at once; an idle one waits for its time, or less
    // when a peer wants the next pass now (WaitForPasses).
    if (!busy) wake_.wait_for(config_.idleWaitMs);
  }
}

}  // namespace game_server
