// The requests the rules answer (a play, a pass, a declaration) and the
// per-chair records of the game's flow.  The play and pass records travel in
// game messages, so their layouts are fixed little-endian words.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rules/card_combination.h"

#pragma pack(push, 1)

// A play (320 bytes): who plays and the combination played; the rules write
// the outcome (next chair, message code, flags) back into it.
struct PlayRecord {
  int32_t userId;
  int32_t roomId;
  int32_t tableNumber;
  int32_t chair;
  int32_t word4;
  int32_t nextChair;
  int32_t messageCode;
  int32_t word7;
  int32_t roundOver;
  int32_t flags[3];  // words 9-11; 100 marks an announcement
  CardCombination combo;
};

// A pass (64 bytes).
struct PassRecord {
  int32_t userId;
  int32_t roomId;
  int32_t chair;
  int32_t tableNumber;
  int32_t nextChair;
  int32_t roundOver;
  int32_t lastPlayChair;
  int32_t words7to9[3];
  int32_t kind;     // 1: pass state 2, 0: pass state 1
  int32_t pending;  // 1 when the chair after becomes the pending chair
  int32_t word12;
  int32_t flag;     // 100 when a pending hold was dropped
  int32_t words14to15[2];
};

#pragma pack(pop)

static_assert(sizeof(PlayRecord) == 320);
static_assert(offsetof(PlayRecord, chair) == 4 * 3);
static_assert(offsetof(PlayRecord, nextChair) == 4 * 5);
static_assert(offsetof(PlayRecord, messageCode) == 4 * 6);
static_assert(offsetof(PlayRecord, roundOver) == 4 * 8);
static_assert(offsetof(PlayRecord, flags) == 4 * 9);
static_assert(offsetof(PlayRecord, combo) == 4 * 12);
static_assert(sizeof(PassRecord) == 64);
static_assert(offsetof(PassRecord, chair) == 4 * 2);
static_assert(offsetof(PassRecord, nextChair) == 4 * 4);
static_assert(offsetof(PassRecord, roundOver) == 4 * 5);
static_assert(offsetof(PassRecord, lastPlayChair) == 4 * 6);
static_assert(offsetof(PassRecord, kind) == 4 * 10);
static_assert(offsetof(PassRecord, pending) == 4 * 11);
static_assert(offsetof(PassRecord, flag) == 4 * 13);

// One declaration of the declaration round.
struct DeclareRecord {
  int32_t chair;
  int32_t pass;   // non-zero: the chair passes
  int32_t value;
};

// How and where a chair finished.  The place is kept here only.
struct FinishRecord {
  int32_t finished;
  int32_t bottomByThrees;  // finished from the bottom holding only threes
  int32_t bottomOther;     // finished from the bottom otherwise
  int32_t place;           // 1 first out .. 6 last
};

// The finishing links of a chair.
struct OutRecord {
  int32_t linked[6];    // chairs linked to this one, -1 empty
  int32_t linkedCount;
  int32_t linkedTo;     // the chair this one is linked to, -1 none
  int32_t linkFlag;     // a link waiting on a level play
  int32_t mark;
  int32_t result;       // 1 finished from the top while marked, -1 from the bottom
  int32_t markedPlays;  // plays made while marked
};
static_assert(sizeof(OutRecord) == 48);

struct LinkRecord {
  int32_t madeFinish;   // the chair whose play made this one finish from the bottom
  int32_t playedBefore; // the chair that played before this chair's last play
  int32_t byThrees;     // 1 when this chair finished from the bottom holding threes
};

// A chair's part in the current round.
struct RoundRecord {
  int32_t state;         // 0 not acted, 1 and 2 passed, 3 made the last play
  int32_t passCountdown;  // kept from round to round
};
