// The table description's file and the notification encoders.
#include <gtest/gtest.h>

#include <cstring>

#include "rules/game_simulator.h"
#include "tools/game_server/game_notices.h"
#include "tools/game_server/table_description.h"

namespace gs = game_server;

namespace game_notices_test {

const char* U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

TEST(TableDescription, ReadsOverTheDefaultsAndWritesBack) {
  gs::TableDescription d = gs::DefaultTableDescription();
  std::string error;
  const std::string text = std::string("# a table\nroom 77\ntable 3\nflags 0x20\n") +
                           "seat 2 5005 300 -4 " + U8(u8"张 三") + "\nlooker 9001 4 " +
                           U8(u8"看客") + "  # watching\n";
  ASSERT_TRUE(gs::ParseTableDescription(text, d, error)) << error;
  EXPECT_EQ(d.roomId, 77);
  EXPECT_EQ(d.tableNo, 3);
  EXPECT_EQ(d.roomFlags, 0x20u);
  EXPECT_EQ(d.seats[2].userId, 5005);
  EXPECT_EQ(d.seats[2].silver, 300);
  EXPECT_EQ(d.seats[2].score, -4);
  EXPECT_EQ(d.seats[2].name, U8(u8"张 三"));
  EXPECT_EQ(d.seats[0].userId, 10001);  // the default stays
  ASSERT_EQ(d.lookers.size(), 1u);
  EXPECT_EQ(d.lookers[0].chair, 4);
  EXPECT_EQ(d.lookers[0].name, U8(u8"看客"));
  EXPECT_EQ(d.ChairOfUser(5005), 2);
  EXPECT_EQ(d.ChairOfUser(9001), -1);
  EXPECT_NE(d.FindLooker(9001), nullptr);
  EXPECT_EQ(gs::NameGbk(d.seats[2].name), "张 三");  // the literal is GBK

  gs::TableDescription back = gs::DefaultTableDescription();
  ASSERT_TRUE(gs::ParseTableDescription(gs::FormatTableDescription(d), back, error)) << error;
  EXPECT_EQ(gs::FormatTableDescription(back), gs::FormatTableDescription(d));
}

// A '#' inside a name is the name's (the looker's name reached the players
// cut there); a comment still starts at the line's start or after a blank.
TEST(TableDescription, AHashInsideANameIsKept) {
  gs::TableDescription d = gs::DefaultTableDescription();
  std::string error;
  const std::string text = std::string("#comment\nseat 1 5005 0 0 a#<b>c # said\n") +
                           "looker 9001 1 " + U8(u8"看#<客") + "\n\t# a comment\n";
  ASSERT_TRUE(gs::ParseTableDescription(text, d, error)) << error;
  EXPECT_EQ(d.seats[1].name, "a#<b>c");
  ASSERT_EQ(d.lookers.size(), 1u);
  EXPECT_EQ(d.lookers[0].name, U8(u8"看#<客"));
  gs::TableDescription back = gs::DefaultTableDescription();
  ASSERT_TRUE(gs::ParseTableDescription(gs::FormatTableDescription(d), back, error)) << error;
  EXPECT_EQ(back.lookers[0].name, d.lookers[0].name);
}

TEST(TableDescription, RefusesBadLinesAndKeepsTheOld) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"room x\n", "line 1: bad room id"},
      {"\nseat 6 1 0 0 a\n", "line 2: bad chair"},
      {"seat 0 0 0 0 a\n", "line 1: bad user id"},
      {"seat 0 1 0 0\n", "line 1: missing name"},
      {"looker 10002 1 a\n", "user id 10002 is used twice"},
      {"chair 1\n", "line 1: unknown entry"},
      {"flags 0x1FFFFFFFF\n", "line 1: bad room flags"},
  };
  for (const auto& c : cases) {
    gs::TableDescription d = gs::DefaultTableDescription();
    std::string error;
    EXPECT_FALSE(gs::ParseTableDescription(c.text, d, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    EXPECT_EQ(d.roomId, 1001);
  }
}

class Encoders : public ::testing::Test {
 protected:
  void SetUp() override {
    SimulationOptions options;
    options.maxActions = 0;  // dealt and declared, nothing played
    SimulationResult result;
    SimulateGame(rules, 7, options, &result);
  }
  CCardRulesTable rules;
};

TEST_F(Encoders, StartBlockAndRecordCarryTheCardTableWords) {
  gs::CardTableWords w;
  w.phaseFlags = gs::kPhaseRunning | gs::kPhaseDeclare;
  w.actingChair = 4;
  w.redealCode = 0;
  w.elapsedSeconds = 7;
  w.revolution[1] = 1;
  w.declared[2] = 1;
  w.opened[3] = 1;
  w.returnRecord[14] = 2;
  w.burnChoice[5] = 1;
  w.leader = 3;
  const gs::Bytes block = gs::EncodeStartBlock(rules, 2, false, w);
  ASSERT_EQ(block.size(), 356u);
  EXPECT_EQ(gs::BodyWord(block, 15), 0x100001);
  EXPECT_EQ(gs::BodyWord(block, 14), 4);
  EXPECT_EQ(gs::BodyWord(block, 85), 0);
  EXPECT_NE(gs::BodyWord(block, 20), -1);  // own cards
  const gs::Bytes looker = gs::EncodeStartBlock(rules, 2, true, w);
  EXPECT_EQ(gs::BodyWord(looker, 20), 0);

  const gs::Bytes record = gs::EncodeTableRecord(rules, 2, true, w);
  ASSERT_EQ(record.size(), 9832u);
  EXPECT_EQ(gs::BodyWord(record, 15), 0x100001);
  EXPECT_EQ(gs::BodyWord(record, 85), 7);
  EXPECT_EQ(gs::BodyWord(record, 0x2188 / 4 + 1), 1);
  EXPECT_EQ(gs::BodyWord(record, 0x21E8 / 4 + 2), 1);
  EXPECT_EQ(gs::BodyWord(record, 0x2200 / 4 + 3), 1);
  EXPECT_EQ(gs::BodyWord(record, 0x24E0 / 4), 2);
  EXPECT_EQ(gs::BodyWord(record, 0x250C / 4 + 5), 1);
  EXPECT_EQ(gs::BodyWord(record, 0x2524 / 4), 3);
  // An onlooker's record names no held card.
  const TableRecord* r = reinterpret_cast<const TableRecord*>(record.data());
  int held = 0;
  for (const CardEntry& e : r->state.cards)
    if (e.where == CardEntry::kInHand) {
      ++held;
      EXPECT_EQ(e.code, -1);
    }
  EXPECT_EQ(held, 216);
}

TEST_F(Encoders, PlayPassAndGameOverBodies) {
  PlayRecord play;
  std::memset(&play, 0, sizeof play);
  play.chair = 3;
  play.nextChair = 2;
  play.combo.count = 2;
  play.combo.cards[0] = 5;
  play.combo.cards[1] = 59;
  gs::Bytes b = gs::EncodePlayNotice(play, 20, 1);
  ASSERT_EQ(b.size(), 320u);
  EXPECT_EQ(gs::BodyWord(b, 3), 3);
  EXPECT_EQ(gs::BodyWord(b, 5), 2);
  EXPECT_EQ(gs::BodyWord(b, 6), 1);  // finished first
  EXPECT_EQ(gs::BodyWord(b, 7), 20);
  EXPECT_EQ(gs::BodyWord(b, 15), 2);
  EXPECT_EQ(gs::BodyWord(b, 17), 59);
  EXPECT_EQ(gs::BodyWord(b, 18), -1);
  EXPECT_EQ(gs::BodyWord(b, 8), 0);
  play.roundOver = 1;  // the rules' quiet end of a round reads as announced
  EXPECT_EQ(gs::BodyWord(gs::EncodePlayNotice(play, 20, 0), 8), 100);
  play.messageCode = 205;  // someone else's 憋三 keeps its code
  EXPECT_EQ(gs::BodyWord(gs::EncodePlayNotice(play, 20, 1), 6), 205);

  PassRecord pass;
  std::memset(&pass, 0, sizeof pass);
  pass.chair = 1;
  pass.nextChair = 0;
  pass.kind = 1;
  b = gs::EncodePassNotice(pass, 15);
  ASSERT_EQ(b.size(), 56u);
  EXPECT_EQ(gs::BodyWord(b, 2), 1);
  EXPECT_EQ(gs::BodyWord(b, 4), 0);
  EXPECT_EQ(gs::BodyWord(b, 8), 15);
  EXPECT_EQ(gs::BodyWord(b, 10), 1);

  int32_t result[450] = {};
  const int32_t places[6] = {1, 4, 2, 5, 3, 6};  // chairs 0, 2, 4 took 1-3
  for (int c = 0; c < 6; ++c) result[415 + c] = places[c];
  result[40] = -12;
  result[446] = 1;  // as the rules' deposit clearing leaves it
  result[421] = 9;
  b = gs::EncodeGameOver(result, 450, 500);
  ASSERT_EQ(b.size(), 1800u);
  EXPECT_EQ(gs::BodyWord(b, 40), -12);
  EXPECT_EQ(gs::BodyWord(b, 104), 500);
  EXPECT_EQ(gs::BodyWord(b, 414), 1);
  EXPECT_EQ(gs::BodyWord(b, 421), 0);
  EXPECT_EQ(gs::BodyWord(b, 446), 0);
  result[415] = 2;
  result[417] = 1;
  result[416] = 3;  // chair 1 took third
  result[419] = 4;
  EXPECT_EQ(gs::BodyWord(gs::EncodeGameOver(result, 450, 500), 414), 0);
  // A score room (no silver base): the next base is the table level.
  result[411] = 3;
  EXPECT_EQ(gs::BodyWord(gs::EncodeGameOver(result, 450, 0), 104), 3);
  EXPECT_EQ(gs::BodyWord(gs::EncodeGameOver(result, 450, 500), 104), 500);
}

TEST(GameMessageBodies, SitAtTheOffsetsTheTableReads) {
  gs::Bytes b = gs::Encode(gs::FallTributeNotice(5, 2, 201, 1));
  ASSERT_EQ(b.size(), 192u);
  EXPECT_EQ(gs::BodyWord(b, 0), 5);
  EXPECT_EQ(gs::BodyWord(b, 1), 2);
  EXPECT_EQ(gs::BodyWord(b, 2), gs::kTributeFall);
  EXPECT_EQ(gs::BodyWord(b, 8), 1);    // +32 the tribute is over
  EXPECT_EQ(gs::BodyWord(b, 12), 1);   // +48 a 落贡 return is due
  EXPECT_EQ(gs::BodyWord(b, 13), 1);   // +52 one card
  EXPECT_EQ(gs::BodyWord(b, 14), 5);   // +56 back to the giver
  EXPECT_EQ(gs::BodyWord(b, 15), 0);   // +60
  EXPECT_EQ(gs::BodyWord(b, 22), 1);   // +88
  EXPECT_EQ(gs::BodyWord(b, 31), 2);   // +124
  EXPECT_EQ(gs::BodyWord(b, 45), 201);  // +180
  EXPECT_EQ(gs::BodyWord(b, 46), -1);

  b = gs::Encode(gs::FallReturnNotice(2, 5, {17}, 2));
  ASSERT_EQ(b.size(), 92u);
  EXPECT_EQ(gs::BodyWord(b, 1), 17);
  EXPECT_EQ(gs::BodyWord(b, 11), 1);
  EXPECT_EQ(gs::BodyWord(b, 12), 5);
  EXPECT_EQ(gs::BodyWord(b, 16), gs::kReturnFall);
  EXPECT_EQ(gs::BodyWord(b, 22), 1);

  EXPECT_EQ(gs::Encode(gs::DeclareNotice{}).size(), 20u);
  EXPECT_EQ(gs::Encode(gs::RevolutionNotice{}).size(), 28u);
  gs::ClaimLeadNotice c{1, 1, 1, 0, -1, 4};
  b = gs::Encode(c);
  ASSERT_EQ(b.size(), 24u);
  EXPECT_EQ(gs::BodyWord(b, 5), 4);
  gs::BurnNotice burn{};
  burn.nextChair = 3;
  burn.stillToAnswer[4] = 1;
  b = gs::Encode(burn);
  ASSERT_EQ(b.size(), 56u);
  EXPECT_EQ(gs::BodyWord(b, 7), 3);
  EXPECT_EQ(gs::BodyWord(b, 12), 1);
  gs::BurnAskNotice ask{};
  ask.playChair = 2;
  EXPECT_EQ(gs::BodyWord(gs::Encode(ask), 6), 2);

  const gs::Bytes m = gs::EncodeGameMessage(1001, 10001, gs::kMsgDeclare, gs::Encode(gs::DeclareNotice{}));
  ASSERT_EQ(m.size(), 40u);
  EXPECT_EQ(gs::BodyWord(m, 2), int32_t(gs::kMsgDeclare));
  EXPECT_EQ(gs::BodyWord(m, 4), 20);
}

}  // namespace game_notices_test
