// The socket channel and the game channel against the loopback game server.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "net/crc32_table.h"
#include "net/game_channel.h"
#include "platform/clock.h"
#include "platform/deadline.h"
#include "platform/socket.h"
#include "platform/thread.h"
#include "tests/net/game_server_peer.h"
#include "tests/support/words.h"

namespace game_channel_test {

using test::GameServer;
using test::WireWords;
using test::Notice;
using test::NotifyCollector;

GameChannelTimings Unit(uint32_t ms) {
  GameChannelTimings t;
  t.request_unit_ms = ms;
  return t;
}

class GameChannelTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(server.port(), 0) << "the game server did not start";
    channel.EnableEncryption();
    channel.SetNotifyThread(notes.thread());
    // The table's own seconds: a reply that should come never runs into a
    // time-out on a loaded machine.  Tests of time-outs shorten the unit.
    channel.SetTimings(Unit(1000));
  }

  bool Connect() {
    int proxy_failed = 0;
    return channel.Connect("", "127.0.0.1", server.port(), &proxy_failed) != 0;
  }

  // One request; the reply as text.
  int Request(uint32_t id, const std::string& data, uint32_t& result, std::string& reply,
              std::string& err, int want_reply = 1) {
    uint32_t length = uint32_t(data.size());
    uint8_t* block = nullptr;
    const int ok = channel.SendRequest(err, id, length, data.data(), result, block, want_reply);
    reply.assign(reinterpret_cast<char*>(block), block ? length : 0);
    delete[] block;
    return ok;
  }

  GameServer server;
  NotifyCollector notes;
  CGameChannel channel;
};

TEST_F(GameChannelTest, HelloThenRequestAndReply) {
  ASSERT_TRUE(Connect());
  EXPECT_NE(channel.GetConnectionId(), 0u);
  EXPECT_EQ(channel.GetPort(), server.port());
  EXPECT_EQ(channel.GetHost(), "127.0.0.1");
  // [u32 21]["Hello! Game Channel." NUL], no packet header; nothing comes back.
  EXPECT_EQ(server.wait_event("hello"),
            "hello 15000000" + test::hex(std::string("Hello! Game Channel.", 21)));

  ASSERT_TRUE(server.command("reply 201300 10 " + test::hex("answer")));
  uint32_t result = 0;
  std::string reply, err;
  ASSERT_EQ(Request(201300, "question", result, reply, err), 1);
  EXPECT_EQ(result, 10u);
  EXPECT_EQ(reply, "answer");
  EXPECT_EQ(err, "");
  // Sequences start at 1 on each connection.
  EXPECT_EQ(server.wait_event("request"), "request 1 1 201300 " + test::hex("question"));

  // Without a wanted reply the request is only sent.
  ASSERT_EQ(Request(201400, "", result, reply, err, 0), 1);
  EXPECT_EQ(result, 0u);
  EXPECT_EQ(server.wait_event("request"), "request 2 0 201400 -");
  EXPECT_TRUE(notes.all().empty());
}

TEST_F(GameChannelTest, TimeOutThenALateReplyIsNotTakenForTheNextOne) {
  ASSERT_TRUE(Connect());
  channel.SetTimings(Unit(20));
  // 200 ms time-out.  The first answer is held past it and sent only while
  // the second request waits, just before that request's own answer.
  ASSERT_TRUE(server.command("reply 201300 10 " + test::hex("late") + " hold"));
  ASSERT_TRUE(server.command("reply 201310 10 " + test::hex("own") + " hold"));
  uint32_t result = 0;
  std::string reply, err;
  EXPECT_EQ(Request(201300, "", result, reply, err), 0);
  EXPECT_EQ(result, kResultTimeout);
  EXPECT_EQ(err, "请求处理超时。");
  result = 0;
  err.clear();
  channel.SetTimings(Unit(1000));
  auto releaser = plat::Thread::start("releaser", [&] {
    server.wait_event("request 2 ");
    server.command("release 201300");
    server.command("release 201310");
    return 0u;
  });
  ASSERT_EQ(Request(201310, "", result, reply, err), 1);
  releaser.reset();
  EXPECT_EQ(reply, "own");
  // The late reply raised no error notice: it was dropped quietly.
  EXPECT_TRUE(notes.all().empty());
}

