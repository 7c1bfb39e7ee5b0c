/*
 * Judges a proxy's handshake answers from the bytes received so far, without reading a socket
 * itself. The SOCKS checks give the length the answer needs and an error, which stays 0 while too
 * few bytes are there to judge. CheckHttpReply returns 1 for a complete success, 0 while more is
 * needed and -1 for a refusal.
 */
#include "net/proxy_reply.h"

#include <algorithm>

#include "net/proxy_socket.h"

namespace {

constexpr std::string_view kHttpPrefix = "HTTP/";

// An HTTP proxy's answer longer than this is not a CONNECT answer.
constexpr size_t kMaxHttpReply = 8192;

}  // namespace

ProxyReply CheckSocks4Reply(std::span<const uint8_t> reply) {
  ProxyReply r{8, 0};
  if (reply.size() >= 8 && (reply[0] != 0 || reply[1] != 90)) r.error = kProxyProtocolError;
  return r;
}

ProxyReply CheckSocks5MethodReply(std::span<const uint8_t> reply, bool logon) {
  ProxyReply r{2, 0};
  if (reply.size() < 2) return r;
  // Method 0 is no authentication, 2 is user name and password, and 0xFF means the proxy accepted
  // none of those offered.
  if (reply[0] != 5 || reply[1] == 0xFF)
    r.error = kProxyNoMethod;
  else if (reply[1] != 0 && reply[1] != 2)
    r.error = kProxyUnknownMethod;
  else if (reply[1] == 2 && !logon)
    r.error = kProxyAuthRequired;
  return r;
}

ProxyReply CheckSocks5AuthReply(std::span<const uint8_t> reply) {
  ProxyReply r{2, 0};
  if (reply.size() >= 2 && reply[1] != 0) r.error = kProxyAuthFailed;
  return r;
}

ProxyReply CheckSocks5ConnectReply(std::span<const uint8_t> reply) {
  ProxyReply r{5, 0};
  // The fifth byte is needed because a domain name's length stands there.
  if (reply.size() < 5) return r;
  if (reply[0] != 5 || reply[1] != 0) {
    r.error = kProxyProtocolError;
    return r;
  }
  switch (reply[3]) {
    case 1: r.need = 10; break;
    // Four fixed bytes, the length byte, the name and a two-byte port: an 11-byte name needs 18.
    case 3: r.need = 7 + size_t(reply[4]); break;
    case 4: r.need = 22; break;
    default: r.error = kProxyProtocolError; break;
  }
  return r;
}

int CheckHttpReply(std::string_view text) {
  if (text.size() > kMaxHttpReply) return -1;
  // Compares only what has arrived, so "HT" may still grow into an answer while "HX" fails at
  // once.
  const size_t common = std::min(text.size(), kHttpPrefix.size());
  if (text.substr(0, common) != kHttpPrefix.substr(0, common)) return -1;
  const size_t line_end = text.find("\r\n");
  if (line_end != std::string_view::npos) {
    const size_t space = text.find(' ');
    // In "HTTP/1.1 200 OK" the space is at 8 and the '2' at 9; any status starting with 2 passes.
    if (space == std::string_view::npos || space + 1 >= line_end || text[space + 1] != '2')
      return -1;
  }
  return text.size() >= 4 && text.substr(text.size() - 4) == "\r\n\r\n" ? 1 : 0;
}
