// The own hand against the server's, for whole local games: every card the
// own chair holds is a card of the own hand, shown, its picture on the
// object module's draw list, and the hand shows no other.
#pragma once

#include <string>

namespace test {

class LocalGame;

// A tribute room with the safe box, long names and two onlookers, as a
// table file gives it (room option 0x1000000, flags 0x24).
extern const char* const kTributeRoomWithLongNames;

// "" when the own hand is whole, else what is wrong (with the table's
// description).  Settles the client first; nothing is checked while the deal
// runs or a tribute's or return's card flies, nor while the chair holds no
// card.
std::string OwnHandFault(LocalGame& game);

}  // namespace test