TEST_F(GameChannelTest, PeerGoneDuringAWaitingRequestEndsTheWait) {
  for (const char* how : {"close", "reset"}) {
    SCOPED_TRACE(how);
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(server.command("silent 201300"));
    channel.SetTimings(Unit(60000));  // a 10-minute wait
    auto closer = plat::Thread::start("closer", [&] {
      server.wait_event("request");
      server.command(how);
      return 0u;
    });
    uint32_t result = 0;
    std::string reply, err;
    EXPECT_EQ(Request(201300, "", result, reply, err), 0);
    EXPECT_EQ(result, kResultNotConnected);
    EXPECT_EQ(err, "与服务器连接断开。");
    ASSERT_TRUE(closer->join_for(30000));
    // Nor does the next request go out on the dead connection and wait.
    result = 0;
    EXPECT_EQ(Request(201300, "", result, reply, err), 0);
    EXPECT_EQ(result, kResultNotConnected);
  }
}

TEST_F(GameChannelTest, CloseDuringAWaitingRequestReturnsAsATimeOut) {
  ASSERT_TRUE(Connect());
  ASSERT_TRUE(server.command("silent 201300"));
  channel.SetTimings(Unit(60000));  // a 10-minute wait
  auto closer = plat::Thread::start("closer", [&] {
    server.wait_event("request");
    channel.Disconnect();
    return 0u;
  });
  uint32_t result = 0;
  std::string reply, err;
  EXPECT_EQ(Request(201300, "", result, reply, err), 0);
  EXPECT_EQ(result, kResultTimeout);
  ASSERT_TRUE(closer->join_for(30000));
  EXPECT_EQ(channel.GetConnectionId(), 0u);
  EXPECT_EQ(channel.GetSocket(), -1);
  EXPECT_EQ(Request(201300, "", result, reply, err), 0);
  EXPECT_EQ(result, kResultNotConnected);
  EXPECT_EQ(err, "与服务器连接断开。");
  // Nor is a send without a wanted reply taken for a success.
  result = 0;
  EXPECT_EQ(Request(201400, "", result, reply, err, 0), 0);
  EXPECT_EQ(result, kResultNotConnected);
}

TEST_F(GameChannelTest, SplitAndCoalescedDeliveryGiveWholeNotifications) {
  ASSERT_TRUE(Connect());
  ASSERT_FALSE(server.wait_event("hello").empty());
  const std::string data(300, 'x');
  ASSERT_TRUE(server.command("split 7 211200 " + test::hex(data)));
  ASSERT_TRUE(server.command("burst 40 211300"));
  ASSERT_TRUE(server.command("big 211400 9000"));  // three chunks
  auto got = notes.wait_for(42);
  ASSERT_EQ(got.size(), 42u);
  EXPECT_EQ(got[0].id, 211200u);
  EXPECT_EQ(got[0].data, data);
  EXPECT_EQ(got[0].connection_id, channel.GetConnectionId());
  for (uint32_t i = 0; i < 40; ++i) {
    EXPECT_EQ(got[1 + i].id, 211300u);
    EXPECT_EQ(got[1 + i].data, WireWords({i}));
    EXPECT_EQ(got[1 + i].sequence, i + 2);
  }
  ASSERT_EQ(got[41].data.size(), 9000u);
  EXPECT_EQ(uint8_t(got[41].data[8999]), 8999 % 251);
}

