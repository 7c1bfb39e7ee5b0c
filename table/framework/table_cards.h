// Moves the view's card controls into the hand data of hand_order.h and back:
// an operation reads every card control, works on the copies, and the
// controls whose row, raised flag or home changed take the change and are
// laid out again.
#pragma once

#include <span>

#include "table/framework/card_hand_ctrl.h"
#include "table/framework/hand_order.h"

namespace cardtable {

// Copies the controls (null ones read as cards in the deck) into `out`, one
// for one, as far as both go.
void ReadTableCards(std::span<CCardHandCtrl* const> controls, TableCards out);

// How raised cards are raised: stamped with the engine time (a drag) or not.
enum class RaiseStamp { kNone, kEngineTime };

// Gives each control the row, row count, home and raised flag of its copy and
// lays out again the ones that changed; answers how many changed.
int WriteTableCards(ConstTableCards cards, std::span<CCardHandCtrl* const> controls,
                    RaiseStamp stamp);

}  // namespace cardtable
