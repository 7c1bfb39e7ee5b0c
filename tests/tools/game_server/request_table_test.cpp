// Every request a table client sends, walked against the running server: each
// is answered or refused with a shown message, none is unknown.  Then the
// talk at the table and leaving a running game, through the request handler
// on a time the test sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "net/packet_records.h"
#include "tests/tools/game_server/server_client.h"
#include "tools/game_server/game_server.h"
#include "tools/game_server/request_handler.h"

namespace gs = game_server;
using test::ServerClient;

namespace request_table_test {

constexpr int32_t kRoom = 1001;
constexpr int32_t kLooker = 20001;

int32_t W(const gs::Bytes& b, size_t i) { return gs::BodyWord(b, i); }

gs::TableDescription Table() {
  gs::TableDescription d = gs::DefaultTableDescription();
  d.lookers.push_back(gs::TableLooker{kLooker, 0, "looker"});
  return d;
}

// A well-formed payload of the entry's size: the prefix, and what the
// request carries beyond it.
gs::Bytes Payload(const gs::RequestEntry& e, int32_t user, int chair) {
  gs::Bytes b(e.bytes, 0);
  if (e.id == gs::kRequestGameMessage) {
    // The client's "present" game message, no body.
    gs::SetBodyWord(b, 0, kRoom);
    gs::SetBodyWord(b, 1, user);
    gs::SetBodyWord(b, 2, int32_t(gs::kMsgPresent));
    return b;
  }
  if (e.id == gs::kRequestEnter) return ServerClient::EnterRecord(user, kRoom, 1, chair, false);
  if (b.size() >= 16) {
    gs::SetBodyWord(b, 0, user);
    gs::SetBodyWord(b, 1, kRoom);
    gs::SetBodyWord(b, 2, 1);
    gs::SetBodyWord(b, 3, chair);
  }
  if (e.id == gs::kRequestChat || e.id == gs::kRequestTextMessage)
    std::memcpy(b.data() + 48, "hello", 5);
  if (e.id == gs::kRequestCallPlayer) gs::SetBodyWord(b, 4, 10002);
  return b;
}

class RequestTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gs::ServerConfig config;
    config.table = Table();
    config.log = [this](const std::string& line) {
      std::lock_guard<std::mutex> lock(mutex);
      log.push_back(line);
    };
    server = std::make_unique<gs::CGameServer>(config);
    ASSERT_TRUE(server->StartThread());
  }
  void TearDown() override { server->Stop(); }

  void Enter(ServerClient& c, int32_t user, int chair, bool looker) {
    ASSERT_TRUE(c.Connect(server->Port()));
    ASSERT_TRUE(c.Request(gs::kRequestVersion, {}));
    auto r = c.Request(gs::kRequestEnter, ServerClient::EnterRecord(user, kRoom, 1, chair, looker));
    ASSERT_TRUE(r);
    ASSERT_EQ(r->code, gs::kEnterBeforeGame);
  }
  std::vector<std::string> Lines(const std::string& part) {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<std::string> out;
    for (const std::string& l : log)
      if (l.find(part) != std::string::npos) out.push_back(l);
    return out;
  }

  std::unique_ptr<gs::CGameServer> server;
  std::mutex mutex;
  std::vector<std::string> log;
};

TEST_F(RequestTableTest, EveryRequestIsAnsweredOrRefusedWithAMessage) {
  ServerClient player, looker;
  Enter(player, 10001, 0, false);
  Enter(looker, kLooker, 0, true);
  // The start begins a game (the robots fill the table); leaving it, last.
  std::vector<gs::RequestEntry> walk(gs::RequestTable().begin(), gs::RequestTable().end());
  std::stable_partition(walk.begin(), walk.end(),
                        [](const gs::RequestEntry& e) { return e.id != gs::kRequestForceExit; });
  for (const gs::RequestEntry& e : walk) {
    if (e.id == gs::kRequestEnter) continue;  // entered above; a second is refused
    SCOPED_TRACE(e.name);
    const bool fromLooker = e.id == gs::kRequestAskLookOn;
    ServerClient& c = fromLooker ? looker : player;
    const gs::Bytes payload = Payload(e, fromLooker ? kLooker : 10001, 0);
    while (c.Next(1)) {
    }
    if (e.reply) {
      const std::optional<test::Reply> r = c.Request(e.id, payload);
      ASSERT_TRUE(r) << "no answer";
      if (e.service == gs::RequestService::kHallOnly) {
        EXPECT_EQ(r->code, e.failure);
      }
    } else {
      ASSERT_TRUE(c.Send(e.id, payload));
    }
    // The version check behind it: the request and its notices came first.
    ASSERT_TRUE(c.Request(gs::kRequestVersion, {}));
    if (e.service == gs::RequestService::kHallOnly) {
      // The sender's chat box says why nothing happens.
      bool line = false;
      while (const std::optional<gs::Notice> n = c.Next(1))
        line = line || (n->id == gs::kNoticeChat && W(n->body, 2) == gs::kChatKindSystem);
      EXPECT_TRUE(line);
    }
  }
  EXPECT_TRUE(Lines("unknown request").empty());
  // An id no table client sends is still refused, with its log line.
  ASSERT_TRUE(player.Send(201999, gs::Bytes(32, 0)));
  ASSERT_TRUE(player.Request(gs::kRequestVersion, {}));
  EXPECT_EQ(Lines("unknown request").size(), 1u);
}