TEST_F(GameChannelTest, ALargeRequestWaitsForRoomAndGoesOutWhole) {
  ASSERT_TRUE(Connect());
  ASSERT_FALSE(server.wait_event("hello").empty());
  // The server stops reading for a moment, so the send runs into a full
  // socket and goes on once there is room again (well within its second).
  ASSERT_TRUE(server.command("stall 300"));
  std::string data(6 << 20, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = char(i % 251);
  uint32_t result = 0;
  std::string reply, err;
  ASSERT_EQ(Request(201300, data, result, reply, err), 1);
  char expected[64];
  std::snprintf(expected, sizeof expected, "request 1 1 201300 size=%zu crc=%08x", data.size(),
                CCrc32Table::Shared().Compute(data.data(), data.size()));
  EXPECT_EQ(server.wait_event("request"), expected);
}

TEST_F(GameChannelTest, BadPacketGivesAnErrorNoticeAndTheChannelStaysOpen) {
  ASSERT_TRUE(Connect());
  ASSERT_FALSE(server.wait_event("hello").empty());
  // A whole packet of kind 3 (L = 57, CRC flag 0).
  std::string bad = WireWords({57, 3, 1, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 1}) + "z";
  // The good notification behind it comes in the same read and is not held
  // back until more data arrives.
  ASSERT_TRUE(server.command("raw " + test::hex(bad) + " 211200 " + test::hex("behind")));
  auto got = notes.wait_for(2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].id, kNotifyConnectionError);
  EXPECT_EQ(got[0].connection_id, channel.GetConnectionId());
  EXPECT_EQ(got[0].data, "");
  EXPECT_EQ(got[1].data, "behind");
  // A reply nobody asked for is bad too.
  ASSERT_TRUE(server.command("reply_seq 9 10 -"));
  got = notes.wait_for(3);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[2].id, kNotifyConnectionError);
  ASSERT_TRUE(server.command("notify 211200 " + test::hex("still here")));
  got = notes.wait_for(4);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[3].data, "still here");
  uint32_t result = 0;
  std::string reply, err;
  EXPECT_EQ(Request(201300, "", result, reply, err), 1);
}

TEST_F(GameChannelTest, PeerCloseAndResetAreReported) {
  struct Case {
    const char* command;
    uint32_t notice;
  } cases[] = {{"close", kNotifyPeerClosed},
               {"reset", kNotifyConnectionError},
               {"close_mid", kNotifyPeerClosed},
               {"reset_mid", kNotifyConnectionError}};
  size_t seen = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    ASSERT_TRUE(Connect());
    ASSERT_FALSE(server.wait_event("hello").empty());
    const uint32_t id = channel.GetConnectionId();
    ASSERT_TRUE(server.command(c.command));
    auto got = notes.wait_for(seen + 1);
    ASSERT_EQ(got.size(), seen + 1);
    EXPECT_EQ(got.back().id, c.notice);
    EXPECT_EQ(got.back().connection_id, id);
    seen = got.size();
    // Nothing more follows (no stream of notices from a dead socket).
    EXPECT_EQ(notes.wait_for(seen + 1, 200).size(), seen);
  }
}

TEST_F(GameChannelTest, ReconnectTakesANewIdAndCountsFromOne) {
  ASSERT_TRUE(Connect());
  const uint32_t first = channel.GetConnectionId();
  uint32_t result = 0;
  std::string reply, err;
  ASSERT_EQ(Request(201300, "", result, reply, err), 1);
  ASSERT_EQ(Request(201300, "", result, reply, err), 1);
  ASSERT_TRUE(server.command("notify 211200 -"));
  ASSERT_EQ(notes.wait_for(1).size(), 1u);

  ASSERT_TRUE(Connect());  // closes the old connection first
  EXPECT_GT(channel.GetConnectionId(), first);
  EXPECT_FALSE(server.wait_event("accepted 2").empty());
  ASSERT_EQ(Request(201300, "", result, reply, err), 1);
  // Message sequence and packet counter both start again at 1.
  EXPECT_EQ(server.wait_event("first counter"), "first counter 1");
  EXPECT_EQ(server.wait_event("request 1 "), "request 1 1 201300 -");
  auto got = notes.all();
  EXPECT_EQ(got[0].connection_id, first);  // the receiver tells old from new
}

