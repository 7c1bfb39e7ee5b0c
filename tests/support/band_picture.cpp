/*
 * Builds pictures out of flat colours, encodes them as image files and loads them into an engine
 * from packs in memory. Solid, Rows and Columns fill the frames row by row, EncodeBandPicture
 * turns the result into bytes, and Add wraps those in a pack that it keeps.
 */
#include "tests/support/band_picture.h"

#include "engine/render/pps_image.h"
#include "engine/scene/game_object.h"
#include "tests/support/pack_writer.h"

namespace test {

BandPicture BandPicture::Solid(int width, int height, const std::vector<uint32_t>& colours) {
  BandPicture p;
  p.width = width;
  p.height = height;
  for (uint32_t c : colours) p.frames.emplace_back(size_t(width) * size_t(height), c);
  return p;
}

// Each colour is repeated across one row: {a, b} with width 3 gives a a a b b b.
BandPicture BandPicture::Rows(int width, const std::vector<uint32_t>& colours, int16_t extra) {
  BandPicture p;
  p.width = width;
  p.height = int(colours.size());
  p.extra_y = extra;
  p.frames.emplace_back();
  for (uint32_t c : colours) p.frames[0].insert(p.frames[0].end(), size_t(width), c);
  return p;
}

// The whole list is repeated for each row: {a, b} with height 3 gives a b a b a b.
BandPicture BandPicture::Columns(int height, const std::vector<uint32_t>& colours,
                                 int16_t extra) {
  BandPicture p;
  p.width = int(colours.size());
  p.height = height;
  p.extra_x = extra;
  p.frames.emplace_back();
  for (int y = 0; y < height; ++y) p.frames[0].insert(p.frames[0].end(), colours.begin(), colours.end());
  return p;
}

std::string EncodeBandPicture(const BandPicture& picture) {
  ImageRecord record;
  record.width = uint16_t(picture.width);
  record.height = uint16_t(picture.height);
  record.frames = uint16_t(picture.frames.size());
  record.size = uint32_t(picture.width * picture.height * 4 * int(picture.frames.size()));
  // Either adjustment sets the flag for both. A negative one keeps its bits in the cast: -1 is
  // stored as 0xFFFF.
  if (picture.extra_x || picture.extra_y) record.flags = IMAGE_FLAG_EXTRA_PAIR;
  record.extra[0] = uint16_t(picture.extra_x);
  record.extra[1] = uint16_t(picture.extra_y);
  std::vector<uint8_t> pixels;
  for (const std::vector<uint32_t>& frame : picture.frames)
    for (uint32_t c : frame)  // COLORREF to blue, green, red, alpha
      pixels.insert(pixels.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 0xFF});
  record.pixels = pixels.data();
  uint32_t size = 0;
  const std::unique_ptr<uint8_t[]> file = EncodePpsImage(record, nullptr, PPS_METHOD_RAW, &size);
  // The record only borrowed the vector's memory, so the pointer is taken back before both are
  // destroyed.
  record.pixels = nullptr;
  return file ? std::string(reinterpret_cast<const char*>(file.get()), size) : std::string();
}

void BandPictures::Add(CGameObject* loader, const std::string& name,
                       const BandPicture& picture) {
  // A list does not move its elements, so packs already handed to the loader stay at their
  // addresses.
  packs_.push_back(PackWriter().add(name + ".imge", ".pps", EncodeBandPicture(picture)).build());
  loader->LoadPackMemory(packs_.back().data(), uint32_t(packs_.back().size()));
}

}  // namespace test
