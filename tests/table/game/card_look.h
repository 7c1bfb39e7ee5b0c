// What a card of the game view shows, read back for comparison: the card, its
// body, its mark and its count label, each with place, depth, size, alpha,
// turn and showing, and the body's tint, frame and picture.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/core/image_object.h"
#include "table/game/card_sprite.h"

namespace test {

inline std::vector<double> LookOf(CCardSprite* card) {
  std::vector<double> out;
  const auto add = [&out](CEngineObject* o) {
    if (!o) return;
    out.insert(out.end(), {o->GetX(), o->GetY(), o->GetZ(), o->GetWidth(), o->GetHeight(),
                           o->GetAlpha(), o->GetAngle(), double(o->IsVisible())});
  };
  add(card);
  CImageObject* body = card->GetBodyImage();
  add(body);
  if (body) {
    out.push_back(double(body->GetImage()->GetTint()));
    out.push_back(double(body->GetFrame()));
    out.push_back(double(reinterpret_cast<uintptr_t>(body->GetImage()->GetImageRecord())));
  }
  add(card->GetMarkImage());
  add(card->GetCountCanvas());
  out.push_back(card->count);
  return out;
}

}  // namespace test
