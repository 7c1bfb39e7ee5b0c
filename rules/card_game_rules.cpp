/*
 * Sets up the card layer of a rules object and answers its simplest queries. The constructor hands
 * the first seven values to the table base, keeps the card and bid limits, clears the declarations
 * and chair counts, and installs the six card functions. That function table is shared, so
 * building a second rules object also changes how the first one reads its codes.
 */
#include "rules/card_game_rules.h"

#include <cstring>


CCardGameRules::CCardGameRules(int tableNumber, int roomValue, int levelFactor, int chairCount,
                               int options, int value6, int value7, int totalCards, int deckCount,
                               int maxHandCards, int /*unused11*/, int /*unused12*/,
                               int /*unused13*/, int /*unused14*/, const int* /*unusedTable*/,
                               int /*unused16*/, int /*unused17*/, int /*unused18*/, int maxBid,
                               int minBid, int defaultBid, CardCodeFunc rankOfCode,
                               CardCodeFunc suitOfCode, CardCodeFunc faceOfCode,
                               CardCodeFunc scoreOfCode, CardOrderFunc orderOfCode,
                               CardOrderFunc orderOfRank)
    : CGameTableBase(tableNumber, roomValue, levelFactor, chairCount, options, value6, value7),
      totalCards(totalCards),
      deckCount(deckCount),
      maxHandCards(maxHandCards),
      maxBid(maxBid),
      minBid(minBid),
      defaultBid(defaultBid),
      declarationCount(0),
      bid(defaultBid) {
  std::memset(declarations, 0, sizeof declarations);
  std::memset(chairHistograms, 0, sizeof chairHistograms);
  // Filled with -1 rather than zeroed, because 0 is a valid card code.
  for (int& c : setAsideCards) c = -1;
  // Every construction rewrites the process-wide table, unconditionally.
  CardFunctionTable = CardFunctions{rankOfCode,  suitOfCode,  faceOfCode,
                                    scoreOfCode, orderOfCode, orderOfRank};
}

CCardGameRules::~CCardGameRules() = default;

// Ignores the rank, in step with GetMainRank below, whose 0 equals no card rank from 1 to 15.
void CCardGameRules::SetMainRank(int /*rank*/) {}

// Framework objects order every rank by itself (jokers above all).
int CCardGameRules::GetMainRank() { return 0; }

int CCardGameRules::GetChairCardCount(int chair) {
  // Both limits are needed: kMaxChairs bounds the array, chairCount the seats in use.
  if (chair < 0 || chair >= kMaxChairs || chair >= chairCount) return 0;
  return chairHistograms[chair].Sum();
}
