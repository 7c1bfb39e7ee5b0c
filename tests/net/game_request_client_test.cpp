// The game-message client against the loopback game server, whose log of each
// request is an independent decode of its payload; and server notifications
// pushed through the real channel, then dispatched by the session.
#include "net/game_request_client.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/game_client_session.h"
#include "net/net_log.h"
#include "platform/clock.h"
#include "tests/net/game_server_peer.h"
#include "tests/support/fake_game_app.h"
#include "tests/support/words.h"

namespace game_request_client_test {

using test::WireWords;

const std::string kPrefix = WireWords({0x11223344, 501, 17, 3});

class GameRequestClient : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(server.port(), 0) << "the game server did not start";
    client.EnableEncryption();
    client.SetNotifyThread(notes.thread());
    client.SetGameApp(&app);
    int proxy_failed = 0;
    ASSERT_TRUE(client.Connect("", "127.0.0.1", server.port(), &proxy_failed));
    SetLogCapture([this](std::string_view line) { log.emplace_back(line); });
  }
  void TearDown() override { SetLogCapture(nullptr); }

  // The data of the next request with `id` as the server logged it, in hex.
  std::string Logged(uint32_t id, int want_reply) {
    const std::string line = server.wait_event("request");
    const std::string head = " " + std::to_string(want_reply) + " " + std::to_string(id) + " ";
    const size_t at = line.find(head);
    if (at == std::string::npos) return "unexpected: " + line;
    return line.substr(at + head.size());
  }
  void ShortTimeOuts(uint32_t unit_ms) {
    GameChannelTimings t;
    t.request_unit_ms = unit_ms;
    client.SetTimings(t);
  }

  test::GameServer server;
  test::NotifyCollector notes;
  test::FakeGameApp app;
  CGameRequestClient client;
  std::vector<std::string> log;
  std::string err;
};

TEST_F(GameRequestClient, GameDataGoesOutBehindItsHeader) {
  EXPECT_EQ(client.SendGameData(19840340, 4, "\x01\x02\x03\x04", 0), 0u);
  EXPECT_EQ(Logged(229510, 0),
            test::hex(WireWords({501, 0x11223344, 19840340, 0, 4}) + "\x01\x02\x03\x04"));
  ASSERT_TRUE(server.command("reply 229510 10 -"));
  EXPECT_EQ(client.SendGameData(19840341, 0, nullptr, 1), 10u);
  EXPECT_EQ(Logged(229510, 1), test::hex(WireWords({501, 0x11223344, 19840341, 0, 0})));
}

TEST_F(GameRequestClient, FailedGameDataGives10100) {
  ShortTimeOuts(20);
  ASSERT_TRUE(server.command("silent 229510"));
  EXPECT_EQ(client.SendGameData(19840340, 1, "x", 1), kResultRequestFailed);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("ProcoessRequest Faild,ReQuestid:229510,nResponse:1030"), std::string::npos)
      << log[0];
  // No reply wanted, but nothing can go out: a failure all the same, and no
  // log line (only requests that wanted a reply leave one).
  ASSERT_FALSE(server.wait_event("request").empty());  // the server holds the connection
  ASSERT_TRUE(server.command("close"));
  ASSERT_EQ(notes.wait_for(1).size(), 1u);
  client.Disconnect();  // as the frame does on the closed-connection notice
  EXPECT_EQ(client.SendGameData(19840340, 1, "x", 0), kResultRequestFailed);
  EXPECT_EQ(log.size(), 1u);
}

TEST_F(GameRequestClient, WaitingGameDataGivesTheReplyBlock) {
  ASSERT_TRUE(server.command("reply 229510 10 616263"));
  uint32_t result = 0, length = 2;
  auto reply = client.SendGameDataWait(19840342, result, length, "hi");
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(reply.get()), length), "abc");
  EXPECT_EQ(result, 10u);
  EXPECT_EQ(Logged(229510, 1), test::hex(WireWords({501, 0x11223344, 19840342, 0, 2}) + "hi"));

  ShortTimeOuts(20);
  ASSERT_TRUE(server.command("silent 229510"));
  length = 2;
  EXPECT_EQ(client.SendGameDataWait(19840342, result, length, "hi"), nullptr);
  EXPECT_EQ(result, kResultRequestFailed);
  EXPECT_EQ(length, 0u);
}

TEST_F(GameRequestClient, BidAnswer) {
  ASSERT_TRUE(server.command("reply 221070 10 -"));
  EXPECT_EQ(client.Request221070(7, 8), 1);
  EXPECT_EQ(Logged(221070, 1), test::hex(kPrefix + WireWords({7, 8}) + std::string(16, '\0')));
  ASSERT_TRUE(server.command("reply 221070 0 -"));
  EXPECT_EQ(client.Request221070(7, 8), 0);
}

