/*
 * Opens the client's connection to its game server, directly or through a proxy, and carries
 * synchronous requests over it. LoadProxySettings fills the fields by which Connect picks its
 * road, so it has to run before Connect. SendRequest refuses a lost connection, waits no longer
 * than GetRequestTimeout allows and hands the reply block to the caller. Waits that end in a reply
 * also feed three counters, which TakeReplyStatistics reads and clears. CheckVersion is an
 * ordinary request whose two reply words are compared with the client's own version.
 */
#include "net/game_channel.h"

#include <cstring>

#include "platform/clock.h"
#include "platform/cursor.h"
#include "platform/profile.h"

namespace {

// The channel's fixed AES-128 key.
constexpr uint8_t kGameKey[16] = {0x5a, 0xb3, 0x1c, 0x07, 0xe9, 0x4d, 0x2f, 0x68,
                                  0xa0, 0xc7, 0x13, 0xbe, 0x4d, 0x99, 0x52, 0xf1};

constexpr uint32_t kMaxReportedReplyMs = 60000;

// A null text is stored as empty. strncpy leaves no NUL when the text fills the buffer, hence the
// last write: a 32-byte field keeps at most 31 bytes. `size` must be at least 1, or `size - 1`
// wraps.
void CopyText(char* out, size_t size, const char* text) {
  std::strncpy(out, text ? text : "", size - 1);
  out[size - 1] = '\0';
}

}  // namespace

CGameChannel::CGameChannel(const uint8_t* key, int key_bits, uint32_t cipher_mode,
                           uint32_t compression_mode)
    : CNetChannelBase(key, key_bits, cipher_mode, compression_mode, 1, kMaxChunkSize) {}

// In a destructor the virtual call runs this class's Disconnect, even where a derived class
// overrides it.
CGameChannel::~CGameChannel() {
  // The socket thread calls into this object: it must end before the object
  // is taken apart.
  Disconnect();
}

void CGameChannel::EnableEncryption() {
  SetCipherSettings(kGameKey, 128, kStageModeAes, kStageModePlain);
}

void CGameChannel::Disconnect() {
  // Connect hands the proxy descriptor on to the channel, so a connection can sit in either place;
  // closing both covers each stage.
  proxy_socket_.Close();
  Close();
}

void CGameChannel::LoadProxySettings(const char* ini_path) {
  const std::string_view file = ini_path ? ini_path : "";
  proxy_need_ = plat::profile_int("PROXY", "Need", 0, file);
  proxy_port_ = plat::profile_int("PROXY", "Port", 1080, file);
  proxy_kind_ = plat::profile_int("PROXY", "Sock", 3, file);
  plat::profile_string("PROXY", "Host", "", proxy_host_, sizeof proxy_host_, file);
  plat::profile_string("PROXY", "User", "", proxy_user_, sizeof proxy_user_, file);
  plat::profile_string("PROXY", "pwd", "", proxy_password_, sizeof proxy_password_, file);
}

