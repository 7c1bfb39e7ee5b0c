// Sample replay files made by the program's own replay writer, from games
// that nobody played: seeded games of the local game server's table with
// robots in every chair (the second game of a table with tribute, so a
// sample holds declarations, tribute and its return, bombs and burns),
// stored as the ordinary table's recording feed stores them from the own
// seat (a format-1 file); and a match table's file (format 2) of the same
// game.  The same seed always gives the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rules/game_simulator.h"
#include "tools/game_server/game_notices.h"
#include "tools/game_server/table_description.h"

namespace sample_replay {

// Milliseconds between two notifications of a sample, and the local time
// its recording starts at.
inline constexpr uint32_t kActionPaceMs = 1200;
inline constexpr uint32_t kGameOverPaceMs = 2000;

// The notifications one seat receives during the sample game of `seed`, in
// order: 211040 (its start block), the 229500 game messages, one 221170 or
// 223100 per action, the burn messages, and 211080.  `actions` receives the
// plays and passes.
struct SampleGame {
  int code = 0;  // the simulator's result code
  std::vector<game_server::Notice> notices;
  std::vector<SimulatedAction> actions;
};
SampleGame PlaySampleGame(uint32_t seed, const game_server::TableDescription& table,
                          int own_chair);

// Writes the format-1 file of the game of `seed` to `path`, recorded from
// `own_chair`; false when the game did not finish or the file cannot be
// written.
bool WriteTableSample(uint32_t seed, const game_server::TableDescription& table, int own_chair,
                      const std::string& path, SampleGame* game = nullptr);

// Writes a format-2 file to `path`: the table snapshot of a match table,
// the game of `seed` as the match recording keeps it (its start, a table
// record after each round, its game messages and its end).
bool WriteMatchSample(uint32_t seed, const game_server::TableDescription& table, int own_chair,
                      const std::string& path);

}  // namespace sample_replay
