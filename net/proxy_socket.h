// A client socket that reaches its destination through a SOCKS4, SOCKS4A,
// SOCKS5 or HTTP CONNECT proxy.  The handshake runs in the calling thread on
// the non-blocking socket: the driver (CEventSocket) waits for the socket's
// events and hands them to OnConnect, OnReceive and OnSend.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/deadline.h"
#include "platform/socket.h"

// Proxy protocol numbers, as kept in the hall's ini.
enum : int {
  kProxyNone = 0,
  kProxySocks4 = 1,
  kProxySocks4a = 2,
  kProxySocks5 = 3,
  kProxyHttp = 4,
};

// Proxy error codes (GetProxyError).
enum : int {
  kProxyOk = 0,
  kProxyConnectFailed = 1,      // the connect to the proxy itself failed
  kProxyProtocolError = 2,      // request not sent whole, refusal, answer out of protocol
  kProxyNoMethod = 3,           // SOCKS5: none of the offered methods accepted
  kProxyUnknownMethod = 4,      // SOCKS5: a method other than 0 or 2 chosen
  kProxyAuthFailed = 5,         // SOCKS5: user/password refused
  kProxyAuthRequired = 6,       // SOCKS5: user/password asked, none set
  kProxyUnresolved = 7,         // SOCKS4: destination name did not resolve locally
};

// Request kinds: 0 = no handshake running.
enum : int { kProxyRequestNone = 0, kProxyRequestConnect = 1 };

class CProxySocket {
 public:
  CProxySocket() = default;
  virtual ~CProxySocket() = default;
  CProxySocket(const CProxySocket&) = delete;
  CProxySocket& operator=(const CProxySocket&) = delete;

  void SetProxyType(int type);
  void SetProxy(int type, std::string_view host, uint16_t port);
  void SetProxyWithLogon(int type, std::string_view host, uint16_t port, std::string_view user,
                         std::string_view password);

  // A fresh TCP socket (an older one is closed first).
  bool Create();
  // Bounds the connect and the name look-ups made by the next Connect.
  void SetWaitLimit(uint32_t ms) { wait_limit_ms_ = ms; }

  // Connects to `host`:`port`, through the proxy when one is set.  1 when the
  // connection stands (and the handshake, if any, has begun), else 0 with the
  // error code set.
  virtual int Connect(std::string_view host, uint16_t port);
  virtual int ConnectToAddress(plat::Ipv4 address, uint16_t port);
  // While a handshake runs both report would-block; after it they carry the
  // tunnelled stream.
  virtual plat::IoResult Send(std::span<const uint8_t> data);
  virtual plat::IoResult Receive(std::span<uint8_t> data);
  virtual void Close();

  int GetProxyError() const { return error_; }
  int GetRequestKind() const { return request_kind_; }
  bool IsOpen() const { return socket_.valid(); }
  // Gives the connected descriptor to a new owner, who closes it (-1: none).
  int Detach();

 protected:
  // Socket notifications, driven by the waiting caller.
  virtual void OnConnect(int error);
  virtual void OnReceive(int error);
  virtual void OnSend(int error);
  // The handshake failed: the error code is set and the socket closed.
  virtual void OnProxyFailed(int request_kind) = 0;

  plat::Socket& socket() { return socket_; }

 private:
  enum class Stage { idle, socks4_reply, socks5_method, socks5_auth, socks5_connect, http_reply };

  int ConnectDirect(plat::Ipv4 address, uint16_t port, const plat::Deadline& deadline);
  int ConnectThroughProxy(uint16_t port, const plat::Deadline& deadline);
  void SendFirstRequest();
  bool SendHandshake(const std::vector<uint8_t>& request, Stage next);
  bool SendSocks5Connect();
  // Reads up to `want` reply bytes in all: 1 complete, 0 waiting, -1 failed.
  int ReadReply(size_t want);
  // Reads until `check` finds the reply whole: 1 whole, 0 waiting, -1 failed
  // (a refusal gives the check's code, a receive failure `read_error`).
  template <class Check>
  int GatherReply(Check check, int read_error);
  void OnSocks4Reply();
  void OnSocks5Method();
  void OnSocks5Auth();
  void OnSocks5Connect();
  void OnHttpByte();
  void FinishHandshake();
  void Fail(int code);

  plat::Socket socket_;
  uint32_t wait_limit_ms_ = 10000;

  std::string dest_name_;
  uint16_t dest_port_ = 0;
  plat::Ipv4 dest_address_{};  // 0 while only the name is known

  std::string reply_text_;          // HTTP
  std::vector<uint8_t> reply_;      // SOCKS
  Stage stage_ = Stage::idle;
  int request_kind_ = kProxyRequestNone;
  int error_ = kProxyOk;

  int proxy_type_ = kProxyNone;
  std::string proxy_host_;
  uint16_t proxy_port_ = 0;
  std::string user_;
  std::string password_;
  bool logon_ = false;
};
