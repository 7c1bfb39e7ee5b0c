// The server's judge of a play and its robots' choices at their turn.  The
// judge is the card table's own play check (the selection read as one play
// that beats the table's play, and the three rule of rooms with flag 0x10),
// so the server accepts exactly what a client's throw button accepts; the
// robots choose as the table's automatic play does: a lead of the hand's
// lowest value (not a three while other values remain, in such rooms), a
// follow found by the automatic answer search, each candidate put to the
// judge.
#pragma once

#include <cstdint>

#include "rules/card_rules_table.h"
#include "rules/game_simulator.h"

namespace game_server {

// The table check: whether `chair` may play the `n` codes of `cards` on the
// rules object's table as it stands (a free table when no play lies on
// it).  `threeRule`: a three goes only from a hand of threes alone.  On
// success `reading` (when given) holds the reading to play.  Whose turn it
// is and whether the chair holds the cards is the caller's to check.
bool JudgeTablePlay(CCardRulesTable& rules, int chair, const int* cards, int n, bool threeRule,
                    CardCombination* reading);

// How a robot plays.
struct RobotStyle {
  bool threeRule = false;  // room flag 0x10
  int burnChair = -1;      // the chair whose burn still stands (it leads its whole hand)
  int passPercent = 0;     // chance of letting a beating play go
};

// The robot's action at its turn, as the table's automatic play takes it:
// `play` (chair and the judged reading) or `pass` (chair and a kind drawn
// at random) filled to match; kNone only when the chair may neither play
// nor pass.  The rules object is only read.
SeatChoice ChooseRobotAction(CCardRulesTable& rules, int chair, const RobotStyle& style,
                             const SeatRandom& randomBelow, PlayRecord* play, PassRecord* pass);

// The hand of a chair as the table lists it: highest order first (then
// suit), -1 after the last of the 64 places; the number of cards.
int RobotHandList(CCardRulesTable& rules, int chair, int* list64);

}  // namespace game_server

namespace game_server {

// The server's bombs: a play of five or more cards of one rank from the
// three to the ace with no two or joker among them is typed a bomb
// (0x1000), a small and a big joker played alone a joker pair (0x800000);
// every other play keeps its card count as its type.  The value is left as
// read, so the table's beating test reads a typed play as before.
void TypeBomb(CardCombination& play);

}  // namespace game_server
