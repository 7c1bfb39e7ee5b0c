/*
 * Runs one TCP connection: callers block in requests while a watcher's socket thread reads packets
 * and posts messages and connection notices to a window or thread. Start leads from the socket to
 * a running watcher, and a failed step goes back through Close. A request sends its chunks and
 * waits on events; OnRead feeds the record's receiver, and a completed reply is left in that
 * record for the waiting request to collect. The two sides meet in the connection record and in
 * the quit, peer-gone and send-ready events. The busy count keeps Close from taking these away
 * under a running request.
 */
#include "net/net_channel_base.h"

#include <cstdio>
#include <cstring>

#include "net/net_log.h"
#include "net/packet.h"
#include "net/wire_packet.h"
#include "platform/deadline.h"

namespace {

std::atomic<uint32_t> g_connection_ids{0};

constexpr size_t kReadChunk = 16384;
constexpr uint32_t kSendReadyWaitMs = 1000;
constexpr uint32_t kThreadReadyWaitMs = 5000;

void DropNotification(const plat::Msg& m) { FreeChannelNotification(m.wparam, m.lparam); }

}  // namespace

void FreeChannelNotification(uintptr_t context, uintptr_t record) {
  delete reinterpret_cast<RecvContext*>(context);
  auto* r = reinterpret_cast<RequestRecord*>(record);
  // The request's data hangs on the record, so it has to be freed before the record itself.
  if (r) FreeRequestData(r);
  delete r;
}

bool CNotifyRoute::Post(plat::ThreadId comm, uintptr_t context, uintptr_t record) {
  // Nothing held means every notification handed to the thread before is
  // in the window's queue already: this one comes after them there.
  const plat::Hwnd window = window_.load(std::memory_order_acquire);
  // With a window set but two notifications still held by the thread, this one must go through the
  // thread too, or it would overtake them.
  if (window != 0 && held_.load(std::memory_order_acquire) == 0) {
    straight_.fetch_add(1);
    return plat::post_message(window, kChannelNotifyMessage, context, record, DropNotification);
  }
  // Counted before the post, because the thread may handle the message and call Released before
  // the post call has returned.
  held_.fetch_add(1, std::memory_order_acq_rel);
  // The dropper holds a shared pointer to the route, so the route outlives a message still queued
  // when the channel is gone. This needs a route that is itself owned by a shared_ptr.
  const bool posted = plat::post_thread_message(
      comm, kHeldMessage, context, record, [route = shared_from_this()](const plat::Msg& m) {
        FreeChannelNotification(m.wparam, m.lparam);
        route->Released();
      });
  // The count is taken back, but the pair is not freed: on false it still belongs to the caller.
  if (!posted) Released();
  return posted;
}

// fetch_add gives the old value, so the first id is 1; Close stores 0 for a channel without a
// connection.
uint32_t NextConnectionId() { return g_connection_ids.fetch_add(1) + 1; }

CNetChannelBase::CNetChannelBase(const uint8_t* key, int key_bits, uint32_t cipher_mode,
                                 uint32_t compression_mode, int always_crc, uint32_t max_chunk)
    : cipher_mode_(cipher_mode),
      compression_mode_(compression_mode),
      always_crc_(always_crc),
      max_chunk_(max_chunk) {
  SetCipherSettings(key, key_bits, cipher_mode, compression_mode);
}

CNetChannelBase::~CNetChannelBase() { Close(); }

int CNetChannelBase::SetCipherSettings(const uint8_t* key, int key_bits, uint32_t cipher_mode,
                                       uint32_t compression_mode) {
  // The old key is wiped first, so a shorter new one leaves no bytes of it behind.
  key_.fill(0);
  has_key_ = key != nullptr && key_bits > 0;
  key_bits_ = has_key_ ? std::min(key_bits, int(key_.size() * 8)) : 0;
  // Bits are rounded up to whole bytes: 128 copy 16, 129 copy 17. The limit set above keeps the
  // copy inside key_, and the caller's array must hold that many bytes.
  if (has_key_) std::memcpy(key_.data(), key, size_t(key_bits_ + 7) / 8);
  cipher_mode_ = cipher_mode;
  compression_mode_ = compression_mode;
  return 1;
}

