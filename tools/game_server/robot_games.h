// Whole games of robots alone on one table, without a network: every
// notice goes to the referee (and to an observer), so a run says how many
// games were played, what the table sent and what the referee found.  The
// server's --robots-only and the tests run it.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tools/game_server/referee.h"
#include "tools/game_server/server_table.h"

namespace game_server {

struct RobotRun {
  int games = 0;                     // played to their end
  std::vector<GameSummary> results;  // the last kKeptResults of them
  RefereeCounts counts;
  std::vector<std::string> faults;
  // Every notification id sent, and every game message id (inside 229500
  // or under its own id), with how often.
  std::map<uint32_t, int> notices;
  std::map<uint32_t, int> gameMessages;
};

using NoticeObserverFn = std::function<void(uint32_t id, const Bytes& body)>;
using GameOverFn = std::function<void(const GameSummary& game)>;

// Plays `games` games in a row at one table of robots (the options' delays
// are ignored: robots act at once); `game_over` gets each game's summary as
// it ends.  What the run keeps does not grow with the games.
RobotRun RunRobotGames(const TableDescription& description, TableOptions options, int games,
                       const NoticeObserverFn& observe = {}, const GameOverFn& game_over = {});

}  // namespace game_server
