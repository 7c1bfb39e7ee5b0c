// WMF through libwmf, drawn by its gd device into a 32-bit picture.  The
// size is the file's: a placeable file's frame at 96 pixels an inch (the
// screen the pictures were made for), else libwmf's own estimate.  What is
// drawn fills the picture as libwmf's converters frame it (the extent of the
// drawing), over white, so every pixel is opaque.
#include <libwmf/api.h>
#include <libwmf/gd.h>
#include <libwmf/gd/gd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/image_reader_common.h"

namespace plat::image_detail {

namespace {

constexpr double kScreenDpi = 96.0;
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;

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
void check_header_counts(std::span<const uint8_t> data) {
  ByteReader r(data);
  if (data.size() >= 22 && r.u32() == kPlaceableKey) r.seek(22); else r.seek(0);
  const uint32_t type = r.u16(), header_words = r.u16();
  if ((type != 1 && type != 2) || header_words != 9) refuse("not a metafile");
  r.skip(6);  // version, file size
  const uint32_t objects = r.u16();
  const uint32_t max_record = r.u32();  // in 16-bit words
  if (uint64_t(max_record) * 2 > data.size()) refuse("a record longer than the file");
  if (uint64_t(objects) * 6 > data.size()) refuse("more objects than the file can make");
}

}  // namespace

DecodedImage read_wmf(std::span<const uint8_t> data) {
  if (data.size() < 18) refuse("not a metafile");
  auto [width, height] = placeable_size(data);
  check_header_counts(data);

  WmfApi w;
  wmfAPI_Options options{};
  options.function = wmf_gd_function;
  const unsigned long flags =
      WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
  check(wmf_api_create(&w.api, flags, &options), "start");
  wmf_gd_t* gd = WMF_GD_GetData(w.api);
  gd->type = wmf_gd_image;

  // libwmf reads the bytes in place and never writes them.
  check(wmf_mem_open(w.api, const_cast<unsigned char*>(data.data()), long(data.size())), "open");
  w.open = true;
  wmfD_Rect box{};
  check(wmf_scan(w.api, 0, &box), "scan");
  if (width == 0 || height == 0) {
    unsigned int ew = 0, eh = 0;
    check(wmf_display_size(w.api, &ew, &eh, kScreenDpi, kScreenDpi), "size");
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
  check(wmf_play(w.api, 0, &box), "play");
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
