// Cursor files: a still cursor (.cur, through the icon reader, keeping its
// hot spot) or an animated one (.ani: a RIFF file of icon frames with their
// rates and order), as 32-bit pictures the backends make cursors from.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace plat {

constexpr uint32_t kMaxCursorFrames = 64;
constexpr uint32_t kMaxCursorSide = 256;
constexpr uint32_t kMaxCursorSteps = 1024;

struct CursorFrame {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> pixels;  // blue, green, red, alpha; rows top down
  uint16_t hot_x = 0, hot_y = 0;
};

struct CursorPicture {
  struct Step {
    uint32_t frame = 0;
    uint32_t jiffies = 0;  // sixtieths of a second
  };
  std::vector<CursorFrame> frames;  // at least one
  std::vector<Step> steps;  // empty for a still cursor
};

// The parts of an animated cursor file, pointing into its bytes.
struct AniFile {
  uint32_t display_rate = 0;  // jiffies a step unless `rates` says otherwise
  std::vector<std::span<const uint8_t>> frames;  // each an icon or cursor file
  std::vector<uint32_t> sequence;  // frame indexes, or empty: in order
  std::vector<uint32_t> rates;  // jiffies per step, or empty
};

// Nothing, with the reason in *error, for bytes that are not a sound RIFF
// animated cursor within the limits above.
std::optional<AniFile> parse_ani(std::span<const uint8_t> data, std::string* error = nullptr);

// A .cur (or .ico) file or a .ani file, told apart by their bytes.
std::optional<CursorPicture> read_cursor_file(std::span<const uint8_t> data,
                                              std::string* error = nullptr);

}  // namespace plat