int CNetChannelBase::GetSocket() const { return socket_fd_.load(); }
uint32_t CNetChannelBase::GetConnectionId() const { return connection_id_.load(); }
void CNetChannelBase::SetConnectionId(uint32_t id) { connection_id_.store(id); }

bool CNetChannelBase::IsConnected() const {
  return socket_.valid() && socket_.connected_seconds() != -1;
}

std::string CNetChannelBase::Key(const char* host, uint16_t port) {
  // At most 255 characters of host, a colon, five digits and the end mark make 262 bytes, which
  // fit. Hosts that differ only after character 255 share a key.
  char text[300];
  std::snprintf(text, sizeof text, "%.255s:%d", host ? host : "", int(port));
  return text;
}

int CNetChannelBase::Connect(const char* host, uint16_t port, uint32_t connect_timeout_ms,
                             plat::Hwnd owner, plat::ThreadId notify_thread,
                             int peer_speaks_first, const uint8_t* hello, uint32_t hello_length,
                             uint32_t first_data_wait_ms) {
  auto socket = plat::Socket::tcp();
  if (!socket) return 0;
  return Start(std::move(*socket), owner, notify_thread, peer_speaks_first, hello, hello_length,
               first_data_wait_ms, host, port, connect_timeout_ms, 0);
}

int CNetChannelBase::StartOnSocket(int socket, plat::Hwnd owner, plat::ThreadId notify_thread,
                                   int peer_speaks_first, const uint8_t* hello,
                                   uint32_t hello_length, uint32_t first_data_wait_ms,
                                   const char* host, uint16_t port) {
  if (socket < 0) return 0;
  // The descriptor passes to the channel: Start closes it again through Close when a later step
  // fails.
  return Start(plat::Socket::adopt(socket), owner, notify_thread, peer_speaks_first, hello,
               hello_length, first_data_wait_ms, host, port, 0, 1);
}

int CNetChannelBase::Start(plat::Socket socket, plat::Hwnd owner, plat::ThreadId notify_thread,
                           int peer_speaks_first, const uint8_t* hello, uint32_t hello_length,
                           uint32_t first_data_wait_ms, const char* host, uint16_t port,
                           uint32_t connect_timeout_ms, int already_connected) {
  Close();  // a channel holds one connection at a time
  owner_ = owner;
  notify_thread_ = notify_thread;
  peer_speaks_first_ = peer_speaks_first != 0;
  first_read_done_ = false;
  // Close has just set quit_, and peer_gone_ may be left from the last connection. Either would
  // make the new connection's requests fail at once.
  quit_.reset();
  peer_gone_.reset();
  send_ready_.reset();
  thread_ready_.reset();
  socket_ = std::move(socket);
  socket_fd_.store(socket_.fd());
  connection_id_.store(NextConnectionId());

  if (!ConnectWithTimeout(host, port, connect_timeout_ms, already_connected)) {
    Close();
    return 0;
  }
  std::shared_ptr<ConnectionRecord> record = CreateConnectionRecord(host, port);
  if (!record) {
    Close();
    return 0;
  }
  // The receiver's context and reading_ must be in place before the watcher is made, as its thread
  // may read data right away.
  record->receiver.SetContext(socket_.fd(), connection_id_.load());
  reading_ = record;
  if (!peer_speaks_first_ && hello_length > 0 && !SendRaw(hello, hello_length)) {
    Close();
    return 0;
  }
  plat::SocketEvents& events = *this;
  watcher_ = std::make_unique<plat::SocketWatcher>(socket_.fd(), events);
  if (!watcher_->started() || !WaitThreadReady()) {
    Close();
    return 0;
  }
  // This can only come after the watcher has started, since it is OnRead on the socket thread that
  // signals the first data.
  if (peer_speaks_first_ && !WaitFirstData(*record, first_data_wait_ms)) {
    Close();
    return 0;
  }
  return 1;
}

