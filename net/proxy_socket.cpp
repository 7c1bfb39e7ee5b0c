/*
 * Connects a TCP socket straight to a destination or through a proxy, and then runs the proxy's
 * handshake as a small state machine. ConnectThroughProxy sets request_kind_ and an idle stage;
 * OnConnect sends the first request, and each OnReceive goes to the step chosen by stage_, which
 * gathers a reply, checks it and sends the next request or ends the handshake. While request_kind_
 * is set, Send and Receive report would-block. A request or reply that fails goes through Fail,
 * which closes the socket, sets the error code and tells the derived class.
 */
#include "net/proxy_socket.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "net/base64_coder.h"
#include "net/proxy_reply.h"
#include "platform/deadline.h"

namespace {

// High byte first, the order SOCKS uses: port 8080 (0x1F90) goes out as 1F, then 90.
void put_u16_be(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v >> 8));
  out.push_back(uint8_t(v));
}

void put_u32_be(std::vector<uint8_t>& out, uint32_t v) {
  put_u16_be(out, uint16_t(v >> 16));
  put_u16_be(out, uint16_t(v));
}

std::string dotted(plat::Ipv4 a) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", a.value >> 24, a.value >> 16 & 255,
                a.value >> 8 & 255, a.value & 255);
  return text;
}

}  // namespace

// Changes the type alone: host, port and logon of an earlier SetProxy stay as they were.
void CProxySocket::SetProxyType(int type) { proxy_type_ = type; }

void CProxySocket::SetProxy(int type, std::string_view host, uint16_t port) {
  proxy_type_ = type;
  proxy_host_ = host;
  proxy_port_ = port;
  user_.clear();
  password_.clear();
  logon_ = false;
}

void CProxySocket::SetProxyWithLogon(int type, std::string_view host, uint16_t port,
                                     std::string_view user, std::string_view password) {
  // SetProxy wipes the logon, so it must run before the new user and password are stored.
  SetProxy(type, host, port);
  user_ = user;
  password_ = password;
  logon_ = true;
}

bool CProxySocket::Create() {
  // Close also clears the handshake state, so request_kind_ must be set after Create, not before.
  Close();
  auto s = plat::Socket::tcp();
  if (!s) return false;
  socket_ = std::move(*s);
  return true;
}

int CProxySocket::Connect(std::string_view host, uint16_t port) {
  error_ = kProxyOk;
  // The look-ups and the connect share one wait limit.
  const plat::Deadline deadline(wait_limit_ms_);
  // The local look-up is tried even when a proxy is set. Its failure ends the call for a direct
  // connect and for SOCKS4; the other types carry on with the name.
  auto address = plat::resolve_ipv4(host, deadline.remaining_ms());
  if (proxy_type_ == kProxyNone) {
    if (!address) return 0;
    dest_name_ = host;
    return ConnectDirect(*address, port, deadline);
  }
  if (!address) {
    // SOCKS4A, SOCKS5 and HTTP let the proxy resolve the name; SOCKS4 cannot.
    if (proxy_type_ == kProxySocks4) {
      error_ = kProxyUnresolved;
      plat::set_last_socket_error(EINVAL);
      return 0;
    }
    // Address 0 marks a destination known by name only; the SOCKS request builders test for it and
    // send dest_name_ instead.
    address = plat::Ipv4{0};
  }
  dest_name_ = host;
  dest_address_ = *address;
  return ConnectThroughProxy(port, deadline);
}

int CProxySocket::ConnectToAddress(plat::Ipv4 address, uint16_t port) {
  error_ = kProxyOk;
  const plat::Deadline deadline(wait_limit_ms_);
  // The address is the whole destination: a name from an earlier Connect
  // must not be sent in its place.
  dest_name_ = dotted(address);
  if (proxy_type_ != kProxyNone) {
    dest_address_ = address;
    return ConnectThroughProxy(port, deadline);
  }
  return ConnectDirect(address, port, deadline);
}

