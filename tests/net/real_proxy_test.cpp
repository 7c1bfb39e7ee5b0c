// The handshakes against real proxies from Debian (microsocks for SOCKS5 with
// user and password, tinyproxy for HTTP CONNECT with basic authentication),
// started on loopback by the tests and stopped with them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "net/event_socket.h"
#include "platform/deadline.h"
#include "platform/event.h"
#include "tests/net/proxy_fakes.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace real_proxy_test {

// The far end: greets each tunnel and echoes one line back.
class Destination {
 public:
  // The thread serves a single connection and uses this object through the captured pointer, so a
  // Destination must stay where it was built.
  Destination() {
    if (auto l = plat::LoopbackListener::open()) listener_ = std::move(*l);
    thread_ = plat::Thread::start("destination", [this] {
      // The wait is bounded: if no tunnel arrives in 20 seconds the thread ends and echoed_ stays
      // empty, which fails the comparison instead of hanging the test.
      plat::Socket s = listener_.accept(20000);
      if (!s.valid()) return 1u;
      test::write_all(s, "hello through the proxy\n");
      echoed_ = test::read_until(s, "\n");
      return 0u;
    });
  }
  uint16_t port() const { return listener_.port(); }
  // Joining first makes the thread's write to echoed_ visible here. The 30 seconds outlast the
  // thread's 20-second wait for a connection.
  std::string echoed() {
    thread_->join_for(30000);
    return echoed_;
  }

 private:
  plat::LoopbackListener listener_;
  std::string echoed_;
  // Declared last and therefore destroyed first, while the listener and the string its function
  // uses still exist.
  std::unique_ptr<plat::Thread> thread_;
};

// Proves both directions: the greeting must arrive whole after the handshake, and the answer must
// reach the far end.
void expect_tunnel(CEventSocket& s, Destination& dest) {
  plat::Socket tunnel = plat::Socket::adopt(s.Detach());
  EXPECT_EQ(test::read_until(tunnel, "\n"), "hello through the proxy\n");
  EXPECT_TRUE(test::write_all(tunnel, "and back\n"));
  EXPECT_EQ(dest.echoed(), "and back\n");
}

TEST(RealProxy, MicrosocksSocks5WithUserAndPassword) {
  ASSERT_TRUE(test::have_program("microsocks")) << "install microsocks (scripts/packages)";
  test::Microsocks proxy("player", "s3cret");
  ASSERT_TRUE(proxy.ready());
  const uint16_t port = proxy.port();

  Destination dest;
  CEventSocket s;
  ASSERT_EQ(s.ConnectThroughProxy("127.0.0.1", dest.port(), kProxySocks5, "127.0.0.1", port,
                                  "player", "s3cret", 10000),
            1);
  expect_tunnel(s, dest);

  // A fresh socket with a wrong password. The proxy refuses at the logon, before a destination
  // matters, so it is no obstacle that dest has already served its one connection.
  CEventSocket refused;
  EXPECT_EQ(refused.ConnectThroughProxy("127.0.0.1", dest.port(), kProxySocks5, "127.0.0.1", port,
                                        "player", "wrong", 10000),
            0);
  EXPECT_EQ(refused.GetProxyError(), 5);
}

TEST(RealProxy, TinyproxyHttpConnectWithBasicAuthentication) {
  ASSERT_TRUE(test::have_program("tinyproxy")) << "install tinyproxy-bin (scripts/packages)";
  test::TempFolder dir;
  const uint16_t port = test::free_port();
  test::write_text(dir / "tinyproxy.conf",
                   "Port " + std::to_string(port) +
                       "\nListen 127.0.0.1\nTimeout 30\nMaxClients 8\nAllow 127.0.0.1\n"
                       "BasicAuth player s3cret\nLogLevel Critical\n");
  // With -d tinyproxy stays in the foreground, so the child started here is the proxy itself and
  // can be stopped at the end.
  test::ChildProcess proxy({"tinyproxy", "-d", "-c", dir / "tinyproxy.conf"});
  ASSERT_TRUE(proxy.running());
  // A running process may not have opened its port yet; connecting earlier could fail by chance.
  ASSERT_TRUE(test::wait_listening(port));

  Destination dest;
  CEventSocket s;
  ASSERT_EQ(s.ConnectThroughProxy("127.0.0.1", dest.port(), kProxyHttp, "127.0.0.1", port,
                                  "player", "s3cret", 10000),
            1);
  expect_tunnel(s, dest);

  CEventSocket refused;  // 407 without credentials
  EXPECT_EQ(refused.ConnectThroughProxy("127.0.0.1", dest.port(), kProxyHttp, "127.0.0.1", port,
                                        "", "", 10000),
            0);
  // HTTP has no separate code for a failed logon: a 407 is reported as 2, where SOCKS5 gives 5.
  EXPECT_EQ(refused.GetProxyError(), 2);
  proxy.stop(0);
}

}  // namespace real_proxy_test
