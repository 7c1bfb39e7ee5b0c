// Tavrel's own game messages: their ids, the tribute kinds and the bodies
// that follow the 20-byte game header, fixed to the byte (little-endian
// 32-bit words, no padding).  The client sends the requests and reads the
// notices; the local game server builds the notices from the same records.
//
// An incoming body is read only when it holds at least the record's size
// (`ReadGameBody`): the header's length is the server's word and a short
// body must never be read past its end.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

static_assert(std::endian::native == std::endian::little,
              "game message bodies are little-endian words read in place");

// ---- ids ------------------------------------------------------------------------------
// The framework's two ranges, which the game view passes on.
inline constexpr uint32_t kGameMessageFrameworkFirst = 19840324;
inline constexpr uint32_t kGameMessageFrameworkLast = 19840332;
inline constexpr uint32_t kGameMessageFramework2First = 19840335;
inline constexpr uint32_t kGameMessageFramework2Last = 19840337;
// This game's range (19840339 carries nothing).
inline constexpr uint32_t kGameMessageFirst = 19840339;
inline constexpr uint32_t kGameMessageLast = 19840348;
inline constexpr uint32_t kGameMessageBuyThree = 19840340;      // out 4, in 144
inline constexpr uint32_t kGameMessageBuyThreeDone = 19840341;  // out 4
inline constexpr uint32_t kGameMessageTribute = 19840342;       // out 192, in 192
inline constexpr uint32_t kGameMessageReturnTribute = 19840343; // out 92, in 92
inline constexpr uint32_t kGameMessageDeclare = 19840344;       // out 8, in 20
inline constexpr uint32_t kGameMessageRevolution = 19840345;    // out 8, in 28
inline constexpr uint32_t kGameMessageClaimLead = 19840346;     // out 8, in 24
inline constexpr uint32_t kGameMessageBurn = 19840347;          // out 12, in 56
inline constexpr uint32_t kGameMessageBurnAsk = 19840348;       // in 28

// ---- tribute kinds --------------------------------------------------------------------
// What is paid (`TributeRequest`, `TributeNotice`).
inline constexpr int32_t kTributePoint = 2;  // 点贡
inline constexpr int32_t kTributeHeld = 3;   // 憋贡
inline constexpr int32_t kTributeBurn = 4;   // 烧贡
inline constexpr int32_t kTributeFall = 5;   // 落贡
// What is returned (`ReturnTributeRequest`, `ReturnTributeNotice`).  Burn
// comes before held here, unlike the paid kinds: the server numbers them so.
inline constexpr int32_t kReturnPoint = 6;  // 点贡
inline constexpr int32_t kReturnBurn = 7;   // 烧贡
inline constexpr int32_t kReturnHeld = 8;   // 憋贡
inline constexpr int32_t kReturnFall = 9;   // 落贡

// Card codes in a body: -1 (none) or 0..215; chairs 0..5 (-1 where "none"
// is allowed).
inline constexpr int32_t kMessageChairs = 6;
inline constexpr int32_t kMessageCardCodes = 216;
inline constexpr bool IsMessageChair(int32_t chair) { return chair >= 0 && chair < kMessageChairs; }
inline constexpr bool IsMessageCard(int32_t code) { return code >= -1 && code < kMessageCardCodes; }

#pragma pack(push, 1)

// 19840340 out: asks for the buy-three deals (reply wanted).
struct BuyThreeRequest {
  int32_t chair;
};

// One deal of the buy-three notice.
struct BuyThreeDeal {
  int32_t active;      // 0: an empty record
  int32_t buyer;
  int32_t seller;
  int32_t boughtCard;  // what the buyer receives; -1: shown as nothing
  int32_t givenCard;   // what the buyer gives for it
  int32_t asked;       // non-zero: asked for (要) without giving a card
};
inline constexpr int kBuyThreeDeals = 6;

// 19840340 in.
struct BuyThreeNotice {
  BuyThreeDeal deals[kBuyThreeDeals];
};

// 19840341 out: the buy-three display is over (no reply).
struct BuyThreeDone {
  int32_t chair;
};

