// The game's message bodies against byte strings written out by hand, and
// the refusal of bodies shorter than their records.
#include "table/game/game_messages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace game_messages_test {

// Little-endian words as bytes.
std::vector<uint8_t> Words(std::initializer_list<int32_t> values) {
  // Goes by way of uint32_t so that a negative value shifts as plain bits: -1 becomes FF FF FF FF,
  // and 120 becomes 78 00 00 00.
  std::vector<uint8_t> out;
  for (int32_t v : values)
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(uint32_t(v) >> (8 * i)));
  return out;
}

// The count is in words, not bytes: Repeat(0, 48) makes a body of 192 bytes.
std::vector<uint8_t> Repeat(int32_t value, size_t count) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < count; ++i) {
    const auto w = Words({value});
    out.insert(out.end(), w.begin(), w.end());
  }
  return out;
}

// Lays the parts end to end with no padding, so a part's offset is the summed length of those
// before it.
std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Copies the record's bytes into a vector, so that a request can be compared with what Words,
// Repeat and Join build.
template <class Record>
std::vector<uint8_t> BytesOf(const Record& r) {
  const auto a = GameBodyBytes(r);
  return {a.begin(), a.end()};
}

// The tribute request is 3 + 16 + 29 = 48 words, 192 bytes. The return request is 4 + 7 + 7 + 5 =
// 23 words, 92 bytes.
TEST(GameMessagesTest, RequestsAreByteExact) {
  // Tribute: chair, 0, kind, zeros to +75, then 29 words of -1.
  EXPECT_EQ(BytesOf(MakeTributeRequest(4, kTributeHeld)),
            Join({Words({4, 0, 3}), Repeat(0, 16), Repeat(-1, 29)}));

  const int32_t cards[] = {7, 120, 215};
  // Three cards fill the first of ten places and the other seven stay 0, not -1 as in the tribute
  // request's tail. The count 3 and the receiver 5 come straight after the places.
  EXPECT_EQ(BytesOf(MakeReturnTributeRequest(2, cards, 3, 5, kReturnBurn)),
            Join({Words({2, 7, 120, 215}), Repeat(0, 7), Words({3, 5, 0, 0, 0, 7, 7}),
                  Repeat(0, 5)}));

  EXPECT_EQ(BytesOf(ChoiceRequest{3, 1}), Words({3, 1}));
  EXPECT_EQ(BytesOf(BurnRequest{1, 0, 4}), Words({1, 0, 4}));
  EXPECT_EQ(BytesOf(BuyThreeRequest{5}), Words({5}));
}

TEST(GameMessagesTest, ReturnRequestKeepsToItsTenPlaces) {
  // Two cards more than the record has places for. The count and the receiver lie directly behind
  // the places, so a copy that ran on would overwrite them.
  int32_t many[12];
  for (int i = 0; i < 12; ++i) many[i] = 100 + i;
  const ReturnTributeRequest r = MakeReturnTributeRequest(0, many, 12, 1, kReturnFall);
  EXPECT_EQ(r.count, 10);
  EXPECT_EQ(r.cards[9], 109);
  EXPECT_EQ(r.receiver, 1);  // the eleventh card did not spill into the receiver
  // A negative count is taken as no cards at all.
  EXPECT_EQ(MakeReturnTributeRequest(0, many, -3, 1, kReturnFall).count, 0);
}

// The bodies carry different numbers in the fields that matter, so a field read from a
// neighbouring offset mostly shows as a wrong value.
TEST(GameMessagesTest, NoticesReadTheirFieldsAtTheirOffsets) {
  DeclareNotice declare{};
  ASSERT_TRUE(ReadGameBody(Words({2, 1, 1, 1, 5}).data(), 20, declare));
  EXPECT_EQ(declare.chair, 2);
  EXPECT_EQ(declare.nextChair, 5);

  RevolutionNotice revolution{};
  // The 4 stands in the last of the seven words alone, which pins the leader to byte offset 24.
  ASSERT_TRUE(ReadGameBody(Words({1, 1, 3, 0, 1, 1, 4}).data(), 28, revolution));
  EXPECT_EQ(revolution.playBegins, 1);
  EXPECT_EQ(revolution.takesEffect, 1);
  EXPECT_EQ(revolution.leader, 4);

  ClaimLeadNotice claim{};
  // The 99 fills a word that no expectation reads; nextChair and leader are the two words after
  // it.
  ASSERT_TRUE(ReadGameBody(Words({4, 0, 0, 99, 3, 2}).data(), 24, claim));
  EXPECT_EQ(claim.nextChair, 3);
  EXPECT_EQ(claim.leader, 2);

  BurnNotice burn{};
  // Eight single words, then six words of stillToAnswer, 14 words or 56 bytes in all. The second
  // group sets entries 1 and 4.
  const auto burnBytes = Join({Words({3, 1, 0, 0, 9, 9, 1, 5}), Words({0, 1, 0, 0, 1, 0})});
  ASSERT_TRUE(ReadGameBody(burnBytes.data(), 56, burn));
  EXPECT_EQ(burn.lifted, 1);
  EXPECT_EQ(burn.nextChair, 5);
  EXPECT_EQ(burn.stillToAnswer[1], 1);
  EXPECT_EQ(burn.stillToAnswer[4], 1);

  BurnAskNotice ask{};
  // mayBurn starts at the first word, so its entry 2 is the third word; playChair is the seventh.
  ASSERT_TRUE(ReadGameBody(Words({0, 1, 1, 0, 0, 0, 2}).data(), 28, ask));
  EXPECT_EQ(ask.mayBurn[2], 1);
  EXPECT_EQ(ask.playChair, 2);

  // The tribute record's last fields: receivers and cards of each kind.
  std::vector<uint8_t> t = Repeat(0, 48);
  // Takes a byte offset, and the four bytes must fit in the 192 of the body, so 188 is the last
  // usable one.
  const auto put = [&t](size_t offset, int32_t v) {
    const auto w = Words({v});
    std::copy(w.begin(), w.end(), t.begin() + ptrdiff_t(offset));
  };
  // The arrays are tested at an inner entry to fix their start and stride: burnReceivers[5] is at
  // 100 + 20 = 120, right before fallReceiver at 124, and fallCards[2] at 180 + 8 = 188 is the
  // body's last word.
  put(72, 2), put(92, 1), put(100 + 4 * 5, 3), put(124, 4), put(128, 60), put(132 + 4 * 5, 61),
      put(156, 62), put(180 + 4 * 2, 63);
  TributeNotice tribute{};
  ASSERT_TRUE(ReadGameBody(t.data(), 192, tribute));
  EXPECT_EQ(tribute.pointLevel, 2);
  EXPECT_EQ(tribute.heldReceiver, 1);
  EXPECT_EQ(tribute.burnReceivers[5], 3);
  EXPECT_EQ(tribute.fallReceiver, 4);
  EXPECT_EQ(tribute.heldCard, 60);
  EXPECT_EQ(tribute.pointCards[5], 61);
  EXPECT_EQ(tribute.burnCards[0], 62);
  EXPECT_EQ(tribute.fallCards[2], 63);
}

