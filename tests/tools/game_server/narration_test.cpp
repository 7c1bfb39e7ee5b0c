// The server telling its game as it runs: the narrator's lines for each
// notice it reads, and a whole game of a client the server plays for and
// starts by itself, told play by play up to a settlement that agrees with
// the server's own result.
#include "tools/game_server/narration.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gbk.h"
#include "rules/game_simulator.h"
#include "table/game/result_board.h"
#include "tests/support/headless_platform.h"
#include "tests/tools/game_server/server_client.h"
#include "tools/game_server/game_server.h"

namespace gs = game_server;

namespace narration_test {

using Lines = std::vector<std::string>;

Lines Utf8(const Lines& gbk) {
  Lines out;
  for (const std::string& l : gbk) out.push_back(plat::gbk::to_utf8(l));
  return out;
}

TEST(Narration, EachNoticeItTells) {
  gs::CGameNarrator narrator(gs::DefaultTableDescription());
  PlayRecord play{};
  play.chair = 2;
  play.combo.count = 2;
  play.combo.cards[0] = 3;        // 方块5
  play.combo.cards[1] = 54 + 52;  // 小王 of the second deck
  PlayRecord last = play;
  last.roundOver = 1;
  last.combo.count = 1;
  PassRecord pass{};
  pass.chair = 4;
  PassRecord lastPass = pass;
  lastPass.roundOver = 1;
  PassRecord yield = pass;
  yield.kind = 1;
  PlayRecord bomb = play;
  bomb.combo.type = 0x1000;
  bomb.combo.count = 1;
  const gs::TributeNotice fall = gs::FallTributeNotice(5, 1, 12, 1);
  ClaimLeadNotice declined{3, 0, 1, 0, -1, 3};
  int32_t result[450] = {};
  const int32_t places[6] = {5, 1, 6, 2, 3, 4};  // no team took 1 to 3
  for (int c = 0; c < 6; ++c) {
    result[415 + c] = places[c];
    result[40 + c] = c % 2 ? 6 : -6;
  }
  // A start block, and one of the same game dealt again after a third 革命.
  const gs::Bytes start((gs::kStartRedealWord + 1) * 4, 0);
  gs::Bytes again = start;
  gs::SetBodyWord(again, gs::kStartRedealWord, gs::kRedealRevolutions);
  struct Case {
    uint32_t id;
    gs::Bytes body;
    Lines lines;
  };
  const Case cases[] = {
      {gs::kNoticeRoundStart, {}, {"game 1: the cards are dealt"}},
      {gs::kNoticeRoundStart, again, {"game 1: the cards are dealt again"}},
      {gs::kNoticePlay, gs::EncodePlayNotice(play, 20, 0),
       {"  chair 2 玩家3 plays " + DescribeCard(3) + " " + DescribeCard(106)}},
      {gs::kNoticePlay, gs::EncodePlayNotice(last, 20, 0),
       {"  chair 2 玩家3 plays " + DescribeCard(3) + "; round over"}},
      {gs::kNoticePass, gs::EncodePassNotice(pass, 20), {"  chair 4 玩家5 passes (不出)"}},
      {gs::kNoticePass, gs::EncodePassNotice(yield, 20), {"  chair 4 玩家5 yields (让)"}},
      {gs::kNoticePlay, gs::EncodePlayNotice(bomb, 20, 0),
       {"  chair 2 玩家3 plays " + DescribeCard(3) + " (a bomb)"}},
      {gs::kNoticeGameMessage, gs::EncodeGameMessage(1001, 10006, gs::kMsgTribute, gs::Encode(fall)),
       {"  chair 5 玩家6 pays 落贡 to chair 1 玩家2: " + DescribeCard(12)}},
      {gs::kMsgClaimLead, gs::Encode(declined), {"  chair 3 玩家4 不要头"}},
      {gs::kNoticePass, gs::EncodePassNotice(lastPass, 20),
       {"  chair 4 玩家5 passes (不出); round over"}},
      {gs::kNoticeRoundOver, gs::EncodeGameOver(result, 450, 3),
       {"game 1 over", "  chair 0 玩家1: 二落, score -6, silver 0",
        "  chair 1 玩家2: 头科, score +6, silver 0", "  chair 2 玩家3: 大落, score -6, silver 0",
        "  chair 3 玩家4: 二科, score +6, silver 0", "  chair 4 玩家5: 三科, score -6, silver 0",
        "  chair 5 玩家6: 四科, score +6, silver 0", "  next base 3"}},
      // Nothing to tell, or too short to read.
      {gs::kNoticeReady, gs::EncodeReady(1), {}},
      {gs::kNoticePlay, gs::Bytes(40, 0), {}},
      {gs::kNoticePass, gs::Bytes(8, 0), {}},
      {gs::kNoticeRoundOver, gs::Bytes(100, 0), {}},
      // The next game, dealt once and again: one number.
      {gs::kNoticeRoundStart, start, {"game 2: the cards are dealt"}},
      {gs::kNoticeRoundStart, again, {"game 2: the cards are dealt again"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(Utf8(narrator.OnNotice(c.id, c.body)), Utf8(c.lines));
  }
}

// A client at the chair the server plays for enters and asks nothing more:
// the server presses start for it, plays its game out, and the story ends
// with the server's own result.
TEST(Narration, AGameTheServerStartsAndPlaysIsToldToItsSettlement) {
  test::HeadlessPlatform platform;
  std::mutex mutex;
  Lines told;
  gs::CGameNarrator narrator(gs::DefaultTableDescription());
  gs::ServerConfig config;
  config.options.seed = 4;
  config.options.autoPlayChair = 0;
  config.options.autoStart = true;
  config.observe = [&](uint32_t id, const gs::Bytes& body) {
    std::lock_guard<std::mutex> lock(mutex);
    for (const std::string& l : narrator.OnNotice(id, body)) told.push_back(l);
  };
  auto server = std::make_unique<gs::CGameServer>(config);
  ASSERT_TRUE(server->StartThread());

  test::ServerClient client;
  ASSERT_TRUE(client.Connect(server->Port()));
  ASSERT_TRUE(client.Request(gs::kRequestVersion, {}));
  const auto enter = client.Request(
      gs::kRequestEnter, test::ServerClient::EnterRecord(10001, 1001, 1, 0, false));
  ASSERT_TRUE(enter);
  EXPECT_EQ(enter->code, gs::kEnterBeforeGame);
  // Its own start comes to it as everybody's does, then the game.
  const auto ready = client.WaitFor(gs::kNoticeReady);
  ASSERT_TRUE(ready);
  EXPECT_EQ(gs::BodyWord(ready->body, 3), 0);
  ASSERT_TRUE(client.WaitFor(gs::kNoticeRoundOver, 60000));
  server->Stop();

  const auto results = server->Results();
  ASSERT_EQ(results.size(), 1u);
  std::lock_guard<std::mutex> lock(mutex);
  ASSERT_GT(told.size(), 8u);
  EXPECT_EQ(told.front(), "game 1: the cards are dealt");
  int plays = 0, passes = 0;
  for (const std::string& l : told) {
    plays += l.find(" plays ") != std::string::npos;
    passes += l.find(" passes (") != std::string::npos || l.find(" yields (") != std::string::npos;
  }
  EXPECT_EQ(plays, results[0].plays);
  EXPECT_EQ(passes, results[0].passes);
  size_t over = 0;
  while (over < told.size() && told[over] != "game 1 over") ++over;
  ASSERT_LT(over + 6, told.size());
  for (int c = 0; c < 6; ++c) {
    const std::string& line = told[over + 1 + size_t(c)];
    EXPECT_EQ(line.rfind("  chair " + std::to_string(c), 0), 0u) << line;
    EXPECT_NE(line.find(FinishPlaceName(results[0].places[c])), std::string::npos) << line;
  }
}

}  // namespace narration_test