TEST_F(RequestTableTest, AChatLineReachesEveryoneAtTheTableTheSenderToo) {
  ServerClient a, b, looker;
  Enter(a, 10001, 0, false);
  Enter(b, 10004, 3, false);
  Enter(looker, kLooker, 0, true);
  gs::Bytes chat = Payload(*gs::FindRequest(gs::kRequestChat), 10004, 3);
  std::memcpy(chat.data() + 48, "/:hi", 5);  // an emoticon is a chat line
  ASSERT_TRUE(b.Send(gs::kRequestChat, chat));
  for (ServerClient* c : {&a, &b, &looker}) {
    const std::optional<gs::Notice> n = c->WaitFor(gs::kNoticeChat);
    ASSERT_TRUE(n);
    EXPECT_EQ(W(n->body, 0), 10004);
    EXPECT_EQ(W(n->body, 2), gs::kChatKindPlayer);
    // The words between the server's head and a line end, as the client cuts
    // them for the bubble and the chat line.
    ASSERT_EQ(n->body.size(), gs::kChatHeadBytes + 12);
    EXPECT_STREQ(reinterpret_cast<const char*>(n->body.data() + gs::kChatHeadBytes),
                 "<c=0>/:hi\r\n");
  }
}

// ---- the handler without sockets, on the test's time ----------------------------------

class HandlerTest : public ::testing::Test {
 protected:
  HandlerTest()
      : handler(Table(), Options(), [this](const std::string& line) { log.push_back(line); }) {}
  static gs::TableOptions Options() {
    gs::TableOptions o;
    o.seed = 7;
    return o;
  }
  gs::ClientSlot& Enter(int32_t user, int chair, bool looker) {
    gs::ClientSlot& c = handler.AddClient();
    const gs::Bytes r = ServerClient::EnterRecord(user, kRoom, 1, chair, looker);
    EXPECT_EQ(Send(c, gs::kRequestEnter, r), gs::kEnterBeforeGame);
    return c;
  }
  uint32_t Send(gs::ClientSlot& c, uint32_t id, const gs::Bytes& data) {
    uint32_t code = 0;
    gs::Bytes reply;
    handler.Handle(c, id, data.data(), data.size(), true, code, reply);
    return code;
  }
  uint32_t Chat(gs::ClientSlot& c, const char* text) {
    gs::Bytes b = Payload(*gs::FindRequest(gs::kRequestChat), c.userId, c.chair);
    std::fill(b.begin() + 48, b.end(), 0);
    std::memcpy(b.data() + 48, text, std::min<size_t>(std::strlen(text), 80));
    return Send(c, gs::kRequestChat, b);
  }
  static int Count(const gs::ClientSlot& c, uint32_t id) {
    return int(std::count_if(c.outbox.begin(), c.outbox.end(),
                             [id](const gs::Notice& n) { return n.id == id; }));
  }
  void StartGame() {
    for (gs::ClientSlot& c : handler.Clients())
      if (c.entered && !c.looker) {
        std::string why;
        ASSERT_EQ(handler.Table().OnReady(c.chair, why), gs::kDone) << why;
      }
    ASSERT_TRUE(handler.Table().Running());
  }

  std::vector<std::string> log;
  gs::CRequestHandler handler;
};

TEST_F(HandlerTest, ChatRulesAreKeptAgainByTheServer) {
  gs::ClientSlot& a = Enter(10001, 0, false);
  handler.SetNow(1000);
  struct Case {
    const char* what;
    uint32_t at;
    const char* text;
    uint32_t code;
  };
  const std::string full(80, 'x');  // no room for the end
  const Case cases[] = {
      {"first line", 1000, "one", gs::kDone},
      {"too soon after it", 2999, "two", gs::kRefused},
      {"after the interval", 3000, "three", gs::kDone},
      {"empty", 9000, "", gs::kBadRequest},
      {"field without its end", 9000, full.c_str(), gs::kBadRequest},
      {"a refused line does not count", 9000, "four", gs::kDone},
  };
  for (const Case& c : cases) {
    handler.SetNow(c.at);
    EXPECT_EQ(Chat(a, c.text), c.code) << c.what;
  }
  EXPECT_EQ(Count(a, gs::kNoticeChat), 3);
  // In another user's name: refused.
  gs::Bytes forged = Payload(*gs::FindRequest(gs::kRequestChat), 10002, 0);
  std::memcpy(forged.data() + 48, "me", 2);
  handler.SetNow(20000);
  EXPECT_EQ(Send(a, gs::kRequestChat, forged), gs::kRefused);
}

