// GIF through giflib, record by record, so every frame is checked against the
// limits before anything is allocated for it.  Frames are composited on the
// logical screen with their disposal; frame rectangles reaching off the
// screen are clipped.  One shared palette and one transparent index (or none)
// keep the picture indexed, else it becomes 32-bit with alpha 0 or 255.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/image_reader_common.h"

namespace plat::image_detail {

namespace {

struct GifSource {
  std::span<const uint8_t> data;
  size_t pos = 0;
};

int gif_read_memory(GifFileType* gif, GifByteType* out, int length) {
  auto* src = static_cast<GifSource*>(gif->UserData);
  const size_t n = std::min(size_t(std::max(length, 0)), src->data.size() - src->pos);
  std::memcpy(out, src->data.data() + src->pos, n);
  src->pos += n;
  return int(n);
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

[[noreturn]] void gif_refuse(GifFileType* gif, const char* what) {
  const char* text = GifErrorString(gif ? gif->Error : 0);
  refuse(std::string(what) + ": " + (text ? text : "corrupt data"));
}

std::vector<Rgb> palette_of(const ColorMapObject* map) {
  std::vector<Rgb> out;
  if (!map) return out;
  for (int i = 0; i < map->ColorCount && i < 256; ++i)
    out.push_back({map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue});
  return out;
}

// One frame as read: its rectangle clipped to the screen and its indexes.
struct RawFrame {
  int left = 0, top = 0, width = 0, height = 0;  // clipped
  std::vector<uint8_t> indexes;                   // width x height
  std::vector<Rgb> local;                         // empty: the global palette
  int transparent = -1;
  int disposal = 0;
  uint32_t delay = 0;
};

// Reads one image's lines; only the part on the screen is kept.
RawFrame read_frame(GifFileType* gif, const GraphicsControlBlock& gcb, uint64_t& budget) {
  const GifImageDesc& d = gif->Image;
  if (d.Width < 1 || d.Height < 1) refuse("empty frame");
  // Lines off the screen are still decoded: count them against the budget so
  // a huge off-screen frame cannot keep the reader busy.
  const uint64_t area = uint64_t(d.Width) * d.Height;
  if (area > budget) refuse("decoded size over the limit");
  budget -= area;
  // Nothing is allocated for a frame that the data left could not hold.
  const auto* src = static_cast<const GifSource*>(gif->UserData);
  require_bytes((area + kGifLzwPixelsPerByte - 1) / kGifLzwPixelsPerByte,
                src->data.size() - src->pos);

  RawFrame f;
  f.local = palette_of(d.ColorMap);
  f.transparent = gcb.TransparentColor;
  f.disposal = gcb.DisposalMode;
  f.delay = uint32_t(std::max(gcb.DelayTime, 0));
  const int sw = gif->SWidth, sh = gif->SHeight;
  const int x0 = std::clamp(d.Left, 0, sw), x1 = std::clamp(d.Left + d.Width, 0, sw);
  const int y0 = std::clamp(d.Top, 0, sh), y1 = std::clamp(d.Top + d.Height, 0, sh);
  f.left = x0;
  f.top = y0;
  f.width = x1 - x0;
  f.height = y1 - y0;
  f.indexes.assign(size_t(f.width) * f.height, 0);

  std::vector<GifPixelType> line(d.Width);
  static constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
  const int passes = d.Interlace ? 4 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    const int start = d.Interlace ? kStart[pass] : 0, step = d.Interlace ? kStep[pass] : 1;
    for (int row = start; row < d.Height; row += step) {
      if (DGifGetLine(gif, line.data(), d.Width) == GIF_ERROR) gif_refuse(gif, "frame data");
      const int y = d.Top + row;
      if (y < y0 || y >= y1 || f.width == 0) continue;
      std::memcpy(&f.indexes[size_t(y - y0) * f.width], &line[x0 - d.Left], f.width);
    }
  }
  return f;
}

std::vector<RawFrame> read_frames(GifFileType* gif) {
  std::vector<RawFrame> frames;
  GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
  uint64_t budget = kMaxDecodedBytes;
  GifRecordType type;
  do {
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) gif_refuse(gif, "record");
    if (type == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(gif) == GIF_ERROR) gif_refuse(gif, "image descriptor");
      if (frames.size() >= kMaxImageFrames) refuse("too many frames");
      frames.push_back(read_frame(gif, gcb, budget));
      gcb = {DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    } else if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) gif_refuse(gif, "extension");
      if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] == 4)
        DGifExtensionToGCB(ext[0], ext + 1, &gcb);
      while (ext) {
        if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) gif_refuse(gif, "extension");
      }
    }
  } while (type != TERMINATE_RECORD_TYPE);
  if (frames.empty()) refuse("no frames");
  return frames;
}

}  // namespace

