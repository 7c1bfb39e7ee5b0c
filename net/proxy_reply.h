// The checks of a proxy's answers, apart from the socket: each takes the
// reply bytes gathered so far and tells how many the reply has in all and
// whether what arrived refuses the handshake.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

struct ProxyReply {
  size_t need = 0;  // bytes the whole reply has; read on while fewer arrived
  int error = 0;    // the proxy error code when the bytes refuse, else 0
};

// SOCKS4 and SOCKS4A: 8 bytes, {0, 90} granted.
ProxyReply CheckSocks4Reply(std::span<const uint8_t> reply);
// SOCKS5 method choice: 2 bytes; a usable choice is 0 (no authentication), or
// 2 (user and password) when a logon is set.
ProxyReply CheckSocks5MethodReply(std::span<const uint8_t> reply, bool logon);
// SOCKS5 user/password answer: 2 bytes, status 0 accepted.
ProxyReply CheckSocks5AuthReply(std::span<const uint8_t> reply);
// SOCKS5 connect answer: 5 bytes first, then the whole length follows the
// bound address's type (IPv4 10, name 7 + its length, IPv6 22).
ProxyReply CheckSocks5ConnectReply(std::span<const uint8_t> reply);

// HTTP CONNECT answer, checked after every byte: 1 complete (a 2xx status
// line and the blank line that ends the headers), 0 more to read, -1 refused.
int CheckHttpReply(std::string_view text);
