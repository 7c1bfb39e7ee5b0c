// A proxy socket with a blocking connect-through-proxy call, bounded by one
// deadline, for callers that need the tunnel before they go on.
#pragma once

#include "net/proxy_socket.h"

class CEventSocket : public CProxySocket {
 public:
  // Connects to `host`:`port` through the given proxy and runs the handshake.
  // 1 once the tunnel stands; 0 when the connect, the handshake or the wait of
  // `timeout_ms` fails (GetProxyError tells which; 0 there means time-out).
  // Proxy type 0 connects directly.
  int ConnectThroughProxy(std::string_view host, uint16_t port, int proxy_type,
                          std::string_view proxy_host, uint16_t proxy_port,
                          std::string_view user, std::string_view password, uint32_t timeout_ms);

 protected:
  void OnSend(int error) override;
  void OnProxyFailed(int request_kind) override;

 private:
  int send_calls_ = 0;
  bool ready_ = false;
  bool failed_ = false;
};
