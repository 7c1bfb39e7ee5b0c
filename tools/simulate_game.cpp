// Plays seeded games of the card rules without a window or a network and
// prints every play and the settlement.
//
//   tavrel_simulate [--seed N] [--games N] [--rule16] [--quiet]
//
// The same seed always gives the same game.  Text is printed as UTF-8.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "net/net_log.h"
#include "platform/gbk.h"
#include "rules/game_simulator.h"

namespace {

void Print(const std::string& gbk) { std::fputs(plat::gbk::to_utf8(gbk).c_str(), stdout); }

std::string CardsOf(const CardCombination& combo) {
  std::string text;
  // The second bound keeps a count larger than the array from reading past its end.
  for (int i = 0; i < combo.count && i < kComboCards; ++i) {
    if (i) text += ' ';
    text += DescribeCard(combo.cards[i]);
  }
  return text;
}

// Puts one output line together from several pieces; only the last carries the newline. The cards
// are joined as a string, outside the 64 byte buffer, because their number varies.
void PrintAction(const SimulatedAction& a) {
  char line[64];
  if (a.pass) {
    std::snprintf(line, sizeof line, "  chair %d passes", a.chair);
    Print(line);
  } else {
    std::snprintf(line, sizeof line, "  chair %d plays ", a.chair);
    Print(line + CardsOf(a.combo));
    if (a.answerOffered) Print(" (answer offered, let go)");
  }
  // Zero means no place to report; places[2] == 1 prints "; chair 2 finishes in place 1".
  for (int c = 0; c < 6; ++c)
    if (a.places[c]) {
      std::snprintf(line, sizeof line, "; chair %d finishes in place %d", c, a.places[c]);
      Print(line);
    }
  if (a.roundOver) Print("; round over");
  std::snprintf(line, sizeof line, "; next chair %d\n", a.nextChair);
  Print(line);
}

void PrintSettlement(const SimulationResult& r) {
  char line[160];
  std::snprintf(line, sizeof line, "  %d actions (%d plays, %d passes), %d rounds\n", r.actions,
                r.plays, r.passes, r.rounds);
  Print(line);
  // The result block keeps one entry per chair side by side: for chair 5 the points are at 45 and
  // the cards left at 407.
  for (int c = 0; c < 6; ++c) {
    std::snprintf(line, sizeof line, "  chair %d: place %d, score %d, points %d, %d cards left\n",
                  c, r.places[c], r.scores[c], r.gameResult[40 + c], r.gameResult[402 + c]);
    Print(line);
  }
  Print(r.gameResult[414] ? "  doubled\n" : "");
}

// The whole text must be a number: "12x" and an empty string are refused. *value is written even
// then, so a caller must not go on with it after false.
bool ParseInt(const char* text, long* value) {
  char* end = nullptr;
  *value = std::strtol(text, &end, 10);
  return end != text && *end == 0;
}

}  // namespace

int main(int argc, char** argv) {
  long seed = 1;
  long games = 1;
  bool quiet = false;
  SimulationOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // A missing or bad value fails this test and falls through to the usage message.
    if (arg == "--seed" && i + 1 < argc && ParseInt(argv[i + 1], &seed)) {
      ++i;
    } else if (arg == "--games" && i + 1 < argc && ParseInt(argv[i + 1], &games) && games > 0) {
      ++i;
    } else if (arg == "--rule16") {
      options.ruleFlag16 = true;
    } else if (arg == "--quiet") {
      quiet = true;
    } else {
      std::fprintf(stderr, "usage: %s [--seed N] [--games N] [--rule16] [--quiet]\n", argv[0]);
      return 2;
    }
  }
  // The rules' log lines go to the terminal rather than a daily file.
  SetLogCapture([](std::string_view line) {
    std::fputs(plat::gbk::to_utf8(line).c_str(), stderr);
  });

  // One table serves every game of the run, one after another.
  CCardRulesTable rules;
  int failures = 0;
  for (long g = 0; g < games; ++g) {
    // "--seed 5 --games 3" plays seeds 5, 6 and 7. The sum is cut to 32 bits, so -1 becomes
    // 4294967295.
    const uint32_t gameSeed = uint32_t(seed + g);
    char line[96];
    std::snprintf(line, sizeof line, "game %ld, seed %u\n", g + 1, gameSeed);
    Print(line);
    SimulationResult result;
    // With --quiet an empty observer goes in, and only the seed line and the settlement are
    // printed.
    const int code = SimulateGame(rules, gameSeed, options, &result,
                                  quiet ? SimulationObserver{} : PrintAction);
    if (code != kSimulateOk) {
      std::snprintf(line, sizeof line, "  the game did not finish (code %d)\n", code);
      Print(line);
      // A game that fails does not end the run; the remaining seeds are still played and the exit
      // code becomes 1.
      ++failures;
      continue;
    }
    PrintSettlement(result);
  }
  std::fflush(stdout);
  return failures == 0 ? 0 : 1;
}
