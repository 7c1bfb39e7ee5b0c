/*
 * Derives a fill colour from a picture's name and frame number and builds packs of pictures in
 * those colours, so a test can compute the pixel it expects from the name alone.
 */
#include "tests/support/panel_harness.h"

#include "tests/support/pack_writer.h"

namespace test {

uint32_t SkinColour(std::string_view name, int frame) {
  // FNV-1a over the name and the frame.
  uint32_t h = 2166136261u;
  for (char c : name) h = (h ^ uint8_t(c)) * 16777619u;
  h = (h ^ uint32_t(frame)) * 16777619u;
  // Folds the hash's top byte into its lowest before the cut to 24 bits, so that all 32 bits
  // count.
  const uint32_t colour = (h ^ h >> 24) & 0xFFFFFF;
  return colour == 0xFF00FF ? 0xFE00FF : colour;  // never the transparent key
}

std::vector<uint8_t> SkinPack(const std::vector<SkinPicture>& pictures) {
  PackWriter pack;
  for (const SkinPicture& p : pictures) {
    std::vector<uint32_t> colours;
    for (int f = 0; f < p.frames; ++f) colours.push_back(SkinColour(p.name, f));
    pack.add(p.name + ".imge", ".gif", SolidGif(p.width, p.height, colours));
  }
  return pack.build();
}

}  // namespace test
