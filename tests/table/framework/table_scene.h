// The scene the framework's table pieces are tested in: the panel harness
// with a game view named "MainGame" that records the control events it gets
// (with a copy of the mouse state of each) and whose view rectangle the test
// sets, and the card pictures of every size as plain frames.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/input_module.h"
#include "engine/scene/view_object.h"
#include "table/framework/card_hand_ctrl.h"
#include "tests/support/panel_harness.h"

namespace test {

struct ViewEvent {
  uint32_t id = 0;
  uintptr_t p1 = 0;
  bool has_mouse = false;
  MouseState mouse{};
};

class RecordingGameView : public CViewObject {
 public:
  uint32_t OnEvent(EngineEvent* event) override {
    if (event && event->id >= 80000000) {
      ViewEvent e{event->id, event->p1, event->p2 != 0, {}};
      if (event->p2) e.mouse = *reinterpret_cast<const MouseState*>(event->p2);
      events.push_back(e);
    }
    return CViewObject::OnEvent(event);
  }
  std::vector<ViewEvent> events;
};

// The card pictures of the four sizes: backs of one frame, faces of 54.
inline std::vector<SkinPicture> CardPictures() {
  std::vector<SkinPicture> out;
  for (const card_layout::CardSize& s : card_layout::kCardSizes) {
    out.push_back({card_layout::BackName(s), s.width, s.height, 1});
    out.push_back({card_layout::FaceName(s), s.width, s.height, kCardsInDeck});
  }
  return out;
}

class TableScene {
 public:
  explicit TableScene(int width = 640, int height = 480, CViewObject* root = nullptr)
      : h(width, height, root) {
    view = h.Add(new RecordingGameView);
    view->SetName(kGameViewName);
    SetViewRect({0, 0, width, height});
  }

  void SetViewRect(RECT r) { view->SetViewRect(&r); }
  void AddCards() { h.AddSkin(CardPictures()); }

  // A card of the application's table, created.
  CCardHandCtrl* Card() {
    auto* card = h.Add(new CCardHandCtrl);
    card->SetApp(&h.app());
    card->Create();
    return card;
  }

  PanelHarness h;
  RecordingGameView* view = nullptr;  // owned by the engine
};

}  // namespace test
