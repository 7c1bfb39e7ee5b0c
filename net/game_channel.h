// The client's one connection to the game server: the socket channel set up
// for this game (cipher on, compression off, 4000-byte chunks, a CRC on every
// packet), the optional proxy from the hall's ini, the connect sequence with
// its hello and version check, and the one synchronous request road with its
// per-request time-outs, result texts and reply-time statistics.
#pragma once

#include <cstdint>
#include <string>

#include "net/event_socket.h"
#include "net/net_channel_base.h"

// Local result codes.
constexpr uint32_t kResultTimeout = 1030;
constexpr uint32_t kResultNotConnected = 1031;
constexpr uint32_t kResultRequestFailed = 10100;
constexpr uint32_t kResultTextReply = 60031;

constexpr uint32_t kRequestVersionCheck = 201001;

// The client's version, compared with the server's by CheckVersion.
constexpr uint32_t kClientVersionMajor = 4;
constexpr uint32_t kClientVersionMinor = 0;

// The waits of the connect sequence and the unit of the request time-out
// table; tests shorten them.
struct GameChannelTimings {
  uint32_t connect_ms = 10000;
  uint32_t proxy_ms = 10000;
  uint32_t hello_answer_ms = 10000;  // used only when the peer speaks first
  uint32_t request_unit_ms = 1000;   // GetRequestTimeout gives seconds
};

class CGameChannel : public CNetChannelBase {
 public:
  CGameChannel(const uint8_t* key = nullptr, int key_bits = 0, uint32_t cipher_mode = 0,
               uint32_t compression_mode = 0);
  ~CGameChannel() override;

  virtual void EnableEncryption();
  virtual void Disconnect();
  // Non-zero on success.  `proxy_failed` is set to 1 when the proxy could not
  // be reached or refused.
  virtual int Connect(const char* local_name, const char* host, uint16_t port,
                      int* proxy_failed);
  virtual const char* GetProxyHost() const { return proxy_host_; }
  virtual void SetNotifyThread(plat::ThreadId thread) { notify_thread_ = thread; }
  virtual void LoadProxySettings(const char* ini_path);
  // 1 when the server answered (the caller still judges `result`), else 0
  // with `result` and `err_text` telling why.  `length` is the payload length
  // in and the reply length out; `reply` receives a block the caller frees
  // with delete[].
  virtual int SendRequest(std::string& err_text, uint32_t request_id, uint32_t& length,
                          const void* data, uint32_t& result, uint8_t*& reply, int want_reply);
  virtual uint32_t GetRequestTimeout(uint32_t request_id);
  virtual void GetResultText(std::string& err_text, uint32_t code);

  // 1 when this client may play; otherwise the text says why and the
  // required version is filled where the server is newer.
  int CheckVersion(std::string& err_text, uint32_t& required_major, uint32_t& required_minor);

  // The keep-alive's report: average and largest reply time (each capped at
  // 60000 ms); the counters start again.
  void TakeReplyStatistics(uint32_t& average_ms, uint32_t& max_ms);

  void SetTimings(const GameChannelTimings& t) { timings_ = t; }
  const GameChannelTimings& Timings() const { return timings_; }

  uint16_t GetPort() const { return port_; }
  const char* GetLocalName() const { return local_name_; }
  const std::string& GetHost() const { return host_; }
  int GetProxyNeed() const { return proxy_need_; }
  int GetProxyPort() const { return proxy_port_; }
  int GetProxyKind() const { return proxy_kind_; }
  const char* GetProxyUser() const { return proxy_user_; }
  const char* GetProxyPassword() const { return proxy_password_; }
  uint32_t GetReplyCount() const { return reply_count_; }

  // The hello sent once after connecting, with its NUL.
  static constexpr char kHello[] = "Hello! Game Channel.";

 private:
  using CNetChannelBase::Connect;
  using CNetChannelBase::SendRequest;

  uint16_t port_ = 0;
  char local_name_[32] = {};
  std::string host_;
  int proxy_need_ = 0;
  int proxy_port_ = 0;
  int proxy_kind_ = 0;
  char proxy_host_[32] = {};
  char proxy_user_[32] = {};
  char proxy_password_[32] = {};
  plat::ThreadId notify_thread_ = 0;
  CEventSocket proxy_socket_;
  uint32_t reply_time_total_ = 0;
  uint32_t reply_count_ = 0;
  uint32_t reply_time_max_ = 0;
  GameChannelTimings timings_;
};