int CNetChannelBase::ConnectWithTimeout(const char* host, uint16_t port, uint32_t timeout_ms,
                                        int already_connected) {
  if (already_connected) return 1;
  // Name lookup and connect are each given the full time: with 3000 ms the call may take about
  // 6000.
  auto address = plat::resolve_ipv4(host ? host : "", timeout_ms);
  if (!address) return 0;
  return socket_.connect(*address, port, timeout_ms) ? 1 : 0;
}

std::shared_ptr<ConnectionRecord> CNetChannelBase::CreateConnectionRecord(const char* host,
                                                                          uint16_t port) {
  auto record = std::make_shared<ConnectionRecord>(max_chunk_);
  std::lock_guard<std::mutex> lock(channel_lock_);
  // Whoever still holds the older record keeps it alive through its shared pointer.
  connections_[Key(host, port)] = record;  // an older record under the key goes
  return record;
}

std::shared_ptr<ConnectionRecord> CNetChannelBase::FindConnection(const char* host,
                                                                  uint16_t port) {
  std::lock_guard<std::mutex> lock(channel_lock_);
  auto it = connections_.find(Key(host, port));
  return it == connections_.end() ? nullptr : it->second;
}

std::shared_ptr<ConnectionRecord> CNetChannelBase::FirstConnection() {
  std::lock_guard<std::mutex> lock(channel_lock_);
  return connections_.empty() ? nullptr : connections_.begin()->second;
}

void CNetChannelBase::LockAllConnections() {
  std::lock_guard<std::mutex> lock(channel_lock_);
  // Requests refuse a record as soon as this count is above 0.
  for (auto& [key, record] : connections_) record->closing.fetch_add(1);
}

void CNetChannelBase::FreeAllConnections() {
  std::lock_guard<std::mutex> lock(channel_lock_);
  connections_.clear();
}

int CNetChannelBase::WaitThreadReady() {
  // The wake comes back as on_wake on the socket thread, which shows that its loop is running.
  watcher_->wake();
  plat::Event* events[] = {&quit_, &thread_ready_};
  // wait_any gives the index of the event, so 1 is thread_ready_; quit and a time-out both count
  // as failure.
  return plat::wait_any(events, kThreadReadyWaitMs) == 1 ? 1 : 0;
}

int CNetChannelBase::WaitFirstData(ConnectionRecord& record, uint32_t ms) {
  const bool got = record.reply_event.wait_for(ms);
  // The reply event is borrowed for the first data. It is cleared so that no request takes it for
  // a reply.
  record.reply_event.reset();
  return got ? 1 : 0;
}

void CNetChannelBase::Close() {
  // Quit first: waiting requests wake (as a time-out) and a send stops.
  quit_.set();
  // Raised before the wait below, so a request that still gets in finds its record closing and
  // leaves without sending. quit_ stays set until the next Start.
  LockAllConnections();
  {
    // Nobody may still be inside a request when the socket thread, the socket
    // and the records go; every wait of a request also ends at quit.
    std::unique_lock<std::mutex> lock(busy_lock_);
    // Close must not be called from inside a request: it would wait for that request's own count
    // forever.
    busy_cv_.wait(lock, [this] { return busy_ == 0; });
  }
  if (watcher_) {
    watcher_->stop_and_join();  // no socket event is handled after this
    watcher_.reset();
  }
  socket_.close();
  socket_fd_.store(-1);
  connection_id_.store(0);
  bytes_received_.store(0);
  read_events_.store(0);
  // The socket thread uses reading_ without a lock, so it may be dropped only now that the thread
  // is joined.
  reading_.reset();
  FreeAllConnections();
}

void CNetChannelBase::EnterBusy() {
  std::lock_guard<std::mutex> lock(busy_lock_);
  ++busy_;
}

void CNetChannelBase::LeaveBusy() {
  std::lock_guard<std::mutex> lock(busy_lock_);
  // Notified with the lock held: once Close sees 0, the destructor may go on to destroy busy_cv_,
  // so the notification must be over by then.
  if (--busy_ == 0) busy_cv_.notify_all();
}