int CProxySocket::ConnectDirect(plat::Ipv4 address, uint16_t port, const plat::Deadline& deadline) {
  if (!socket_.valid() && !Create()) return 0;
  if (!socket_.connect(address, port, deadline.remaining_ms())) return 0;
  dest_address_ = address;
  dest_port_ = port;
  OnConnect(0);
  if (socket_.valid()) OnSend(0);  // the write-ready notice that follows a connect
  return 1;
}

int CProxySocket::ConnectThroughProxy(uint16_t port, const plat::Deadline& deadline) {
  if (!socket_.valid() && !Create()) {
    error_ = kProxyConnectFailed;
    return 0;
  }
  auto proxy = plat::resolve_ipv4(proxy_host_, deadline.remaining_ms());
  // The proxy's look-up and connect get what is left of the caller's limit, not a fresh one each.
  if (!proxy || !socket_.connect(*proxy, proxy_port_, deadline.remaining_ms())) {
    error_ = kProxyConnectFailed;
    return 0;
  }
  dest_port_ = port;
  // A set request kind with an idle stage is what OnConnect looks for before it sends the first
  // request.
  request_kind_ = kProxyRequestConnect;
  stage_ = Stage::idle;
  OnConnect(0);
  // A first request that fails closes the socket inside OnConnect, and then no write-ready notice
  // may follow.
  if (socket_.valid()) OnSend(0);
  return 1;
}

plat::IoResult CProxySocket::Send(std::span<const uint8_t> data) {
  error_ = kProxyOk;
  // Caller data sent now would land in the middle of the handshake, so it is put off with the same
  // result as a full socket.
  if (request_kind_ != kProxyRequestNone) return {plat::IoResult::Kind::would_block, 0, EAGAIN};
  return socket_.send(data);
}

plat::IoResult CProxySocket::Receive(std::span<uint8_t> data) {
  error_ = kProxyOk;
  if (request_kind_ != kProxyRequestNone) return {plat::IoResult::Kind::would_block, 0, EAGAIN};
  return socket_.recv(data);
}

void CProxySocket::Close() {
  // error_ is left alone, so GetProxyError still answers after the socket is closed.
  reply_.clear();
  reply_text_.clear();
  stage_ = Stage::idle;
  request_kind_ = kProxyRequestNone;
  socket_.close();
}

int CProxySocket::Detach() { return socket_.release(); }

void CProxySocket::OnConnect(int error) {
  if (error != 0) {
    stage_ = Stage::idle;
    request_kind_ = kProxyRequestNone;
    return;
  }
  // The idle test keeps the first request from going out twice: once it is sent, stage_ names the
  // awaited reply.
  if (request_kind_ != kProxyRequestNone && stage_ == Stage::idle) {
    reply_.clear();
    reply_text_.clear();
    SendFirstRequest();
  }
}

void CProxySocket::OnSend(int) {}

