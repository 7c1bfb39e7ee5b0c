// WMF through libwmf, drawn by its gd device into a 32-bit picture.  The
// size is the file's: a placeable file's frame at 96 pixels an inch (the
// screen the pictures were made for), else libwmf's own estimate.  What is
// drawn fills the picture as libwmf's converters frame it (the extent of the
// drawing), over white, so every pixel is opaque.
//
// libwmf trusts the sizes a file gives: a bitmap record's header may ask it
// for gigabytes, or to step over billions of bytes, before it finds the
// bitmap cut.  So the records are walked here first as libwmf will read them,
// and every bitmap they carry is checked against our limits and the bytes
// there are; and libwmf's own allocations go through a budget, so that what
// the walk does not foresee still stops it (as the MNG reader bounds libmng).
#include <libwmf/api.h>
#include <libwmf/gd.h>
#include <libwmf/gd/gd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/image_reader_common.h"

namespace plat::image_detail {

namespace {

constexpr double kScreenDpi = 96.0;
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;

// libwmf's own allocations for one file (bitmaps, their scaled copies,
// regions, the record buffer), at any one time and over the whole decode:
// the gd picture it draws into is gd's own, held to the page limit before.
constexpr uint64_t kWmfWorkingBudget = kMaxDecodedBytes;
constexpr uint64_t kWmfMaxAllocatedTotal = 4 * kMaxDecodedBytes;

// The budget of one decode.  libwmf hands a failed allocation of a bitmap
// over as a bitmap it leaves out (it is told to go on past what is not
// fatal), so the failure is noted here and the picture refused afterwards.
struct WmfBudget {
  uint64_t allocated = 0;
  uint64_t allocated_total = 0;
  std::string failure;
};

// The size sits in a 16-byte head in front of each block (keeping the
// block's alignment) so the budget gets it back on free and realloc.
constexpr size_t kWmfBlockHead = 16;

size_t wmf_block_size(void* mem) {
  size_t n = 0;
  std::memcpy(&n, static_cast<uint8_t*>(mem) - kWmfBlockHead, sizeof n);
  return n;
}

// Whether `n` more bytes fit the budget; past it, the failure is noted.
bool wmf_budget_takes(WmfBudget& b, size_t n) {
  if (!b.failure.empty()) return false;
  if (b.allocated + n > kWmfWorkingBudget)
    b.failure = "more than " + std::to_string(kWmfWorkingBudget) + " bytes held while decoding";
  else if (b.allocated_total + n > kWmfMaxAllocatedTotal)
    b.failure = "more than " + std::to_string(kWmfMaxAllocatedTotal) + " bytes allocated while decoding";
  return b.failure.empty();
}

void* wmf_budget_malloc(void* context, size_t n) {
  auto& b = *static_cast<WmfBudget*>(context);
  if (!wmf_budget_takes(b, n)) return nullptr;
  auto* block = static_cast<uint8_t*>(std::malloc(n + kWmfBlockHead));
  if (!block) return nullptr;
  std::memcpy(block, &n, sizeof n);
  b.allocated += n;
  b.allocated_total += n;
  return block + kWmfBlockHead;
}

void wmf_budget_free(void* context, void* mem) {
  if (!mem) return;
  auto& b = *static_cast<WmfBudget*>(context);
  b.allocated -= std::min<uint64_t>(b.allocated, wmf_block_size(mem));
  std::free(static_cast<uint8_t*>(mem) - kWmfBlockHead);
}

void* wmf_budget_realloc(void* context, void* mem, size_t n) {
  if (!mem) return wmf_budget_malloc(context, n);
  auto& b = *static_cast<WmfBudget*>(context);
  const size_t old = wmf_block_size(mem);
  if (n > old && !wmf_budget_takes(b, n - old)) return nullptr;
  auto* block = static_cast<uint8_t*>(std::realloc(static_cast<uint8_t*>(mem) - kWmfBlockHead,
                                                   n + kWmfBlockHead));
  if (!block) return nullptr;
  std::memcpy(block, &n, sizeof n);
  b.allocated = b.allocated - std::min<uint64_t>(b.allocated, old) + n;
  if (n > old) b.allocated_total += n - old;
  return block + kWmfBlockHead;
}

// The gd picture libwmf draws into is the caller's (libwmf never frees it)
// but libwmf exports no function that frees it: it is freed here by its
// published layout, as libwmf's gd allocated it with malloc.
void free_gd_picture(void* picture) {
  auto* im = static_cast<gdImage*>(picture);
  if (!im) return;
  if (im->pixels) {
    for (int y = 0; y < im->sy; ++y) std::free(im->pixels[y]);
    std::free(im->pixels);
  }
  if (im->_tpixels) {
    std::free(im->_tpixels);  // the rows point into it
  } else if (im->tpixels) {
    for (int y = 0; y < im->sy; ++y) std::free(im->tpixels[y]);
  }
  std::free(im->tpixels);
  std::free(im->polyInts);
  std::free(im->style);
  if (im->clip) {
    std::free(im->clip->list);
    std::free(im->clip);
  }
  std::free(im);
}

struct WmfApi {
  wmfAPI* api = nullptr;
  bool open = false;
  ~WmfApi() {
    if (!api) return;
    void* picture = WMF_GD_GetData(api)->gd_image;
    if (open) wmf_mem_close(api);
    wmf_api_destroy(api);
    free_gd_picture(picture);  // a leak of a picture's size each decode otherwise
  }
};

const char* wmf_error_text(wmf_error_t e) {
  switch (e) {
    case wmf_E_None: return "no error";
    case wmf_E_InsMem: return "out of memory";
    case wmf_E_BadFile: return "unreadable";
    case wmf_E_BadFormat: return "not a metafile";
    case wmf_E_EOF: return "truncated";
    case wmf_E_DeviceError: return "drawing failed";
    case wmf_E_Glitch: return "library fault";
    case wmf_E_Assert: return "library assertion";
    default: return "corrupt data";
  }
}

void check(wmf_error_t e, const char* stage) {
  if (e != wmf_E_None) refuse(std::string(stage) + ": " + wmf_error_text(e));
}

// A placeable file's frame in pixels, or 0 x 0 when the header is not one.
std::pair<uint32_t, uint32_t> placeable_size(std::span<const uint8_t> data) {
  ByteReader r(data);
  if (data.size() < 22 || r.u32() != kPlaceableKey) return {0, 0};
  r.skip(2);  // handle
  const int left = int16_t(r.u16()), top = int16_t(r.u16());
  const int right = int16_t(r.u16()), bottom = int16_t(r.u16());
  const unsigned inch = r.u16();
  if (inch == 0) refuse("placeable header without units");
  auto px = [&](int a, int b) {
    return uint32_t(std::lround(std::abs(double(b) - a) * kScreenDpi / inch));
  };
  return {px(left, right), px(top, bottom)};
}

// libwmf makes its record buffer and object table from the header's counts
// before reading a record: counts the file cannot hold are refused first (a
// few bytes could ask for gigabytes otherwise).
// Answers where the records start and the longest record's words.
struct RecordsAt {
  size_t start;
  uint32_t max_record;
};
RecordsAt check_header_counts(std::span<const uint8_t> data) {
  ByteReader r(data);
  if (data.size() >= 22 && r.u32() == kPlaceableKey) r.seek(22); else r.seek(0);
  const uint32_t type = r.u16(), header_words = r.u16();
  if ((type != 1 && type != 2) || header_words != 9) refuse("not a metafile");
  r.skip(6);  // version, file size
  const uint32_t objects = r.u16();
  const uint32_t max_record = r.u32();  // in 16-bit words
  if (uint64_t(max_record) * 2 > data.size()) refuse("a record longer than the file");
  if (uint64_t(objects) * 6 > data.size()) refuse("more objects than the file can make");
  r.skip(2);  // parameters (unused)
  return {r.pos(), max_record};
}

// The records that carry a bitmap, and the words of their own fields before
// it, as libwmf reads them.
constexpr uint16_t kSetDibToDev = 0x0D33, kStretchDib = 0x0F43, kDibStretchBlt = 0x0B41,
                   kDibBitBlt = 0x0940, kDibCreatePatternBrush = 0x0142;

// The words of fields in front of the bitmap of record `function` with
// `words` words of fields and bitmap, or -1 when it carries none.
int bitmap_offset(uint16_t function, uint64_t words) {
  switch (function) {
    case kSetDibToDev: return 9;
    case kStretchDib: return 11;
    case kDibStretchBlt: return 10;
    case kDibBitBlt: return words == 9 ? -1 : 8;  // 9 words: a fill without a bitmap
    case kDibCreatePatternBrush: return 2;
    default: return -1;
  }
}

// A bitmap as libwmf's reader takes it: the header's size is skipped over
// byte by byte, its colour count (any, past 8 bits a pixel) makes its colour
// table, its sides (the record's own for SETDIBTODEV, else the header's, 16
// bits of each) its pixels.  All must fit the limits and the bytes there
// are; a header that does not is refused, however libwmf would take it.
void check_bitmap(std::span<const uint8_t> dib, uint32_t record_width, uint32_t record_height) {
  ByteReader r(dib);
  if (dib.size() < 4) refuse("a bitmap record without its bitmap");
  const uint32_t header = r.u32();
  uint64_t width = 0, height = 0, bits = 0, compression = 0, colours = 0;
  if (header == 12) {
    width = r.u16(), height = r.u16();
    r.skip(2);  // planes
    bits = r.u16();
  } else {
    if (header < 40 || header > dib.size())
      refuse("a bitmap header of " + std::to_string(header) + " bytes in a bitmap of " +
             std::to_string(dib.size()));
    width = uint16_t(r.u32());
    const int32_t h = int32_t(r.u32());
    height = uint16_t(h < 0 ? -int64_t(h) : int64_t(h));
    r.skip(2);
    bits = r.u16();
    compression = r.u32();
    r.skip(12);  // image size, resolution
    colours = r.u32();
    r.seek(header);
  }
  if (record_width) width = record_width;
  if (record_height) height = record_height;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    refuse("a bitmap of " + std::to_string(bits) + " bits a pixel");
  if (compression > 3) refuse("a bitmap of unknown compression " + std::to_string(compression));
  if (bits <= 8 && colours > (uint64_t(1) << bits)) colours = uint64_t(1) << bits;
  const uint64_t table = colours * (header == 12 ? 3 : 4);
  if (table > r.left())
    refuse("a bitmap of " + std::to_string(colours) + " colours without room for their table");
  r.skip(size_t(table));
  check_limits(width, height, 1, 4);
  if (width * height > kMaxPagePixels)
    refuse("bitmap " + std::to_string(width) + " x " + std::to_string(height) +
           " over the limit of " + std::to_string(kMaxPagePixels) + " pixels");
  // Uncompressed pixels are all there; run-length ones are held by the
  // limits above.
  if (compression == 0 || compression == 3) require_bytes((width * bits + 31) / 32 * 4 * height, r.left());
}

// Walks the records from the header's end as libwmf's player does, to the
// end record, a record libwmf would refuse or the file's end (libwmf refuses
// the cut file itself), checking every bitmap.
void check_records(std::span<const uint8_t> data, size_t start, uint64_t max_record_words) {
  size_t pos = start;
  while (data.size() - pos >= 6) {
    ByteReader r(data, pos);
    const uint64_t size = r.u32();  // in words, these six bytes included
    const uint16_t function = r.u16();
    if (size == 3 && function == 0) return;
    if (size < 3 || size - 3 > max_record_words) return;
    const uint64_t words = size - 3;
    if (words * 2 > r.left()) return;
    const std::span<const uint8_t> fields = data.subspan(pos + 6, size_t(words) * 2);
    if (const int offset = bitmap_offset(function, words); offset >= 0) {
      if (words < uint64_t(offset)) refuse("a bitmap record too short for its fields");
      // libwmf takes SETDIBTODEV's fields 2 and 1 (from the start) for the
      // bitmap's width and height.
      uint32_t w = 0, h = 0;
      if (function == kSetDibToDev) {
        ByteReader f(fields);
        f.seek(2);
        h = f.u16();
        w = f.u16();
      }
      check_bitmap(fields.subspan(size_t(offset) * 2), w, h);
    }
    pos += size_t(size) * 2;
  }
}

}  // namespace

DecodedImage read_wmf(std::span<const uint8_t> data) {
  if (data.size() < 18) refuse("not a metafile");
  auto [width, height] = placeable_size(data);
  const RecordsAt records = check_header_counts(data);
  check_records(data, records.start, records.max_record);

  WmfBudget budget;  // outlives libwmf's handle, whose blocks it frees
  WmfApi w;
  wmfAPI_Options options{};
  options.function = wmf_gd_function;
  options.context = &budget;
  options.malloc = wmf_budget_malloc;
  options.realloc = wmf_budget_realloc;
  options.free = wmf_budget_free;
  // A stage refused for the budget says so rather than "out of memory".
  auto stage = [&](wmf_error_t e, const char* name) {
    if (!budget.failure.empty()) refuse(budget.failure);
    check(e, name);
  };
  const unsigned long flags = WMF_OPT_ALLOC | WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL |
                              WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
  stage(wmf_api_create(&w.api, flags, &options), "start");
  wmf_gd_t* gd = WMF_GD_GetData(w.api);
  gd->type = wmf_gd_image;

  // libwmf reads the bytes in place and never writes them.
  stage(wmf_mem_open(w.api, const_cast<unsigned char*>(data.data()), long(data.size())), "open");
  w.open = true;
  wmfD_Rect box{};
  stage(wmf_scan(w.api, 0, &box), "scan");
  if (width == 0 || height == 0) {
    unsigned int ew = 0, eh = 0;
    stage(wmf_display_size(w.api, &ew, &eh, kScreenDpi, kScreenDpi), "size");
    width = ew;
    height = eh;
  }
  if (!(box.BR.x > box.TL.x) || !(box.BR.y > box.TL.y)) refuse("nothing drawn");

  DecodedImage image;
  image.width = width;
  image.height = height;
  // Before libwmf makes its gd picture: a vector file of a few bytes can
  // declare any frame, and the gd picture and ours each take four bytes a
  // pixel, so a page is held to the limit the paged readers keep.
  check_limits(width, height, 1, 4);
  check_page_pixels(width, height, "frame");
  gd->bbox = box;
  gd->width = width;
  gd->height = height;
  stage(wmf_play(w.api, 0, &box), "play");
  const int* pixels = gd->gd_image ? wmf_gd_image_pixels(gd->gd_image) : nullptr;
  if (!pixels) refuse("nothing drawn");

  allocate_frames(image, 1, false);
  uint8_t* out = image.frames[0].pixels.data();
  const size_t count = size_t(width) * height;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t c = uint32_t(pixels[i]);  // gd: alpha 7 bits, red, green, blue
    out[i * 4 + 0] = uint8_t(c);
    out[i * 4 + 1] = uint8_t(c >> 8);
    out[i * 4 + 2] = uint8_t(c >> 16);
    out[i * 4 + 3] = 255;
  }
  return image;
}

}  // namespace plat::image_detail
