// The own hand against the server's, for whole local games: every card the
// own chair holds is a card of the own hand, shown, its picture on the
// object module's draw list, and the hand shows no other.
#pragma once

#include <cstdint>
#include <string>

#include "tests/e2e/local_game.h"

namespace test {

// A tribute room with the safe box, long names and two onlookers, as a
// table file gives it (room option 0x1000000, flags 0x24).
extern const char* const kTributeRoomWithLongNames;

// A local game at that table as a player met it: the server's robots acting
// after 200 ms, a pause of 1.5 s before each deal.
LocalGameOptions TributeRoomOptions(uint32_t seed);

// "" when the own hand is whole, else what is wrong (with the table's
// description).  Settles the client first; the hand is not checked while
// the deal runs or a tribute's or return's card flies, nor while the chair
// holds no card.  A card still marked as a flying payment while a deal runs,
// or after it landed, is a fault.
std::string OwnHandFault(LocalGame& game);

}  // namespace test