TEST_F(HandlerTest, LeavingARunningGameTheRobotsAgreeAndTakeTheChair) {
  gs::ClientSlot& leaver = Enter(10001, 0, false);
  gs::ClientSlot& other = Enter(10004, 3, false);
  gs::ClientSlot& looker = Enter(kLooker, 0, true);
  gs::Bytes exit = Payload(*gs::FindRequest(gs::kRequestForceExit), 10001, 0);
  // Before a game: nothing to leave.
  EXPECT_EQ(Send(leaver, gs::kRequestForceExit, exit), gs::kRefused);
  StartGame();
  for (gs::ClientSlot& c : handler.Clients()) c.outbox.clear();

  std::memcpy(exit.data() + 20, "家里有事", std::strlen("家里有事"));
  ASSERT_EQ(Send(leaver, gs::kRequestForceExit, exit), gs::kDone);
  // The other player sees the request with its reason; four robots agreed.
  ASSERT_EQ(Count(other, gs::kNoticeExitRequest), 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(other.outbox[0].body.data() + 20), "家里有事");
  EXPECT_EQ(Count(other, gs::kNoticeExitAnswer), 4);
  EXPECT_EQ(Count(looker, gs::kNoticeExitRequest), 0);
  EXPECT_EQ(Count(leaver, gs::kNoticeGameLeft), 0);
  EXPECT_EQ(Send(leaver, gs::kRequestForceExit, exit), gs::kRefused);  // one at a time

  gs::Bytes answer = Payload(*gs::FindRequest(gs::kRequestAnswerExit), 10004, 3);
  gs::SetBodyWord(answer, 4, 10001);
  gs::SetBodyWord(answer, 5, 1);
  ASSERT_EQ(Send(other, gs::kRequestAnswerExit, answer), gs::kDone);
  // Everybody sees the answer; the leaver's game is over, its chair a robot's.
  EXPECT_EQ(Count(leaver, gs::kNoticeExitAnswer), 5);
  EXPECT_EQ(Count(looker, gs::kNoticeExitAnswer), 5);
  ASSERT_EQ(Count(leaver, gs::kNoticeGameLeft), 1);
  EXPECT_TRUE(leaver.left);
  EXPECT_FALSE(handler.Table().HasClient(0));
  EXPECT_EQ(Send(other, gs::kRequestAnswerExit, answer), gs::kRefused);  // answered

  // Gone: the others hear of no lost connection, and the game runs out.
  for (gs::ClientSlot& c : handler.Clients()) c.outbox.clear();
  handler.RemoveClient(leaver.id);
  EXPECT_EQ(Count(other, gs::kNoticePlayerOffline), 0);
}

TEST_F(HandlerTest, ARefusedExitRequestEndsIt) {
  gs::ClientSlot& leaver = Enter(10001, 0, false);
  gs::ClientSlot& other = Enter(10004, 3, false);
  StartGame();
  const gs::Bytes exit = Payload(*gs::FindRequest(gs::kRequestForceExit), 10001, 0);
  ASSERT_EQ(Send(leaver, gs::kRequestForceExit, exit), gs::kDone);
  gs::Bytes answer = Payload(*gs::FindRequest(gs::kRequestAnswerExit), 10004, 3);
  gs::SetBodyWord(answer, 4, 10001);
  ASSERT_EQ(Send(other, gs::kRequestAnswerExit, answer), gs::kDone);  // 0: refused
  EXPECT_FALSE(leaver.left);
  EXPECT_TRUE(handler.Table().HasClient(0));
  // A new request may be made.
  EXPECT_EQ(Send(leaver, gs::kRequestForceExit, exit), gs::kDone);
}

TEST_F(HandlerTest, APlayerGoneBeforeAnsweringLeavesTheAnswerToTheRobots) {
  gs::ClientSlot& leaver = Enter(10001, 0, false);
  gs::ClientSlot& other = Enter(10004, 3, false);
  StartGame();
  const gs::Bytes exit = Payload(*gs::FindRequest(gs::kRequestForceExit), 10001, 0);
  ASSERT_EQ(Send(leaver, gs::kRequestForceExit, exit), gs::kDone);
  EXPECT_FALSE(leaver.left);
  handler.RemoveClient(other.id);
  EXPECT_TRUE(leaver.left);
  EXPECT_EQ(Count(leaver, gs::kNoticeGameLeft), 1);
}

// ---- the sender's chair and the refusals' codes ------------------------------------------