// 19840342 out: pays a tribute of `kind` (reply wanted).
struct TributeRequest {
  int32_t chair;
  int32_t zero;
  int32_t kind;           // kTributePoint .. kTributeFall
  int32_t zeros[16];      // +12 .. +75
  int32_t unused[29];     // +76 .. +191, all -1
};

inline constexpr int kTributePointCards = 6;
inline constexpr int kTributeBurnCards = 6;
inline constexpr int kTributeFallCards = 3;

// 19840342 in: the tribute record.
struct TributeNotice {
  int32_t giver;
  int32_t nextChair;         // the chair that must pay or return next
  int32_t kind;              // 2..5; anything else shows nothing
  int32_t unread1;
  int32_t due[4];            // per kind 点贡, 憋贡, 烧贡, 落贡
  int32_t tributeOver;       // stops a 落贡 request; with `noFurtherStep` 0 the return begins
  int32_t returnDue[4];      // per kind 点贡, 憋贡, 烧贡, 落贡
  int32_t returnCount;
  int32_t returnTo;
  int32_t noFurtherStep;     // non-zero: the view takes no further tribute step
  int32_t unread2[2];
  int32_t pointLevel;        // 0 first level, 1 second, 2 third
  int32_t heldCount;         // 0 or 1
  int32_t pointCount;
  int32_t burnCount;
  int32_t fallCount;
  int32_t heldReceiver;
  int32_t pointReceiver;
  int32_t burnReceivers[kTributeBurnCards];  // parallel to `burnCards`
  int32_t fallReceiver;
  int32_t heldCard;
  int32_t pointCards[kTributePointCards];
  int32_t burnCards[kTributeBurnCards];
  int32_t fallCards[kTributeFallCards];
};

inline constexpr int kReturnCards = 10;

// 19840343 out: returns cards for a tribute (reply wanted).
struct ReturnTributeRequest {
  int32_t chair;
  int32_t cards[kReturnCards];  // the first `count` used, the rest 0
  int32_t count;
  int32_t receiver;
  int32_t zeros1[3];            // +52 .. +63
  int32_t kind;                 // kReturnPoint .. kReturnFall
  int32_t kindAgain;
  int32_t zeros2[5];            // +72 .. +91
};

// 19840343 in: the return record.
struct ReturnTributeNotice {
  int32_t chair;                // the returning chair
  int32_t cards[kReturnCards];
  int32_t count;
  int32_t receiver;
  int32_t nextChair;            // the next return: who, how many, to whom, which kind
  int32_t nextCount;
  int32_t nextReceiver;
  int32_t kind;                 // 6..9
  int32_t nextKind;
  int32_t unread[4];
  int32_t returnsOver;          // non-zero: no return remains
};

// 19840344 / 19840345 / 19840346 out: an answer to a question (no reply).
struct ChoiceRequest {
  int32_t chair;
  int32_t choice;  // 1 yes, 0 no
};
using DeclareRequest = ChoiceRequest;
using RevolutionRequest = ChoiceRequest;
using ClaimLeadRequest = ChoiceRequest;

// 19840344 in: an answer to the 宣点 question.
struct DeclareNotice {
  int32_t chair;
  int32_t choice;     // non-zero: 宣点
  int32_t phaseOver;  // non-zero: nobody else is asked
  int32_t nextStep;   // once over: 0 play begins, else the 革命 question follows
  int32_t nextChair;  // asked the 革命 question (read only when `nextStep` is non-zero)
};

// 19840345 in: an answer to the 革命 question.
struct RevolutionNotice {
  int32_t chair;
  int32_t choice;       // non-zero: 革命
  int32_t nextChair;    // asked next while the question goes round
  int32_t askNext;      // 1 (with `playBegins` 0): the question goes to `nextChair`
  int32_t playBegins;   // 1 (with `askNext` 0): play begins with `leader`
  int32_t takesEffect;  // with `choice`: the opposite chair is asked 要头
  int32_t leader;
};

// 19840346 in: an answer to the 要头 question.
struct ClaimLeadNotice {
  int32_t chair;
  int32_t choice;     // non-zero: 要头
  int32_t phaseOver;  // 0: the 革命 question goes on with `nextChair`
  int32_t unread;
  int32_t nextChair;
  int32_t leader;     // when play begins
};

