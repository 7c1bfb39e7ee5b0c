// The game server on 127.0.0.1 in a thread of its own, played against at the
// protocol level: whole games with robots and a scripted seat, a dropped
// connection and the chair's return, an onlooker, bad requests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>

#include "net/game_request_client.h"
#include "net/packet_records.h"
#include "rules/table_record.h"
#include "tests/support/fake_game_app.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/game_server/server_client.h"
#include "tools/game_server/game_server.h"

namespace gs = game_server;
using test::ServerClient;

static gs::Bytes operator+(gs::Bytes a, const gs::Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

namespace {

int32_t W(const gs::Bytes& b, size_t i) { return gs::BodyWord(b, i); }

class GameServerTest : public ::testing::Test {
 protected:
  void Start(gs::TableOptions options, int dropAfter = 0) {
    gs::ServerConfig config;
    config.table = gs::DefaultTableDescription();
    config.table.lookers.push_back(gs::TableLooker{20001, 2, "looker"});
    config.table.roomFlags = options.roomFlags;
    config.options = options;
    config.dropAfterPlays = dropAfter;
    config.log = [this](const std::string& line) {
      std::lock_guard<std::mutex> lock(logMutex);
      log.push_back(line);
    };
    server = std::make_unique<gs::CGameServer>(config);
    ASSERT_TRUE(server->StartThread());
  }
  void TearDown() override {
    if (server) server->Stop();
  }

  // Connects, checks the version and enters; the enter reply.
  test::Reply Enter(ServerClient& c, int32_t user, int chair, bool looker = false) {
    EXPECT_TRUE(c.Connect(server->Port()));
    auto version = c.Request(gs::kRequestVersion, {});
    EXPECT_TRUE(version);
    if (version) {
      EXPECT_EQ(W(version->data, 0), 4);
      EXPECT_EQ(W(version->data, 1), 0);
    }
    auto r = c.Request(gs::kRequestEnter, ServerClient::EnterRecord(user, 1001, 1, chair, looker));
    EXPECT_TRUE(r);
    return r.value_or(test::Reply{});
  }
  static gs::Bytes Prefix(int32_t user, int chair) {
    gs::Bytes b(32, 0);
    gs::SetBodyWord(b, 0, user);
    gs::SetBodyWord(b, 1, 1001);
    gs::SetBodyWord(b, 2, 1);
    gs::SetBodyWord(b, 3, chair);
    return b;
  }
  std::vector<std::string> Refusals() {
    std::lock_guard<std::mutex> lock(logMutex);
    std::vector<std::string> out;
    for (const auto& l : log)
      if (l.rfind("refused", 0) == 0) out.push_back(l);
    return out;
  }

  std::unique_ptr<gs::CGameServer> server;
  std::mutex logMutex;
  std::vector<std::string> log;
};

// What one client saw of a game.
struct GameSeen {
  gs::Bytes startBlock;
  std::vector<gs::Notice> actions;  // plays, passes, game messages
  gs::Bytes over;
  int cardsPlayed = 0;
  bool tribute = false, returned = false;
  bool autoPlayEcho = false;  // chair 0 told it is played for (from the enter on)
};

// Reads notices up to the game over.
GameSeen Watch(ServerClient& c) {
  GameSeen seen;
  for (;;) {
    auto n = c.Next(20000);
    if (!n) {
      ADD_FAILURE() << "the game did not end";
      return seen;
    }
    if (n->id == gs::kNoticeRoundStart) seen.startBlock = n->body;
    if (n->id == gs::kNoticePlay) seen.cardsPlayed += W(n->body, 15);
    if (n->id == gs::kNoticeGameMessage) {
      seen.tribute = seen.tribute || uint32_t(W(n->body, 2)) == gs::kMsgTribute;
      seen.returned = seen.returned || uint32_t(W(n->body, 2)) == gs::kMsgReturnTribute;
      seen.autoPlayEcho = seen.autoPlayEcho ||
                          (uint32_t(W(n->body, 2)) == gs::kMsgAutoPlayOn && W(n->body, 5) == 0);
    }
    if (n->id == gs::kNoticeRoundOver) {
      seen.over = n->body;
      return seen;
    }
    if (n->id != gs::kNoticeReady && n->id != gs::kNoticeRoundStart) seen.actions.push_back(*n);
  }
}

int CardsLeft(const gs::Bytes& over) {
  int n = 0;
  for (size_t i = 108; i < 108 + 6 * 49; ++i) n += W(over, i) >= 0;
  return n;
}

TEST_F(GameServerTest, RobotGamesWithTributeFromTheSecond) {
  gs::TableOptions options;
  options.seed = 5;
  options.roomFlags = 0x20;
  options.autoPlayChair = 0;
  Start(options);
  ServerClient c;
  const test::Reply enter = Enter(c, 10001, 0);
  EXPECT_EQ(enter.code, gs::kEnterBeforeGame);
  EXPECT_EQ(enter.data.size(), 1096u);

  for (int game = 1; game <= 3; ++game) {
    SCOPED_TRACE(game);
    ASSERT_TRUE(c.Send(gs::kRequestStart, Prefix(10001, 0)));
    const GameSeen seen = Watch(c);
    ASSERT_EQ(seen.startBlock.size(), 356u);
    EXPECT_EQ(W(seen.startBlock, 15), game == 1 ? 0x100001 : 0x200001);
    EXPECT_EQ(W(seen.startBlock, 85), 0);
    std::set<int32_t> own;
    for (size_t i = 20; i < 56; ++i) own.insert(W(seen.startBlock, i));
    EXPECT_EQ(own.size(), 36u);
    // Told once, when it entered: the server's auto-play carries over.
    EXPECT_EQ(seen.autoPlayEcho, game == 1);
    EXPECT_EQ(seen.tribute, game > 1);
    EXPECT_EQ(seen.returned, game > 1);
    ASSERT_EQ(seen.over.size(), 1800u);
    EXPECT_EQ(seen.cardsPlayed + CardsLeft(seen.over), 216);
    std::set<int32_t> places;
    for (size_t c6 = 0; c6 < 6; ++c6) places.insert(W(seen.over, 415 + c6));
    EXPECT_EQ(places, (std::set<int32_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(W(seen.over, 421), 0);
    EXPECT_EQ(W(seen.over, 446), 0);
    const auto results = server->Results();
    ASSERT_EQ(results.size(), size_t(game));
    const gs::GameSummary& r = results.back();
    EXPECT_EQ(r.record, seen.over);
    EXPECT_EQ(r.cardsPlayed, seen.cardsPlayed);
    for (size_t c6 = 0; c6 < 6; ++c6) {
      EXPECT_EQ(r.places[c6], W(seen.over, 415 + c6));
      EXPECT_EQ(r.scores[c6], W(seen.over, 40 + c6));
    }
  }
  EXPECT_TRUE(Refusals().empty());
}

TEST_F(GameServerTest, ASeedGivesTheSameGames) {
  std::vector<gs::Notice> runs[2];
  for (auto& run : runs) {
    gs::TableOptions options;
    options.seed = 11;
    options.roomFlags = 0x20;
    options.autoPlayChair = 0;
    Start(options);
    ServerClient c;
    Enter(c, 10001, 0);
    for (int game = 0; game < 2; ++game) {
      ASSERT_TRUE(c.Send(gs::kRequestStart, Prefix(10001, 0)));
      GameSeen seen = Watch(c);
      // The start block's cards and every action; the clock's words aside.
      run.push_back(gs::Notice{0, gs::Bytes(seen.startBlock.begin() + 80, seen.startBlock.begin() + 276)});
      run.insert(run.end(), seen.actions.begin(), seen.actions.end());
      run.push_back(gs::Notice{1, seen.over});
    }
    server->Stop();
    server.reset();
  }
  ASSERT_EQ(runs[0].size(), runs[1].size());
  for (size_t i = 0; i < runs[0].size(); ++i) {
    EXPECT_EQ(runs[0][i].id, runs[1][i].id) << i;
    EXPECT_EQ(runs[0][i].body, runs[1][i].body) << i;
  }
}

// The own seat played through requests: 宣点 no, a single card when leading,
// a pass otherwise, burn offers let go; bad requests refused on the way.
TEST_F(GameServerTest, AScriptedSeatPlaysAWholeGame) {
  gs::TableOptions options;
  options.seed = 5;  // a seed in which chair 0 gets a free table
  Start(options);
  ServerClient c;
  Enter(c, 10001, 0);

  // Nothing is played before a game; an onlooker's request is another's.
  auto r = c.Request(gs::kRequestPlay, gs::Bytes(68, 0));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->code, gs::kBadRequest);  // no card
  // Leaving costs the player only while a game runs.
  EXPECT_EQ(c.Request(gs::kRequestQueryLeave, Prefix(10001, 0))->code, gs::kDone);
  ASSERT_TRUE(c.Send(gs::kRequestStart, Prefix(10001, 0)));
  auto start = c.WaitFor(gs::kNoticeRoundStart);
  ASSERT_TRUE(start);
  EXPECT_EQ(c.Request(gs::kRequestQueryLeave, Prefix(10001, 0))->code, gs::kLeaveCosts);
  std::vector<int32_t> hand;
  for (size_t i = 20; i < 69; ++i)
    if (W(start->body, i) >= 0) hand.push_back(W(start->body, i));
  ASSERT_EQ(hand.size(), 36u);
  const int leader = W(start->body, 14);

  const auto play = [&](int32_t card) {
    gs::Bytes b(68, 0);
    gs::SetBodyWord(b, 0, 10001);
    gs::SetBodyWord(b, 3, 0);
    gs::SetBodyWord(b, 15, 1);
    gs::SetBodyWord(b, 16, card);
    return c.Request(gs::kRequestPlay, b);
  };
  const auto pass = [&]() {
    gs::Bytes b(56, 0);
    gs::SetBodyWord(b, 0, 10001);
    gs::SetBodyWord(b, 2, 0);
    return c.Request(gs::kRequestPass, b);
  };

  // A play in the 宣点 round, someone else's chair, a card not held: refused.
  r = play(hand[0]);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->code, gs::kRefused);
  gs::Bytes other(68, 0);
  gs::SetBodyWord(other, 3, 1);
  gs::SetBodyWord(other, 15, 1);
  EXPECT_EQ(c.Request(gs::kRequestPlay, other)->code, gs::kBadRequest);
  EXPECT_EQ(c.Request(gs::kRequestGameMessage,
                      ServerClient::GameMessage(gs::kMsgDeclare, {1, 0}))->code,
            gs::kBadRequest);
  const size_t refusedBefore = Refusals().size();
  EXPECT_EQ(refusedBefore, 4u);

  ASSERT_EQ(c.Request(gs::kRequestGameMessage, ServerClient::GameMessage(gs::kMsgDeclare, {0, 0}))->code,
            gs::kDone);
  bool tableFree = true;
  int next = -1;
  bool over = false;
  int myPlays = 0;
  bool playing = false;
  while (!over) {
    auto n = c.Next(20000);
    ASSERT_TRUE(n) << "the game stalled";
    // The declarations' answers come inside 229500: read them by their own id.
    if (n->id == gs::kNoticeGameMessage && n->body.size() >= 20) {
      const uint32_t inner = uint32_t(W(n->body, 2));
      if (inner == gs::kMsgDeclare || inner == gs::kMsgRevolution || inner == gs::kMsgClaimLead) {
        n->id = inner;
        n->body.erase(n->body.begin(), n->body.begin() + 20);
      }
    }
    switch (n->id) {
      case gs::kMsgDeclare:
        if (W(n->body, 2) && W(n->body, 3) == 0) playing = true, next = leader, tableFree = true;
        if (W(n->body, 2) && W(n->body, 3) != 0 && W(n->body, 4) == 0)
          c.Send(gs::kRequestGameMessage, ServerClient::GameMessage(gs::kMsgRevolution, {0, 0}));
        break;
      case gs::kMsgRevolution:
        if (W(n->body, 3) == 1 && W(n->body, 2) == 0)
          c.Send(gs::kRequestGameMessage, ServerClient::GameMessage(gs::kMsgRevolution, {0, 0}));
        if (W(n->body, 4) == 1) playing = true, next = W(n->body, 6), tableFree = true;
        break;
      case gs::kMsgClaimLead:
        if (W(n->body, 2)) playing = true, next = W(n->body, 5), tableFree = true;
        break;
      case gs::kNoticePlay:
        tableFree = false;
        next = W(n->body, 5);
        if (W(n->body, 8) == 100) tableFree = true;
        if (W(n->body, 3) == 0) {
          const int32_t card = W(n->body, 16);
          hand.erase(std::find(hand.begin(), hand.end(), card));
        }
        break;
      case gs::kNoticePass:
        next = W(n->body, 4);
        tableFree = W(n->body, 5) != 0;
        break;
      case gs::kMsgBurnAsk:
        next = -1;
        if (W(n->body, 0))
          c.Send(gs::kRequestGameMessage,
                 ServerClient::GameMessage(gs::kMsgBurn, {0, 0, W(n->body, 6)}));
        break;
      case gs::kMsgBurn:
        if (!W(n->body, 3)) {
          next = W(n->body, 7);
          if (W(n->body, 2)) tableFree = true;
        }
        break;
      case gs::kNoticeRoundOver:
        over = true;
        EXPECT_EQ(CardsLeft(n->body) >= int(hand.size()), true);
        continue;
      default:
        break;
    }
    if (playing && next == 0 && !hand.empty()) {
      next = -1;
      auto a = tableFree ? play(*std::min_element(hand.begin(), hand.end())) : pass();
      ASSERT_TRUE(a);
      ASSERT_EQ(a->code, gs::kDone) << (tableFree ? "lead" : "pass");
      myPlays += tableFree;
    }
  }
  EXPECT_GT(myPlays, 0);
  EXPECT_EQ(Refusals().size(), refusedBefore);
  ASSERT_EQ(server->Results().size(), 1u);
  EXPECT_EQ(server->Results()[0].cardsPlayed + server->Results()[0].cardsLeft, 216);
}

TEST_F(GameServerTest, ADroppedChairComesBackWithItsRecord) {
  gs::TableOptions options;
  options.seed = 8;
  options.autoPlayChair = 0;
  options.robotDelayMs = 5;
  Start(options, 12);
  int played = 0;
  {
    ServerClient c;
    Enter(c, 10001, 0);
    ASSERT_TRUE(c.Send(gs::kRequestStart, Prefix(10001, 0)));
    while (!c.Closed()) {
      auto n = c.Next(10000);
      if (!n) break;
      if (n->id == gs::kNoticePlay) ++played;
    }
    ASSERT_TRUE(c.Closed());
  }
  EXPECT_GE(played, 1);
  ServerClient back;
  const test::Reply enter = Enter(back, 10001, 0);
  ASSERT_EQ(enter.code, gs::kEnterRunningGame);
  ASSERT_EQ(enter.data.size(), sizeof(TableRecord));
  TableRecord record;
  std::memcpy(&record, enter.data.data(), sizeof record);
  EXPECT_EQ(record.start.statusBits & 0x1, 1);
  int mine = 0, hidden = 0;
  for (const CardEntry& e : record.state.cards) {
    if (e.where != CardEntry::kInHand) continue;
    if (e.chair == 0) {
      ++mine;
      EXPECT_GE(e.code, 0);
    } else {
      ++hidden;
      EXPECT_EQ(e.code, -1);
    }
  }
  EXPECT_GT(mine, 0);
  EXPECT_GT(hidden, 0);
  // The game goes on (the server still plays for the chair) to its end.
  int minePlayed = 0;
  for (;;) {
    auto n = back.Next(20000);
    ASSERT_TRUE(n);
    if (n->id == gs::kNoticePlay && W(n->body, 3) == 0) minePlayed += W(n->body, 15);
    if (n->id == gs::kNoticeRoundOver) {
      int left = 0;
      for (size_t i = 108; i < 108 + 49; ++i) left += W(n->body, i) >= 0;
      EXPECT_EQ(mine - minePlayed, left);
      break;
    }
  }
}

TEST_F(GameServerTest, AnOnlookerSeesNoCardUntilAllowed) {
  gs::TableOptions options;
  options.seed = 4;
  options.autoPlayChair = 0;
  options.robotDelayMs = 20;
  Start(options);
  // Before a game an onlooker gets the table's state, as a player does.
  ServerClient early;
  const test::Reply before = Enter(early, 20001, 2, true);
  EXPECT_EQ(before.code, gs::kEnterBeforeGame);
  EXPECT_EQ(before.data.size(), 1096u);
  ServerClient player;
  Enter(player, 10001, 0);
  ASSERT_TRUE(player.Send(gs::kRequestStart, Prefix(10001, 0)));
  ASSERT_TRUE(player.WaitFor(gs::kNoticePlay, 20000));

  ServerClient looker;
  const test::Reply enter = Enter(looker, 20001, 2, true);
  ASSERT_EQ(enter.code, gs::kEnterOnlooker);
  ASSERT_EQ(enter.data.size(), sizeof(TableRecord));
  TableRecord record;
  std::memcpy(&record, enter.data.data(), sizeof record);
  int held = 0;
  for (const CardEntry& e : record.state.cards)
    if (e.where == CardEntry::kInHand) {
      ++held;
      EXPECT_EQ(e.code, -1);
    }
  EXPECT_GT(held, 0);
  // An onlooker does not play; asking to look shows the watched hand.
  EXPECT_EQ(looker.Request(gs::kRequestPlay, gs::Bytes(68, 0))->code, gs::kRefused);
  ASSERT_TRUE(looker.Send(gs::kRequestAskLookOn, Prefix(20001, 2)));
  auto answer = looker.WaitFor(gs::kNoticeLookOnAnswer);
  ASSERT_TRUE(answer);
  EXPECT_EQ(W(answer->body, 4), 20001);
  EXPECT_EQ(W(answer->body, 5), 1);
  auto cards = looker.WaitFor(gs::kNoticeShowCards);
  ASSERT_TRUE(cards);
  EXPECT_EQ(W(cards->body, 1), 2);
  EXPECT_GT(W(cards->body, 2), 0);
  EXPECT_GE(W(cards->body, 3), 0);
  // The onlooker follows the game to its end.
  ASSERT_TRUE(looker.WaitFor(gs::kNoticeRoundOver, 30000));
}

TEST_F(GameServerTest, RefusesStrangersAndABadHello) {
  gs::TableOptions options;
  Start(options);
  {
    ServerClient c;
    gs::Bytes hello(25, 0);
    WriteU32(hello.data(), 21);
    ASSERT_TRUE(c.Connect(server->Port(), hello));
    EXPECT_FALSE(c.Request(gs::kRequestVersion, {}, 2000));
    EXPECT_TRUE(c.Closed());
  }
  ServerClient c;
  ASSERT_TRUE(c.Connect(server->Port()));
  const struct {
    int32_t user;
    int chair;
    bool looker;
  } cases[] = {{10001, 1, false}, {99999, 0, false}, {20001, 3, true}, {10002, 1, true}};
  for (const auto& k : cases) {
    auto r = c.Request(gs::kRequestEnter, ServerClient::EnterRecord(k.user, 1001, 1, k.chair, k.looker));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->code, gs::kEnterFailed) << k.user;
  }
  EXPECT_EQ(c.Request(gs::kRequestEnter, gs::Bytes(40, 0))->code, gs::kBadRequest);
  EXPECT_EQ(c.Request(gs::kRequestPass, gs::Bytes(56, 0))->code, gs::kRefused);  // not entered
  EXPECT_EQ(Refusals().size(), 6u);
  // A chair is held by one connection at a time.
  ServerClient first, second;
  EXPECT_EQ(Enter(first, 10003, 2).code, gs::kEnterBeforeGame);
  EXPECT_EQ(Enter(second, 10003, 2).code, gs::kEnterFailed);
}

// The fuzz target's seeds: [u8 connection][u32 request][u16 length][body]
// records (request ids below 0x80000000 pick from the server's own list).
TEST(ServerRequestCorpus, SeedsAreTheFilesInTheTree) {
  const auto record = [](uint8_t client, uint32_t index, const gs::Bytes& body) {
    gs::Bytes r(7, 0);
    r[0] = client;
    WriteU32(r.data() + 1, index);
    r[5] = uint8_t(body.size());
    r[6] = uint8_t(body.size() >> 8);
    r.insert(r.end(), body.begin(), body.end());
    return r;
  };
  const auto words = [](std::vector<int32_t> w) {
    gs::Bytes b(4 * w.size(), 0);
    for (size_t i = 0; i < w.size(); ++i) gs::SetBodyWord(b, i, w[i]);
    return b;
  };
  // Indexes into the target's list, the request table.
  const auto index = [](uint32_t id) {
    const auto table = gs::RequestTable();
    return uint32_t(gs::FindRequest(id) - table.data());
  };
  const uint32_t kStart = index(gs::kRequestStart), kPlay = index(gs::kRequestPlay),
                 kPass = index(gs::kRequestPass), kGameMessage = index(gs::kRequestGameMessage),
                 kLook = index(gs::kRequestAskLookOn), kChat = index(gs::kRequestChat),
                 kExit = index(gs::kRequestForceExit), kAnswer = index(gs::kRequestAnswerExit);
  gs::Bytes chat = words({10001, 1001, 1, 0});
  chat.resize(128, 0);
  std::memcpy(chat.data() + 48, "/:hi", 4);
  gs::Bytes exit = words({10004, 1001, 1, 3});
  exit.resize(84, 0);
  std::memcpy(exit.data() + 20, "bye", 3);
  const gs::Bytes start = record(0, kStart, words({10001, 1001, 1, 0})) +
                          record(1, kStart, words({10004, 1001, 1, 3}));
  const auto declare = [&](uint8_t client, int chair) {
    return record(client, kGameMessage, ServerClient::GameMessage(gs::kMsgDeclare, {chair, 0}));
  };
  gs::Bytes bad = record(0, kPlay, words({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 65})) +
                  record(1, kPass, words({0, 0, 3})) +
                  record(0, kGameMessage, words({0, 0, int32_t(gs::kMsgBurn), 0, 99})) +
                  record(2, 0xFFFFFFF0u, words({1, 2, 3}));
  const std::vector<std::pair<std::string, gs::Bytes>> seeds = {
      {"start", start},
      {"declare", start + declare(0, 0) + declare(1, 3)},
      {"bad_requests", bad},
      {"onlooker", record(2, kLook, words({20001, 1001, 1, 2})) + record(2, kPlay, gs::Bytes(68, 0))},
      {"talk_and_leave", record(0, kChat, chat) + record(2, kChat, chat) + start +
                             record(1, kExit, exit) +
                             record(0, kAnswer, words({10001, 1001, 1, 0, 10004, 1}))},
  };
  if (const char* write_to = std::getenv("TAVREL_WRITE_CORPUS"))
    for (const auto& [name, bytes] : seeds)
      test::write_text(std::string(write_to) + "/" + name, std::string(bytes.begin(), bytes.end()));
  const char* source = std::getenv("TAVREL_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  for (const auto& [name, bytes] : seeds)
    EXPECT_EQ(test::read_text(std::string(source) + "/fuzz/corpus/server_request/" + name),
              std::string(bytes.begin(), bytes.end()))
        << name;
}

}  // namespace

namespace {

// The client's own channel against the server: the hello, the version
// check, the enter request and game requests, as the program sends them.
TEST_F(GameServerTest, TheClientsChannelTalksToTheServer) {
  gs::TableOptions options;
  Start(options);
  test::FakeGameApp app;
  app.user_id = 10001;
  app.room_id = 1001;
  app.table_no = 1;
  app.chair = 0;
  WriteU32(app.own_record.data(), app.user_id);
  CGameRequestClient channel;
  channel.SetGameApp(&app);
  channel.EnableEncryption();
  int proxyFailed = 0;
  ASSERT_NE(channel.Connect("", "127.0.0.1", server->Port(), &proxyFailed), 0);
  std::string err;
  uint32_t major = 0, minor = 0;
  EXPECT_EQ(channel.CheckVersion(err, major, minor), 1) << err;
  ASSERT_EQ(channel.EnterGame(err), 1) << err;
  EXPECT_NE(std::find(app.calls.begin(), app.calls.end(), "OnEnterReply210200:1096"),
            app.calls.end());
  // Before a game a play is refused with the server's code, a declaration too.
  std::vector<uint8_t> play(68, 0);
  WriteU32(play.data() + 12, 0);
  WriteU32(play.data() + 60, 1);
  EXPECT_EQ(channel.Request221080(err, play), gs::kRefused);
  const uint8_t declare[8] = {};
  EXPECT_EQ(channel.SendGameData(gs::kMsgDeclare, 8, declare, 1), gs::kRefused);
  EXPECT_EQ(channel.QueryLeave(err), 0);  // no game runs: leaving costs nothing
  channel.Disconnect();
}

}  // namespace