void CProxySocket::SendFirstRequest() {
  switch (proxy_type_) {
    case kProxySocks4:
    case kProxySocks4a: {
      std::vector<uint8_t> req = {4, 1};
      put_u16_be(req, dest_port_);
      // SOCKS4A also sends a locally resolved address as plain SOCKS4 does; the name form serves
      // only when the address is 0.
      if (dest_address_.value != 0 || proxy_type_ == kProxySocks4) {
        put_u32_be(req, dest_address_.value);
        req.push_back(0);  // empty user id
      } else {
        put_u32_be(req, 1);  // 0.0.0.1: the name follows
        req.push_back(0);
        req.insert(req.end(), dest_name_.begin(), dest_name_.end());
        req.push_back(0);
      }
      SendHandshake(req, Stage::socks4_reply);
      return;
    }
    case kProxySocks5: {
      // Version 5, the number of methods, then the methods: with a logon 2 (user and password) and
      // 0 (none), otherwise just 0.
      const std::vector<uint8_t> greeting =
          logon_ ? std::vector<uint8_t>{5, 2, 2, 0} : std::vector<uint8_t>{5, 1, 0};
      SendHandshake(greeting, Stage::socks5_method);
      return;
    }
    case kProxyHttp: {
      // With the name cut at 255 and a 5-digit port, the two lines take at most 549 characters, so
      // 600 bytes hold them and the NUL.
      char head[600];
      const std::string name = dest_name_.substr(0, 255);
      std::snprintf(head, sizeof head, "CONNECT %s:%d HTTP/1.1\r\nHost: %s:%d\r\n", name.c_str(),
                    int(dest_port_), name.c_str(), int(dest_port_));
      std::string text = head;
      if (logon_) {
        const std::string credentials = user_ + ":" + password_;
        std::string b64;
        CBase64Coder coder;
        if (!coder.Encode(reinterpret_cast<const uint8_t*>(credentials.data()),
                          credentials.size(), b64)) {
          Fail(kProxyProtocolError);
          return;
        }
        text += "Authorization: Basic " + b64 + "\r\n";
        text += "Proxy-Authorization: Basic " + b64 + "\r\n";
      }
      text += "\r\n";
      SendHandshake(std::vector<uint8_t>(text.begin(), text.end()), Stage::http_reply);
      return;
    }
    default:
      // No handshake is known for this type: fail now rather than at the
      // caller's time-out.
      Fail(kProxyProtocolError);
      return;
  }
}

bool CProxySocket::SendHandshake(const std::vector<uint8_t>& request, Stage next) {
  const plat::IoResult r = socket_.send(request);
  // A request sent in part counts as failed: no rest is kept to send later.
  if (r.kind != plat::IoResult::Kind::done || r.bytes != request.size()) {
    Fail(kProxyProtocolError);
    return false;
  }
  // The next reply is gathered from zero bytes, and the stage moves on only after the whole
  // request has left.
  reply_.clear();
  stage_ = next;
  return true;
}

bool CProxySocket::SendSocks5Connect() {
  std::vector<uint8_t> req = {5, 1, 0};
  if (dest_address_.value != 0) {
    req.push_back(1);
    put_u32_be(req, dest_address_.value);
  } else {
    // The name's length travels in one byte, so 256 or more cannot be expressed.
    if (dest_name_.empty() || dest_name_.size() > 255) {
      Fail(kProxyProtocolError);
      return false;
    }
    req.push_back(3);
    req.push_back(uint8_t(dest_name_.size()));
    req.insert(req.end(), dest_name_.begin(), dest_name_.end());
  }
  put_u16_be(req, dest_port_);
  return SendHandshake(req, Stage::socks5_connect);
}

int CProxySocket::ReadReply(size_t want) {
  while (reply_.size() < want) {
    uint8_t buf[512];
    // Asks for no more than is missing: with 5 of 18 bytes held, at most 13 are read.
    const size_t n = std::min(sizeof buf, want - reply_.size());
    const plat::IoResult r = socket_.recv(std::span<uint8_t>(buf, n));
    if (r.kind == plat::IoResult::Kind::would_block) return 0;
    // A proxy that hangs up in the middle of a handshake has refused it.
    if (r.kind != plat::IoResult::Kind::done) return -1;
    reply_.insert(reply_.end(), buf, buf + r.bytes);
  }
  return 1;
}

// The check runs first on whatever is held, even nothing, to learn how many bytes to read, and
// again after each read because the need can grow. A SOCKS5 connect answer with an 11-byte name
// needs 5 bytes at first, then 7 + 11 = 18. On 0 the bytes stay in reply_ for the next OnReceive.
template <class Check>
int CProxySocket::GatherReply(Check check, int read_error) {
  // Never more than the reply is read: what follows belongs to the tunnel.
  for (;;) {
    const ProxyReply verdict = check(std::span<const uint8_t>(reply_));
    if (verdict.error != 0) {
      Fail(verdict.error);
      return -1;
    }
    if (reply_.size() >= verdict.need) return 1;
    const int got = ReadReply(verdict.need);
    if (got == 0) return 0;
    if (got < 0) {
      Fail(read_error);
      return -1;
    }
  }
}

