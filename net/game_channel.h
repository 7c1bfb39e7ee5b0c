// The client's one connection to the game server: the socket channel set up
// for this game (cipher on, compression off, 4000-byte chunks, a CRC on every
// packet), the optional proxy from the hall's ini, the connect sequence with
// its hello and version check, and the one synchronous request road with its
// per-request time-outs, result texts and reply-time statistics.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "net/event_socket.h"
#include "net/game_app_services.h"
#include "net/net_channel_base.h"

// Local result codes.
constexpr uint32_t kResultTimeout = 1030;
constexpr uint32_t kResultNotConnected = 1031;
constexpr uint32_t kResultRequestFailed = 10100;
constexpr uint32_t kResultTextReply = 60031;

constexpr uint32_t kRequestVersionCheck = 201001;
constexpr uint32_t kResultDone = 10;

// The enter records: the fixed record, the user field after it, the match form.
constexpr size_t kEnterRecordBytes = 108;
constexpr size_t kEnterUserFieldBytes = 136;
constexpr size_t kEnterRecordExBytes = 176;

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
  // The application every request reads its values through (null until set).
  virtual CGameAppServices* GetGameApp() { return app_; }

  // The requests.  Those that wait for a reply return 1 on the outcome the
  // caller hopes for and 0 otherwise, with the reason in `err_text`; those
  // that do not wait return 1 when sent.  A request whose precondition fails
  // sends nothing and returns 0.
  virtual int QueryLeave(std::string& err_text);
  virtual int Request201140(std::string& err_text);
  // 1 when this client may play; otherwise the text says why and the
  // required version is filled where the server is newer.
  virtual int CheckVersion(std::string& err_text, uint32_t& required_major,
                           uint32_t& required_minor);
  virtual int EnterGameEx(std::string& err_text);
  virtual int EnterGame(std::string& err_text);
  virtual int Request201165(std::string& err_text);
  virtual int TakeSilverReward(std::string& err_text, int32_t amount);
  virtual int SendStartGame();
  virtual int Request201161();
  virtual int Request201120(uint32_t user_id, uint32_t value);
  virtual int LeaveGame(std::string& err_text, uint32_t user_id, uint32_t value);
  virtual int Request201210(const char* text);
  virtual int SendChat(const char* text);
  virtual int CallPlayer(uint32_t user_id);
  virtual int Request201180(uint32_t value);
  virtual int SendPulse();
  virtual int Request201221();
  virtual int ReportMessageState(uint32_t notify_id, const uint8_t* data, uint32_t length);
  virtual int Request201230(uint32_t value);
  virtual int Request201231();
  virtual int Request201232();
  virtual int Request201212(std::span<const uint8_t, 64> reason);
  virtual int AnswerExitRequest(uint32_t user_id, uint32_t answer);
  virtual int AnswerLookOn(uint32_t a, uint32_t b);
  virtual int Request214102();
  virtual int Request214104();
  // The enter records; false when the own user record is missing.
  virtual bool BuildEnterRecordSmall(std::span<uint8_t, kEnterUserFieldBytes> out);
  virtual bool BuildEnterRecord(std::span<uint8_t, kEnterRecordBytes> out);
  virtual bool BuildEnterRecordEx(std::span<uint8_t, kEnterRecordExBytes> out);
  // Copies of an enter reply into the application's records.
  virtual void StoreReplyData(const uint8_t* reply, uint32_t length);
  virtual void StoreReplyData2(const uint8_t* reply, uint32_t length);
  virtual void StoreReplyData3(const uint8_t* reply, uint32_t length);
  virtual int ChangeTable(std::string& err_text);
  virtual int Request201302(std::string& err_text);
  virtual int QuerySafeBox(std::string& err_text, std::span<uint8_t, 32> out);
  virtual int SaveToSafeBox(std::string& err_text, int32_t& amount, uint32_t& result);
  virtual int TakeFromSafeBox(std::string& err_text, int32_t amount, uint32_t check);
  virtual int QuerySafeBoxPassword(std::string& err_text, std::span<uint8_t, 24> out,
                                   uint32_t& result);
  virtual void GetSafeBoxErrorText(std::string& err_text, uint32_t code);
  virtual void GetErrorText(std::string& err_text, uint32_t code);
  virtual int GetAllowanceConfig(std::string& err_text, uint32_t value,
                                 std::span<uint8_t, 124> out);
  virtual int TakeAllowance(std::string& err_text, uint32_t value, uint32_t kind,
                            int32_t& amount);
  virtual int TakeAllowance2(std::string& err_text, uint32_t value, uint32_t kind,
                             int32_t& amount);

  void SetGameApp(CGameAppServices* app) { app_ = app; }

  // What the last enter request (EnterGame, EnterGameEx) came to: whether
  // it was sent, whether the server answered it, and the result code (the
  // local code of a send that failed: 1030 time-out, 1031 not connected,
  // else 0).
  struct EnterAnswer {
    bool asked = false;
    bool answered = false;
    uint32_t result = 0;
  };
  const EnterAnswer& LastEnterAnswer() const { return last_enter_; }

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
  CGameAppServices* app_ = nullptr;
  EnterAnswer last_enter_;

  // One request that waits: sends `payload`, hands the answer to `on_reply`
  // (result, reply, length) and frees it.  `code` receives the result code,
  // the local ones of a failed send included.
  template <class OnReply>
  int Exchange(std::string& err_text, uint32_t id, std::span<const uint8_t> payload,
               OnReply&& on_reply, uint32_t* code = nullptr);
  int SendOnly(uint32_t id, std::span<const uint8_t> payload);
  int TextRequest(uint32_t id, const char* text);
  int SafeBoxTransfer(std::string& err_text, uint32_t id, int32_t& amount, uint32_t check,
                      uint32_t& result);
  int AllowanceRequest(std::string& err_text, uint32_t id, uint32_t value, uint32_t kind,
                       int32_t& amount);
  void CopyIntoTableRecord(const uint8_t* bytes, uint64_t length);
  // An enter request the server did not answer with a reply: its text, 0.
  int EnterNotAnswered(std::string& err_text, uint32_t result);
  // An answered enter request that failed without a text: the server code's
  // text, or one that names the code.
  void NameEnterRefusal(std::string& err_text, uint32_t result);
};
