/*
 * Turns notification bodies into fixed-size records and tells whether the table can show them. The
 * makers copy without judging; the checks then return the first reason for refusal, or null, so
 * they belong between a maker and the use of chairs or cards as indices.
 */
#include "table/game/play_notice.h"
#include "table/game/view_helpers.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int32_t kCardCodes = 216;

}  // namespace

PlayNotice MakePlayNotice(const uint8_t* body, uint32_t length) {
  PlayNotice play{};
  // Filled before the copy, so a short body leaves its missing cards at -1; a zero there would
  // pass the check as card 0.
  std::fill(play.Cards(), play.Cards() + kComboCards, -1);
  // A longer body carries nothing the table reads; its tail is left out.
  if (body) std::memcpy(play.words, body, std::min<size_t>(length, kPlayNoticeBytes));
  return play;
}

PassNotice MakePassNotice(const uint8_t* body, uint32_t length) {
  PassNotice pass{};
  if (body) std::memcpy(pass.words, body, std::min<size_t>(length, kPassNoticeBytes));
  return pass;
}

int32_t FinishChair(int32_t code, int32_t player) {
  // The larger form is tested first: 3002 is chair 2, place 2, while the test for 100 would give
  // chair 29.
  if (code >= 1000) return code / 1000 - 1;
  if (code >= 100) return code / 100 - 1;
  return player;
}

int32_t FinishPlace(int32_t code) {
  if (code >= 1000) return code % 1000;
  if (code >= 100) return code % 100;
  return code;
}

const char* CheckPlayNotice(const PlayNotice& play) {
  if (!IsChair(play.Chair())) return "the chair that played is no chair of the table";
  if (play.NextChair() != -1 && !IsChair(play.NextChair()))
    return "the chair whose turn follows is no chair of the table";
  if (play.CardCount() < 0 || play.CardCount() > kComboCards)
    return "the play holds more cards than a play can";
  // All 64 places are checked, whatever the card count says, since Cards() exposes them all.
  for (int i = 0; i < kComboCards; ++i) {
    const int32_t code = play.Cards()[i];
    if (code < -1 || code >= kCardCodes) return "a played card is no card of the table";
  }
  // Codes below 100 give the player's chair, checked above, so only larger ones can fail: 700
  // names chair 6.
  if (play.FinishCode() != 0 && !IsChair(FinishChair(play.FinishCode(), play.Chair())))
    return "the finish code names no chair of the table";
  return nullptr;
}

const char* CheckPassNotice(const PassNotice& pass) {
  if (!IsChair(pass.Chair())) return "the chair that passed is no chair of the table";
  if (pass.NextChair() != -1 && !IsChair(pass.NextChair()))
    return "the chair whose turn follows is no chair of the table";
  return nullptr;
}
