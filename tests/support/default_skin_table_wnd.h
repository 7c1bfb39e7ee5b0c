// The game's table window as far as the frame goes, dressed in the project's
// default skin: the frame and common packs, and two empty children.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/scene/view_object.h"
#include "platform/file_system.h"
#include "platform/glyph_source.h"
#include "shell/game_table_wnd.h"
#include "tools/table_skin/table_skin.h"

namespace test {

#if defined(TAVREL_BUILT_SKIN_DIR) && defined(TAVREL_BUILT_BOX_GLYPH_SKIN_DIR)
// The skins/ folder the build drew the default skin into, in the box glyphs
// or the real ones (by default those in use).
inline std::string BuiltSkinFolder(bool boxes = plat::box_glyphs_for_test()) {
  return std::string(boxes ? TAVREL_BUILT_BOX_GLYPH_SKIN_DIR : TAVREL_BUILT_SKIN_DIR) + "/skins/";
}
#endif

// The default skin's frame and common packs, drawn once. The resource module
// reads them in place for as long as an engine lives, which may be after the
// window that loaded them has gone.  The build draws them (with the real
// glyphs, and with the tests' box glyphs) and a test reads the files of the
// glyphs in use; without them it draws the packs itself.
inline const std::vector<std::vector<uint8_t>>& DefaultSkinPacks() {
  static const std::vector<std::vector<uint8_t>> packs = [] {
#if defined(TAVREL_BUILT_SKIN_DIR) && defined(TAVREL_BUILT_BOX_GLYPH_SKIN_DIR)
    const std::string folder = BuiltSkinFolder();
    auto frame = plat::fs::read_file(folder + "frame.wzr");
    auto common = plat::fs::read_file(folder + "common.wzr");
    if (frame && common && !frame->empty() && !common->empty())
      return std::vector<std::vector<uint8_t>>{std::move(*frame), std::move(*common)};
#endif
    SkinPainter painter;
    return std::vector<std::vector<uint8_t>>{BuildSkinPack(painter, SkinPack::frame),
                                             BuildSkinPack(painter, SkinPack::common)};
  }();
  return packs;
}

// Writes the default skin under `program_folder` as WriteDefaultSkin does:
// a copy of the files the build drew (in the glyphs in use), or, without
// them, a fresh drawing.
inline bool InstallDefaultSkin(const std::string& program_folder) {
#if defined(TAVREL_BUILT_SKIN_DIR) && defined(TAVREL_BUILT_BOX_GLYPH_SKIN_DIR)
  const std::string built = BuiltSkinFolder();
  std::string target = program_folder;
  if (!target.empty() && target.back() != '/') target += '/';
  target += "skins/";
  bool copied = plat::fs::create_directories(target);
  for (const char* file : {"frame.wzr", "common.wzr", "skin.ini", "commdlg.bmp"}) {
    if (!copied) break;
    const auto bytes = plat::fs::read_file(built + file);
    copied = bytes && !bytes->empty() && plat::fs::write_file_atomic(target + file, *bytes);
  }
  if (copied) return true;
#endif
  return WriteDefaultSkin(program_folder);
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
