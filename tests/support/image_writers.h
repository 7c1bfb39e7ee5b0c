// Writes small pictures of every format the image decoders read, so tests,
// fuzz seeds and benchmarks make their fixtures instead of storing blobs.
// BMP, ICO, CUR, TGA, PCX and WBMP are written here by hand; PNG, GIF, JPEG
// and TIFF through the libraries' encoders.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/image_decoder.h"

namespace test {

using Bytes = std::vector<uint8_t>;

// A picture to write: palette indexes (with a palette) or blue, green, red,
// alpha pixels, rows top down.
struct Picture {
  uint32_t width = 0, height = 0;
  std::vector<plat::Rgb> palette = {};
  std::vector<uint8_t> indexes = {};
  std::vector<uint8_t> bgra = {};

  bool indexed() const { return !palette.empty(); }
};

// Pixel (x, y) of a deterministic pattern; `seed` varies it.
Picture indexed_picture(uint32_t width, uint32_t height, uint32_t colours, uint32_t seed = 0);
Picture colour_picture(uint32_t width, uint32_t height, bool with_alpha, uint32_t seed = 0);

enum class BmpCompression { none, rle8, rle4, bitfields };
struct BmpOptions {
  uint32_t bits = 24;  // 1, 4, 8 (indexed), 16, 24, 32
  BmpCompression compression = BmpCompression::none;
  bool top_down = false;
  bool core_header = false;  // the 12-byte header with 3-byte palette entries
};
Bytes write_bmp(const Picture& p, const BmpOptions& o = {});
// The info header, palette and pixels without the file header, as icons hold them.
Bytes write_dib(const Picture& p, const BmpOptions& o = {});

// An icon (hot spot ignored) or cursor whose first entry is `inner`: a DIB
// whose height is doubled for the AND mask, or a PNG.  `mask` holds one byte
// a pixel (non-zero: clear), rows top down; empty means all opaque.
Bytes write_ico(const Picture& p, const BmpOptions& o, const std::vector<uint8_t>& mask,
                bool cursor = false, uint16_t hot_x = 0, uint16_t hot_y = 0);
Bytes write_ico_with_png(const Bytes& png, uint32_t width, uint32_t height, bool cursor = false,
                         uint16_t hot_x = 0, uint16_t hot_y = 0);

struct TgaOptions {
  uint32_t bits = 24;  // 8 (colour-mapped or grey), 16, 24, 32
  bool grey = false;
  bool rle = false;
  bool top_down = false;
};
Bytes write_tga(const Picture& p, const TgaOptions& o = {});

// 8-bit indexed (one plane, palette at the end), 1-bit with `planes` planes
// (2 to 4, 16-colour header palette) or 24-bit (three planes), RLE encoded.
Bytes write_pcx(const Picture& p, uint32_t planes = 1);

// Indexes 0 (black) and 1 (white).
Bytes write_wbmp(const Picture& p);

struct PngOptions {
  int depth = 8;  // 1, 2, 4, 8, 16
  bool grey = false;  // colour pictures written as grey (from the green channel)
  bool interlaced = false;
  // Palette pictures: the tRNS alpha of each entry (empty: no tRNS).
  std::vector<uint8_t> trns = {};
  bool with_alpha = false;  // colour pictures: an alpha channel
  std::optional<plat::Rgb> key = {};  // 8-bit RGB pictures: a tRNS colour key
};
Bytes write_png(const Picture& p, const PngOptions& o = {});

struct GifFrame {
  Picture picture = {};  // indexes; a palette here becomes a local colour map
  int left = 0, top = 0;
  int transparent = -1;
  int disposal = 0;  // 2: back to the background, 3: back to before
  int delay = 0;  // hundredths
  bool interlaced = false;
};
// `global` may be empty (every frame then brings its own map).
Bytes write_gif(uint32_t width, uint32_t height, const std::vector<plat::Rgb>& global,
                const std::vector<GifFrame>& frames, int background = 0);

enum class JpegKind { colour, grey, cmyk };
Bytes write_jpeg(const Picture& p, JpegKind kind = JpegKind::colour, bool progressive = false,
                 int quality = 95);

// Uncompressed or deflated RGB(A) strips.
Bytes write_tiff(const Picture& p, bool with_alpha = false, bool deflate = false);

}  // namespace test