int CNetChannelBase::SendRequest(const RecvContext& context, const RequestRecord& request,
                                 RequestRecord* reply, int* timed_out, uint32_t timeout_ms,
                                 uint32_t cipher_mode, uint32_t compression_mode, int crc_wanted,
                                 const char* host, uint16_t port) {
  return SendRequestOn(context, request, reply, timed_out, timeout_ms, cipher_mode,
                       compression_mode, crc_wanted, host, port, false);
}

int CNetChannelBase::SendRequestOn(const RecvContext& context, const RequestRecord& request,
                                   RequestRecord* reply, int* timed_out, uint32_t timeout_ms,
                                   uint32_t cipher_mode, uint32_t compression_mode,
                                   int crc_wanted, const char* host, uint16_t port,
                                   bool connection_checked) {
  if (timed_out) *timed_out = 0;
  // The count goes up before quit_ is tested. The other way round, Close could find nobody busy
  // between the two and take the connection away under this request.
  EnterBusy();
  // Lowers the count on each return. Being declared first it is destroyed last, after the record
  // reference and the packet below are gone.
  struct Leave {
    CNetChannelBase* self;
    ~Leave() { self->LeaveBusy(); }
  } leave{this};

  // A connection the peer has closed or reset answers nothing more: a
  // request neither waits for it nor is sent on it.
  if (quit_.is_set() || peer_gone_.is_set()) return 0;
  std::shared_ptr<ConnectionRecord> record = host ? FindConnection(host, port) : nullptr;
  // A null host, or one without a record, falls back to the connection at hand.
  if (!record) record = FirstConnection();
  if (!record || record->closing.load() > 0) return 0;

  // A mode of 0 in the call means the channel's own setting.
  CPacket packet(has_key_ ? key_.data() : nullptr, key_bits_,
                 cipher_mode ? cipher_mode : cipher_mode_,
                 compression_mode ? compression_mode : compression_mode_);
  CByteBuffer pieces;
  if (!BuildMessagePieces(request, packet, max_chunk_, pieces)) return 0;

  const bool reply_wanted = context.reply_wanted != 0;
  // Cleared before sending, because the reply may arrive before the send call returns; clearing it
  // later would wipe out that signal.
  record->reply_event.reset();
  const int sent = SendMessageChunks(*record, pieces, reply_wanted,
                                     crc_wanted != 0 || always_crc_ != 0, connection_checked);
  if (!sent) return 0;
  if (!reply_wanted) return 1;
  const uint32_t sequence = uint32_t(sent);

  // A late reply to an earlier request may still complete and signal while
  // this one waits: only the reply carrying our own sequence counts.
  const plat::Deadline deadline(timeout_ms);
  plat::Event* events[] = {&quit_, &record->reply_event, &peer_gone_};
  for (;;) {
    const int woken = plat::wait_any(events, deadline.remaining_ms());
    // A vanished peer is a failure with timed_out left at 0, while quit and a real time-out both
    // set it to 1 below.
    if (woken == 2) return 0;  // the peer went: no reply can come
    if (woken != 1) {
      if (timed_out) *timed_out = 1;
      return 0;
    }
    std::lock_guard<std::mutex> lock(record->reply_copy_lock);
    // When request 7 finds late reply 6 here, it throws it away and waits on with the time that
    // remains, not with a new time-out.
    if (record->last_reply && record->last_reply_sequence == sequence) {
      if (reply) {
        FreeRequestData(reply);
        reply->head = record->last_reply->head;
        reply->data_length = record->last_reply->data_length;
        reply->data = record->last_reply->data;
        // The bytes now belong to the caller's record; clearing the pointer keeps the reset below
        // from freeing them too.
        record->last_reply->data = nullptr;
        record->last_reply->data_length = 0;
      }
      record->last_reply.reset();
      return 1;
    }
    record->last_reply.reset();
    // Cleared under the lock: a reply stored afterwards sets the event after this, so its signal
    // is not lost.
    record->reply_event.reset();
  }
}

