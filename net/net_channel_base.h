// The stream-socket channel: one connection (opened here or adopted from a
// proxy handshake), a socket thread that reads, checks and reassembles what
// arrives, notifications to the channel's owner, and synchronous requests
// that wait for their replies with a time-out.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "net/packet_receiver.h"
#include "net/packet_records.h"
#include "platform/event.h"
#include "platform/message_queue.h"
#include "platform/socket.h"
#include "platform/socket_watcher.h"

// The notification message: wparam a RecvContext*, lparam a RequestRecord*,
// both heap objects that the receiver frees (FreeChannelNotification).
constexpr uint32_t kChannelNotifyMessage = 0x400 + 1001;  // 2025
// RequestHead word 2 of the synthetic notifications.
constexpr uint32_t kNotifyPeerClosed = 1;
constexpr uint32_t kNotifyConnectionError = 2;

// Frees a notification's two objects.
void FreeChannelNotification(uintptr_t context, uintptr_t record);

// The road of a channel's notifications through the communication thread
// to the main window.  The thread names the window once it knows it; a
// notification then goes to the window straight from the socket thread, a
// hop and a wake-up fewer, as long as the thread holds none it was handed
// before (so none overtakes another).
class CNotifyRoute : public std::enable_shared_from_this<CNotifyRoute> {
 public:
  // The thread message of a notification the thread holds for the route.
  static constexpr uint32_t kHeldMessage = 0x8000 + 1361;  // w RecvContext, l RequestRecord

  // [socket thread] Passes the pair on, to the window or to the thread
  // `comm`; false when neither took it (the caller frees it).
  bool Post(plat::ThreadId comm, uintptr_t context, uintptr_t record);
  // [communication thread] The window its notifications go to (0: none).
  void SetWindow(plat::Hwnd window) { window_.store(window, std::memory_order_release); }
  // [communication thread] A held notification was passed on or freed.
  void Released() { held_.fetch_sub(1, std::memory_order_release); }
  // [tests] Notifications that went to the window straight, and those the
  // thread holds.
  uint64_t PostedStraight() const { return straight_.load(); }
  int Held() const { return held_.load(); }

 private:
  std::atomic<plat::Hwnd> window_{0};
  std::atomic<int> held_{0};
  std::atomic<uint64_t> straight_{0};
};

// A process-wide counter; the first id is 1.
uint32_t NextConnectionId();

// One connection's state, keyed by "host:port".
struct ConnectionRecord {
  explicit ConnectionRecord(uint32_t max_chunk) : receiver(max_chunk) {}

  std::atomic<int> closing{0};           // while above 0 nothing is sent
  plat::Event reply_event{plat::Reset::manual, false};
  std::mutex reply_copy_lock;            // guards the last reply
  std::unique_ptr<RequestRecord> last_reply;
  uint32_t last_reply_sequence = 0;
  CPacketReceiver receiver;              // receive buffer, message and reply assembly
  std::atomic<uint32_t> message_sequence{0};
  std::atomic<uint32_t> packet_counter{0};
};

class CNetChannelBase : protected plat::SocketEvents, protected IAssemblySink {
 public:
  CNetChannelBase(const uint8_t* key, int key_bits, uint32_t cipher_mode,
                  uint32_t compression_mode, int always_crc, uint32_t max_chunk);
  virtual ~CNetChannelBase();
  CNetChannelBase(const CNetChannelBase&) = delete;
  CNetChannelBase& operator=(const CNetChannelBase&) = delete;

  // Opens a TCP socket, connects within `connect_timeout_ms` and starts.
  virtual int Connect(const char* host, uint16_t port, uint32_t connect_timeout_ms,
                      plat::Hwnd owner, plat::ThreadId notify_thread, int peer_speaks_first,
                      const uint8_t* hello, uint32_t hello_length, uint32_t first_data_wait_ms);
  // Ends everything; safe to call more than once.
  virtual void Close();
  // The route the notifications for the notify thread take (set before the
  // channel starts; none: they go to the thread itself).
  void SetNotifyRoute(std::shared_ptr<CNotifyRoute> route) { route_ = std::move(route); }
  // Starts on a connected descriptor (from a proxy handshake), which the
  // channel owns from now on, also when the start fails.
  virtual int StartOnSocket(int socket, plat::Hwnd owner, plat::ThreadId notify_thread,
                            int peer_speaks_first, const uint8_t* hello, uint32_t hello_length,
                            uint32_t first_data_wait_ms, const char* host, uint16_t port);
  // Sends `request`; when `context.reply_wanted`, waits up to `timeout_ms`
  // for the reply and moves it into `reply`.  1 on success; 0 otherwise, with
  // `*timed_out` 1 when the wait ended without a reply (a quit counts as a
  // time-out).  Mode overrides of 0 use the channel's; a null host takes the
  // first connection.
  virtual int SendRequest(const RecvContext& context, const RequestRecord& request,
                          RequestRecord* reply, int* timed_out, uint32_t timeout_ms,
                          uint32_t cipher_mode, uint32_t compression_mode, int crc_wanted,
                          const char* host, uint16_t port);
  virtual int GetSocket() const;
  virtual uint32_t GetConnectionId() const;
  virtual void SetConnectionId(uint32_t id);
  virtual bool IsConnected() const;
  // The peer has closed or reset the connection (it stays open on our side
  // until it is closed or replaced).
  bool PeerGone() const { return peer_gone_.is_set(); }
  virtual int SetCipherSettings(const uint8_t* key, int key_bits, uint32_t cipher_mode,
                                uint32_t compression_mode);

