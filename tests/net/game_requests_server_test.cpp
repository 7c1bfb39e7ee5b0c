// The game channel's requests against the loopback game server, whose log of
// each request is an independent decode of its payload.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "net/game_channel.h"
#include "tests/net/game_server_peer.h"
#include "tests/support/fake_game_app.h"
#include "tests/support/temp_folder.h"
#include "tests/support/words.h"

namespace game_requests_server_test {

using test::WireWords;

// Runs a real CGameChannel against a loopback server that each test starts afresh. A test scripts
// the reply with server.command before it makes the call, since a waiting request returns only
// once it is answered or gives up, and then reads back with Logged what arrived.
class GameRequestsServer : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(server.port(), 0) << "the game server did not start";
    channel.EnableEncryption();
    channel.SetNotifyThread(notes.thread());
    channel.SetGameApp(&app);
    int proxy_failed = 0;
    ASSERT_TRUE(channel.Connect("", "127.0.0.1", server.port(), &proxy_failed));
  }

  // The server's log line of the next request with `id`: its data in hex.
  std::string Logged(uint32_t id, int want_reply) {
    // Takes the next request event whatever its id. For Logged(200110, 1) the head is " 1 200110 "
    // and the data is what follows it; on another id or reply flag the whole line comes back
    // behind "unexpected: ", which can't equal a hex string and shows in the failure message.
    const std::string line = server.wait_event("request");
    const std::string head = " " + std::to_string(want_reply) + " " + std::to_string(id) + " ";
    const size_t at = line.find(head);
    if (at == std::string::npos) return "unexpected: " + line;
    return line.substr(at + head.size());
  }

  test::GameServer server;
  test::NotifyCollector notes;
  test::FakeGameApp app;
  // Declared after the app and the notification collector that SetUp hands to it, so it is
  // destroyed before them.
  CGameChannel channel;
  std::string err;
};

TEST_F(GameRequestsServer, EnterReplyFillsTheEnterBlock) {
  std::string block(kEnterReplyBlockBytes, '\0');
  // Steps of 7 run through all 256 byte values before they repeat, so bytes that are shifted,
  // dropped or swapped show up.
  for (size_t i = 0; i < block.size(); ++i) block[i] = char(i * 7 + 1);
  ASSERT_TRUE(server.command("reply 200110 210200 " + test::hex(block)));
  EXPECT_EQ(channel.EnterGame(err), 1) << err;
  EXPECT_EQ(std::string(app.enter_block.begin(), app.enter_block.end()), block);
  EXPECT_EQ(app.calls.back(), "OnEnterReply210200:1096");
  // The room options lack 0x40: the record alone.
  const std::string logged = Logged(200110, 1);
  EXPECT_EQ(logged.size(), 2 * kEnterRecordBytes) << logged;
  EXPECT_EQ(logged.substr(0, 16), test::hex(WireWords({app.user_id, 0x1005})));
}

TEST_F(GameRequestsServer, ChatArrivesAsSent) {
  const std::string text = "\xC4\xE3\xBA\xC3 all";
  EXPECT_EQ(channel.SendChat(text.c_str()), 1);
  std::string expected = WireWords({app.user_id, app.room_id, app.table_no, app.chair});
  // The 12-byte machine text stands in a 32-byte field and the chat text in an 80-byte one, which
  // makes 16 + 32 + 80 = 128 bytes of data.
  expected += std::string("MACHINE-0001") + std::string(20, '\0');
  expected += text + std::string(80 - text.size(), '\0');
  EXPECT_EQ(Logged(201211, 0), test::hex(expected));
}

TEST_F(GameRequestsServer, ShortSafeBoxReplyFillsWhatItHas) {
  ASSERT_TRUE(server.command("reply 200040 10 " + test::hex("abc")));
  uint8_t box[32];
  // A fill that is neither zero nor reply data: the 29 zeros expected behind abc must then have
  // been written by the call.
  std::memset(box, 0x77, sizeof box);
  EXPECT_EQ(channel.QuerySafeBox(err, box), 1) << err;
  EXPECT_EQ(std::string(reinterpret_cast<char*>(box), 32), "abc" + std::string(29, '\0'));
}

TEST_F(GameRequestsServer, ServerTextWithoutNulBecomesTheErrorText) {
  ASSERT_TRUE(server.command("reply 200040 60031 " + test::hex("\xB7\xFE\xCE\xF1")));
  uint8_t box[32] = {};
  EXPECT_EQ(channel.QuerySafeBox(err, box), 0);
  // The reply holds four bytes and no terminator, so the text has to end where the reply's length
  // says.
  EXPECT_EQ(err, "\xB7\xFE\xCE\xF1");
  // The enter request keeps the server's own text over its "no answer".
  ASSERT_TRUE(server.command("reply 200110 60031 " + test::hex("full")));
  EXPECT_EQ(channel.EnterGame(err), 0);
  EXPECT_EQ(err, "full");
}

