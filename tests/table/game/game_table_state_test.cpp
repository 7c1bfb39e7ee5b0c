// The table state: its loaders, ready marks and the record words it names.
#include "table/game/game_table_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "net/net_log.h"

namespace game_table_state_test {

// Writes each value as four bytes, lowest byte first, to build a raw notice body. Words({1, 2, 3,
// 5}) gives 16 bytes with the 5 at bytes 12 to 15. The cast to unsigned before the shift makes -1
// come out as four 0xFF bytes.
std::vector<uint8_t> Words(std::initializer_list<int32_t> values) {
  std::vector<uint8_t> out;
  for (int32_t v : values)
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(uint32_t(v) >> (8 * i)));
  return out;
}

// Plays the change from one game to the next: the record is first filled with leftovers, then
// LoadStartBlock has to wipe the ready marks, results and exit requests while leaving record
// fields beyond the block alone.
TEST(GameTableState, StartBlockClearsReadyExitRequestsAndResults) {
  CGameTableState state;
  for (int chair : {0, 3, 7}) state.SetChairReady(chair);
  std::vector<uint8_t> results(kResultsBytes, 0x5A);
  // Set before the results are loaded, so the 0 read back afterwards can only come from
  // LoadResultsBlock clearing the flags.
  state.SetPhaseFlags(0x33);
  state.LoadResultsBlock(results.data());
  EXPECT_EQ(state.GetPhaseFlags(), 0);  // whatever it was
  EXPECT_EQ(state.GetResultsWord(kResultsStandoffWord), 0x5A5A5A5A);
  EXPECT_TRUE(state.IsStandoff());

  state.GetTableRecord()->state.bombCount = 77;  // past the start block: kept
  state.GetTableRecord()->state.chairValue = 5;  // the leader of the game before
  // Two force-exit requests of the game before, the last still waiting.
  state.exitRequestsSent = 2;
  state.lastExitRequestTick = 12345;
  state.exitRequestPending = 1;
  std::vector<uint8_t> block(kStartBlockBytes);
  // Byte i holds i modulo 256, so neighbouring words differ and a shifted or shortened copy fails
  // the memcmp below. Word 13 covers bytes 52 to 55 and reads 0x37363534 on a little-endian
  // machine.
  for (size_t i = 0; i < block.size(); ++i) block[i] = uint8_t(i);
  state.LoadStartBlock(block.data());
  for (int chair = 0; chair < kChairSlots; ++chair) EXPECT_FALSE(state.IsChairReady(chair));
  for (int w = 0; w < kResultsWords; ++w) ASSERT_EQ(state.GetResultsWord(w), 0) << w;
  EXPECT_EQ(std::memcmp(state.GetTableRecord(), block.data(), block.size()), 0);
  EXPECT_EQ(state.GetTableRecord()->state.bombCount, 77);
  // The leader has a word of its own at 0x2524, far from word 13 at byte 52. The two agree only if
  // the loader carries word 13 over, replacing the 5 left by the game before.
  EXPECT_EQ(state.GetLeadingChair(), state.GetRecordWord13()) << "the new game's leader";
  // The new game may ask to leave again.
  EXPECT_EQ(state.exitRequestsSent, 0);
  EXPECT_EQ(state.lastExitRequestTick, 0u);
  EXPECT_EQ(state.exitRequestPending, 0);
}