int CNetChannelBase::SendMessageChunks(ConnectionRecord& record, const CByteBuffer& pieces,
                                       bool reply_wanted, bool crc_wanted,
                                       bool connection_checked) {
  if (record.closing.load() > 0 || !socket_.valid()) return 0;
  if (!connection_checked && !IsConnected()) return 0;
  // Held over the numbering and all chunks, so two messages never mix on the wire and their
  // sequences go out in rising order.
  std::lock_guard<std::mutex> lock(send_lock_);
  const uint32_t sequence = record.message_sequence.fetch_add(1) + 1;
  // The expectation must stand before the first packet leaves, or a quick reply would be refused
  // as unexpected.
  if (reply_wanted) record.receiver.Replies().ResetReply(sequence);
  CWirePacketWriter writer(pieces.Data(), pieces.Size(), sequence, reply_wanted, crc_wanted);
  std::vector<uint8_t> packet;
  while (writer.Next(record.packet_counter, packet)) {
    if (SendAll(packet.data(), packet.size()) != packet.size()) return 0;
  }
  // Next ends the loop both when all is written and when it fails; only Failed tells them apart.
  if (writer.Failed()) return 0;
  return int(sequence);
}

int CNetChannelBase::SendRaw(const uint8_t* bytes, uint32_t length) {
  // The length word goes in front and does not count itself: a hello of 5 bytes is sent as 9 with
  // the word holding 5.
  std::vector<uint8_t> block(4 + size_t(length));
  WriteU32(block.data(), length);
  if (length) std::memcpy(block.data() + 4, bytes, length);
  return SendAll(block.data(), block.size()) == block.size() ? 1 : 0;
}

// Returns how much went out. Less than `length` means quit, an error or a wait that ran out, so
// callers compare the two.
size_t CNetChannelBase::SendAll(const uint8_t* bytes, size_t length) {
  size_t done = 0;
  while (done < length) {
    const plat::IoResult r = socket_.send(std::span<const uint8_t>(bytes + done, length - done));
    if (r.kind == plat::IoResult::Kind::done) {
      done += r.bytes;
      continue;
    }
    if (r.kind != plat::IoResult::Kind::would_block) break;
    if (!watcher_) {
      // Before the socket thread runs (the hello) the socket is polled here.
      if (quit_.is_set() || !socket_.wait(plat::Want::write, kSendReadyWaitMs)) break;
      continue;
    }
    watcher_->want_write();
    plat::Event* events[] = {&quit_, &send_ready_};
    // The limit holds for one wait, not for the whole send: a slow peer that takes some bytes
    // within each second keeps it going. A wake only means that the socket is tried again.
    if (plat::wait_any(events, kSendReadyWaitMs) != 1) break;
  }
  return done;
}

// Socket thread ------------------------------------------------------------

void CNetChannelBase::on_readable() {
  // OnRead has already given notice of the earlier bad packets it went past; this one is for the
  // last.
  if (!OnRead()) NotifyError();
}

void CNetChannelBase::on_writable() { send_ready_.set(); }
void CNetChannelBase::on_closed() {
  // Set before the notice is posted, so a request made in answer to that notice already fails at
  // once.
  peer_gone_.set();
  NotifyClosed();
}
void CNetChannelBase::on_error(int) {
  peer_gone_.set();
  NotifyError();
}
void CNetChannelBase::on_wake() { thread_ready_.set(); }