TEST(RequestTable, ChairWordsLieInsideThePayloadAndHallRequestsFail) {
  for (const gs::RequestEntry& e : gs::RequestTable()) {
    SCOPED_TRACE(e.name);
    if (e.chairWord >= 0) {
      EXPECT_LE(size_t(e.chairWord + 1) * 4, e.bytes);
    }
    if (e.service == gs::RequestService::kHallOnly) {
      EXPECT_NE(e.failure, 0u);
      EXPECT_NE(e.failure, gs::kDone);
    }
  }
}

// A request whose chair word names another chair than the connection's is
// refused before it does anything; a request only a hall serves fails with
// its code whether the sender waits for the answer or not.
TEST_F(HandlerTest, AnotherChairsRequestIsRefusedAndAHallRequestNeverSucceeds) {
  gs::ClientSlot& player = Enter(10001, 0, false);
  for (const gs::RequestEntry& e : gs::RequestTable()) {
    if (e.chairWord < 0) continue;
    SCOPED_TRACE(e.name);
    gs::Bytes b = Payload(e, 10001, 0);
    gs::SetBodyWord(b, size_t(e.chairWord), 2);
    log.clear();
    EXPECT_EQ(Send(player, e.id, b), gs::kRefused);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("for another chair"), std::string::npos) << log[0];
  }
  for (const gs::RequestEntry& e : gs::RequestTable()) {
    if (e.service != gs::RequestService::kHallOnly) continue;
    SCOPED_TRACE(e.name);
    const gs::Bytes b = Payload(e, 10001, 0);
    for (const bool wanted : {true, false}) {
      uint32_t code = 0;
      gs::Bytes reply;
      EXPECT_EQ(handler.Handle(player, e.id, b.data(), b.size(), wanted, code, reply), wanted);
      EXPECT_EQ(code, e.failure);
    }
  }
  // The match information asked with an answer wanted, as the table window
  // may: a failure.
  const gs::Bytes info = Payload(*gs::FindRequest(gs::kRequestMatchInfo), 10001, 0);
  EXPECT_NE(Send(player, gs::kRequestMatchInfo, info), gs::kDone);
}

// After a forced exit the others learn at the game's end that the seat is
// empty: not while the game runs (the clients act on it only between games),
// once, with the user, the chair, the table and the agreement.
TEST_F(HandlerTest, AForcedExitEmptiesTheSeatForTheOthersAtTheGamesEnd) {
  gs::ClientSlot& leaver = Enter(10001, 0, false);
  gs::ClientSlot& other = Enter(10004, 3, false);
  gs::ClientSlot& looker = Enter(kLooker, 0, true);
  StartGame();
  handler.Table().SetAutoPlay(3, true);  // the game runs out by the robots
  const gs::Bytes exit = Payload(*gs::FindRequest(gs::kRequestForceExit), 10001, 0);
  ASSERT_EQ(Send(leaver, gs::kRequestForceExit, exit), gs::kDone);
  ASSERT_TRUE(leaver.left);
  handler.RemoveClient(leaver.id);
  EXPECT_EQ(Count(other, gs::kNoticeSeatLeft), 0);
  uint32_t now = 0;
  for (int i = 0; i < 2000 && handler.Table().Running(); ++i) {
    EXPECT_EQ(Count(other, gs::kNoticeSeatLeft), 0);
    handler.Tick(now += 1000);
  }
  ASSERT_FALSE(handler.Table().Running());
  for (gs::ClientSlot* c : {&other, &looker}) {
    ASSERT_EQ(Count(*c, gs::kNoticeSeatLeft), 1);
    // After the game's end.
    auto over = std::find_if(c->outbox.begin(), c->outbox.end(),
                             [](const gs::Notice& n) { return n.id == gs::kNoticeRoundOver; });
    auto left = std::find_if(c->outbox.begin(), c->outbox.end(),
                             [](const gs::Notice& n) { return n.id == gs::kNoticeSeatLeft; });
    EXPECT_LT(over - c->outbox.begin(), left - c->outbox.begin());
    ASSERT_EQ(left->body.size(), gs::kSeatLeftBytes);
    EXPECT_EQ(W(left->body, 0), 10001);
    EXPECT_EQ(W(left->body, 1), 0);
    EXPECT_EQ(W(left->body, 7), 1);  // the table number
    EXPECT_EQ(W(left->body, 8), 1);  // agreed
  }
  // The next game's end tells it no more.
  for (gs::ClientSlot& c : handler.Clients()) c.outbox.clear();
  std::string why;
  ASSERT_EQ(handler.Table().OnReady(3, why), gs::kDone) << why;
  for (int i = 0; i < 2000 && handler.Table().Running(); ++i) handler.Tick(now += 1000);
  EXPECT_EQ(Count(other, gs::kNoticeSeatLeft), 0);
}

}  // namespace request_table_test