namespace {

// The system's wait cursor for the whole of a blocking call.
class WaitCursor {
 public:
  // The constructor swaps the cursor and the destructor puts the old one back, so every return of
  // Connect and SendRequest restores it.
  WaitCursor() : previous_(plat::set_cursor(plat::system_cursor(plat::SystemCursor::wait))) {}
  ~WaitCursor() { plat::set_cursor(previous_); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  plat::Cursor previous_;
};

}  // namespace

int CGameChannel::Connect(const char* local_name, const char* host, uint16_t port,
                          int* proxy_failed) {
  WaitCursor wait_cursor;
  // The old connection goes first, so a failed attempt leaves the client without one.
  CNetChannelBase::Close();
  const auto* hello = reinterpret_cast<const uint8_t*>(kHello);
  const uint32_t hello_length = sizeof kHello;  // with the NUL: 21 bytes
  int ok;
  if (proxy_need_ != 0) {
    // The port of a proxy outside 0..65535 cannot be reached.
    const bool usable_port = proxy_port_ >= 0 && proxy_port_ <= 0xFFFF;
    // The range test runs before the cast: port 65616 would otherwise turn into 80.
    if (!usable_port ||
        !proxy_socket_.ConnectThroughProxy(host ? host : "", port, proxy_kind_, proxy_host_,
                                           uint16_t(proxy_port_), proxy_user_, proxy_password_,
                                           timings_.proxy_ms)) {
      proxy_socket_.Close();
      if (proxy_failed) *proxy_failed = 1;
      return 0;
    }
    // From here the socket channel owns the descriptor, and only it closes it.
    ok = StartOnSocket(proxy_socket_.Detach(), 0, notify_thread_, 0, hello, hello_length,
                       timings_.hello_answer_ms, host, port);
  } else {
    ok = CNetChannelBase::Connect(host, port, timings_.connect_ms, 0, notify_thread_, 0, hello,
                                  hello_length, timings_.hello_answer_ms);
  }
  // A failed attempt keeps the port, local name and host of the last successful one.
  if (ok) {
    port_ = port;
    CopyText(local_name_, sizeof local_name_, local_name);
    host_ = host ? host : "";
  }
  return ok;
}

uint32_t CGameChannel::GetRequestTimeout(uint32_t request_id) {
  switch (request_id) {
    case 200110:  // enter table
    case 201220:  // enter match
    case 214000:
    case 214001:
    case 214010:  // allowance
      return 30;
    case kRequestVersionCheck:
      return 15;
    case 201130:  // query leave
      return 5;
    default:
      return 10;
  }
}

// A code without an entry leaves err_text as it was, so a caller that wants to know whether a text
// was found has to clear it first.
void CGameChannel::GetResultText(std::string& err_text, uint32_t code) {
  switch (code) {
    case 1000: err_text = "对象不存在。"; break;
    case 1001: err_text = "对象已存在。"; break;
    case 1010: err_text = "请求处理失败。"; break;
    case 10000: err_text = "不支持的请求。"; break;
    case 210008: err_text = "用户认证失败。"; break;
    case 210010: err_text = "游戏还没有准备好,请稍候再旁观。"; break;
    case 210020: err_text = "没有空余的旁观位置。"; break;
    case 210060:
    case 210070:
    case 210078:
    case 210535: err_text = "进入游戏失败，请重新开始。"; break;
    default: break;
  }
}

int CGameChannel::SendRequest(std::string& err_text, uint32_t request_id, uint32_t& length,
                              const void* data, uint32_t& result, uint8_t*& reply,
                              int want_reply) {
  WaitCursor wait_cursor;
  if (!IsConnected() || PeerGone()) {
    result = kResultNotConnected;
    err_text = "与服务器连接断开。";
    return 0;
  }
  RequestRecord request;
  request.head.id = request_id;
  // `result` is not written here or in the last send failure below; callers set it to 0 beforehand
  // and so see 0 when there is no local code.
  if (length > 0 && !SetRequestData(&request, static_cast<const uint8_t*>(data), length)) {
    err_text = "请求发送失败。";
    return 0;
  }
  RecvContext context;
  context.socket = GetSocket();
  context.reply_wanted = want_reply ? 1 : 0;

  const uint32_t timeout_ms = GetRequestTimeout(request_id) * timings_.request_unit_ms;
  const uint32_t start = plat::Clock::tick_ms();
  RequestRecord answer;
  int timed_out = 0;
  if (!SendRequestOn(context, request, &answer, &timed_out, timeout_ms, 0, 0, 0, nullptr, 0,
                     true)) {
    if (timed_out) {
      result = kResultTimeout;
      err_text = "请求处理超时。";
    } else if (PeerGone()) {
      result = kResultNotConnected;
      err_text = "与服务器连接断开。";
    } else {
      err_text = "请求发送失败。";
    }
    return 0;
  }
  if (want_reply) {
    const uint32_t elapsed = plat::ticks_since(start, plat::Clock::tick_ms());
    reply_time_total_ += elapsed;
    reply_count_ += 1;
    if (elapsed > reply_time_max_) reply_time_max_ = elapsed;
    length = answer.data_length;
    result = answer.head.id;
    reply = answer.data;  // the caller owns the block now
    answer.data = nullptr;
    answer.data_length = 0;
  } else {
    length = 0;
    result = 0;
    reply = nullptr;
  }
  // Returns 0 with `result` still kResultTextReply, which is how EnterNotAnswered tells a server's
  // refusal from a lost connection.
  if (result == kResultTextReply) {
    // The body is a text to show instead of data.
    err_text.assign(reinterpret_cast<const char*>(reply), length);
    const size_t nul = err_text.find('\0');
    if (nul != std::string::npos) err_text.resize(nul);
    delete[] reply;
    reply = nullptr;
    length = 0;
    return 0;
  }
  // May fill err_text although the call returns 1: code 210020 is an answer, yet a refusal.
  GetResultText(err_text, result);
  return 1;
}

int CGameChannel::CheckVersion(std::string& err_text, uint32_t& required_major,
                               uint32_t& required_minor) {
  uint32_t length = 0, result = 0;
  uint8_t* reply = nullptr;
  const int ok = SendRequest(err_text, kRequestVersionCheck, length, nullptr, result, reply, 1);
  // Both version words need 8 bytes. Whatever failed, the busy text replaces the one SendRequest
  // set.
  if (!ok || !reply || length < 8) {
    delete[] reply;
    err_text = "服务器繁忙，请稍候再试。";
    return 0;
  }
  const uint32_t major = ReadU32(reply);
  const uint32_t minor = ReadU32(reply + 4);
  delete[] reply;
  // The major number decides first. Against client 4.0, server 5.1 sets required_major to 5 and
  // leaves required_minor alone; server 4.2 sets only required_minor, to 2.
  if (major == kClientVersionMajor && minor == kClientVersionMinor) return 1;
  if (major > kClientVersionMajor) {
    err_text = "您的游戏程序太旧了,必须下载新的程序才能玩游戏。";
    required_major = major;
  } else if (major < kClientVersionMajor) {
    err_text = "服务正在更新中，请稍候再试。";
  } else if (minor > kClientVersionMinor) {
    err_text = "您的游戏程序需要更新。";
    required_minor = minor;
  } else {
    err_text = "服务正在更新中，请稍候再试。";
  }
  return 0;
}

void CGameChannel::TakeReplyStatistics(uint32_t& average_ms, uint32_t& max_ms) {
  // Whole milliseconds: 3 replies in 700 ms average 233. No replies give 0 instead of a division
  // by zero.
  average_ms = reply_count_ ? reply_time_total_ / reply_count_ : 0;
  max_ms = reply_time_max_;
  if (average_ms > kMaxReportedReplyMs) average_ms = kMaxReportedReplyMs;
  if (max_ms > kMaxReportedReplyMs) max_ms = kMaxReportedReplyMs;
  reply_time_total_ = 0;
  reply_count_ = 0;
  reply_time_max_ = 0;
}