int CNetChannelBase::OnRead() {
  read_events_.fetch_add(1);
  // No lock is needed: reading_ is set before the watcher starts and dropped after its thread has
  // joined.
  ConnectionRecord* record = reading_.get();
  if (!record) return 1;
  // Everything that is there is read, so the level-triggered watch rests: a
  // read that does not fill the block has taken it all (asking again would
  // only hear that nothing is left).
  uint8_t block[kReadChunk];
  size_t got_now = 0;
  for (;;) {
    const plat::IoResult r = socket_.recv(block);
    if (r.kind != plat::IoResult::Kind::done || r.bytes == 0) break;
    bytes_received_.fetch_add(r.bytes);
    got_now += r.bytes;
    // first_read_done_ changes only after the loop, so all that this first event reads is left
    // out, even when it takes several blocks.
    if (!(peer_speaks_first_ && !first_read_done_)) record->receiver.Append(block, r.bytes);
    if (r.bytes < sizeof block) break;
  }
  if (peer_speaks_first_ && !first_read_done_) {
    // An event that brought no bytes does not count as the peer's first data.
    if (got_now == 0) return 1;
    // The peer's first data only says it is there; it is not a packet.
    first_read_done_ = true;
    record->reply_event.set();
    return 1;
  }
  // A bad packet stops the packet loop; what was read behind it must not
  // wait for more data to arrive, so each bad packet gets its notice and the
  // loop goes on with the rest.
  int ok = record->receiver.Process(*this);
  while (!ok && !record->receiver.StreamLost() && record->receiver.ReceiveBuffer().Size() >= 4) {
    NotifyError();
    ok = record->receiver.Process(*this);
  }
  return ok;
}

void CNetChannelBase::OnMessageComplete(CByteBuffer& assembled) {
  ParsedMessage parsed;
  if (!ParseMessage(assembled.Data(), assembled.Size(), has_key_ ? key_.data() : nullptr,
                    key_bits_, max_chunk_, parsed)) {
    LogPrintf("message parse failed, connection %u", connection_id_.load());
    return;
  }
  // Both objects pass to Post, which either hands them on or frees them.
  Post(new RecvContext(parsed.context), parsed.record.release());
}

void CNetChannelBase::OnReplyComplete(CByteBuffer& assembled) {
  ParsedMessage parsed;
  if (!ParseMessage(assembled.Data(), assembled.Size(), has_key_ ? key_.data() : nullptr,
                    key_bits_, max_chunk_, parsed)) {
    LogPrintf("reply parse failed, connection %u", connection_id_.load());
    return;  // the waiting request runs into its time-out
  }
  ConnectionRecord* record = reading_.get();
  {
    std::lock_guard<std::mutex> lock(record->reply_copy_lock);
    record->last_reply = std::move(parsed.record);
    // This is the sequence StartBuffer wrote into the context; SendRequestOn compares it with the
    // one it sent.
    record->last_reply_sequence = parsed.context.message_sequence;
  }
  // Signalled only once the reply is stored, so the woken request finds it there.
  record->reply_event.set();
}

void CNetChannelBase::NotifyError() { PostSynthetic(kNotifyConnectionError); }
void CNetChannelBase::NotifyClosed() { PostSynthetic(kNotifyPeerClosed); }

void CNetChannelBase::PostSynthetic(uint32_t kind) {
  // Without a target the pair would only be made to be freed again.
  if (owner_ == 0 && notify_thread_ == 0) return;
  auto* context = new RecvContext;
  // The socket and connection id tell the receiver which connection the notice belongs to; the
  // other context fields keep their defaults.
  context->socket = socket_fd_.load();
  context->connection_id = connection_id_.load();
  auto* record = new RequestRecord;
  record->head.id = kind;
  Post(context, record);
}

void CNetChannelBase::Post(RecvContext* context, RequestRecord* record) {
  const auto w = reinterpret_cast<uintptr_t>(context);
  const auto l = reinterpret_cast<uintptr_t>(record);
  // One target only: the pair has one owner.
  bool posted = false;
  // A window is preferred to the thread, and with a thread the route is used when there is one.
  if (owner_ != 0)
    posted = plat::post_message(owner_, kChannelNotifyMessage, w, l, DropNotification);
  else if (notify_thread_ != 0 && route_)
    posted = route_->Post(notify_thread_, w, l);
  else if (notify_thread_ != 0)
    posted = plat::post_thread_message(notify_thread_, kChannelNotifyMessage, w, l,
                                       DropNotification);
  // Reached also when the channel has no target at all: a parsed message is then simply freed.
  if (!posted) FreeChannelNotification(w, l);
}
