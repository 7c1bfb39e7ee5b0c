/*
 * Checks a Base64 encoder and the client side of the SOCKS4, SOCKS4a, SOCKS5 and HTTP CONNECT
 * handshakes against a scripted fake proxy on loopback. A table lists, step by step, the bytes the
 * client must send and the bytes the proxy answers; one parameterized test plays each row and
 * compares the result, the error code and what the proxy received. Successful answers carry tunnel
 * data right behind the handshake, so a client that reads too far is caught. Single tests at the
 * end cover failures without an answer, a reused socket and a handshake still under way.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/base64_coder.h"
#include "net/event_socket.h"
#include "tests/net/proxy_fakes.h"

namespace proxy_socket_test {

using test::FakeProxy;
using test::ProxyStep;

constexpr uint16_t kDestPort = 21478;  // 0x53E6
// The same port in network byte order, as the SOCKS requests carry it: 0x53 * 256 + 0xE6 = 21478.
// The HTTP requests spell it in decimal, so the three forms must change together.
const std::string kPort("\x53\xE6", 2);
// The explicit length is needed because the address contains zero bytes; without it the string
// would end after 0x7F.
const std::string kLocalhost("\x7F\x00\x00\x01", 4);
const std::string kTunnel = "tunnel data";
// A name that never resolves and never reaches a name server: a label longer
// than 63 bytes is refused by the local resolver itself.
const std::string kNoSuchHost = std::string(64, 'n') + ".invalid";

// Builds a binary string from numbers, zero bytes included, which a string literal without a
// length would lose.
std::string b(std::initializer_list<int> bytes) {
  std::string s;
  for (int v : bytes) s += char(v);
  return s;
}

TEST(Base64Coder, StandardAlphabetAndPadding) {
  // Input lengths leave remainders of 0, 1 and 2 modulo 3, giving no, two and one padding
  // characters. The last row reaches the two symbols that differ in the URL alphabet: FB FF splits
  // into the six-bit values 62, 63 and 60, which are '+', '/' and '8'.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""}, {"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj"}, {"abcd", "YWJjZA=="},
      {"abcdef", "YWJjZGVm"}, {"\xFB\xFF", "+/8="}};
  CBase64Coder coder;
  for (size_t i = 0; i < std::size(cases); ++i) {
    std::string out;
    ASSERT_TRUE(coder.Encode(reinterpret_cast<const uint8_t*>(cases[i].first.data()),
                             cases[i].first.size(), out));
    EXPECT_EQ(out, cases[i].second) << cases[i].first;
  }
  // Long input stays on one line (a header value).
  std::string long_out;
  // 60 bytes make 20 groups of three and so exactly 80 characters, beyond the 76 at which MIME
  // encoders break a line.
  const std::string long_in(60, 'x');
  coder.Encode(reinterpret_cast<const uint8_t*>(long_in.data()), long_in.size(), long_out);
  EXPECT_EQ(long_out.size(), 80u);
  EXPECT_EQ(long_out.find('\n'), std::string::npos);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(coder.EncodeToBytes(reinterpret_cast<const uint8_t*>("ab"), 2, bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "YWI=");
}

// One row of the table: how to call the client, the conversation the proxy plays, and the outcome.
struct HandshakeCase {
  const char* name;
  int type;
  std::string user, password, dest;
  std::vector<ProxyStep> steps;
  int result;  // ConnectThroughProxy's
  int error;   // GetProxyError afterwards
  // Given to the fake proxy together with the steps; the rows that set it expect the failure to be
  // noticed without waiting for the time-out.
  bool hang_up = false;
};

// Reads what the proxy sends after the handshake through the handed-over
// descriptor: nothing of it may have been eaten by the handshake.
std::string tunnel_bytes(CEventSocket& s) {
  // Detach gives up the descriptor and adopt takes it over, so the CEventSocket no longer owns the
  // connection after this call.
  plat::Socket tunnel = plat::Socket::adopt(s.Detach());
  return test::read_exact(tunnel, kTunnel.size());
}

// Tunnel bytes begin where the reply ends, and a SOCKS5 reply's length depends on its address
// type: 4 + 4 + 2 = 10 bytes for IPv4, 4 + 1 + 10 + 2 = 17 for the ten-letter name, 4 + 16 + 2 =
// 22 for IPv6. kNoSuchHost has 72 characters, which fit the one length byte; its rows succeed only
// if the name goes to the proxy unresolved.
std::vector<HandshakeCase> Cases() {
  const std::string socks5_connect_ip = b({5, 1, 0, 1}) + kLocalhost + kPort;
  const std::string socks5_ok_ip = b({5, 0, 0, 1, 10, 0, 0, 9, 0x10, 0x20});
  const std::string http_request = "CONNECT 127.0.0.1:21478 HTTP/1.1\r\nHost: 127.0.0.1:21478\r\n\r\n";
  return {
      {"socks4_address", kProxySocks4, "", "", "127.0.0.1",
       {{b({4, 1}) + kPort + kLocalhost + b({0}), b({0, 90, 0, 0, 0, 0, 0, 0}) + kTunnel}}, 1, 0},
      {"socks4a_name", kProxySocks4a, "", "", kNoSuchHost,
       {{b({4, 1}) + kPort + b({0, 0, 0, 1, 0}) + kNoSuchHost + b({0}),
         b({0, 90, 0, 0, 0, 0, 0, 0}) + kTunnel}}, 1, 0},
      {"socks4_refused", kProxySocks4, "", "", "127.0.0.1",
       {{b({4, 1}) + kPort + kLocalhost + b({0}), b({0, 91, 0, 0, 0, 0, 0, 0})}}, 0, 2},
      {"socks4_bad_version", kProxySocks4, "", "", "127.0.0.1",
       {{b({4, 1}) + kPort + kLocalhost + b({0}), b({4, 90, 0, 0, 0, 0, 0, 0})}}, 0, 2},
      {"socks5_no_auth", kProxySocks5, "", "", "127.0.0.1",
       {{b({5, 1, 0}), b({5, 0})}, {socks5_connect_ip, socks5_ok_ip + kTunnel}}, 1, 0},
      {"socks5_name_reply_17_bytes", kProxySocks5, "", "", kNoSuchHost,
       {{b({5, 1, 0}), b({5, 0})},
        {b({5, 1, 0, 3, int(kNoSuchHost.size())}) + kNoSuchHost + kPort,
         b({5, 0, 0, 3, 10}) + "abcdefghij" + kPort + kTunnel}}, 1, 0},
      {"socks5_ipv6_reply_22_bytes", kProxySocks5, "", "", "127.0.0.1",
       {{b({5, 1, 0}), b({5, 0})},
        {socks5_connect_ip, b({5, 0, 0, 4}) + std::string(16, '\x01') + kPort + kTunnel}}, 1, 0},
      {"socks5_logon", kProxySocks5, "user", "secret", "127.0.0.1",
       {{b({5, 2, 2, 0}), b({5, 2})},
        {b({1, 4}) + "user" + b({6}) + "secret", b({1, 0})},
        {socks5_connect_ip, socks5_ok_ip + kTunnel}}, 1, 0},
      {"socks5_logon_not_needed", kProxySocks5, "user", "secret", "127.0.0.1",
       {{b({5, 2, 2, 0}), b({5, 0})}, {socks5_connect_ip, socks5_ok_ip + kTunnel}}, 1, 0},
      {"socks5_no_acceptable_method", kProxySocks5, "", "", "127.0.0.1",
       {{b({5, 1, 0}), b({5, 0xFF})}}, 0, 3},
      {"socks5_wrong_version", kProxySocks5, "", "", "127.0.0.1",
       {{b({5, 1, 0}), b({4, 0})}}, 0, 3},
      {"socks5_other_method", kProxySocks5, "", "", "127.0.0.1",
       {{b({5, 1, 0}), b({5, 1})}}, 0, 4},
      {"socks5_auth_refused", kProxySocks5, "user", "wrong", "127.0.0.1",
       {{b({5, 2, 2, 0}), b({5, 2})}, {b({1, 4}) + "user" + b({5}) + "wrong", b({1, 1})}}, 0, 5},
      {"socks5_auth_hang_up", kProxySocks5, "user", "wrong", "127.0.0.1",
       {{b({5, 2, 2, 0}), b({5, 2})}, {b({1, 4}) + "user" + b({5}) + "wrong", ""}}, 0, 5, true},
      {"socks5_auth_asked_without_user", kProxySocks5, "", "", "127.0.0.1",
       {{b({5, 1, 0}), b({5, 2})}}, 0, 6},
      {"socks5_connect_refused", kProxySocks5, "", "", "127.0.0.1",
       {{b({5, 1, 0}), b({5, 0})}, {socks5_connect_ip, b({5, 5, 0, 1, 0, 0, 0, 0, 0, 0})}}, 0, 2},
      {"socks5_unknown_address_type", kProxySocks5, "", "", "127.0.0.1",
       {{b({5, 1, 0}), b({5, 0})}, {socks5_connect_ip, b({5, 0, 0, 9, 0, 0, 0, 0, 0, 0})}}, 0, 2},
      {"http", kProxyHttp, "", "", "127.0.0.1",
       {{http_request, "HTTP/1.0 200 Connection established\r\nVia: x\r\n\r\n" + kTunnel, true}},
       1, 0},
      {"http_logon", kProxyHttp, "user", "pass", "127.0.0.1",
       {{"CONNECT 127.0.0.1:21478 HTTP/1.1\r\nHost: 127.0.0.1:21478\r\n"
         "Authorization: Basic dXNlcjpwYXNz\r\nProxy-Authorization: Basic dXNlcjpwYXNz\r\n\r\n",
         "HTTP/1.1 200 OK\r\n\r\n" + kTunnel, true}},
       1, 0},
      // The status line alone decides; the proxy then stays silent.
      {"http_407", kProxyHttp, "", "", "127.0.0.1",
       {{http_request, "HTTP/1.1 407 Proxy Authentication Required\r\n", true}}, 0, 2},
      {"http_not_http", kProxyHttp, "", "", "127.0.0.1", {{http_request, "X", true}}, 0, 2},
      {"http_no_space_in_status", kProxyHttp, "", "", "127.0.0.1",
       {{http_request, "HTTP/1.1\r\n", true}}, 0, 2},
      {"http_hang_up", kProxyHttp, "", "", "127.0.0.1", {{http_request, "HTTP/1.1 2", true}}, 0, 2,
       true},
  };
}

class Handshake : public testing::TestWithParam<HandshakeCase> {};

TEST_P(Handshake, AgainstAFakeProxy) {
  const HandshakeCase& c = GetParam();
  FakeProxy proxy(c.steps, c.hang_up);
  CEventSocket s;
  // Failures must end the wait at once: a failure seen only at the time-out
  // would report error 0.
  const int result = s.ConnectThroughProxy(c.dest, kDestPort, c.type, "127.0.0.1", proxy.port(),
                                           c.user, c.password, 20000);
  EXPECT_EQ(result, c.result);
  EXPECT_EQ(s.GetProxyError(), c.error);
  // The requests of the steps joined in order. Comparing the whole conversation also catches a
  // request that is missing, repeated or sent after a refusal.
  std::string expected;
  for (const ProxyStep& step : c.steps) expected += step.expect;
  if (result == 1) {
    EXPECT_EQ(tunnel_bytes(s), kTunnel);
  } else {
    // After a failure the socket must already be closed, before the Close below.
    EXPECT_FALSE(s.IsOpen());
  }
  s.Close();
  EXPECT_EQ(proxy.received(), expected);
}

INSTANTIATE_TEST_SUITE_P(ProxySocket, Handshake, testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProxySocket, Socks4CannotSendAName) {
  // Nobody listens at the proxy's port: reaching for it would give code 1.
  CEventSocket s;
  // A SOCKS4 request has room for four address bytes but not for a name, so the call must fail
  // locally, with code 7 and EINVAL, before it connects.
  EXPECT_EQ(s.ConnectThroughProxy(kNoSuchHost, kDestPort, kProxySocks4, "127.0.0.1",
                                  test::free_port(), "", "", 20000),
            0);
  EXPECT_EQ(s.GetProxyError(), 7);
  EXPECT_EQ(plat::last_socket_error(), EINVAL);
}

TEST(ProxySocket, UnreachableProxyFailsWithCodeOne) {
  uint16_t port;
  {
    // The listener lives just long enough to learn a port number; leaving the block closes it, so
    // the connection that follows is refused.
    auto l = plat::LoopbackListener::open();
    ASSERT_TRUE(l);
    port = l->port();
  }
  CEventSocket s;
  EXPECT_EQ(s.ConnectThroughProxy("127.0.0.1", kDestPort, kProxySocks5, "127.0.0.1", port, "", "",
                                  20000),
            0);
  EXPECT_EQ(s.GetProxyError(), 1);
}

TEST(ProxySocket, SilentProxyFailsAtTheTimeOut) {
  // The step has an empty answer and no hang-up, so nothing but the 300 ms limit can end the wait.
  // Error 0 sets this apart from the failures a proxy reports.
  FakeProxy proxy({{b({5, 1, 0}), ""}});
  CEventSocket s;
  EXPECT_EQ(s.ConnectThroughProxy("127.0.0.1", kDestPort, kProxySocks5, "127.0.0.1", proxy.port(),
                                  "", "", 300),
            0);
  EXPECT_EQ(s.GetProxyError(), 0);
  EXPECT_FALSE(s.IsOpen());
}

TEST(ProxySocket, UnknownProxyTypeFailsAtOnce) {
  // The proxy is reachable and has no steps, so code 2 comes from the type 9 and not from a failed
  // connection, which would be code 1.
  FakeProxy proxy({});
  CEventSocket s;
  EXPECT_EQ(s.ConnectThroughProxy("127.0.0.1", kDestPort, 9, "127.0.0.1", proxy.port(), "", "",
                                  20000),
            0);
  EXPECT_EQ(s.GetProxyError(), 2);
}

TEST(ProxySocket, ConnectToAddressSendsTheAddressNotAnEarlierName) {
  struct Probe : CProxySocket {
    void OnProxyFailed(int) override {}
  } s;
  s.SetProxy(kProxySocks5, "127.0.0.1", test::free_port());
  // Leaves a destination name behind in the socket; the request sent later must carry the address
  // instead of it.
  EXPECT_EQ(s.Connect(kNoSuchHost, kDestPort), 0);  // nobody at the proxy's port
  const std::string request =
      "CONNECT 127.0.0.1:21478 HTTP/1.1\r\nHost: 127.0.0.1:21478\r\n\r\n";
  FakeProxy proxy({{request, "", true}});
  s.SetProxy(kProxyHttp, "127.0.0.1", proxy.port());
  // The failed attempt is followed by a new Create before the socket is used again.
  ASSERT_TRUE(s.Create());
  // The address is given as a number with the first octet highest: 0x7F000001 is 127.0.0.1.
  ASSERT_EQ(s.ConnectToAddress(plat::Ipv4{0x7F000001}, kDestPort), 1);
  s.Close();
  EXPECT_EQ(proxy.received(), request);
}

TEST(ProxySocket, SendAndReceiveWaitWhileTheHandshakeRuns) {
  // The greeting gets no answer, which holds the handshake in the middle while the calls below are
  // made.
  FakeProxy proxy({{b({5, 1, 0}), ""}});
  struct Probe : CProxySocket {
    void OnProxyFailed(int) override {}
  } s;
  s.SetProxy(kProxySocks5, "127.0.0.1", proxy.port());
  ASSERT_TRUE(s.Create());
  ASSERT_EQ(s.Connect("127.0.0.1", kDestPort), 1);
  EXPECT_EQ(s.GetRequestKind(), kProxyRequestConnect);
  uint8_t buf[4] = {};
  // Until the tunnel stands, the caller's data must not mix with the handshake's, so both
  // directions report would_block instead of an error.
  EXPECT_EQ(s.Send(buf).kind, plat::IoResult::Kind::would_block);
  EXPECT_EQ(s.Receive(buf).kind, plat::IoResult::Kind::would_block);
  s.Close();
  // Close also abandons the pending request.
  EXPECT_EQ(s.GetRequestKind(), kProxyRequestNone);
}

}  // namespace proxy_socket_test
