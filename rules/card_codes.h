// Card codes and the process-wide table of card functions.
//
// A card code is 0 .. total cards - 1 (216 here: four decks of 54); within a
// deck, 0..51 are the suited cards (suit = d / 13, rank = d % 13 + 1, the two
// being rank 1 and the ace rank 13) and 52 / 53 the small and big joker
// (ranks 14 and 15, suit 5).  A negative code marks an empty place: every
// function below answers it like the empty marker -1 (rank, suit, face, score
// and order 0), so no caller indexes a rank- or suit-table out of bounds.
#pragma once

inline constexpr int kCardsPerDeck = 54;
inline constexpr int kSmallJoker = 52;  // card within its deck
inline constexpr int kBigJoker = 53;
inline constexpr int kJokerSuit = 5;
inline constexpr int kSmallJokerRank = 14;
inline constexpr int kBigJokerRank = 15;

// (code, extra) -> value
using CardCodeFunc = int (*)(int code, int extra);
// (code or rank, main rank, extra) -> order value
using CardOrderFunc = int (*)(int value, int mainRank, int extra);

// Framework defaults.
int CardFuncRankOfCode(int code, int extra);
int CardFuncSuitOfCode(int code, int extra);
int CardFuncFaceOfCode(int code, int extra);
int CardFuncScoreOfCode(int code, int extra);
int CardFuncOrderOfCode(int code, int mainRank, int extra);
int CardFuncOrderOfRank(int rank, int mainRank, int extra);
// This game's order: main rank 40, jokers 41 and 42.
int CardFuncOrderOfRankGame(int rank, int mainRank, int extra);

// The six entries in the order the rules constructors take them.
struct CardFunctions {
  CardCodeFunc rankOfCode;
  CardCodeFunc suitOfCode;
  CardCodeFunc faceOfCode;
  CardCodeFunc scoreOfCode;
  CardOrderFunc orderOfCode;
  CardOrderFunc orderOfRank;
};

// Holds the framework defaults until a rules object installs its set.  It is
// constant-initialised, so a rules object constructed during static
// initialisation in another file can never be overwritten by this table's own
// initialiser.  Main thread only, unlocked.
extern constinit CardFunctions CardFunctionTable;

int GetCardRank(int code, int extra = 0);
int GetCardSuit(int code, int extra = 0);
int GetCardFace(int code, int extra = 0);
int GetRankOrder(int rank, int mainRank, int extra = 0);
int GetCardOrder(int code, int mainRank, int extra = 0);
