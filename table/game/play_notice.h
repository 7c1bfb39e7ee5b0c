// The records of a play and of a pass as the server announces them to every
// client at the table (notifications 221170 and 223100), with the checks
// that keep a record the table cannot show away from the view.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rules/card_combination.h"

inline constexpr uint32_t kNotifyPlay = 221170;
inline constexpr uint32_t kNotifyPass = 223100;

inline constexpr size_t kPlayNoticeBytes = 320;
inline constexpr int kPlayNoticeWords = 80;
// The play's head: the words before its combination record.
inline constexpr size_t kPlayNoticeHeadBytes = 64;
inline constexpr size_t kPassNoticeBytes = 56;

// Word 8, 9, 10 and 11 of a play carry 100 when their event happens.
inline constexpr int32_t kNoticeYes = 100;

// A play: words 0-11 the head, 12-79 the combination record (type, mask,
// value, card count, 64 card codes with -1 in the empty places).
struct PlayNotice {
  int32_t words[kPlayNoticeWords];

  int32_t Chair() const { return words[3]; }
  // -1: nobody's turn follows.
  int32_t NextChair() const { return words[5]; }
  // 0 none; 1..99 the player's place; 100 x (chair + 1) + place finished by
  // 憋三; 1000 x (chair + 1) + place finished by 烧牌失败.
  int32_t FinishCode() const { return words[6]; }
  int32_t TurnSeconds() const { return words[7]; }
  bool EndsRound() const { return words[8] == kNoticeYes; }
  bool OpensPoint() const { return words[9] == kNoticeYes; }
  bool MayBeBurned() const { return words[10] == kNoticeYes; }
  bool StartsScramble() const { return words[11] == kNoticeYes; }
  CardCombination& Combination() { return *reinterpret_cast<CardCombination*>(words + 12); }
  const CardCombination& Combination() const {
    return *reinterpret_cast<const CardCombination*>(words + 12);
  }
  uint32_t Type() const { return uint32_t(words[12]); }
  int32_t CardCount() const { return words[15]; }
  int32_t* Cards() { return words + 16; }
  const int32_t* Cards() const { return words + 16; }
};
static_assert(sizeof(PlayNotice) == kPlayNoticeBytes);
static_assert(sizeof(CardCombination) == 4 * (kPlayNoticeWords - 12));

// A pass: word 2 the chair, 4 the chair whose turn follows, 5 non-zero when
// the pass ends the round, 8 the turn time, 10 1 for a give-up, 11 1 when
// the following chair must lead, 12 100 when it 开点, 13 100 when the pass
// 解烧.
struct PassNotice {
  int32_t words[kPassNoticeBytes / 4];

  int32_t Chair() const { return words[2]; }
  int32_t NextChair() const { return words[4]; }
  bool EndsRound() const { return words[5] != 0; }
  int32_t TurnSeconds() const { return words[8]; }
  bool IsGiveUp() const { return words[10] == 1; }
  bool NextMustLead() const { return words[11] == 1; }
  bool NextOpensPoint() const { return words[12] == kNoticeYes; }
  bool LiftsBurn() const { return words[13] == kNoticeYes; }
};
static_assert(sizeof(PassNotice) == kPassNoticeBytes);

// The play of a notification body: zeros, -1 in the 64 card places, then at
// most 320 bytes of the body over its start.
PlayNotice MakePlayNotice(const uint8_t* body, uint32_t length);
// A pass from a body of at least 56 bytes (its first 56 are read).
PassNotice MakePassNotice(const uint8_t* body, uint32_t length);

// Why the table cannot show the record, or null when it can: a chair
// outside 0..5 (the next chair may be -1), a play of more than 64 cards, a
// card code outside -1..215, a finish code that names a chair outside 0..5.
const char* CheckPlayNotice(const PlayNotice& play);
const char* CheckPassNotice(const PassNotice& pass);

// The chair a finish code names (the player's own for codes below 100),
// and the place it gives.
int32_t FinishChair(int32_t code, int32_t player);
int32_t FinishPlace(int32_t code);
