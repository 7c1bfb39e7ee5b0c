/*
 * Turns rule records and plain values into the byte bodies of table notifications, kept as
 * little-endian 32-bit words. The larger encoders start from a zeroed buffer of fixed size, let
 * the rules object or a finished record fill it, then overwrite chosen words through SetBodyWord.
 * That order matters, because a word written before the fill could be lost to it. The two tribute
 * builders at the end return records instead of bytes; the header's Encode turns such a record
 * into a body, which EncodeGameMessage can wrap. Nothing is kept here between calls.
 */
#include "tools/game_server/game_notices.h"

#include <algorithm>
#include <cstring>

#include "net/packet_records.h"

namespace game_server {
namespace {

// Start-block words the card table reads by number.
constexpr size_t kWordActing = 14;
constexpr size_t kWordPhase = 15;
constexpr size_t kWordTurnSeconds = 16;
constexpr size_t kWordDeclareSeconds = 81;
constexpr size_t kWordReturnSeconds = 82;
constexpr size_t kWordTributeSeconds = 83;
constexpr size_t kWordRevolutionSeconds = 84;
constexpr size_t kWordElapsed = 85;
constexpr size_t kWordRedealChair = 86;

// Game-over words.
constexpr size_t kResultNextBase = 104;
constexpr size_t kResultScoreBase = 411;
constexpr size_t kResultSweep = 414;
constexpr size_t kResultPlaces = 415;
constexpr size_t kResultNoButtons = 421;
constexpr size_t kResultStandoff = 446;
constexpr size_t kResultStandoffChair = 447;

Bytes Words(size_t count) { return Bytes(count * 4, 0); }

// Word 85 comes in separately because its meaning depends on the caller: a redeal code in a start
// block, elapsed seconds in a full table record.
void SetStartWords(Bytes& b, const CardTableWords& w, int32_t word85) {
  SetBodyWord(b, kWordActing, w.actingChair);
  SetBodyWord(b, kWordPhase, w.phaseFlags);
  SetBodyWord(b, kWordTurnSeconds, w.turnSeconds);
  SetBodyWord(b, kWordDeclareSeconds, w.declareSeconds);
  SetBodyWord(b, kWordReturnSeconds, w.returnSeconds);
  SetBodyWord(b, kWordTributeSeconds, w.tributeSeconds);
  SetBodyWord(b, kWordRevolutionSeconds, w.revolutionSeconds);
  SetBodyWord(b, kWordElapsed, word85);
}

// The offset is in bytes and must be a multiple of 4: 0x2188 is word 2146, so chairs 0 to 5 fill
// words 2146 to 2151.
void SetChairWords(Bytes& b, size_t byteOffset, const std::array<int32_t, 6>& v) {
  for (size_t c = 0; c < v.size(); ++c) SetBodyWord(b, byteOffset / 4 + c, v[c]);
}

}  // namespace

// A word that doesn't fit whole in the body reads as 0. In a 356-byte start block the last
// readable index is 88.
int32_t BodyWord(const Bytes& body, size_t index) {
  if (index * 4 + 4 > body.size()) return 0;
  return int32_t(ReadU32(body.data() + index * 4));
}

// A write past the end is dropped and never grows the body, so the size chosen by the encoder
// holds.
void SetBodyWord(Bytes& body, size_t index, int32_t value) {
  if (index * 4 + 4 > body.size()) return;
  WriteU32(body.data() + index * 4, uint32_t(value));
}

Bytes EncodeStartBlock(CCardRulesTable& rules, int chair, bool onlooker,
                       const CardTableWords& words) {
  Bytes b(kStartBlockBytes, 0);
  rules.FillStartBlock(b.data(), int(b.size()), chair, onlooker ? 1 : 0);
  SetStartWords(b, words, words.redealCode);
  // Without a redeal code, word 86 keeps whatever the rules filled in.
  if (words.redealCode != 0) SetBodyWord(b, kWordRedealChair, words.redealChair);
  return b;
}

Bytes EncodeTableRecord(CCardRulesTable& rules, int chair, bool onlooker,
                        const CardTableWords& words) {
  Bytes b(kTableRecordBytes, 0);
  // When the rules refuse, the body goes back at full size but without the card table's words.
  if (!rules.FillTableRecord(b.data(), int(b.size()), chair, onlooker ? 1 : 0)) return b;
  // The fallback reads the rules' own count before the call overwrites word 85. An elapsed time of
  // 0 is a real value and is written; only a negative one keeps the rules' count.
  SetStartWords(b, words, words.elapsedSeconds >= 0 ? words.elapsedSeconds
                                                    : BodyWord(b, kWordElapsed));
  SetChairWords(b, 0x2188, words.revolution);
  SetChairWords(b, 0x21E8, words.declared);
  SetChairWords(b, 0x2200, words.opened);
  SetBodyWord(b, 0x2218 / 4, words.tributeKind);
  SetBodyWord(b, 0x221C / 4, words.returnKind);
  for (size_t i = 0; i < words.returnRecord.size(); ++i)
    SetBodyWord(b, 0x24A8 / 4 + i, words.returnRecord[i]);
  SetChairWords(b, 0x250C, words.burnChoice);
  SetBodyWord(b, 0x2524 / 4, words.leader);
  return b;
}

Bytes EncodeTableState(CCardRulesTable& rules) {
  Bytes b(kTableStateBytes, 0);
  rules.FillTableState(b.data(), int(b.size()));
  return b;
}

Bytes EncodePlayNotice(const PlayRecord& play, int turnSeconds, int finishPlace) {
  Bytes b(kPlayNoticeBytes, 0);
  std::memcpy(b.data(), &play, std::min(sizeof play, b.size()));
  SetBodyWord(b, 7, turnSeconds);
  // Any end of the round reads as the announced one: the table is cleared.
  if (play.roundOver != 0) SetBodyWord(b, 8, 100);
  // Word 6 is shared, and a message code from the rules wins over the finish place.
  if (play.messageCode == 0 && finishPlace > 0) SetBodyWord(b, 6, finishPlace);
  // Card places past the count read -1, as the client fills them.
  const int count = std::clamp(play.combo.count, 0, kComboCards);
  // With a count of 5, words 16 to 20 keep their cards and the words from 21 on become -1. The
  // clamp keeps a bad count from moving the start outside the card words.
  for (int i = count; i < kComboCards; ++i) SetBodyWord(b, 16 + size_t(i), -1);
  return b;
}

Bytes EncodePassNotice(const PassRecord& pass, int turnSeconds) {
  Bytes b(kPassNoticeBytes, 0);
  // The length is the notice's, so PassRecord must be at least kPassNoticeBytes long.
  std::memcpy(b.data(), &pass, b.size());
  SetBodyWord(b, 8, turnSeconds);
  return b;
}

Bytes EncodeGameOver(const int32_t* result, size_t words, int32_t nextBase) {
  Bytes b(kGameOverBytes, 0);
  // A null result leaves the words zero, so no places are found and the sweep word ends up 0.
  // Input beyond 450 words is cut off.
  if (result) std::memcpy(b.data(), result, std::min(words * 4, b.size()));
  // A score room has no silver base: its next base is the table's level,
  // which the rules keep in word 411.
  SetBodyWord(b, kResultNextBase, nextBase != 0 ? nextBase : BodyWord(b, kResultScoreBase));
  // 串三户: the three chairs of one team (chairs of one parity) took 1 to 3.
  int topTeam = -1;
  // Places 1, 4, 2, 5, 3, 6 for chairs 0 to 5 put chairs 0, 2 and 4 on top, all even, so the sweep
  // holds. If chair 1 came second instead, the parity would differ and the loop would stop.
  bool sweep = true;
  for (int place = 1; place <= 3 && sweep; ++place) {
    int chairOfPlace = -1;
    for (int c = 0; c < 6; ++c)
      if (BodyWord(b, kResultPlaces + size_t(c)) == place) chairOfPlace = c;
    // A place nobody holds rules out a sweep.
    if (chairOfPlace < 0) sweep = false;
    else if (topTeam < 0) topTeam = chairOfPlace % 2;
    else sweep = chairOfPlace % 2 == topTeam;
  }
  SetBodyWord(b, kResultSweep, sweep ? 1 : 0);
  SetBodyWord(b, kResultNoButtons, 0);
  SetBodyWord(b, kResultStandoff, 0);
  SetBodyWord(b, kResultStandoffChair, 0);
  return b;
}

Bytes EncodeReady(int chair) {
  Bytes b = Words(4);
  SetBodyWord(b, 3, chair);
  return b;
}

Bytes EncodeGameMessage(int32_t roomId, int32_t userId, uint32_t messageId, const Bytes& body) {
  Bytes b(20 + body.size(), 0);
  SetBodyWord(b, 0, roomId);
  SetBodyWord(b, 1, userId);
  SetBodyWord(b, 2, int32_t(messageId));
  // The length counts the body alone: 12 bytes of body give a 32-byte message with 12 here. Word 3
  // of the header stays 0.
  SetBodyWord(b, 4, int32_t(body.size()));
  std::copy(body.begin(), body.end(), b.begin() + 20);
  return b;
}

TributeNotice FallTributeNotice(int32_t giver, int32_t receiver, int32_t card,
                                int32_t returnCount) {
  TributeNotice n{};
  n.giver = giver;
  n.nextChair = receiver;  // the receiver returns next
  n.kind = kTributeFall;
  n.tributeOver = 1;
  n.returnDue[3] = 1;  // a 落贡 return is due
  n.returnCount = returnCount;
  n.returnTo = giver;
  // Receivers and cards of the other kinds stay -1.
  n.heldReceiver = n.pointReceiver = -1;
  std::fill(std::begin(n.burnReceivers), std::end(n.burnReceivers), -1);
  n.heldCard = -1;
  std::fill(std::begin(n.pointCards), std::end(n.pointCards), -1);
  std::fill(std::begin(n.burnCards), std::end(n.burnCards), -1);
  std::fill(std::begin(n.fallCards), std::end(n.fallCards), -1);
  // A negative card means none was paid, so the count is 0 while the first slot still holds that
  // negative value.
  n.fallCount = card >= 0 ? 1 : 0;
  n.fallReceiver = receiver;
  n.fallCards[0] = card;
  return n;
}

ReturnTributeNotice FallReturnNotice(int32_t chair, int32_t receiver,
                                     const std::vector<int32_t>& cards, int32_t nextChair) {
  ReturnTributeNotice n{};
  n.chair = chair;
  // Cards past the limit are dropped, and the count sent is of those kept.
  const size_t count = std::min<size_t>(cards.size(), kReturnCards);
  for (size_t i = 0; i < count; ++i) n.cards[i] = cards[i];
  n.count = int32_t(count);
  n.receiver = receiver;
  n.nextChair = nextChair;  // acts once the returns are over
  n.kind = kReturnFall;
  n.nextKind = 0;     // no further return
  n.returnsOver = 1;
  return n;
}

}  // namespace game_server