TEST_F(GameRequestsServer, ClosedAndSilentServers) {
  uint8_t pass[24];
  uint32_t result = 0;
  GameChannelTimings t;
  t.request_unit_ms = 20;  // 10 "seconds" of 20 ms
  channel.SetTimings(t);
  ASSERT_TRUE(server.command("silent 200043"));
  EXPECT_EQ(channel.QuerySafeBoxPassword(err, pass, result), 0);
  EXPECT_EQ(result, kResultTimeout);
  EXPECT_EQ(err, "请求处理超时。");

  channel.Disconnect();
  EXPECT_EQ(channel.QuerySafeBoxPassword(err, pass, result), 0);
  EXPECT_EQ(result, kResultNotConnected);
  EXPECT_EQ(err, "与服务器连接断开。");
  // On the same closed channel EnterGame gives its own no-answer text, where the password query
  // names the lost connection.
  EXPECT_EQ(channel.EnterGame(err), 0);
  EXPECT_EQ(err, "服务器未回应登入请求!");
}

// The fuzz seeds: each waiting request with its normal answer.  Written when
// TAVREL_WRITE_CORPUS names a folder; otherwise checked against the stored
// ones.  Layout: [operation][setup bits][sent][result][reply].
TEST(GameRequestsCorpus, FuzzSeedsAreTheNormalReplies) {
  // The braces choose the initializer-list constructor, so the string starts with three single
  // bytes. query_leave comes to 3 + 4 + 4 = 11 bytes: operation 0, setup 0, sent 1, the code
  // 210030 as a word and the reply word 4.
  auto seed = [](uint8_t op, uint8_t setup, uint32_t code, const std::string& reply) {
    return std::string{char(op), char(setup), 1} + WireWords({code}) + reply;
  };
  // The size follows sizeof(TableRecord), so a change to that struct's size makes the stored
  // table_refresh and enter_finished_table seeds fail until they are written again.
  const std::string table(sizeof(TableRecord), '\x01');
  const std::vector<std::pair<std::string, std::string>> seeds = {
      {"query_leave", seed(0, 0, 210030, WireWords({4}))},
      {"table_refresh", seed(1, 0, 10, table)},
      {"enter_match", seed(2, 0, 210500, std::string(200, '\x02'))},
      {"enter", seed(3, 4, 210200, std::string(kEnterReplyBlockBytes, '\x03'))},
      {"enter_random_table", seed(3, 2, 210210, WireWords({0, 0, 1}) + std::string(300, '\x04'))},
      {"enter_finished_table", seed(3, 0, 210220, table)},
      {"start_check", seed(4, 0, 10, "")},
      {"silver_reward", seed(5, 0, 229604, WireWords({8000}))},
      {"leave", seed(6, 0, 210085, WireWords({30}))},
      {"change_table", seed(7, 0, 210550, "")},
      {"random_start_check", seed(8, 8, 210541, WireWords({100}))},
      {"safe_box", seed(9, 0, 10, std::string(32, '\x05'))},
      {"save", seed(10, 0, 60092, WireWords({500, 200}))},
      {"take_daily", seed(11, 0, 60086, WireWords({400, 1000}))},
      {"take_monthly", seed(11, 0, 60095, WireWords({0, 1, 0xDCD65000, 1}))},
      {"password", seed(12, 0, 10, std::string(24, '\x06'))},
      {"allowance_settings", seed(13, 0, 10, std::string(124, '\x07'))},
      {"allowance", seed(14, 0x10, 10, WireWords({250}))},
      {"allowance2", seed(15, 0, 10, WireWords({250}))},
      {"version", seed(16, 0, 10, WireWords({4, 0}))},
      {"message_state", seed(17, 0, 229500, WireWords({501, 1, 19840330, 0, 0}))},
  };
  // Writing doesn't skip the check below, which still reads the source tree; a run that writes
  // passes only if the stored seeds match by then.
  if (const char* write_to = std::getenv("TAVREL_WRITE_CORPUS")) {
    for (const auto& [name, bytes] : seeds) test::write_text(std::string(write_to) + "/" + name, bytes);
  }
  const char* source = std::getenv("TAVREL_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  for (const auto& [name, bytes] : seeds)
    EXPECT_EQ(test::read_text(std::string(source) + "/fuzz/corpus/game_replies/" + name), bytes)
        << name;
}

}  // namespace game_requests_server_test
