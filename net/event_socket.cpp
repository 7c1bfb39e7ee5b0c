#include "net/event_socket.h"

#include "platform/deadline.h"

int CEventSocket::ConnectThroughProxy(std::string_view host, uint16_t port, int proxy_type,
                                      std::string_view proxy_host, uint16_t proxy_port,
                                      std::string_view user, std::string_view password,
                                      uint32_t timeout_ms) {
  const plat::Deadline deadline(timeout_ms);
  if (proxy_type == kProxyNone) {
    SetProxyType(kProxyNone);
  } else if ((proxy_type == kProxySocks5 || proxy_type == kProxyHttp) && !user.empty()) {
    SetProxyWithLogon(proxy_type, proxy_host, proxy_port, user, password);
  } else {
    SetProxy(proxy_type, proxy_host, proxy_port);
  }
  send_calls_ = 0;
  ready_ = false;
  failed_ = false;
  if (!Create()) return 0;
  SetWaitLimit(deadline.remaining_ms());
  if (!Connect(host, port)) {
    Close();
    return 0;
  }
  // A direct connection stands as soon as the connect succeeded.
  if (proxy_type == kProxyNone) return 1;
  // A refusal ends the wait at once; only silence lasts until the deadline.
  while (!ready_ && !failed_) {
    const uint32_t left = deadline.remaining_ms();
    if (left == 0 || !socket().wait(plat::Want::read, left)) {
      Close();
      return 0;
    }
    OnReceive(0);
  }
  return ready_ ? 1 : 0;
}

void CEventSocket::OnSend(int error) {
  CProxySocket::OnSend(error);
  // The first comes with the connect to the proxy, the second when the
  // handshake is done.
  if (++send_calls_ == 2) ready_ = true;
}

void CEventSocket::OnProxyFailed(int) { failed_ = true; }
