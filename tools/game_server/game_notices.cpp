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

// Game-over words.
constexpr size_t kResultNextBase = 104;
constexpr size_t kResultSweep = 414;
constexpr size_t kResultPlaces = 415;
constexpr size_t kResultNoButtons = 421;
constexpr size_t kResultStandoff = 446;
constexpr size_t kResultStandoffChair = 447;

Bytes Words(size_t count) { return Bytes(count * 4, 0); }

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

void SetChairWords(Bytes& b, size_t byteOffset, const std::array<int32_t, 6>& v) {
  for (size_t c = 0; c < v.size(); ++c) SetBodyWord(b, byteOffset / 4 + c, v[c]);
}

}  // namespace

int32_t BodyWord(const Bytes& body, size_t index) {
  if (index * 4 + 4 > body.size()) return 0;
  return int32_t(ReadU32(body.data() + index * 4));
}

void SetBodyWord(Bytes& body, size_t index, int32_t value) {
  if (index * 4 + 4 > body.size()) return;
  WriteU32(body.data() + index * 4, uint32_t(value));
}

Bytes EncodeStartBlock(CCardRulesTable& rules, int chair, bool onlooker,
                       const CardTableWords& words) {
  Bytes b(kStartBlockBytes, 0);
  rules.FillStartBlock(b.data(), int(b.size()), chair, onlooker ? 1 : 0);
  SetStartWords(b, words, words.redealCode);
  return b;
}

Bytes EncodeTableRecord(CCardRulesTable& rules, int chair, bool onlooker,
                        const CardTableWords& words) {
  Bytes b(kTableRecordBytes, 0);
  if (!rules.FillTableRecord(b.data(), int(b.size()), chair, onlooker ? 1 : 0)) return b;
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
  if (play.messageCode == 0 && finishPlace > 0) SetBodyWord(b, 6, finishPlace);
  // Card places past the count read -1, as the client fills them.
  const int count = std::clamp(play.combo.count, 0, kComboCards);
  for (int i = count; i < kComboCards; ++i) SetBodyWord(b, 16 + size_t(i), -1);
  return b;
}

Bytes EncodePassNotice(const PassRecord& pass, int turnSeconds) {
  Bytes b(kPassNoticeBytes, 0);
  std::memcpy(b.data(), &pass, b.size());
  SetBodyWord(b, 8, turnSeconds);
  return b;
}

Bytes EncodeGameOver(const int32_t* result, size_t words, int32_t nextBase) {
  Bytes b(kGameOverBytes, 0);
  if (result) std::memcpy(b.data(), result, std::min(words * 4, b.size()));
  SetBodyWord(b, kResultNextBase, nextBase);
  // 串三户: the three chairs of one team (chairs of one parity) took 1 to 3.
  int topTeam = -1;
  bool sweep = true;
  for (int place = 1; place <= 3 && sweep; ++place) {
    int chairOfPlace = -1;
    for (int c = 0; c < 6; ++c)
      if (BodyWord(b, kResultPlaces + size_t(c)) == place) chairOfPlace = c;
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
  SetBodyWord(b, 4, int32_t(body.size()));
  std::copy(body.begin(), body.end(), b.begin() + 20);
  return b;
}

Bytes Encode(const DeclareNotice& n) {
  Bytes b = Words(5);
  const int32_t v[] = {n.chair, n.choice, n.phaseOver, n.nextStep, n.nextChair};
  for (size_t i = 0; i < 5; ++i) SetBodyWord(b, i, v[i]);
  return b;
}

Bytes Encode(const RevolutionNotice& n) {
  Bytes b = Words(7);
  const int32_t v[] = {n.chair, n.choice, n.nextChair, n.stepA, n.stepB, n.takesEffect, n.leader};
  for (size_t i = 0; i < 7; ++i) SetBodyWord(b, i, v[i]);
  return b;
}

Bytes Encode(const ClaimLeadNotice& n) {
  Bytes b = Words(6);
  SetBodyWord(b, 0, n.chair);
  SetBodyWord(b, 1, n.choice);
  SetBodyWord(b, 2, n.phaseOver);
  SetBodyWord(b, 4, n.nextChair);
  SetBodyWord(b, 5, n.leader);
  return b;
}

Bytes Encode(const BurnNotice& n) {
  Bytes b = Words(14);
  SetBodyWord(b, 0, n.chair);
  SetBodyWord(b, 1, n.burned);
  SetBodyWord(b, 2, n.clearTable);
  SetBodyWord(b, 3, n.undecided);
  SetBodyWord(b, 6, n.lifted);
  SetBodyWord(b, 7, n.nextChair);
  for (size_t c = 0; c < 6; ++c) SetBodyWord(b, 8 + c, n.stillToAnswer[c]);
  return b;
}

Bytes Encode(const BurnAskNotice& n) {
  Bytes b = Words(7);
  for (size_t c = 0; c < 6; ++c) SetBodyWord(b, c, n.mayBurn[c]);
  SetBodyWord(b, 6, n.playChair);
  return b;
}

Bytes Encode(const TributeNotice& n) {
  Bytes b = Words(48);
  SetBodyWord(b, 0, n.giver);
  SetBodyWord(b, 1, n.receiver);   // +4: the chair that acts next returns
  SetBodyWord(b, 2, kTributeFall);  // +8
  SetBodyWord(b, 8, 1);             // +32: the tribute is over
  SetBodyWord(b, 12, 1);            // +48: a 落贡 return is due
  SetBodyWord(b, 13, n.returnCount);  // +52
  SetBodyWord(b, 14, n.giver);      // +56: returned to the giver
  // +92 on: receivers and cards of the other kinds stay -1.
  for (size_t i = 23; i < 48; ++i) SetBodyWord(b, i, -1);
  SetBodyWord(b, 22, n.card >= 0 ? 1 : 0);  // +88: the 落贡 card count
  SetBodyWord(b, 31, n.receiver);   // +124: its receiver
  SetBodyWord(b, 45, n.card);       // +180: the card
  return b;
}

Bytes Encode(const ReturnTributeNotice& n) {
  Bytes b = Words(23);
  SetBodyWord(b, 0, n.chair);
  const size_t count = std::min<size_t>(n.cards.size(), 10);
  for (size_t i = 0; i < count; ++i) SetBodyWord(b, 1 + i, n.cards[i]);
  SetBodyWord(b, 11, int32_t(count));
  SetBodyWord(b, 12, n.receiver);
  SetBodyWord(b, 13, n.nextChair);  // +52: acts once the returns are over
  SetBodyWord(b, 16, n.kind);       // +64
  SetBodyWord(b, 17, 0);            // +68: no further return
  SetBodyWord(b, 22, 1);            // +88: no return remains
  return b;
}

}  // namespace game_server