// The return value is the chair the body names, even when that chair is refused, so a caller must
// not take it as proof that a mark was set. Only the flags and the log tell the two apart.
TEST(GameTableState, MarkChairReadyTakesWordThreeAndRefusesStrangers) {
  std::vector<std::string> log;
  SetLogCapture([&log](std::string_view line) { log.emplace_back(line); });
  CGameTableState state;
  const auto data = Words({1, 2, 3, 5});
  EXPECT_EQ(state.MarkChairReady(data.data(), data.size()), 5);
  EXPECT_TRUE(state.IsChairReady(5));
  EXPECT_EQ(state.GetTableInfoBlock().base.chairFlags[5], kChairReadyBit);
  EXPECT_TRUE(log.empty());

  const auto before = state.GetTableInfoBlock();
  for (int32_t chair : {9, -1, 8}) {
    const auto bad = Words({0, 0, 0, chair});
    EXPECT_EQ(state.MarkChairReady(bad.data(), bad.size()), chair);
  }
  // Twelve bytes hold words 0 to 2 only, so there is no chair to return and the result is -1, the
  // same value a body naming chair -1 gives.
  EXPECT_EQ(state.MarkChairReady(data.data(), 12), -1);  // no word 3
  // Comparing the whole info block, not just the eight flags, also catches a write through an
  // index such as 9 or -1 that lands on a neighbouring field.
  EXPECT_EQ(std::memcmp(&before, &state.GetTableInfoBlock(), sizeof before), 0);
  // Three strangers and one short body, one log entry each: 3 + 1 = 4.
  EXPECT_EQ(log.size(), 4u);
  // The capture holds a reference to the local log, so it has to be dropped before the test
  // returns; a later log call would otherwise write to a dead vector.
  SetLogCapture(nullptr);
}

TEST(GameTableState, ReadyMarksAndPhaseFlags) {
  CGameTableState state;
  state.SetChairReady(2);
  state.GetTableInfoBlock().base.chairFlags[2] |= 0x10;  // other bits stay
  state.ClearChairReady(2);
  EXPECT_EQ(state.GetTableInfoBlock().base.chairFlags[2], 0x10);
  state.SetChairReady(1);
  state.ResetExitState();  // the ready marks go
  EXPECT_FALSE(state.IsChairReady(1));
  // Neither -3 nor 8 is one of the eight slots, 0 to 7. Setting them must do nothing, and slot 8
  // must still read as not ready.
  state.SetChairReady(-3);
  state.SetChairReady(8);
  EXPECT_FALSE(state.IsChairReady(8));

  state.SetPhaseFlags(0x10);
  state.AddPhaseFlags(0x101);
  // Traced through: 0x10 with 0x101 added is 0x111, and taking 0x10 away leaves 0x101. The lowest
  // bit survives, which is what IsPhaseFlag1 reports.
  state.ClearPhaseFlags(0x10);
  EXPECT_EQ(state.GetPhaseFlags(), 0x101);
  EXPECT_EQ(state.IsPhaseFlag1(), 1);
  EXPECT_EQ(state.GetChairSlots(), 8);
  EXPECT_EQ(state.GetDefaultTurnSeconds(), 15);
  EXPECT_EQ(state.GetTableMode(), 1);
}

