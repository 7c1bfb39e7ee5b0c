// Small helpers and values the game's view files share.
#pragma once

#include <cstdint>

#include "engine/core/engine_object.h"
#include "table/framework/card_hand_ctrl.h"
#include "table/game/game_view.h"
#include "table/game/result_board.h"  // kNameColour, the colour of names in chat lines

// The colour key of the canvases the game draws its boards and marks on.
inline constexpr uint32_t kColourKey = 0xFF00FF;
// The speed of a card flying to or from a tribute or buy-three place.
inline constexpr double kCardSpeed = 40.0;
// The word of the return-tribute record that holds how many cards go back.
inline constexpr int32_t kReturnCountWord = 14;

// The name of a return's kind (6 to 9: 点贡, 烧贡, 憋贡, 落贡); "" for any other.
const char* ReturnKindName(int32_t kind);

inline bool IsChair(int32_t chair) { return chair >= 0 && chair < kGameChairCount; }

inline bool Visible(CEngineObject* object) { return object && object->IsVisible(); }

inline void Place(CEngineObject* object, double x, double y) {
  if (!object) return;
  object->MoveTo(x, y);
  object->Invalidate();
}

// Shows or hides the object and has it drawn again.
inline void Redraw(CEngineObject* object, bool show) {
  if (!object) return;
  show ? object->Show() : object->Hide();
  object->Invalidate();
}

inline bool IsOwnInHand(const CCardHandCtrl* card, int32_t own) {
  return card && card->state == kCardInHand && card->ownerChair == own;
}
