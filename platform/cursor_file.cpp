/*
 * Turns the bytes of a cursor file into a CursorPicture and registers it under a handle.
 * load_cursor_file reads the file, read_cursor_file tells an animation from a still cursor by the
 * first four bytes, parse_ani cuts an animation into views of its frames, order and rates, and
 * ReadFrame decodes one frame to 32-bit pixels. One bad frame or chunk drops the whole file; the
 * reason travels up through `error` into a log line. The views in AniFile need the file's bytes to
 * outlive them.
 */
#include "platform/cursor_file.h"

#include <cstring>

#include "platform/cursor.h"
#include "platform/cursor_backend.h"
#include "platform/file_system.h"
#include "platform/ico_reader.h"
#include "platform/journal.h"
#include "platform/log.h"

namespace plat {
namespace {

// Nine 32-bit words; the last one read, the flags, sits at offset 32.
constexpr uint32_t kAnihSize = 36;
constexpr uint32_t kIconFramesFlag = 0x1;  // frames are icon files, not raw bitmaps
constexpr uint32_t kSequenceFlag = 0x2;
// Used when the header gives a rate of 0: 10 sixtieths, about 167 ms a step.
constexpr uint32_t kDefaultJiffies = 10;
constexpr size_t kMaxCursorFileBytes = 16u << 20;

uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool Is(const uint8_t* p, const char (&tag)[5]) { return std::memcmp(p, tag, 4) == 0; }

std::nullopt_t Fail(std::string* error, const char* why) {
  if (error) *error = why;
  return std::nullopt;
}

// A chunk: its four-letter id and its body.  Chunks are padded to an even size.
struct Chunk {
  const uint8_t* id;
  std::span<const uint8_t> body;
};

// The next chunk of `rest`, which moves past it; false when the chunk runs
// past the end.
bool NextChunk(std::span<const uint8_t>& rest, Chunk& out) {
  if (rest.size() < 8) return false;
  const uint32_t size = Le32(rest.data() + 4);
  // Compared with what is left after the 8-byte chunk header, so a huge size cannot overflow a
  // sum.
  if (size > rest.size() - 8) return false;
  out.id = rest.data();
  out.body = rest.subspan(8, size);
  // A 5-byte body takes 8 + 5 + 1 = 14 bytes. The clamp below accepts a last chunk whose pad byte
  // is absent.
  const size_t padded = 8 + size_t(size) + (size & 1);
  rest = rest.subspan(std::min(padded, rest.size()));
  return true;
}

bool ReadWords(std::span<const uint8_t> body, uint32_t count, std::vector<uint32_t>& out) {
  // Dividing the body size rather than multiplying the count avoids overflow; words beyond `count`
  // are ignored. parse_ani caps the step count before it calls, which bounds the resize.
  if (body.size() / 4 < count) return false;
  out.resize(count);
  for (uint32_t i = 0; i < count; ++i) out[i] = Le32(body.data() + 4 * i);
  return true;
}

// The icon reader's picture as 32-bit pixels with its hot spot.
std::optional<CursorFrame> ToFrame(const IconImage& icon, std::string* error) {
  const DecodedImage& image = icon.image;
  if (image.frames.empty() || image.width == 0 || image.height == 0)
    return Fail(error, "the cursor has no picture");
  if (image.width > kMaxCursorSide || image.height > kMaxCursorSide)
    return Fail(error, "a cursor frame is larger than 256 x 256");
  CursorFrame frame;
  frame.width = image.width;
  frame.height = image.height;
  // A hot spot outside the picture moves to its edge: x 40 in a frame 32 wide becomes 31. The side
  // limit above keeps the casts to 16 bits exact.
  frame.hot_x = std::min<uint16_t>(icon.hot_x, uint16_t(image.width - 1));
  frame.hot_y = std::min<uint16_t>(icon.hot_y, uint16_t(image.height - 1));
  const size_t count = size_t(image.width) * image.height;
  const DecodedImage::Frame& src = image.frames[0];
  frame.pixels.resize(count * 4);
  for (size_t i = 0; i < count; ++i) {
    uint8_t* out = &frame.pixels[i * 4];
    if (image.indexed) {
      const uint8_t index = src.pixels[i];
      // An index past the palette takes the default colour instead of reading out of bounds.
      const Rgb c = index < image.palette.size() ? image.palette[index] : Rgb{};
      out[0] = c.blue;
      out[1] = c.green;
      out[2] = c.red;
      out[3] = image.alpha_valid && i < src.alpha.size() ? src.alpha[i] : 255;
      if (int(index) == image.transparent_index) out[3] = 0;
    } else {
      std::memcpy(out, &src.pixels[i * 4], 4);
      if (!image.alpha_valid) out[3] = 255;
      // The transparent colour holds red in its low byte, then green, then blue, the reverse of
      // the pixel bytes: a pixel stored as 1, 2, 3 is compared as 0x010203.
      if (image.transparent_colour &&
          (uint32_t(out[2]) | uint32_t(out[1]) << 8 | uint32_t(out[0]) << 16) ==
              *image.transparent_colour)
        out[3] = 0;
    }
  }
  return frame;
}

std::optional<CursorFrame> ReadFrame(std::span<const uint8_t> data, std::string* error) {
  std::optional<IconImage> icon = read_icon(data, error);
  if (!icon) return std::nullopt;
  return ToFrame(*icon, error);
}

}  // namespace

std::optional<AniFile> parse_ani(std::span<const uint8_t> data, std::string* error) {
  if (data.size() < 12 || !Is(data.data(), "RIFF") || !Is(data.data() + 8, "ACON"))
    return Fail(error, "not an animated cursor (RIFF ACON)");
  const uint32_t riff_size = Le32(data.data() + 4);
  // The RIFF size counts from offset 8 and includes the four letters ACON, so a 100-byte file may
  // state at most 92, which leaves 88 bytes of chunks from offset 12. Bytes beyond the stated size
  // are ignored.
  if (riff_size < 4 || riff_size > data.size() - 8)
    return Fail(error, "the RIFF size runs past the end of the file");
  std::span<const uint8_t> rest = data.subspan(12, riff_size - 4);

  AniFile ani;
  bool have_header = false;
  uint32_t frame_count = 0, step_count = 0, flags = 0;
  std::span<const uint8_t> rate_body, seq_body;
  bool have_rate = false, have_seq = false;
  // Chunks may come in any order, so the loop collects them and the checks across chunks wait
  // until it ends. Of repeated header, rate or sequence chunks the last one counts, while frames
  // add up over the frame lists.
  while (!rest.empty()) {
    Chunk chunk;
    if (!NextChunk(rest, chunk)) return Fail(error, "a chunk runs past the end of the file");
    if (Is(chunk.id, "anih")) {
      if (chunk.body.size() < kAnihSize || Le32(chunk.body.data()) < kAnihSize)
        return Fail(error, "the animation header is short");
      frame_count = Le32(chunk.body.data() + 4);
      step_count = Le32(chunk.body.data() + 8);
      ani.display_rate = Le32(chunk.body.data() + 28);
      flags = Le32(chunk.body.data() + 32);
      have_header = true;
    } else if (Is(chunk.id, "rate")) {
      rate_body = chunk.body;
      have_rate = true;
    } else if (Is(chunk.id, "seq ")) {
      seq_body = chunk.body;
      have_seq = true;
    } else if (Is(chunk.id, "LIST") && chunk.body.size() >= 4 && Is(chunk.body.data(), "fram")) {
      std::span<const uint8_t> list = chunk.body.subspan(4);
      while (!list.empty()) {
        Chunk icon;
        if (!NextChunk(list, icon)) return Fail(error, "a frame runs past its list");
        if (!Is(icon.id, "icon")) continue;
        if (ani.frames.size() == kMaxCursorFrames)
          return Fail(error, "more than 64 cursor frames");
        ani.frames.push_back(icon.body);
      }
    }
    // Other chunks (names, authors) are skipped.
  }
  if (!have_header) return Fail(error, "no animation header");
  if (!(flags & kIconFramesFlag)) return Fail(error, "raw bitmap frames are not supported");
  if (frame_count == 0 || frame_count > kMaxCursorFrames)
    return Fail(error, "the frame count is 0 or over 64");
  if (ani.frames.size() != frame_count)
    return Fail(error, "the frame list does not hold the frames the header counts");
  if (step_count == 0 || step_count > kMaxCursorSteps)
    return Fail(error, "the step count is 0 or over 1024");
  // A sequence chunk is used even when its flag is clear; a set flag without the chunk fails.
  if ((flags & kSequenceFlag) || have_seq) {
    if (!have_seq || !ReadWords(seq_body, step_count, ani.sequence))
      return Fail(error, "the sequence is missing or short");
    for (uint32_t frame : ani.sequence)
      if (frame >= frame_count) return Fail(error, "the sequence names a missing frame");
  } else if (step_count != frame_count) {
    return Fail(error, "steps without a sequence must match the frames");
  }
  if (have_rate && !ReadWords(rate_body, step_count, ani.rates))
    return Fail(error, "the rates are short");
  return ani;
}

std::optional<CursorPicture> read_cursor_file(std::span<const uint8_t> data, std::string* error) {
  CursorPicture picture;
  if (data.size() >= 4 && Is(data.data(), "RIFF")) {
    std::optional<AniFile> ani = parse_ani(data, error);
    if (!ani) return std::nullopt;
    for (std::span<const uint8_t> bytes : ani->frames) {
      std::optional<CursorFrame> frame = ReadFrame(bytes, error);
      if (!frame) return std::nullopt;
      picture.frames.push_back(std::move(*frame));
    }
    // parse_ani has made sure that the sequence and the rates, where present, hold one entry per
    // step, and that without a sequence there are as many steps as frames, so each index below is
    // in range. Two frames with the sequence 0, 1, 0 give three steps.
    const size_t steps = ani->sequence.empty() ? ani->frames.size() : ani->sequence.size();
    const uint32_t rate = ani->display_rate ? ani->display_rate : kDefaultJiffies;
    for (size_t i = 0; i < steps; ++i) {
      CursorPicture::Step step;
      step.frame = ani->sequence.empty() ? uint32_t(i) : ani->sequence[i];
      step.jiffies = ani->rates.empty() ? rate : ani->rates[i];
      if (step.jiffies == 0) step.jiffies = 1;  // a zero rate would spin the loop
      picture.steps.push_back(step);
    }
    return picture;
  }
  std::optional<CursorFrame> frame = ReadFrame(data, error);
  if (!frame) return std::nullopt;
  picture.frames.push_back(std::move(*frame));
  return picture;
}

Cursor load_cursor_file(std::string_view path) {
  const std::string name(path);
  std::optional<std::vector<uint8_t>> bytes = fs::read_file(path, kMaxCursorFileBytes);
  if (!bytes) {
    log_line("cursor file %s: missing, unreadable or too large", name.c_str());
    return 0;
  }
  std::string error;
  std::optional<CursorPicture> picture = read_cursor_file(*bytes, &error);
  if (!picture) {
    log_line("cursor file %s: %s", name.c_str(), error.c_str());
    return 0;
  }
  // Counted before the move below gives the picture away.
  const int64_t frames = int64_t(picture->frames.size());
  const Cursor c = detail::add_file_cursor(std::move(*picture));
  JournalEntry entry;
  entry.kind = JournalKind::cursor;
  entry.text = "load";
  entry.detail = name;
  entry.values = {c, frames};
  Journal::record(std::move(entry));
  return c;
}

}  // namespace plat