// Each named word reads the record word at its byte offset.
TEST(GameTableState, NamedWordsReadTheirOffsets) {
  CGameTableState state;
  // Values go in by raw byte offset and come out through the named getter, so moving a field of
  // the record breaks its row here. The memcpy in put avoids alignment and aliasing trouble.
  auto* bytes = reinterpret_cast<uint8_t*>(state.GetTableRecord());
  auto put = [bytes](size_t offset, int32_t v) { std::memcpy(bytes + offset, &v, 4); };
  // Rows for arrays add 4 bytes per index. The own hand starts at word 20, so card 48 sits at word
  // 20 + 48 = 68, and the announced flag of chair 5 sits at 0x21B8 + 20.
  struct Case {
    const char* name;
    size_t offset;
    int32_t (*read)(CGameTableState&);
  } cases[] = {
      {"game number", 8 * 4, [](CGameTableState& s) { return s.GetGameNumber(); }},
      {"base silver", 9 * 4, [](CGameTableState& s) { return s.GetBaseSilver(); }},
      {"base score", 10 * 4, [](CGameTableState& s) { return s.GetBaseScore(); }},
      {"word 12", 12 * 4, [](CGameTableState& s) { return s.GetRecordWord12(); }},
      {"word 13", 13 * 4, [](CGameTableState& s) { return s.GetRecordWord13(); }},
      {"acting chair", 14 * 4, [](CGameTableState& s) { return s.GetActingChair(); }},
      {"phase flags", 15 * 4, [](CGameTableState& s) { return s.GetPhaseFlags(); }},
      {"turn seconds", 16 * 4, [](CGameTableState& s) { return s.GetTurnSeconds(); }},
      {"word 17", 17 * 4, [](CGameTableState& s) { return s.GetRecordWord17(); }},
      {"word 18", 18 * 4, [](CGameTableState& s) { return s.GetRecordWord18(); }},
      {"deal rounds", 19 * 4, [](CGameTableState& s) { return s.GetDealRounds(); }},
      {"first own card", 20 * 4, [](CGameTableState& s) { return s.GetOwnDealtCard(0); }},
      {"last own card", 68 * 4, [](CGameTableState& s) { return s.GetOwnDealtCard(48); }},
      {"bid score", 69 * 4, [](CGameTableState& s) { return s.GetBidScore(); }},
      {"first served", 79 * 4, [](CGameTableState& s) { return s.GetFirstServedChair(); }},
      {"declare time", 0x144, [](CGameTableState& s) { return s.GetDeclareSeconds(); }},
      {"return time", 0x148, [](CGameTableState& s) { return s.GetReturnTributeSeconds(); }},
      {"tribute time", 0x14C, [](CGameTableState& s) { return s.GetTributeSeconds(); }},
      {"revolution time", 0x150, [](CGameTableState& s) { return s.GetRevolutionSeconds(); }},
      {"redeal code", 0x154, [](CGameTableState& s) { return s.GetRedealCode(); }},
      {"redeal chair", 86 * 4, [](CGameTableState& s) { return s.GetRedealChair(); }},
      {"chair 1 flags", 0x280 + 4, [](CGameTableState& s) { return s.GetChairFlags(1); }},
      {"revolution 2", 0x2188 + 8, [](CGameTableState& s) { return s.GetRevolutionFlag(2); }},
      {"announced 5", 0x21B8 + 20, [](CGameTableState& s) { return s.GetFinishAnnounced(5); }},
      {"place 0", 0x21D0, [](CGameTableState& s) { return s.GetFinishPlace(0); }},
      {"xuan 3", 0x21E8 + 12, [](CGameTableState& s) { return s.GetXuanFlag(3); }},
      {"kai 4", 0x2200 + 16, [](CGameTableState& s) { return s.GetKaiFlag(4); }},
      {"burn 1", 0x250C + 4, [](CGameTableState& s) { return s.GetBurnChoice(1); }},
      {"tribute kind", 0x2218, [](CGameTableState& s) { return s.GetTributeKind(); }},
      {"return kind", 0x221C, [](CGameTableState& s) { return s.GetReturnKind(); }},
      {"return record", 0x24A8, [](CGameTableState& s) { return s.GetReturnTributeWord(0); }},
      {"return count", 0x24E0, [](CGameTableState& s) { return s.GetReturnCardCount(); }},
      {"scramble", 0x2504, [](CGameTableState& s) { return s.GetScrambleFlag(); }},
      {"leading chair", 0x2524, [](CGameTableState& s) { return s.GetLeadingChair(); }},
  };
  // Each row gets a fresh value from 1001 up, and earlier values stay in the record. A getter that
  // reads a neighbour's word or an untouched one therefore cannot match by chance.
  int32_t value = 1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    put(c.offset, ++value);
    EXPECT_EQ(c.read(state), value);
  }
  // Chairs outside the six read 0.
  EXPECT_EQ(state.GetFinishPlace(6), 0);
  EXPECT_EQ(state.GetBurnChoice(-1), 0);
  // The hand has 49 slots, 0 to 48. An index past it gives -1, the marker of an empty slot, and
  // not the 0 that the chair getters give.
  EXPECT_EQ(state.GetOwnDealtCard(49), -1);
}

// A reset is not a plain zero fill: the chair and bid words go to 0, but the hand slots must hold
// -1, since 0 is itself a card code.
TEST(GameTableState, ResetTableRecordKeepsTheEmptyMarkers) {
  CGameTableState state;
  state.SetActingChair(4);
  state.SetRecordWord13(4);
  state.SetBidScore(3);
  state.ResetTableRecord();
  EXPECT_EQ(state.GetActingChair(), 0);
  EXPECT_EQ(state.GetBidScore(), 0);
  for (int i = 0; i < kStartBlockHandCards; ++i) ASSERT_EQ(state.GetOwnDealtCard(i), -1);
}

}  // namespace game_table_state_test
