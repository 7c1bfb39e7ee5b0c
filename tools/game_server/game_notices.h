// The bodies of the notifications that carry a game of this table to the
// clients: the start block, plays and passes, the game-over record, the full
// table record, and the game messages of the declarations, burning and
// tribute.  The server sends them and the sample-replay writer records them;
// both build them here, so a replay shows what a live table shows.
//
// The rules object keeps some words of its records for its own bookkeeping;
// the client reads the same words with the card table's meanings (phase
// flags, revolution, 宣 and 开 flags, burn choices, the tribute words, the
// leader).  `CardTableWords` carries those, and the encoders write them over
// the rules' values.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "rules/card_rules_records.h"
#include "rules/card_rules_table.h"
#include "rules/table_record.h"
#include "table/game/game_messages.h"

namespace game_server {

using Bytes = std::vector<uint8_t>;

// One notification: its id and its body.
struct Notice {
  uint32_t id = 0;
  Bytes body;
};

// Notification ids.
constexpr uint32_t kNoticeReady = 201160;
constexpr uint32_t kNoticeRoundStart = 211040;
constexpr uint32_t kNoticeRoundOver = 211080;
constexpr uint32_t kNoticeTableRecord = 211160;
constexpr uint32_t kNoticePlayerOffline = 211240;
constexpr uint32_t kNoticePlay = 221170;
constexpr uint32_t kNoticePass = 223100;
constexpr uint32_t kNoticeGameMessage = 229500;
constexpr uint32_t kNoticeLookOnAsk = 229550;
constexpr uint32_t kNoticeLookOnAnswer = 229570;
constexpr uint32_t kNoticeShowCards = 229580;

// Game message ids: the framework's, and this game's from the client's header.
constexpr uint32_t kMsgPlayerBack = 19840324;
constexpr uint32_t kMsgPresent = 19840325;
constexpr uint32_t kMsgClockStop = 19840327;
constexpr uint32_t kMsgAutoPlayOn = 19840329;
constexpr uint32_t kMsgAutoPlayOff = 19840330;
constexpr uint32_t kMsgBuyThree = kGameMessageBuyThree;
constexpr uint32_t kMsgBuyThreeDone = kGameMessageBuyThreeDone;
constexpr uint32_t kMsgTribute = kGameMessageTribute;
constexpr uint32_t kMsgReturnTribute = kGameMessageReturnTribute;
constexpr uint32_t kMsgDeclare = kGameMessageDeclare;
constexpr uint32_t kMsgRevolution = kGameMessageRevolution;
constexpr uint32_t kMsgClaimLead = kGameMessageClaimLead;
constexpr uint32_t kMsgBurn = kGameMessageBurn;
constexpr uint32_t kMsgBurnAsk = kGameMessageBurnAsk;

// The card table's phase flags (start-block word 15).
constexpr int32_t kPhaseRunning = 0x1;
constexpr int32_t kPhasePlay = 0x100;
constexpr int32_t kPhaseBuyThree = 0x10000;
constexpr int32_t kPhaseBuyThreeShown = 0x20000;
constexpr int32_t kPhaseRevolution = 0x40000;
constexpr int32_t kPhaseClaimLead = 0x80000;
constexpr int32_t kPhaseDeclare = 0x100000;
constexpr int32_t kPhaseTribute = 0x200000;
constexpr int32_t kPhaseReturn = 0x400000;
constexpr int32_t kPhaseBurn = 0x800000;

// The game messages' records and kinds are the client's own.
using ::BurnAskNotice;
using ::BurnNotice;
using ::BuyThreeDeal;
using ::BuyThreeNotice;
using ::ClaimLeadNotice;
using ::DeclareNotice;
using ::kReturnFall;
using ::kTributeFall;
using ::ReturnTributeNotice;
using ::RevolutionNotice;
using ::TributeNotice;

constexpr size_t kStartBlockBytes = sizeof(TableStartBlock);  // 356
constexpr size_t kTableRecordBytes = sizeof(TableRecord);     // 9832
constexpr size_t kGameOverBytes = 1800;
constexpr size_t kPlayNoticeBytes = 320;
constexpr size_t kPassNoticeBytes = 56;
constexpr size_t kTableStateBytes = sizeof(TableStateRecord);  // 1096

// The words of the records that the card table reads with its own meaning.
// Start word 85 of a game dealt again because more than two chairs revolted.
constexpr int32_t kRedealRevolutions = 100;
constexpr size_t kStartRedealWord = 85;

struct CardTableWords {
  int32_t phaseFlags = 0;       // start word 15
  int32_t actingChair = -1;     // start word 14
  int32_t turnSeconds = 20;     // start word 16
  int32_t declareSeconds = 15;  // start word 81 (also the burn time)
  int32_t returnSeconds = 15;   // start word 82
  int32_t tributeSeconds = 15;  // start word 83
  int32_t revolutionSeconds = 10;  // start word 84
  int32_t redealCode = 0;       // start word 85 in a start block
  int32_t redealChair = -1;     // start word 86 in a start block (with a redeal code)
  int32_t elapsedSeconds = -1;  // start word 85 in a full record; -1 keeps the rules' count
  std::array<int32_t, 6> revolution{};   // record 0x2188
  std::array<int32_t, 6> declared{};     // record 0x21E8 (宣)
  std::array<int32_t, 6> opened{};       // record 0x2200 (开)
  int32_t tributeKind = 0;      // record 0x2218
  int32_t returnKind = 0;       // record 0x221C
  std::array<int32_t, 23> returnRecord{};  // record 0x24A8; word 14 the count
  std::array<int32_t, 6> burnChoice{};   // record 0x250C
  int32_t leader = -1;          // record 0x2524
};

// 211040: the start block for one chair (an onlooker's without cards), its
// word 15 the card table's phase flags and word 85 the redeal code.
Bytes EncodeStartBlock(CCardRulesTable& rules, int chair, bool onlooker,
                       const CardTableWords& words);
// 210210 / 210220 / 211160: the whole table record for a chair (`onlooker`:
// every held card hidden), start word 85 the elapsed seconds.
Bytes EncodeTableRecord(CCardRulesTable& rules, int chair, bool onlooker,
                        const CardTableWords& words);
// 210200: the table-state block before a game.
Bytes EncodeTableState(CCardRulesTable& rules);
// 221170: an accepted play as the rules wrote it back, with the turn time of
// the next chair (word 7) and any end of the round as 100 in word 8.  A finish of the player (its place) goes in word
// 6 unless the rules gave a code there already.
Bytes EncodePlayNotice(const PlayRecord& play, int turnSeconds, int finishPlace);
// 223100: an accepted pass as the rules wrote it back; word 8 the turn time.
Bytes EncodePassNotice(const PassRecord& pass, int turnSeconds);
// 211080: the rules' game result with the card table's words: 104 the next
// base (`nextBase`, the silver base of a silver room; 0, a score room: the
// table level of word 411), 414 1 only when one team took places 1 to 3,
// 421 0, 446 and 447 0.
Bytes EncodeGameOver(const int32_t* result, size_t words, int32_t nextBase);
// 201160: the chair that pressed start, in word 3 (16 bytes).
Bytes EncodeReady(int chair);
// 229500: a game message with its 20-byte header.
Bytes EncodeGameMessage(int32_t roomId, int32_t userId, uint32_t messageId, const Bytes& body);

// A game message record as its body.
template <class Record>
Bytes Encode(const Record& record) {
  const auto bytes = GameBodyBytes(record);
  return Bytes(bytes.begin(), bytes.end());
}

// One 落贡 payment: `card` from `giver` to `receiver`, who then returns
// `returnCount` cards to the giver.
TributeNotice FallTributeNotice(int32_t giver, int32_t receiver, int32_t card,
                                int32_t returnCount);
// The return of a 落贡: `cards` (at most 10 are kept) from `chair` to
// `receiver`; `nextChair` acts once the returns are over.
ReturnTributeNotice FallReturnNotice(int32_t chair, int32_t receiver,
                                     const std::vector<int32_t>& cards, int32_t nextChair);

// Little-endian word access on a body.
int32_t BodyWord(const Bytes& body, size_t index);
void SetBodyWord(Bytes& body, size_t index, int32_t value);

}  // namespace game_server
