// The game's table window as far as the frame goes, dressed in the project's
// default skin: the frame and common packs, and two empty children.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/scene/view_object.h"
#include "shell/game_table_wnd.h"
#include "tools/table_skin/table_skin.h"

namespace test {

// The default skin's frame and common packs, drawn once. The resource module
// reads them in place for as long as an engine lives, which may be after the
// window that loaded them has gone.
inline const std::vector<std::vector<uint8_t>>& DefaultSkinPacks() {
  static const std::vector<std::vector<uint8_t>> packs = [] {
    SkinPainter painter;
    return std::vector<std::vector<uint8_t>>{BuildSkinPack(painter, SkinPack::frame),
                                             BuildSkinPack(painter, SkinPack::common)};
  }();
  return packs;
}

class DefaultSkinTableWnd : public CGameTableWnd {
 public:
  explicit DefaultSkinTableWnd(CGameAppBase* app = nullptr) : CGameTableWnd(app) {}
  void LoadSkins() override {
    for (const std::vector<uint8_t>& pack : DefaultSkinPacks())
      LoadPackMemory(pack.data(), uint32_t(pack.size()));
  }
  void CreateChildren() override {
    SetSubSystem(new CViewObject);
    SetGameView(new CViewObject);
  }
};

}  // namespace test