TEST(GameMessagesTest, ShortBodiesAreRefusedWhole) {
  // Longer than the notices under test, and filled with a byte that differs from the zeroed
  // records, so even one copied byte would show.
  const std::vector<uint8_t> big(256, 0x5A);
  // The record comes by value, which gives the lambda its type and a zeroed start. The table of
  // sizes must agree with sizeof, or the loop would stop at the wrong length.
  const auto refusesEveryShortLength = [&big](uint32_t id, auto record) {
    const uint32_t size = GameNoticeSize(id);
    ASSERT_EQ(size, sizeof(record)) << id;
    const auto before = GameBodyBytes(record);
    for (uint32_t length = 0; length < size; ++length) {
      EXPECT_FALSE(ReadGameBody(big.data(), length, record)) << id << " length " << length;
      EXPECT_EQ(GameBodyBytes(record), before) << id << " written by a short body";
    }
    // The exact size is the first length accepted, and a null body is refused even when its length
    // is right.
    EXPECT_TRUE(ReadGameBody(big.data(), size, record)) << id;
    EXPECT_FALSE(ReadGameBody(static_cast<const uint8_t*>(nullptr), size, record)) << id;
  };
  refusesEveryShortLength(kGameMessageBuyThree, BuyThreeNotice{});
  refusesEveryShortLength(kGameMessageTribute, TributeNotice{});
  refusesEveryShortLength(kGameMessageReturnTribute, ReturnTributeNotice{});
  refusesEveryShortLength(kGameMessageDeclare, DeclareNotice{});
  refusesEveryShortLength(kGameMessageRevolution, RevolutionNotice{});
  refusesEveryShortLength(kGameMessageClaimLead, ClaimLeadNotice{});
  refusesEveryShortLength(kGameMessageBurn, BurnNotice{});
  refusesEveryShortLength(kGameMessageBurnAsk, BurnAskNotice{});
  // Ids without a notice record answer size 0.
  for (uint32_t id : {19840339u, 19840341u, 19840333u, 19840349u})
    EXPECT_EQ(GameNoticeSize(id), 0u) << id;
}

// The fuzz target's seeds: [notice index][body].  Written when
// TAVREL_WRITE_CORPUS names a folder; the stored ones must match.
TEST(GameMessagesTest, SeedsAreTheFilesInTheTree) {
  // One leading byte holds the id's distance from kGameMessageFirst, and the raw body follows with
  // no length of its own.
  const auto seed = [](uint32_t id, std::vector<uint8_t> body) {
    std::string bytes(1, char(id - kGameMessageFirst));
    bytes.append(body.begin(), body.end());
    return bytes;
  };
  DeclareNotice declare{2, 1, 1, 1, 5};
  BurnNotice burn{};
  burn.burned = 1;
  burn.nextChair = 3;
  TributeNotice tribute = {};
  tribute.kind = kTributeBurn;
  tribute.burnCount = 2;
  tribute.burnCards[0] = 53;
  tribute.burnCards[1] = 161;
  const std::pair<std::string, std::string> seeds[] = {
      {"declare", seed(kGameMessageDeclare, BytesOf(declare))},
      {"burn", seed(kGameMessageBurn, BytesOf(burn))},
      {"tribute", seed(kGameMessageTribute, BytesOf(tribute))},
      {"short_return", seed(kGameMessageReturnTribute, Words({1, 2, 3}))},
  };
  // Writing comes before the comparison, so a run that writes into the tree's own corpus folder
  // compares against the new files.
  if (const char* to = std::getenv("TAVREL_WRITE_CORPUS"))
    for (const auto& [name, bytes] : seeds) test::write_text(std::string(to) + "/" + name, bytes);
  const char* source = std::getenv("TAVREL_SOURCE_DIR");
  // Stops here when the variable is unset, because a std::string must not be built from a null
  // pointer.
  ASSERT_NE(source, nullptr);
  for (const auto& [name, bytes] : seeds)
    EXPECT_EQ(test::read_text(std::string(source) + "/fuzz/corpus/game_messages/" + name), bytes)
        << name;
}

}  // namespace game_messages_test