TEST_F(GameChannelTest, VersionCheck) {
  ASSERT_TRUE(Connect());
  struct Case {
    std::string reply;
    int ok;
    const char* text;
    uint32_t major, minor;
  } cases[] = {
      {WireWords({4, 0, 0, 0, 0, 0, 0}), 1, "", 0, 0},
      {WireWords({5, 0, 0, 0, 0, 0, 0}), 0, "您的游戏程序太旧了,必须下载新的程序才能玩游戏。", 5, 0},
      {WireWords({4, 1, 0, 0, 0, 0, 0}), 0, "您的游戏程序需要更新。", 0, 1},
      {WireWords({3, 9, 0, 0, 0, 0, 0}), 0, "服务正在更新中，请稍候再试。", 0, 0},
      {WireWords({4, 0xFFFFFFFF, 0, 0, 0, 0, 0}), 0, "您的游戏程序需要更新。", 0, 0xFFFFFFFF},
      {WireWords({4}), 0, "服务器繁忙，请稍候再试。", 0, 0},
      {"", 0, "服务器繁忙，请稍候再试。", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(test::hex(c.reply));
    ASSERT_TRUE(server.command("reply 201001 10 " + (c.reply.empty() ? "-" : test::hex(c.reply))));
    std::string err;
    uint32_t major = 0, minor = 0;
    EXPECT_EQ(channel.CheckVersion(err, major, minor), c.ok);
    EXPECT_EQ(err, c.text);
    EXPECT_EQ(major, c.major);
    EXPECT_EQ(minor, c.minor);
  }
  // No answer at all (within 300 ms).
  channel.SetTimings(Unit(20));
  ASSERT_TRUE(server.command("silent 201001"));
  std::string err;
  uint32_t major = 0, minor = 0;
  EXPECT_EQ(channel.CheckVersion(err, major, minor), 0);
  EXPECT_EQ(err, "服务器繁忙，请稍候再试。");
}

TEST_F(GameChannelTest, ResultCodesAndTexts) {
  ASSERT_TRUE(Connect());
  struct Case {
    uint32_t code;
    std::string body;
    int ok;
    const char* text;
    std::string reply;
  } cases[] = {
      {60031, "abc", 0, "abc", ""},
      {210060, "", 1, "进入游戏失败，请重新开始。", ""},
      {1000, "", 1, "对象不存在。", ""},
      {210010, "", 1, "游戏还没有准备好,请稍候再旁观。", ""},
      {12345, "data", 1, "caller's text", "data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    ASSERT_TRUE(server.command("reply 201300 " + std::to_string(c.code) + " " +
                               (c.body.empty() ? "-" : test::hex(c.body))));
    uint32_t result = 0;
    std::string reply, err = "caller's text";
    uint32_t length = 0;
    uint8_t* block = reinterpret_cast<uint8_t*>(1);
    EXPECT_EQ(channel.SendRequest(err, 201300, length, nullptr, result, block, 1), c.ok);
    EXPECT_EQ(result, c.code);
    EXPECT_EQ(err, c.text);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block), block ? length : 0), c.reply);
    if (c.code == 60031) {
      EXPECT_EQ(block, nullptr);
      EXPECT_EQ(length, 0u);
    }
    delete[] block;
  }
}

TEST(GameChannelTimeOuts, TableOfSeconds) {
  CGameChannel channel;
  const std::pair<uint32_t, uint32_t> cases[] = {
      {200110, 30}, {201220, 30}, {214000, 30}, {214001, 30}, {214010, 30}, {201001, 15},
      {201130, 5},  {201300, 10}, {0, 10},      {214002, 10}, {220001, 10}};
  for (const auto& [id, seconds] : cases) EXPECT_EQ(channel.GetRequestTimeout(id), seconds) << id;
}

TEST_F(GameChannelTest, EachRequestWaitsItsOwnTimeOut) {
  ASSERT_TRUE(Connect());
  // Units of 300 ms: 201130 waits 5 (1.5 s), 201300 10 (3 s).  Each answer
  // is held until the channel has given up on its request, which it does
  // after the request's own units and not before: a slow machine only makes
  // the wait longer.
  channel.SetTimings(Unit(300));
  const std::pair<uint32_t, uint32_t> cases[] = {{201130, 5}, {201300, 10}};
  for (const auto& [id, units] : cases) {
    SCOPED_TRACE(id);
    ASSERT_TRUE(server.command("reply " + std::to_string(id) + " 10 - hold"));
    uint32_t result = 0;
    std::string reply, err;
    const uint32_t asked = plat::Clock::tick_ms();
    EXPECT_EQ(Request(id, "", result, reply, err), 0);
    EXPECT_EQ(result, kResultTimeout);
    EXPECT_GE(plat::ticks_since(asked, plat::Clock::tick_ms()), units * 300u);
    // The late answer is dropped; the next request still gets its own.
    ASSERT_TRUE(server.command("release " + std::to_string(id)));
  }
  ASSERT_TRUE(server.command("reply 201300 10 -"));
  uint32_t result = 0;
  std::string reply, err;
  EXPECT_EQ(Request(201300, "", result, reply, err), 1);
  EXPECT_EQ(result, 10u);
}