TEST_F(GameRequestClient, PlayRecordIsSentAsLongAsItsCountSays) {
  std::string record(72, '\x09');
  record.replace(60, 4, WireWords({2}));
  ASSERT_TRUE(server.command("reply 221080 210300 -"));
  EXPECT_EQ(client.Request221080(
                err, std::span(reinterpret_cast<const uint8_t*>(record.data()), record.size())),
            210300u);
  EXPECT_EQ(Logged(221080, 1), test::hex(record));
  // A count below 0 or past the record sends nothing.
  for (uint32_t count : {0xFFFFFFFFu, 3u, 0x40000000u}) {
    record.replace(60, 4, WireWords({count}));
    EXPECT_EQ(client.Request221080(
                  err, std::span(reinterpret_cast<const uint8_t*>(record.data()), record.size())),
              kResultRequestFailed);
  }
  // The pass record goes whole; the next request the server sees is it.
  const std::string pass(kPassRecordBytes, '\x05');
  EXPECT_EQ(client.Request223000(err, std::span<const uint8_t, kPassRecordBytes>(
                                          reinterpret_cast<const uint8_t*>(pass.data()), 56)),
            10u);
  EXPECT_EQ(Logged(223000, 1), test::hex(pass));
}

TEST_F(GameRequestClient, LookOnAskAndAnswer) {
  EXPECT_EQ(client.AskLookOn(), 1);
  EXPECT_EQ(Logged(229550, 0), test::hex(kPrefix + std::string(16, '\0')));
  EXPECT_EQ(client.AnswerLookOn(1, 2), 1);
  EXPECT_EQ(Logged(229560, 0), test::hex(kPrefix + WireWords({1, 2}) + std::string(16, '\0')));
}

TEST_F(GameRequestClient, GameRequestsWaitFiveUnitsOthersTheirOwn) {
  EXPECT_EQ(client.GetRequestTimeout(229510), 5u);
  EXPECT_EQ(client.GetRequestTimeout(220001), 5u);
  EXPECT_EQ(client.GetRequestTimeout(220000), 10u);
  EXPECT_EQ(client.GetRequestTimeout(201125), 10u);
  EXPECT_EQ(client.GetRequestTimeout(200110), 30u);
  // Units of 400 ms.  Each answer is held until the client has given up on
  // its request, which it does after the request's own units and not before
  // (a slow machine only makes the wait longer): five for the game message
  // (2 s), ten for the leave request (4 s).
  ShortTimeOuts(400);
  ASSERT_TRUE(server.command("reply 229510 10 - hold"));
  const uint32_t asked = plat::Clock::tick_ms();
  EXPECT_EQ(client.SendGameData(19840340, 0, nullptr, 1), kResultRequestFailed);
  EXPECT_GE(plat::ticks_since(asked, plat::Clock::tick_ms()), 5u * 400u);
  ASSERT_TRUE(server.command("reply 201125 210086 - hold"));
  const uint32_t left = plat::Clock::tick_ms();
  EXPECT_EQ(client.LeaveGame(err, 0x11223344, 0), 0);
  EXPECT_GE(plat::ticks_since(left, plat::Clock::tick_ms()), 10u * 400u);
  // The game message's late answer comes in while the next leave request
  // waits, and that request still gets its own answer.
  ASSERT_TRUE(server.command("release 229510"));
  ASSERT_TRUE(server.command("reply 201125 210086 -"));
  EXPECT_EQ(client.LeaveGame(err, 0x11223344, 0), 1);
}

// Notifications as the server sends them, through the real channel to a
// thread that collects them, then dispatched on this one.
TEST_F(GameRequestClient, PushedNotificationsReachTheirHandlers) {
  app.Seat(0, 100, "Alice");
  app.Seat(3, 0x11223344, "Player");
  const std::string chat = "hello \xC4\xE3\xBA\xC3";
  const std::string game = WireWords({501, 0x11223344, 19840342, 0, 3}) + "abc";
  // The server pushes on the connection it has taken up: wait for that.
  ASSERT_FALSE(server.wait_event("hello").empty());
  ASSERT_TRUE(server.command("notify 211200 " + test::hex(chat)));
  ASSERT_TRUE(server.command("split 5 229500 " + test::hex(game)));
  ASSERT_TRUE(server.command("burst 3 211300"));
  ASSERT_TRUE(server.command("big 214100 9000"));
  const auto notices = notes.wait_for(6);
  ASSERT_EQ(notices.size(), 6u);
  CGameClientSession session;
  session.SetGameApp(&app);
  for (const auto& n : notices) {
    app.dispatched_body = reinterpret_cast<const uint8_t*>(n.data.data());
    session.Dispatch(n.id, reinterpret_cast<const uint8_t*>(n.data.data()),
                     uint32_t(n.data.size()));
    session.OnDispatched(n.id, reinterpret_cast<const uint8_t*>(n.data.data()),
                         uint32_t(n.data.size()));
  }
  EXPECT_EQ(app.log, (test::CallLog{"host 80000059 body 10", "game OnGameMessage 23",
                                    "game On211300", "game On211300", "game On211300",
                                    "view 80000066 body 9000", "host 80000066 body 9000"}));
  EXPECT_TRUE(log.empty());
  uint32_t last[4];
  session.GetLastNotification(last);
  EXPECT_EQ(last[0], 214100u);
  EXPECT_EQ(last[2], 9000u);
}

}  // namespace game_request_client_test
