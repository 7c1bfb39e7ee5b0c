// Pictures decoded from memory: every format the engine shows comes out as a
// stack of full-size frames of palette indexes or blue, green, red, alpha
// pixels, rows top down.  One code path serves both backends.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace plat {

enum class ImageFormat { bmp = 1, gif = 2, jpg = 3, png = 4, ico = 5, tif = 6, tga = 7,
                         pcx = 8, wbmp = 9, wmf = 10, mng = 17 };

struct Rgb {
  uint8_t red = 0, green = 0, blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct DecodedImage {
  struct Frame {
    // Indexed: one index a pixel; else blue, green, red, alpha a pixel.
    std::vector<uint8_t> pixels;
    // Indexed with alpha_valid: one alpha byte a pixel; else empty.
    std::vector<uint8_t> alpha;
    uint32_t delay = 0;  // hundredths of a second; 0 for still pictures
  };

  uint32_t width = 0, height = 0;
  bool indexed = false;
  std::vector<Rgb> palette;  // indexed only, 1 to 256 entries
  int transparent_index = -1;  // indexed: the index drawn as nothing, or -1
  // 32-bit: the colour drawn as nothing (red in bits 0-7, green 8-15, blue 16-23).
  std::optional<uint32_t> transparent_colour;
  bool alpha_valid = false;  // the alpha bytes (or the indexed alpha plane) matter
  std::vector<Frame> frames;  // at least one, all width x height

  bool has_transparency() const { return transparent_index >= 0 || transparent_colour; }
};

// Limits every reader checks before allocating.
constexpr uint32_t kMaxImageSide = 65535;
constexpr uint32_t kMaxImageFrames = 4096;
constexpr uint64_t kMaxDecodedBytes = uint64_t(256) << 20;

// The picture, or nothing with a log line (and the reason in *error) when the
// bytes are truncated, corrupt, over the limits or of an unsupported format.
std::optional<DecodedImage> decode_image(std::span<const uint8_t> data, ImageFormat format,
                                         std::string* error = nullptr);

const char* image_format_name(ImageFormat format);

}  // namespace plat
