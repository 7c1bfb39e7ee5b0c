// Draws the project's default skin into a program folder:
//   tavrel_table_skin [--box-glyphs] <program folder>
// writes skins/frame.wzr, skins/common.wzr, skins/skin.ini with its bitmap,
// and character 0's pictures under <program folder>/hall/.  With
// --box-glyphs the texts are drawn in the tests' box glyphs: the packs the
// tests would draw themselves, drawn once by the build.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/glyph_source.h"
#include "platform/init.h"
#include "tools/table_skin/table_skin.h"

int main(int argc, char** argv) {
  const bool box_glyphs = argc == 3 && std::strcmp(argv[1], "--box-glyphs") == 0;
  if (argc != 2 && !box_glyphs) {
    std::fprintf(stderr, "usage: tavrel_table_skin [--box-glyphs] <program folder>\n");
    return 2;
  }
  // The fonts come through the platform layer; no window is needed.
  if (!plat::init({.backend = plat::Backend::headless, .seed = 1})) {
    std::fprintf(stderr, "tavrel_table_skin: the platform layer does not start\n");
    return 1;
  }
  if (box_glyphs) plat::use_box_glyphs_for_test();
  std::string folder = argv[argc - 1];
  if (!folder.empty() && folder.back() != '/') folder += '/';
  const bool ok = WriteDefaultSkin(folder) && WriteCharacterPictures(folder + "hall/");
  plat::shutdown();
  if (!ok) std::fprintf(stderr, "tavrel_table_skin: cannot write the skin under %s\n", argv[argc - 1]);
  return ok ? 0 : 1;
}
