// The game's four seat requests against the loopback game server, whose log
// of each request is an independent decode of its payload.
#include "table/game/game_requester.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/net/game_server_peer.h"
#include "tests/support/fake_game_app.h"
#include "tests/support/words.h"

namespace game_requester_test {

using test::WireWords;

class GameRequesterTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(server.port(), 0) << "the game server did not start";
    requester.EnableEncryption();
    requester.SetNotifyThread(notes.thread());
    requester.SetGameApp(&app);
    requester.SetAutoPlayProbe([this] { return auto_play; });
    int proxy_failed = 0;
    ASSERT_TRUE(requester.Connect("", "127.0.0.1", server.port(), &proxy_failed));
  }
  // The payload of the next request as the server logged it, "" for none.
  std::string Logged(uint32_t id) {
    const std::string line = server.wait_event("request", 3000);
    const std::string head = " 0 " + std::to_string(id) + " ";
    const size_t at = line.find(head);
    if (at == std::string::npos) return "unexpected: " + line;
    return line.substr(at + head.size());
  }

  test::GameServer server;
  test::NotifyCollector notes;
  test::FakeGameApp app;
  CGameRequester requester;
  bool auto_play = true;
};

TEST_F(GameRequesterTest, BodiesAreByteExact) {
  const std::string ident = WireWords({0x11223344, 501, 17, 3});
  struct Case {
    const char* name;
    int (CGameRequester::*send)();
    uint32_t id;
    std::string body;
  } cases[] = {
      {"keep-alive", &CGameRequester::SendKeepAlive, 229521, ident},
      {"deposit short", &CGameRequester::SendDepositShort, 229525,
       ident + WireWords({0, 0, 0, 0, 0})},
      {"deposit ready", &CGameRequester::SendDepositReady, 229526, ident + WireWords({1})},
      {"idle turn", &CGameRequester::SendIdleTurn, 229528, ident},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No reply comes, and none is waited for: sent is success.
    EXPECT_EQ((requester.*c.send)(), 1);
    EXPECT_EQ(Logged(c.id), test::hex(c.body));
  }
}

TEST_F(GameRequesterTest, PreconditionsSendNothing) {
  app.looker = true;
  EXPECT_EQ(requester.SendKeepAlive(), 0);
  EXPECT_EQ(requester.SendDepositReady(), 0);
  app.looker = false;
  auto_play = false;  // the robot's requests wait for automatic play
  EXPECT_EQ(requester.SendDepositShort(), 0);
  EXPECT_EQ(requester.SendDepositReady(), 0);
  EXPECT_EQ(requester.SendIdleTurn(), 0);
  // The keep-alive needs no automatic play: it is the first the server sees.
  EXPECT_EQ(requester.SendKeepAlive(), 1);
  EXPECT_EQ(Logged(229521), test::hex(WireWords({0x11223344, 501, 17, 3})));
}

TEST_F(GameRequesterTest, NoConnectionIsNotSent) {
  requester.Disconnect();
  EXPECT_EQ(requester.SendKeepAlive(), 0);
  EXPECT_EQ(requester.SendIdleTurn(), 0);
}

}  // namespace game_requester_test