void CProxySocket::OnReceive(int error) {
  if (request_kind_ == kProxyRequestNone) return;
  if (error != 0 || stage_ == Stage::idle) {
    // The stage is read before Fail resets it: a socket error while the logon is being answered
    // counts as a refused logon.
    Fail(stage_ == Stage::socks5_auth ? kProxyAuthFailed : kProxyProtocolError);
    return;
  }
  switch (stage_) {
    case Stage::socks4_reply: OnSocks4Reply(); break;
    case Stage::socks5_method: OnSocks5Method(); break;
    case Stage::socks5_auth: OnSocks5Auth(); break;
    case Stage::socks5_connect: OnSocks5Connect(); break;
    case Stage::http_reply: OnHttpByte(); break;
    case Stage::idle: break;
  }
}

void CProxySocket::OnSocks4Reply() {
  if (GatherReply(CheckSocks4Reply, kProxyProtocolError) == 1) FinishHandshake();
}

void CProxySocket::OnSocks5Method() {
  const auto check = [this](std::span<const uint8_t> r) {
    return CheckSocks5MethodReply(r, logon_);
  };
  if (GatherReply(check, kProxyProtocolError) != 1) return;
  // The check has refused choices other than 0 and 2, so past this branch the proxy wants the user
  // and password.
  if (reply_[1] == 0) {
    SendSocks5Connect();
    return;
  }
  if (user_.size() > 255 || password_.size() > 255) {
    Fail(kProxyProtocolError);
    return;
  }
  // Version 1, then user and password, each behind a one-byte length; hence the limit of 255
  // above.
  std::vector<uint8_t> req = {1, uint8_t(user_.size())};
  req.insert(req.end(), user_.begin(), user_.end());
  req.push_back(uint8_t(password_.size()));
  req.insert(req.end(), password_.begin(), password_.end());
  SendHandshake(req, Stage::socks5_auth);
}

void CProxySocket::OnSocks5Auth() {
  if (GatherReply(CheckSocks5AuthReply, kProxyAuthFailed) == 1) SendSocks5Connect();
}

void CProxySocket::OnSocks5Connect() {
  if (GatherReply(CheckSocks5ConnectReply, kProxyProtocolError) == 1) FinishHandshake();
}

void CProxySocket::OnHttpByte() {
  // One byte at a time, so nothing of the tunnelled stream is read here.
  for (;;) {
    uint8_t byte;
    const plat::IoResult r = socket_.recv(std::span<uint8_t>(&byte, 1));
    if (r.kind == plat::IoResult::Kind::would_block) return;
    if (r.kind != plat::IoResult::Kind::done) {
      Fail(kProxyProtocolError);
      return;
    }
    // The text is kept across events, so a header split over several arrivals is judged as a
    // whole.
    reply_text_ += char(byte);
    const int verdict = CheckHttpReply(reply_text_);
    if (verdict < 0) {
      Fail(kProxyProtocolError);
      return;
    }
    if (verdict > 0) {
      FinishHandshake();
      return;
    }
  }
}

void CProxySocket::FinishHandshake() {
  reply_.clear();
  reply_text_.clear();
  stage_ = Stage::idle;
  // Clearing the kind opens Send and Receive to the tunnel, so it must come before the OnSend that
  // invites the caller to write.
  request_kind_ = kProxyRequestNone;
  OnSend(0);
}

void CProxySocket::Fail(int code) {
  // Close resets the request kind, so it is saved here for OnProxyFailed.
  const int kind = request_kind_;
  Close();
  error_ = code;
  OnProxyFailed(kind);
}
