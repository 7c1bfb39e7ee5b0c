/*
 * Turns card codes into rank, suit, face, score and order numbers. The Get functions call through
 * CardFunctionTable, so their answers change as soon as another set is installed; the CardFunc
 * functions are entries for such a set. An order takes two steps, code to rank and then rank to
 * order, and both go through the table.
 */
#include "rules/card_codes.h"

namespace {

// Card within its deck; -1 for every negative code, which the functions below
// then answer as the empty marker (what -1 itself gives: -1 % 13 + 1 == 0).
int CardInDeck(int code) { return code < 0 ? -1 : code % kCardsPerDeck; }

}  // namespace

int CardFuncRankOfCode(int code, int /*extra*/) {
  const int d = CardInDeck(code);
  if (d < 0) return 0;
  if (d == kSmallJoker) return kSmallJokerRank;
  if (d == kBigJoker) return kBigJokerRank;
  return d % 13 + 1;
}

int CardFuncSuitOfCode(int code, int /*extra*/) {
  const int d = CardInDeck(code);
  if (d < 0) return 0;
  return d >= kSmallJoker ? kJokerSuit : d / 13;
}

int CardFuncFaceOfCode(int code, int /*extra*/) {
  const int d = CardInDeck(code);
  // Jokers are not singled out here: 52 gives 1 and 53 gives 2, although their ranks are 14 and
  // 15.
  return d < 0 ? 0 : d % 13 + 1;
}

int CardFuncScoreOfCode(int code, int extra) {
  switch (GetCardRank(code, extra)) {
    case 4:  // the five
      return 5;
    case 9:   // the ten
    case 12:  // the king
      return 10;
    default:
      return 0;
  }
}

int CardFuncOrderOfCode(int code, int mainRank, int extra) {
  return GetRankOrder(GetCardRank(code, extra), mainRank, extra);
}

int CardFuncOrderOfRank(int rank, int mainRank, int /*extra*/) {
  if (rank == kSmallJokerRank) return 21;
  if (rank == kBigJokerRank) return 22;
  // Lifts the main rank above the other suited ranks but below both jokers: with main rank 5, rank
  // 5 gives 20 while rank 13 stays 13.
  if (rank == mainRank) return 20;
  return rank;
}

int CardFuncOrderOfRankGame(int rank, int mainRank, int /*extra*/) {
  if (rank == kSmallJokerRank) return 41;
  if (rank == kBigJokerRank) return 42;
  if (rank == mainRank) return 40;
  return rank;
}

constinit CardFunctions CardFunctionTable{
    CardFuncRankOfCode,  CardFuncSuitOfCode,  CardFuncFaceOfCode,
    CardFuncScoreOfCode, CardFuncOrderOfCode, CardFuncOrderOfRank,
};

int GetCardRank(int code, int extra) { return CardFunctionTable.rankOfCode(code, extra); }
int GetCardSuit(int code, int extra) { return CardFunctionTable.suitOfCode(code, extra); }
int GetCardFace(int code, int extra) { return CardFunctionTable.faceOfCode(code, extra); }

int GetRankOrder(int rank, int mainRank, int extra) {
  return CardFunctionTable.orderOfRank(rank, mainRank, extra);
}

// Uses the rankOfCode and orderOfRank entries, not orderOfCode, so installing a different
// orderOfCode alone leaves this result unchanged.
int GetCardOrder(int code, int mainRank, int extra) {
  return GetRankOrder(GetCardRank(code, extra), mainRank, extra);
}
