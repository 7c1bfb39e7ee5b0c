// The game channel's proxy settings and its connect through a proxy.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "net/game_channel.h"
#include "tests/net/game_server_peer.h"
#include "tests/net/proxy_fakes.h"
#include "tests/support/temp_folder.h"

namespace game_channel_proxy_test {

// Checks how CGameChannel reads its proxy settings from an ini file and how Connect then behaves
// with a working proxy, an unreachable one and one that is switched off. In the connect tests the
// fixture supplies a game server and a temporary folder, and Settings must run before Connect
// because it writes and loads the ini. Connect returns 1 or 0 and reports a proxy failure through
// a separate out flag, so the tests check both.
TEST(GameChannelProxy, SettingsFromTheHallIni) {
  test::TempFolder dir;
  CGameChannel channel;
  channel.LoadProxySettings((dir / "missing.ini").c_str());
  EXPECT_EQ(channel.GetProxyNeed(), 0);
  EXPECT_EQ(channel.GetProxyPort(), 1080);
  EXPECT_EQ(channel.GetProxyKind(), 3);
  EXPECT_STREQ(channel.GetProxyHost(), "");

  // Need=5 under [Other] must not leak into the proxy values. The mixed case of the section and
  // keys, and the spaces around one equals sign, must not matter.
  test::write_text(dir / "hall.ini",
                   "[Other]\r\nNeed=5\r\n[proxy]\r\nneed = 1\r\nPORT=8080\r\nsock=4\r\n"
                   "Host=" + std::string(40, 'h') + "\r\nUser=player\r\nPWD=s3cret\r\n");
  channel.LoadProxySettings((dir / "hall.ini").c_str());
  EXPECT_EQ(channel.GetProxyNeed(), 1);
  EXPECT_EQ(channel.GetProxyPort(), 8080);
  EXPECT_EQ(channel.GetProxyKind(), 4);
  // A host longer than 31 characters is cut, not rejected: 40 go in, 31 come back.
  EXPECT_EQ(std::string(channel.GetProxyHost()), std::string(31, 'h'));
  EXPECT_STREQ(channel.GetProxyUser(), "player");
  EXPECT_STREQ(channel.GetProxyPassword(), "s3cret");
}

class GameChannelProxyConnect : public testing::Test {
 protected:
  // A fatal failure here keeps the test body from running without a server.
  void SetUp() override { ASSERT_NE(server.port(), 0); }

  // Writes the [PROXY] section and loads it.
  void Settings(CGameChannel& channel, int need, int port, int sock, const std::string& user,
                const std::string& password) {
    test::write_text(dir / "hall.ini", "[PROXY]\nNeed=" + std::to_string(need) +
                                           "\nPort=" + std::to_string(port) +
                                           "\nSock=" + std::to_string(sock) +
                                           "\nHost=127.0.0.1\nUser=" + user + "\npwd=" + password +
                                           "\n");
    channel.LoadProxySettings((dir / "hall.ini").c_str());
    channel.EnableEncryption();
  }

  test::TempFolder dir;
  test::GameServer server;
};

TEST_F(GameChannelProxyConnect, ThroughMicrosocksAndTheSocketIsClosedOnce) {
  ASSERT_TRUE(test::have_program("microsocks"));
  test::Microsocks proxy("player", "s3cret");
  ASSERT_TRUE(proxy.ready());
  // Held by pointer so that reset() can run the destructor while the bystander socket is still
  // open.
  auto channel = std::make_unique<CGameChannel>();
  Settings(*channel, 1, proxy.port(), 3, "player", "s3cret");
  int proxy_failed = 0;
  ASSERT_EQ(channel->Connect("", "127.0.0.1", server.port(), &proxy_failed), 1);
  EXPECT_EQ(proxy_failed, 0);
  // 15000000 is the length 21 (0x15) as a little-endian 32-bit number.
  EXPECT_FALSE(server.wait_event("hello 15000000").empty());
  ASSERT_TRUE(server.command("reply 201300 10 " + test::hex("via proxy")));
  std::string err;
  uint32_t length = 0, result = 0;
  uint8_t* reply = nullptr;
  ASSERT_EQ(channel->SendRequest(err, 201300, length, nullptr, result, reply, 1), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(reply), length), "via proxy");
  // The reply block belongs to the caller.
  delete[] reply;

  // After the first close the descriptor's number is free and is likely
  // given to the next socket; a second close would take that one down.
  channel->Disconnect();
  auto listener = plat::LoopbackListener::open();
  ASSERT_TRUE(listener);
  auto bystander = plat::Socket::tcp();
  ASSERT_TRUE(bystander && bystander->connect(plat::Ipv4{0x7F000001}, listener->port(), 5000));
  // Neither this repeated close nor the destructor after it may touch the bystander's descriptor.
  channel->Disconnect();
  channel.reset();
  plat::Socket far = listener->accept(5000);
  ASSERT_TRUE(far.valid());
  EXPECT_TRUE(test::write_all(*bystander, "alive"));
  EXPECT_EQ(test::read_exact(far, 5), "alive");
}

TEST_F(GameChannelProxyConnect, UnreachableProxySetsTheFlag) {
  CGameChannel channel;
  Settings(channel, 1, test::free_port(), 3, "", "");
  int proxy_failed = 0;
  // The game server itself is listening, so a silent fallback to a direct connection would return
  // 1 here.
  EXPECT_EQ(channel.Connect("", "127.0.0.1", server.port(), &proxy_failed), 0);
  EXPECT_EQ(proxy_failed, 1);
  EXPECT_STREQ(channel.GetProxyHost(), "127.0.0.1");
  EXPECT_EQ(channel.GetPort(), 0);
  EXPECT_EQ(channel.GetConnectionId(), 0u);
}

TEST_F(GameChannelProxyConnect, WithoutNeedTheProxyIsNotUsed) {
  CGameChannel channel;
  // With the same kind of dead port as above, Connect can succeed only by going straight to the
  // server.
  Settings(channel, 0, test::free_port(), 3, "", "");  // nobody listens there
  int proxy_failed = 0;
  EXPECT_EQ(channel.Connect("", "127.0.0.1", server.port(), &proxy_failed), 1);
  EXPECT_EQ(proxy_failed, 0);
  EXPECT_FALSE(server.wait_event("hello").empty());
}

}  // namespace game_channel_proxy_test