// 19840347 out: the answer to a burn offer (no reply).
struct BurnRequest {
  int32_t chair;
  int32_t choice;     // 1 烧, 0 不烧
  int32_t playChair;  // the chair of the play at stake
};

// 19840347 in: an answer to a burn offer.
struct BurnNotice {
  int32_t chair;           // the chair that answered (burns when `burned`)
  int32_t burned;
  int32_t clearTable;      // 1 with `burned` 0: the play at stake leaves the table state
  int32_t undecided;       // non-zero: others still answer; only `stillToAnswer` is read
  int32_t unread[2];
  int32_t lifted;          // non-zero: the burned player lifts the burn (解烧)
  int32_t nextChair;       // plays next
  int32_t stillToAnswer[kMessageChairs];
};

// 19840348 in: who may burn the play just made.
struct BurnAskNotice {
  int32_t mayBurn[kMessageChairs];
  int32_t playChair;  // the chair of the play that can be burned; never asked
};

#pragma pack(pop)

#define GM_AT(type, member, offset) \
  static_assert(offsetof(type, member) == (offset), #type "." #member)

static_assert(sizeof(BuyThreeRequest) == 4);
static_assert(sizeof(BuyThreeDeal) == 24);
GM_AT(BuyThreeDeal, buyer, 4);
GM_AT(BuyThreeDeal, seller, 8);
GM_AT(BuyThreeDeal, boughtCard, 12);
GM_AT(BuyThreeDeal, givenCard, 16);
GM_AT(BuyThreeDeal, asked, 20);
static_assert(sizeof(BuyThreeNotice) == 144);
static_assert(sizeof(BuyThreeDone) == 4);

static_assert(sizeof(TributeRequest) == 192);
GM_AT(TributeRequest, kind, 8);
GM_AT(TributeRequest, zeros, 12);
GM_AT(TributeRequest, unused, 76);

static_assert(sizeof(TributeNotice) == 192);
GM_AT(TributeNotice, nextChair, 4);
GM_AT(TributeNotice, kind, 8);
GM_AT(TributeNotice, due, 16);
GM_AT(TributeNotice, tributeOver, 32);
GM_AT(TributeNotice, returnDue, 36);
GM_AT(TributeNotice, returnCount, 52);
GM_AT(TributeNotice, returnTo, 56);
GM_AT(TributeNotice, noFurtherStep, 60);
GM_AT(TributeNotice, pointLevel, 72);
GM_AT(TributeNotice, heldCount, 76);
GM_AT(TributeNotice, pointCount, 80);
GM_AT(TributeNotice, burnCount, 84);
GM_AT(TributeNotice, fallCount, 88);
GM_AT(TributeNotice, heldReceiver, 92);
GM_AT(TributeNotice, pointReceiver, 96);
GM_AT(TributeNotice, burnReceivers, 100);
GM_AT(TributeNotice, fallReceiver, 124);
GM_AT(TributeNotice, heldCard, 128);
GM_AT(TributeNotice, pointCards, 132);
GM_AT(TributeNotice, burnCards, 156);
GM_AT(TributeNotice, fallCards, 180);

static_assert(sizeof(ReturnTributeRequest) == 92);
GM_AT(ReturnTributeRequest, cards, 4);
GM_AT(ReturnTributeRequest, count, 44);
GM_AT(ReturnTributeRequest, receiver, 48);
GM_AT(ReturnTributeRequest, zeros1, 52);
GM_AT(ReturnTributeRequest, kind, 64);
GM_AT(ReturnTributeRequest, kindAgain, 68);
GM_AT(ReturnTributeRequest, zeros2, 72);

static_assert(sizeof(ReturnTributeNotice) == 92);
GM_AT(ReturnTributeNotice, count, 44);
GM_AT(ReturnTributeNotice, receiver, 48);
GM_AT(ReturnTributeNotice, nextChair, 52);
GM_AT(ReturnTributeNotice, nextCount, 56);
GM_AT(ReturnTributeNotice, nextReceiver, 60);
GM_AT(ReturnTributeNotice, kind, 64);
GM_AT(ReturnTributeNotice, nextKind, 68);
GM_AT(ReturnTributeNotice, returnsOver, 88);

static_assert(sizeof(ChoiceRequest) == 8);
GM_AT(ChoiceRequest, choice, 4);

static_assert(sizeof(DeclareNotice) == 20);
GM_AT(DeclareNotice, phaseOver, 8);
GM_AT(DeclareNotice, nextStep, 12);
GM_AT(DeclareNotice, nextChair, 16);

static_assert(sizeof(RevolutionNotice) == 28);
GM_AT(RevolutionNotice, nextChair, 8);
GM_AT(RevolutionNotice, askNext, 12);
GM_AT(RevolutionNotice, playBegins, 16);
GM_AT(RevolutionNotice, takesEffect, 20);
GM_AT(RevolutionNotice, leader, 24);

static_assert(sizeof(ClaimLeadNotice) == 24);
GM_AT(ClaimLeadNotice, phaseOver, 8);
GM_AT(ClaimLeadNotice, nextChair, 16);
GM_AT(ClaimLeadNotice, leader, 20);

static_assert(sizeof(BurnRequest) == 12);
GM_AT(BurnRequest, playChair, 8);

static_assert(sizeof(BurnNotice) == 56);
GM_AT(BurnNotice, clearTable, 8);
GM_AT(BurnNotice, undecided, 12);
GM_AT(BurnNotice, lifted, 24);
GM_AT(BurnNotice, nextChair, 28);
GM_AT(BurnNotice, stillToAnswer, 32);

static_assert(sizeof(BurnAskNotice) == 28);
GM_AT(BurnAskNotice, playChair, 24);

#undef GM_AT

// ---- reading and writing bodies -------------------------------------------------------

// The size an incoming body of `id` must have at least; 0 for an id that
// carries no notice of this game.
inline constexpr uint32_t GameNoticeSize(uint32_t id) {
  switch (id) {
    case kGameMessageBuyThree: return sizeof(BuyThreeNotice);
    case kGameMessageTribute: return sizeof(TributeNotice);
    case kGameMessageReturnTribute: return sizeof(ReturnTributeNotice);
    case kGameMessageDeclare: return sizeof(DeclareNotice);
    case kGameMessageRevolution: return sizeof(RevolutionNotice);
    case kGameMessageClaimLead: return sizeof(ClaimLeadNotice);
    case kGameMessageBurn: return sizeof(BurnNotice);
    case kGameMessageBurnAsk: return sizeof(BurnAskNotice);
    default: return 0;
  }
}

// Copies a body into its record; false (the record untouched) when the body
// is shorter than the record.  Bytes past the record are not read.
template <class Record>
bool ReadGameBody(const uint8_t* body, uint32_t length, Record& out) {
  static_assert(std::is_trivially_copyable_v<Record>);
  if (!body || length < sizeof(Record)) return false;
  std::memcpy(&out, body, sizeof(Record));
  return true;
}

// A record's bytes, as they go on the wire.
template <class Record>
std::array<uint8_t, sizeof(Record)> GameBodyBytes(const Record& record) {
  static_assert(std::is_trivially_copyable_v<Record>);
  std::array<uint8_t, sizeof(Record)> bytes;
  std::memcpy(bytes.data(), &record, sizeof(Record));
  return bytes;
}

// Requests as the client fills them.
inline TributeRequest MakeTributeRequest(int32_t chair, int32_t kind) {
  TributeRequest r{};
  r.chair = chair;
  r.kind = kind;
  for (int32_t& w : r.unused) w = -1;
  return r;
}

inline ReturnTributeRequest MakeReturnTributeRequest(int32_t chair, const int32_t* cards,
                                                     int32_t count, int32_t receiver,
                                                     int32_t kind) {
  ReturnTributeRequest r{};
  r.chair = chair;
  const int32_t n = count < 0 ? 0 : count > kReturnCards ? kReturnCards : count;
  for (int32_t i = 0; i < n; ++i) r.cards[i] = cards[i];
  r.count = n;
  r.receiver = receiver;
  r.kind = kind;
  r.kindAgain = kind;
  return r;
}
