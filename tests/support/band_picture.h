// Pictures in bands of colour for widget tests, written in the engine's own
// image format so that they can carry the stretch caps (the extra pair):
// digit and character strips whose frames are one colour each, and
// scroll-bar parts whose rows or columns are told apart by colour.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

class CGameObject;

namespace test {

struct BandPicture {
  int width = 0, height = 0;
  // Per frame, one COLORREF per pixel, rows top down.
  std::vector<std::vector<uint32_t>> frames;
  // The stretch caps' adjustment across (x) and down (y).
  int16_t extra_x = 0, extra_y = 0;

  // Frame i is one colour, colours[i].
  static BandPicture Solid(int width, int height, const std::vector<uint32_t>& colours);
  // One frame whose row (down) or column (across) i is colours[i].
  static BandPicture Rows(int width, const std::vector<uint32_t>& colours, int16_t extra);
  static BandPicture Columns(int height, const std::vector<uint32_t>& colours, int16_t extra);
};

// The picture as a ".pps" file.
std::string EncodeBandPicture(const BandPicture& picture);

// Loads pictures into an engine through resource packs kept alive here.
class BandPictures {
 public:
  void Add(CGameObject* loader, const std::string& name, const BandPicture& picture);

 private:
  std::list<std::vector<uint8_t>> packs_;
};

}  // namespace test