TEST_F(GameChannelTest, RealFiveSecondTimeOutOfQueryLeave) {
  ASSERT_TRUE(Connect());
  // The answer is held until the channel has given up, which it does after
  // five real seconds and not before.
  uint32_t result = 0;
  std::string reply, err;
  ASSERT_TRUE(server.command("reply 201130 10 - hold"));
  const uint32_t asked = plat::Clock::tick_ms();
  EXPECT_EQ(Request(201130, "", result, reply, err), 0);
  EXPECT_EQ(result, kResultTimeout);
  EXPECT_GE(plat::ticks_since(asked, plat::Clock::tick_ms()), 5000u);
}

TEST_F(GameChannelTest, ReplyTimeStatistics) {
  uint32_t average = 1, max = 1;
  channel.TakeReplyStatistics(average, max);
  EXPECT_EQ(average, 0u);
  EXPECT_EQ(max, 0u);
  ASSERT_TRUE(Connect());
  // The largest in the middle, so that the last one is not taken for it.
  for (int delay : {100, 600, 200}) {
    ASSERT_TRUE(server.command("reply 201300 10 - " + std::to_string(delay)));
    uint32_t result = 0;
    std::string reply, err;
    ASSERT_EQ(Request(201300, "", result, reply, err), 1);
  }
  EXPECT_EQ(channel.GetReplyCount(), 3u);
  channel.TakeReplyStatistics(average, max);
  // Measured on the real clock: at least the server's delays, and on a
  // loaded machine perhaps much more; an undivided total (900 and up) is not
  // an average.
  EXPECT_GE(average, 299u);
  EXPECT_LT(average, 900u);
  EXPECT_GE(max, 599u);
  EXPECT_LT(max, 600u + 1000u);
  channel.TakeReplyStatistics(average, max);
  EXPECT_EQ(average, 0u);
  EXPECT_EQ(max, 0u);
}

TEST(GameChannelConnect, RefusedConnectFailsAtOnce) {
  uint16_t port;
  {
    auto l = plat::LoopbackListener::open();
    ASSERT_TRUE(l);
    port = l->port();
  }
  CGameChannel channel;
  GameChannelTimings t;
  t.connect_ms = 120000;
  channel.SetTimings(t);
  int proxy_failed = 0;
  const plat::Deadline at_once(30000);  // far below the connect time-out
  EXPECT_EQ(channel.Connect("", "127.0.0.1", port, &proxy_failed), 0);
  EXPECT_FALSE(at_once.passed());
  EXPECT_EQ(proxy_failed, 0);
  EXPECT_EQ(channel.GetConnectionId(), 0u);
  EXPECT_FALSE(channel.IsConnected());
}

TEST(GameChannelConnect, ConnectThatNeverCompletesFailsAtItsTimeOut) {
  auto l = plat::LoopbackListener::open(0);  // a full queue drops handshakes
  ASSERT_TRUE(l);
  auto filler = plat::Socket::tcp();
  ASSERT_TRUE(filler && filler->connect(plat::Ipv4{0x7F000001}, l->port(), 5000));
  CGameChannel channel;
  GameChannelTimings t;
  t.connect_ms = 300;
  channel.SetTimings(t);
  int proxy_failed = 0;
  EXPECT_EQ(channel.Connect("", "127.0.0.1", l->port(), &proxy_failed), 0);
  EXPECT_EQ(channel.GetConnectionId(), 0u);
  EXPECT_EQ(channel.GetSocket(), -1);
}

}  // namespace game_channel_test
