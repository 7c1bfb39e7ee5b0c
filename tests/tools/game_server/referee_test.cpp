// The referee over whole games of robots, and the referee itself against
// forged games: a play the card table's check refuses, a card not held, a
// play out of turn.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "rules/card_codes.h"
#include "tools/game_server/robot_games.h"

namespace gs = game_server;

namespace {

// Two hundred seeds, two games each (the second with tribute at a tribute
// table), in every kind of room.
TEST(Referee, TwoHundredSeedsOfRobotGamesAreClean) {
  int games = 0, plays = 0, bombs = 0;
  const uint32_t flags[] = {0, 0x10, 0x20, 0x30};
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    gs::TableOptions options;
    options.seed = seed;
    options.roomFlags = flags[seed % 4];
    const gs::RobotRun run = gs::RunRobotGames(gs::DefaultTableDescription(), options, 2);
    ASSERT_TRUE(run.faults.empty()) << "seed " << seed << " flags " << options.roomFlags << ": "
                                    << run.faults.front();
    ASSERT_EQ(run.results.size(), 2u) << "seed " << seed;
    games += run.counts.games;
    plays += run.counts.plays;
    bombs += run.counts.bombs;
  }
  EXPECT_EQ(games, 400);
  EXPECT_GT(plays, 400 * 20);
  EXPECT_GT(bombs, 0);
}

TEST(Referee, ASeedPlaysTheSameGamesAgain) {
  gs::TableOptions options;
  options.seed = 7;
  options.roomFlags = 0x20;
  const gs::RobotRun a = gs::RunRobotGames(gs::DefaultTableDescription(), options, 2);
  const gs::RobotRun b = gs::RunRobotGames(gs::DefaultTableDescription(), options, 2);
  ASSERT_EQ(a.results.size(), b.results.size());
  for (size_t g = 0; g < a.results.size(); ++g) EXPECT_EQ(a.results[g].record, b.results[g].record);
  EXPECT_EQ(a.notices, b.notices);
}

// A table that plays on keeps the summaries of its last games only, so its
// memory does not grow with the games; each game's summary still reaches the
// caller as it ends, in order, and the count goes on.
TEST(Referee, ARunKeepsTheLastGamesAndTellsEachAsItEnds) {
  gs::TableOptions options;
  options.seed = 3;
  const int games = int(gs::kKeptResults) + 6;
  std::vector<int> told;
  const gs::RobotRun run = gs::RunRobotGames(
      gs::DefaultTableDescription(), options, games, {},
      [&](const gs::GameSummary& game) { told.push_back(game.gameNumber); });
  ASSERT_TRUE(run.faults.empty()) << run.faults.front();
  EXPECT_EQ(run.games, games);
  ASSERT_EQ(told.size(), size_t(games));
  for (size_t g = 1; g < told.size(); ++g) EXPECT_GT(told[g], told[g - 1]);
  ASSERT_EQ(run.results.size(), gs::kKeptResults);
  EXPECT_EQ(run.results.front().gameNumber, told[6]);
  EXPECT_EQ(run.results.back().gameNumber, told.back());
}

// Forged games: chair 0 holds three kings and a big joker's worth of cards,
// chair 5 follows.
gs::Bytes StartBlock(const std::vector<int>& cards) {
  gs::Bytes b(gs::kStartBlockBytes, 0);
  for (size_t i = 0; i < 49; ++i) gs::SetBodyWord(b, 20 + i, i < cards.size() ? cards[i] : -1);
  return b;
}

gs::Bytes Play(int chair, std::vector<int> cards, int value, int next) {
  PlayRecord p;
  std::memset(&p, 0, sizeof p);
  p.chair = chair;
  p.nextChair = next;
  p.combo.type = p.combo.mask = p.combo.count = int32_t(cards.size());
  p.combo.value = value;
  for (int i = 0; i < kComboCards; ++i) p.combo.cards[i] = i < int(cards.size()) ? cards[i] : -1;
  gs::Bytes b(gs::kPlayNoticeBytes, 0);
  std::memcpy(b.data(), &p, sizeof p);
  return b;
}

// Card codes: deck d, face index f (0-12 for the two to the ace), suit s.
int Code(int deck, int suit, int face) { return deck * 54 + suit * 13 + face; }
int BigJoker(int deck) { return deck * 54 + 53; }

