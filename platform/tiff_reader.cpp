// TIFF through libtiff from memory: the first page, through the library's
// RGBA reader (any photometric, bit depth or compression it knows), rows top
// down.  Its messages are kept for the refusal instead of going to stderr.
#include <tiffio.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/image_reader_common.h"

namespace plat::image_detail {

namespace {

struct TiffSource {
  std::span<const uint8_t> data;
  uint64_t pos = 0;
  char message[256] = "corrupt data";
};

tmsize_t tiff_read(thandle_t h, void* out, tmsize_t size) {
  auto* src = static_cast<TiffSource*>(h);
  if (size < 0 || src->pos >= src->data.size()) return 0;
  const uint64_t n = std::min<uint64_t>(uint64_t(size), src->data.size() - src->pos);
  std::memcpy(out, src->data.data() + src->pos, n);
  src->pos += n;
  return tmsize_t(n);
}

tmsize_t tiff_write(thandle_t, void*, tmsize_t) { return -1; }

toff_t tiff_seek(thandle_t h, toff_t offset, int whence) {
  auto* src = static_cast<TiffSource*>(h);
  uint64_t base = 0;
  if (whence == SEEK_CUR) base = src->pos;
  else if (whence == SEEK_END) base = src->data.size();
  else if (whence != SEEK_SET) return toff_t(-1);
  if (offset > UINT64_MAX - base) return toff_t(-1);
  src->pos = base + offset;  // past the end reads nothing
  return src->pos;
}

int tiff_close(thandle_t) { return 0; }
toff_t tiff_size(thandle_t h) { return static_cast<TiffSource*>(h)->data.size(); }
int tiff_map(thandle_t, void**, toff_t*) { return 0; }
void tiff_unmap(thandle_t, void*, toff_t) {}

int tiff_error(TIFF*, void* user, const char* module, const char* format, va_list args) {
  auto* src = static_cast<TiffSource*>(user);
  char text[200];
  std::vsnprintf(text, sizeof text, format, args);
  std::snprintf(src->message, sizeof src->message, "%s: %s", module ? module : "tiff", text);
  return 1;
}

int tiff_warning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
  void operator()(TIFF* tif) const { TIFFClose(tif); }
};
struct OptionsFree {
  void operator()(TIFFOpenOptions* o) const { TIFFOpenOptionsFree(o); }
};

// The most decoded bytes one byte of a strip can give, by compression: a
// PackBits run (128 out of 2), an LZW code of at least 9 bits (a 4096-byte
// string), a deflate block; JPEG and the fax codings count pixels and rows
// (`check_page`); any other coding gets the largest ratio of those the
// library knows (a zstd run block).
uint64_t decoded_bytes_per_byte(uint16_t compression) {
  switch (compression) {
    case COMPRESSION_NONE: return 1;
    case COMPRESSION_PACKBITS: return 64;
    case COMPRESSION_LZW: return 4096;
    case COMPRESSION_DEFLATE:
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_PIXARLOG: return 1032;
    default: return uint64_t(1) << 16;
  }
}

// Refuses, before the raster is allocated, a page over the page limit or
// one whose strips (or tiles) hold fewer bytes than its pixels need.
void check_page(TIFF* tif, uint32_t width, uint32_t height, uint64_t file_size) {
  check_limits(width, height, 1, 4);
  check_page_pixels(width, height, "page");
  const uint64_t pixels = uint64_t(width) * height;
  uint16_t compression = COMPRESSION_NONE, samples = 1, bits = 1;
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  // The bytes the strips or tiles hold within the file (overlaps counted
  // once at most: the total never passes the file's size).  Each strip
  // takes at least its entry in the offset list, so a count beyond the
  // file's size is none a file could hold.
  const uint64_t striles = TIFFIsTiled(tif) ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  if (striles == 0) refuse("no strips");
  require_bytes(striles, file_size);
  uint64_t present = 0;
  for (uint32_t i = 0; i < striles && present < file_size; ++i) {
    const uint64_t offset = TIFFGetStrileOffset(tif, i), count = TIFFGetStrileByteCount(tif, i);
    if (offset < file_size) present += std::min(count, file_size - offset);
  }
  present = std::min(present, file_size);
  const uint64_t row_bytes = (uint64_t(width) * samples * bits + 7) / 8;
  uint64_t least = 0;
  switch (compression) {
    case COMPRESSION_JPEG:
    case COMPRESSION_OJPEG: least = (pixels + kJpegPixelsPerByte - 1) / kJpegPixelsPerByte; break;
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4: least = (uint64_t(height) + 7) / 8; break;  // a bit a row
    default: {
      const uint64_t ratio = decoded_bytes_per_byte(compression);
      least = (row_bytes * height + ratio - 1) / ratio;
      // Subsampled colour keeps as little as 18 bytes of 48.
      uint16_t photometric = 0;
      if (TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) && photometric == PHOTOMETRIC_YCBCR)
        least /= 4;
    }
  }
  require_bytes(least, present);
}

}  // namespace

DecodedImage read_tiff(std::span<const uint8_t> data) {
  if (data.size() < 8 || !((data[0] == 'I' && data[1] == 'I') || (data[0] == 'M' && data[1] == 'M')))
    refuse("not a TIFF file");
  TiffSource src{data};
  std::unique_ptr<TIFFOpenOptions, OptionsFree> options(TIFFOpenOptionsAlloc());
  if (!options) refuse("out of memory");
  TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(), tmsize_t(kMaxDecodedBytes));
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), tiff_error, &src);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), tiff_warning, &src);
  // "m": never map the memory as a file.
  std::unique_ptr<TIFF, TiffCloser> tif(TIFFClientOpenExt("memory", "rm", &src, tiff_read,
                                                          tiff_write, tiff_seek, tiff_close,
                                                          tiff_size, tiff_map, tiff_unmap,
                                                          options.get()));
  if (!tif) refuse(src.message);

  uint32_t width = 0, height = 0;
  if (!TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &width) ||
      !TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &height))
    refuse("no picture size");
  char why[1024] = "";
  if (!TIFFRGBAImageOK(tif.get(), why)) refuse(std::string("cannot read: ") + why);
  check_page(tif.get(), width, height, data.size());

  DecodedImage image;
  image.width = width;
  image.height = height;
  allocate_frames(image, 1, false);
  uint16_t extra_count = 0;
  uint16_t* extra = nullptr;
  image.alpha_valid = TIFFGetField(tif.get(), TIFFTAG_EXTRASAMPLES, &extra_count, &extra) &&
                      extra_count > 0;

  // The library's raster is one uint32 a pixel, red in the low byte.
  auto* raster = reinterpret_cast<uint32_t*>(image.frames[0].pixels.data());
  if (!TIFFReadRGBAImageOriented(tif.get(), width, height, raster, ORIENTATION_TOPLEFT, 1))
    refuse(src.message);
  uint8_t* p = image.frames[0].pixels.data();
  for (size_t i = 0, n = size_t(width) * height; i < n; ++i, p += 4) {
    const uint32_t v = raster[i];
    const uint32_t a = image.alpha_valid ? TIFFGetA(v) : 255;
    // The library hands colour multiplied by alpha; pictures here keep it apart.
    auto straight = [a](uint32_t c) { return uint8_t(a == 0 ? 0 : std::min(255u, (c * 255 + a / 2) / a)); };
    p[0] = straight(TIFFGetB(v));
    p[1] = straight(TIFFGetG(v));
    p[2] = straight(TIFFGetR(v));
    p[3] = uint8_t(a);
  }
  return image;
}

}  // namespace plat::image_detail
