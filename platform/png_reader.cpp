// PNG through libpng from memory.  Palette pictures stay indexed (a tRNS that
// makes exactly one entry clear is a transparent index, any other partial
// alpha an alpha plane); every other kind becomes blue, green, red, alpha.
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "platform/image_reader_common.h"

namespace plat::image_detail {

namespace {

// Both libpng callbacks reach this one object, as error pointer and as read pointer. pos never
// passes data.size(), so the remaining length cannot wrap.
struct PngSource {
  std::span<const uint8_t> data;
  size_t pos = 0;
  char message[128] = "corrupt data";
};

// libpng's error handler must not return. The text is copied first because read_png reports it
// after the jump has ended decode.
void png_fail(png_structp png, png_const_charp message) {
  auto* src = static_cast<PngSource*>(png_get_error_ptr(png));
  std::snprintf(src->message, sizeof src->message, "%s", message);
  png_longjmp(png, 1);
}

// Drops warnings, which libpng would print to stderr by default.
void png_quiet(png_structp, png_const_charp) {}

void png_read_memory(png_structp png, png_bytep out, size_t length) {
  auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
  // Comparing with what is left avoids the overflow pos + length could have; png_error does not
  // return, so the copy is not reached.
  if (length > src->data.size() - src->pos) png_error(png, "truncated");
  std::memcpy(out, src->data.data() + src->pos, length);
  src->pos += length;
}

// Frees whichever structs were created, however read_png is left; both pointers start null for an
// early exit.
struct PngReadGuard {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngReadGuard() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// Everything the libpng calls touch between setjmp and its end lives in the
// caller's frame, so a longjmp leaves no object half-built.
bool decode(PngSource& src, PngReadGuard& g, DecodedImage& image, std::vector<png_bytep>& rows) {
  // A libpng error below comes back here with a nonzero value, and no local is read after it.
  if (setjmp(png_jmpbuf(g.png))) return false;
  png_set_read_fn(g.png, &src, png_read_memory);
  // The limits must be set before png_read_info, which checks the header against them.
  png_set_user_limits(g.png, kMaxImageSide, kMaxImageSide);
  png_set_chunk_malloc_max(g.png, 8u << 20);
  png_read_info(g.png, g.info);

  png_uint_32 width = 0, height = 0;
  int depth = 0, colour = 0, interlace = 0;
  png_get_IHDR(g.png, g.info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
  image.width = width;
  image.height = height;

  png_bytep trans = nullptr;
  int trans_count = 0;
  png_color_16p trans_colour = nullptr;
  // A palette picture gets an array of alphas in trans, the other kinds one key colour in
  // trans_colour.
  const bool has_trns = png_get_valid(g.png, g.info, PNG_INFO_tRNS) &&
                        png_get_tRNS(g.png, g.info, &trans, &trans_count, &trans_colour);

  if (colour == PNG_COLOR_TYPE_PALETTE) {
    png_colorp palette = nullptr;
    int count = 0;
    if (!png_get_PLTE(g.png, g.info, &palette, &count) || count < 1) png_error(g.png, "no palette");
    image.indexed = true;
    for (int i = 0; i < count && i < 256; ++i)
      image.palette.push_back({palette[i].red, palette[i].green, palette[i].blue});
    // Only the first fully clear entry can become the index; a second counts as partial. Alphas
    // {255, 0} give index 1, while {0, 0} or {128} give an alpha plane.
    int clear = -1, partial = 0;
    for (int i = 0; has_trns && trans && i < trans_count; ++i) {
      if (trans[i] == 255) continue;
      if (trans[i] == 0 && clear < 0) clear = i;
      else ++partial;
    }
    if (partial == 0 && clear >= 0) image.transparent_index = clear;
    image.alpha_valid = partial > 0;
    // Spreads packed indices to a byte each without scaling their values, as the row size check
    // expects.
    if (depth < 8) png_set_packing(g.png);
  } else {
    if (depth == 16) {
      // A 16-bit key cannot be compared after the cut to 8 bits: make it alpha.
      if (has_trns) png_set_tRNS_to_alpha(g.png);
      png_set_strip_16(g.png);
    } else if (has_trns && trans_colour && !(colour & PNG_COLOR_MASK_ALPHA)) {
      uint32_t r = trans_colour->red, gr = trans_colour->green, b = trans_colour->blue;
      if (colour == PNG_COLOR_TYPE_GRAY) {
        // The key must match the widened pixels: at 4 bits the scale is 255 / 15 = 17, so grey 5
        // becomes 85.
        const uint32_t scale = depth < 8 ? 255 / ((1u << depth) - 1) : 1;
        r = gr = b = (trans_colour->gray & ((1u << depth) - 1)) * scale;
      }
      // Red goes in the low byte, unlike the pixels, which start with blue: red 255, green 128,
      // blue 0 give 0x80FF.
      image.transparent_colour = (r & 0xFF) | (gr & 0xFF) << 8 | (b & 0xFF) << 16;
    }
    if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(g.png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA)
      png_set_gray_to_rgb(g.png);
    png_set_bgr(g.png);
    const bool alpha = (colour & PNG_COLOR_MASK_ALPHA) || (depth == 16 && has_trns);
    if (!alpha) png_set_filler(g.png, 0xFF, PNG_FILLER_AFTER);
    image.alpha_valid = alpha;
  }
  png_set_interlace_handling(g.png);
  // Applies the transformations requested above, so the row size asked for next is that of the
  // converted rows.
  png_read_update_info(g.png, g.info);
  const size_t row_bytes = png_get_rowbytes(g.png, g.info);
  const size_t want = image.indexed ? width : size_t(width) * 4;
  // The row pointers are spaced by want; longer rows would run into the next one and, at the end,
  // past the buffer.
  if (row_bytes != want) png_error(g.png, "unexpected row layout");

  require_bytes(uint64_t(width) * height / kDeflatePixelsPerByte, src.data.size());
  allocate_frames(image, 1, false);
  auto& pixels = image.frames[0].pixels;
  rows.resize(height);
  // The pointers lead into pixels, which must not be resized until png_read_image is done.
  for (uint32_t y = 0; y < height; ++y) rows[y] = pixels.data() + y * want;
  png_read_image(g.png, rows.data());
  // Reads on to the end of the file's chunks; an error there fails the whole decode although the
  // pixels are complete.
  png_read_end(g.png, nullptr);

  if (image.indexed) {
    // An index past a short palette would read outside it later: such
    // entries draw black, as viewers show them.
    uint8_t top = 0;
    for (uint8_t v : pixels) top = v > top ? v : top;
    // With 3 colours and a highest index of 5 the palette grows to 6 entries.
    if (top >= image.palette.size()) image.palette.resize(top + 1u);
    if (image.alpha_valid) {
      auto& a = image.frames[0].alpha;
      // tRNS may be shorter than the palette: with 2 alphas, index 7 is opaque. trans still points
      // into the info struct, which the caller's guard keeps alive.
      a.resize(pixels.size());
      for (size_t i = 0; i < pixels.size(); ++i)
        a[i] = pixels[i] < trans_count ? trans[pixels[i]] : 255;
    }
  }
  return true;
}

}  // namespace

DecodedImage read_png(std::span<const uint8_t> data) {
  // This look at the signature consumes nothing: src starts at 0 and libpng reads those 8 bytes
  // again.
  if (data.size() < 8 || png_sig_cmp(data.data(), 0, 8)) refuse("not a PNG file");
  // Declared before the guard, so it outlives the libpng structs that point to it.
  PngSource src{data};
  PngReadGuard g;
  g.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &src, png_fail, png_quiet);
  if (!g.png) refuse("out of memory");
  g.info = png_create_info_struct(g.png);
  if (!g.info) refuse("out of memory");
  DecodedImage image;
  std::vector<png_bytep> rows;
  if (!decode(src, g, image, rows)) refuse(src.message);
  return image;
}

}  // namespace plat::image_detail
