/*
 * Copies card controls into plain records and writes an edited set back, pairing both sides by
 * index up to the shorter length. Of a record only the row, home and raised state go back; edits
 * to the code, place, owner, marked or shown values are ignored.
 */
#include "table/framework/table_cards.h"

namespace cardtable {

void ReadTableCards(std::span<CCardHandCtrl* const> controls, TableCards out) {
  const size_t n = controls.size() < out.size() ? controls.size() : out.size();
  for (size_t i = 0; i < n; ++i) {
    const CCardHandCtrl* c = controls[i];
    TableCard& t = out[i];
    // Clears what the caller's buffer held before, so a null control leaves a default card and not
    // an old one.
    t = TableCard{};
    if (c == nullptr) continue;
    t.code = c->code;
    t.place = c->state;
    t.owner = c->ownerChair;
    t.rowIndex = c->rowIndex;
    t.rowCount = c->rowCount;
    t.homeX = c->x;
    t.homeY = c->y;
    t.raised = c->raised;
    t.marked = c->marked;
    t.shown = c->faceUp;
  }
}

int WriteTableCards(ConstTableCards cards, std::span<CCardHandCtrl* const> controls,
                    RaiseStamp stamp) {
  const size_t n = controls.size() < cards.size() ? controls.size() : cards.size();
  int changed = 0;
  for (size_t i = 0; i < n; ++i) {
    CCardHandCtrl* c = controls[i];
    const TableCard& t = cards[i];
    if (c == nullptr) continue;
    const bool moved = c->rowIndex != t.rowIndex || c->rowCount != t.rowCount ||
                       c->x != t.homeX || c->y != t.homeY;
    const bool raise = !c->raised && t.raised;
    const bool lower = c->raised && !t.raised;
    if (!moved && !raise && !lower) continue;
    ++changed;
    // The new row and home must be in place first, because the raising, lowering or drawing below
    // lays the card out.
    c->rowIndex = t.rowIndex;
    c->rowCount = t.rowCount;
    c->x = t.homeX;
    c->y = t.homeY;
    // Raising and lowering lay the card out themselves.
    if (raise && stamp == RaiseStamp::kEngineTime) {
      c->RaiseStamped();
    } else if (raise) {
      c->Raise();
    } else if (lower) {
      c->Lower();
    } else {
      c->Draw();
    }
  }
  return changed;
}

}  // namespace cardtable