  // Read statistics.
  uint64_t BytesReceived() const { return bytes_received_.load(); }
  uint32_t ReadEvents() const { return read_events_.load(); }

 protected:
  virtual int Start(plat::Socket socket, plat::Hwnd owner, plat::ThreadId notify_thread,
                    int peer_speaks_first, const uint8_t* hello, uint32_t hello_length,
                    uint32_t first_data_wait_ms, const char* host, uint16_t port,
                    uint32_t connect_timeout_ms, int already_connected);
  virtual int ConnectWithTimeout(const char* host, uint16_t port, uint32_t timeout_ms,
                                 int already_connected);
  virtual std::shared_ptr<ConnectionRecord> CreateConnectionRecord(const char* host,
                                                                   uint16_t port);
  std::shared_ptr<ConnectionRecord> FindConnection(const char* host, uint16_t port);
  std::shared_ptr<ConnectionRecord> FirstConnection();
  virtual int WaitThreadReady();
  virtual int WaitFirstData(ConnectionRecord& record, uint32_t ms);
  void LockAllConnections();
  void FreeAllConnections();

  // Socket thread.
  virtual int OnRead();
  virtual void NotifyError();
  virtual void NotifyClosed();
  void OnMessageComplete(CByteBuffer& assembled) override;
  void OnReplyComplete(CByteBuffer& assembled) override;

  // Sending.  `connection_checked`: the caller has just asked IsConnected,
  // which then is not asked again (it costs a system call).
  int SendRequestOn(const RecvContext& context, const RequestRecord& request,
                    RequestRecord* reply, int* timed_out, uint32_t timeout_ms,
                    uint32_t cipher_mode, uint32_t compression_mode, int crc_wanted,
                    const char* host, uint16_t port, bool connection_checked);
  virtual int SendMessageChunks(ConnectionRecord& record, const CByteBuffer& pieces,
                                bool reply_wanted, bool crc_wanted, bool connection_checked);
  virtual int SendRaw(const uint8_t* bytes, uint32_t length);
  // Bytes sent; stops at an error, or when a would-block is not followed by
  // write-readiness within a second, or at quit.
  virtual size_t SendAll(const uint8_t* bytes, size_t length);

 private:
  void on_readable() override;
  void on_writable() override;
  void on_closed() override;
  void on_error(int error) override;
  void on_wake() override;

  void Post(RecvContext* context, RequestRecord* record);
  void PostSynthetic(uint32_t kind);
  void EnterBusy();
  void LeaveBusy();

  static std::string Key(const char* host, uint16_t port);

  // Transform settings (the key is copied).
  std::array<uint8_t, 32> key_{};
  int key_bits_ = 0;
  bool has_key_ = false;
  uint32_t cipher_mode_;
  uint32_t compression_mode_;
  int always_crc_;
  uint32_t max_chunk_;

  plat::Socket socket_;
  std::atomic<int> socket_fd_{-1};
  std::atomic<uint32_t> connection_id_{0};
  plat::Hwnd owner_ = 0;
  plat::ThreadId notify_thread_ = 0;
  std::shared_ptr<CNotifyRoute> route_;
  bool peer_speaks_first_ = false;
  bool first_read_done_ = false;

  plat::Event quit_{plat::Reset::manual, false};
  // Set by the socket thread when the peer closes or resets the connection.
  plat::Event peer_gone_{plat::Reset::manual, false};
  plat::Event send_ready_{plat::Reset::automatic, false};
  plat::Event thread_ready_{plat::Reset::manual, false};
  std::unique_ptr<plat::SocketWatcher> watcher_;

  std::atomic<uint64_t> bytes_received_{0};
  std::atomic<uint32_t> read_events_{0};

  std::mutex channel_lock_;  // the connection map
  std::map<std::string, std::shared_ptr<ConnectionRecord>> connections_;
  std::shared_ptr<ConnectionRecord> reading_;  // the socket thread's record

  std::mutex send_lock_;  // one message's packets go out together
  std::mutex busy_lock_;
  std::condition_variable busy_cv_;
  int busy_ = 0;
};
