// A whole game without a window or a network: six seats, each choosing a
// legal play (or a pass) through the rules object's own readings and
// finders, from the deal to the game result.  The tests, the benchmark and
// the command-line simulator use it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "rules/card_rules_table.h"

// One action of a simulated game, as the seats saw it.
struct SimulatedAction {
  int chair = -1;
  bool pass = false;
  int passKind = 0;
  CardCombination combo{};  // the play (pass: empty)
  int nextChair = -1;
  bool roundOver = false;
  bool answerOffered = false;  // the play could be answered; the offer was let go
  int places[6] = {};          // places that chairs finished with at this action, 0 none
  // The records as the rules wrote them back: the play before an answer
  // offer was let go (its next chair is then the one the offer left), or the
  // pass.
  PlayRecord playRecord{};
  PassRecord passRecord{};
};

struct SimulationOptions {
  bool ruleFlag16 = false;  // chair 0's rule bit 16 (stuck threes, transfers)
  int passPercent = 15;     // chance of passing when a beating play exists
  int maxActions = 20000;   // a game running longer counts as stuck
  // Called once the cards are dealt, before the first action, with the rules
  // object as the game starts (a recorder reads the start block there).
  std::function<void(CCardRulesTable&)> started;
};

struct SimulationResult {
  int code = 0;  // kSimulateOk or a failure below
  int actions = 0;
  int plays = 0;
  int passes = 0;
  int rounds = 0;
  int32_t places[6] = {};
  int32_t scores[6] = {};
  int32_t gameResult[450] = {};  // BuildGameResult's record
};

inline constexpr int kSimulateOk = 10000;
inline constexpr int kSimulateStartRefused = -1;
inline constexpr int kSimulateNoAction = -2;  // the chair to act had nothing legal
inline constexpr int kSimulateTooLong = -3;

// What a seat does at its turn: a play, a pass, or nothing legal.
enum class SeatChoice { kPlay, kPass, kNone };
// A random number below n (0 when n is 0).
using SeatRandom = std::function<uint32_t(uint32_t)>;

// The seat's choice at its turn, as the simulator's seats and the game
// server's robots make it: a lead is every card of one rank it holds (the
// rank drawn at random, one card when the whole rank makes no play); a
// follow is the finders' play of the table's card count, let go with
// `passPercent` percent chance; otherwise a pass of a random kind.  Fills
// `play` (chair and combination) or `pass` (chair and kind) to match; the
// rules object is only read.
SeatChoice ChooseSeatAction(CCardRulesTable& rules, int chair, int passPercent,
                            const SeatRandom& randomBelow, PlayRecord* play, PassRecord* pass);

using SimulationObserver = std::function<void(const SimulatedAction&)>;

// Plays one game on the rules object: seats six users on first use, resets
// the previous game, starts the next one with `seed` as chair 0's seed
// words, plays it out and builds its result (the score history is kept from
// game to game, as at a real table).  The game runs under a fixed clock, so
// a seed always gives the same game.
int SimulateGame(CCardRulesTable& rules, uint32_t seed, const SimulationOptions& options,
                 SimulationResult* out, const SimulationObserver& observer = {});

// "黑桃A", "红桃10", "小王" (GBK); "?" for a code outside the deck.
std::string DescribeCard(int code);
