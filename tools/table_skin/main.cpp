// Draws the project's default skin into a program folder:
//   tavrel_table_skin <program folder>
// writes skins/frame.wzr, skins/common.wzr, skins/skin.ini with its bitmap,
// and character 0's pictures under <program folder>/hall/.
#include <cstdio>
#include <string>

#include "platform/init.h"
#include "tools/table_skin/table_skin.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tavrel_table_skin <program folder>\n");
    return 2;
  }
  // The fonts come through the platform layer; no window is needed.
  if (!plat::init({.backend = plat::Backend::headless, .seed = 1})) {
    std::fprintf(stderr, "tavrel_table_skin: the platform layer does not start\n");
    return 1;
  }
  std::string folder = argv[1];
  if (!folder.empty() && folder.back() != '/') folder += '/';
  const bool ok = WriteDefaultSkin(folder) && WriteCharacterPictures(folder + "hall/");
  plat::shutdown();
  if (!ok) std::fprintf(stderr, "tavrel_table_skin: cannot write the skin under %s\n", argv[1]);
  return ok ? 0 : 1;
}