DecodedImage read_gif(std::span<const uint8_t> data) {
  if (data.size() < 6 || std::memcmp(data.data(), "GIF", 3)) refuse("not a GIF file");
  GifSource src{data};
  int error = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&src, gif_read_memory, &error));
  if (!gif) {
    const char* text = GifErrorString(error);
    refuse(std::string("header: ") + (text ? text : "corrupt data"));
  }
  DecodedImage image;
  image.width = uint32_t(std::max(gif->SWidth, 0));
  image.height = uint32_t(std::max(gif->SHeight, 0));
  check_limits(image.width, image.height, 1, 1);
  // The screen is drawn on, and copied for every frame: refuse at once one
  // over the page limit, or larger than the file's data could fill.
  check_page_pixels(image.width, image.height, "screen");
  const uint64_t screen_area = uint64_t(image.width) * image.height;
  require_bytes((screen_area + kGifLzwPixelsPerByte - 1) / kGifLzwPixelsPerByte, data.size());
  const std::vector<Rgb> global = palette_of(gif->SColorMap);
  const std::vector<RawFrame> raw = read_frames(gif.get());

  // Indexed when every frame draws from the global palette (or an identical
  // local one) with the same transparent index.
  bool indexed = !global.empty();
  for (const RawFrame& f : raw)
    if ((!f.local.empty() && f.local != global) || f.transparent != raw[0].transparent)
      indexed = false;
  image.indexed = indexed;
  if (indexed) {
    image.palette = global;
    image.transparent_index = raw[0].transparent;
    // A transparent index past a short palette still needs an entry to name.
    if (image.transparent_index >= int(image.palette.size()))
      image.palette.resize(size_t(image.transparent_index) + 1);
  }
  // Each frame is a copy of the screen after it is drawn: no zeroed frames first.
  check_limits(image.width, image.height, raw.size(), indexed ? 1 : 4);
  image.frames.resize(raw.size());

  const size_t screen = size_t(image.width) * image.height;
  const size_t bpp = indexed ? 1 : 4;
  // The screen before the first frame and what disposal 2 restores: the
  // transparent index, else the background entry; in 32-bit, clear pixels.
  uint8_t background = 0;
  if (indexed) {
    background = uint8_t(image.transparent_index >= 0 ? image.transparent_index
                         : gif->SBackGroundColor < int(global.size()) ? gif->SBackGroundColor
                                                                       : 0);
  }
  std::vector<uint8_t> canvas(screen * bpp, 0), saved;
  if (indexed) std::fill(canvas.begin(), canvas.end(), background);

  bool any_clear = false;
  for (size_t n = 0; n < raw.size(); ++n) {
    const RawFrame& f = raw[n];
    const std::vector<Rgb>& pal = f.local.empty() ? global : f.local;
    if (f.disposal == DISPOSE_PREVIOUS) saved = canvas;
    // Rows with nothing clear and every index inside the palette are copied whole.
    const bool plain_rows = indexed && f.transparent < 0 && pal.size() == 256;
    // A frame wholly off the screen was clipped to nothing: it draws nothing.
    const int drawn_rows = f.width > 0 ? f.height : 0;
    for (int y = 0; y < drawn_rows; ++y) {
      const uint8_t* src_row = &f.indexes[size_t(y) * f.width];
      uint8_t* dst = &canvas[(size_t(f.top + y) * image.width + f.left) * bpp];
      if (plain_rows) {
        std::memcpy(dst, src_row, size_t(f.width));
        continue;
      }
      for (int x = 0; x < f.width; ++x, dst += bpp) {
        const uint8_t v = src_row[x];
        if (v == f.transparent) continue;
        if (indexed) {
          *dst = v < pal.size() ? v : 0;
        } else {
          const Rgb c = v < pal.size() ? pal[v] : Rgb{};
          dst[0] = c.blue, dst[1] = c.green, dst[2] = c.red, dst[3] = 255;
        }
      }
    }
    image.frames[n].pixels = canvas;
    image.frames[n].delay = f.delay;
    if (!indexed)
      for (size_t i = 3; i < canvas.size() && !any_clear; i += 4) any_clear = canvas[i] == 0;

    if (f.disposal == DISPOSE_BACKGROUND) {
      for (int y = 0; y < drawn_rows; ++y) {
        uint8_t* dst = &canvas[(size_t(f.top + y) * image.width + f.left) * bpp];
        if (indexed) std::memset(dst, background, f.width);
        else std::memset(dst, 0, size_t(f.width) * 4);
      }
    } else if (f.disposal == DISPOSE_PREVIOUS) {
      canvas.swap(saved);
    }
  }
  image.alpha_valid = !indexed && any_clear;
  if (!indexed && !any_clear) image.transparent_index = -1;
  return image;
}

}  // namespace plat::image_detail