TEST(Referee, FindsWhatTheTableCheckRefuses) {
  const int king = 11, queen = 10, ace = 12;
  // Chair 0 leads two queens and a big joker; chair 5 answers.
  const std::vector<int> lead = {Code(0, 0, queen), Code(0, 1, queen), BigJoker(0)};
  struct Case {
    const char* name;
    std::vector<int> answer;
    int chair;
    bool fault;
  };
  const Case cases[] = {
      {"three kings on a play holding a joker", {Code(0, 0, king), Code(0, 1, king), Code(0, 2, king)}, 5, true},
      {"four aces with two big jokers", {Code(0, 0, ace), Code(0, 1, ace), BigJoker(1), BigJoker(2)}, 5, false},
      {"the same from a chair whose turn it is not", {Code(0, 0, ace), Code(0, 1, ace), BigJoker(1), BigJoker(2)}, 4, true},
      {"a card the chair does not hold", {Code(0, 0, ace), Code(0, 1, ace), BigJoker(1), BigJoker(3)}, 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<gs::Bytes, 6> blocks;
    blocks[0] = StartBlock({Code(0, 0, queen), Code(0, 1, queen), BigJoker(0), Code(1, 0, 2)});
    const std::vector<int> answerHand = {Code(0, 0, king), Code(0, 1, king), Code(0, 2, king),
                                         Code(0, 0, ace),  Code(0, 1, ace),  BigJoker(1),
                                         BigJoker(2)};
    blocks[5] = StartBlock(answerHand);
    blocks[4] = StartBlock({Code(1, 1, 2)});
    gs::CGameReferee referee(0);
    referee.StartGame(blocks);
    referee.OnNotice(gs::kNoticePlay, Play(0, lead, 11, 5));
    ASSERT_TRUE(referee.Faults().size() == 1) << "only the short deal";
    referee.OnNotice(gs::kNoticePlay, Play(c.chair, c.answer, 13, 4));
    EXPECT_EQ(referee.Faults().size() > 1, c.fault);
  }
}

// A third revolution in one round: the table deals the same game again,
// its start blocks carrying redeal code 100 and the chair, the game number
// kept and the deck fresh; the referee takes it and counts it.  A game that
// starts again in any other way is a fault.
TEST(Referee, AThirdRevolutionDealsTheGameAgain) {
  gs::TableOptions options;
  options.seed = 595;  // its first game's 革命 question meets three yeses
  options.roomFlags = 0x10;
  std::vector<gs::Bytes> starts;
  const gs::RobotRun run = gs::RunRobotGames(
      gs::DefaultTableDescription(), options, 1, [&](uint32_t id, const gs::Bytes& body) {
        if (id == gs::kNoticeRoundStart) starts.push_back(body);
      });
  ASSERT_TRUE(run.faults.empty()) << run.faults.front();
  EXPECT_EQ(run.counts.redeals, 1);
  EXPECT_EQ(run.counts.revolutions, 2) << "the third is not answered: the deal is";
  ASSERT_EQ(run.results.size(), 1u);
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(gs::BodyWord(starts[0], 85), 0);
  EXPECT_EQ(gs::BodyWord(starts[1], 85), 100);
  const int32_t chair = gs::BodyWord(starts[1], 86);
  EXPECT_TRUE(chair >= 0 && chair < 6) << chair;
  EXPECT_EQ(gs::BodyWord(starts[1], 8), gs::BodyWord(starts[0], 8)) << "the same game number";
  std::vector<int32_t> first, again;
  for (size_t i = 20; i < 20 + 36; ++i) {
    first.push_back(gs::BodyWord(starts[0], i));
    again.push_back(gs::BodyWord(starts[1], i));
  }
  EXPECT_NE(first, again) << "a fresh deck";

  // Forged: a start while a game runs, without the redeal code or after
  // plays.
  std::array<gs::Bytes, 6> blocks;
  for (int c = 0; c < 6; ++c) {
    std::vector<int> hand;
    for (int i = 0; i < 36; ++i) hand.push_back(c * 36 + i);
    blocks[size_t(c)] = StartBlock(hand);
  }
  gs::CGameReferee referee(0);
  referee.StartGame(blocks);
  ASSERT_TRUE(referee.Faults().empty());
  referee.StartGame(blocks);
  EXPECT_EQ(referee.Faults().size(), 1u) << "a start while a game runs";
  for (gs::Bytes& b : blocks) gs::SetBodyWord(b, 85, 100);
  referee.StartGame(blocks);
  EXPECT_EQ(referee.Faults().size(), 2u) << "a redeal before two revolutions";
}

}  // namespace

namespace {

// Over seeded games the robots' seeded answers and the server's tribute
// rules reach every kind.
TEST(Referee, SeededGamesReachEveryPhase) {
  gs::RefereeCounts all;
  for (uint32_t seed = 1; seed <= 30; ++seed) {
    gs::TableOptions options;
    options.seed = seed;
    options.roomFlags = seed % 3 == 0 ? 0x10 : 0x20;
    const gs::RobotRun run = gs::RunRobotGames(gs::DefaultTableDescription(), options, 4);
    ASSERT_TRUE(run.faults.empty()) << "seed " << seed << ": " << run.faults.front();
    const gs::RefereeCounts& c = run.counts;
    for (int k = 0; k < 4; ++k) {
      all.tributes[k] += c.tributes[k];
      all.returns[k] += c.returns[k];
    }
    for (int l = 0; l < 3; ++l) all.pointLevels[l] += c.pointLevels[l];
    all.declared += c.declared;
    all.revolutions += c.revolutions;
    all.claims += c.claims;
    all.claimsDeclined += c.claimsDeclined;
    all.burns += c.burns;
    all.bought += c.bought;
    all.asked += c.asked;
    all.bombs += c.bombs;
    all.yields += c.yields;
  }
  const std::pair<const char*, int> seen[] = {
      {"点贡", all.tributes[0]},       {"憋贡", all.tributes[1]},
      {"烧贡", all.tributes[2]},       {"落贡", all.tributes[3]},
      {"点贡 returned", all.returns[0]}, {"憋贡 returned", all.returns[1]},
      {"烧贡 returned", all.returns[2]}, {"落贡 returned", all.returns[3]},
      {"二级点", all.pointLevels[1]},   {"三级点", all.pointLevels[2]},
      {"点贡 level 1", all.pointLevels[0]},
      {"宣点", all.declared},          {"革命", all.revolutions},
      {"要头", all.claims},            {"不要头", all.claimsDeclined},
      {"烧", all.burns},               {"a bomb", all.bombs},
      {"让", all.yields},              {"买三: 买", all.bought},
      {"买三: 要", all.asked},
  };
  for (const auto& [what, count] : seen) EXPECT_GT(count, 0) << what;
}

}  // namespace
