/*
 * Turns a Picture into the bytes of an image file in memory. The hand-written formats append
 * header fields and packed pixels to a byte vector, while the library formats hand rows to an
 * encoder whose output is collected in one. Indexed paths read `indexes` and colour paths read
 * `bgra` by width and height alone, so the vectors must be full size and the options must suit the
 * kind of picture. Picture rows run top down, and formats stored bottom up pick their rows in
 * reverse.
 */
#include "tests/support/image_writers.h"

#include <gif_lib.h>
#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <stdexcept>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include "tests/support/words.h"

namespace test {

namespace {

// Overwrites four bytes in little-endian order; `b` must already reach to `at` + 4.
void patch32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// Widens `y` before multiplying, so the offset is not computed in 32 bits. The pointer is good
// only while `bgra` is not resized.
const uint8_t* bgra_at(const Picture& p, uint32_t x, uint32_t y) {
  return &p.bgra[(size_t(y) * p.width + x) * 4];
}

// Runs of equal values as (count, value); stretches of three or more single
// values in absolute mode.  `nibbles`: RLE4, two pixels a byte.
void rle_row(Bytes& out, const uint8_t* row, uint32_t w, bool nibbles) {
  uint32_t x = 0;
  while (x < w) {
    uint32_t run = 1;
    while (x + run < w && run < 255 && row[x + run] == row[x]) ++run;
    // A run's count is one byte, hence the limit of 255; two equal values are enough to make a
    // run.
    if (run >= 2) {
      out.push_back(uint8_t(run));
      out.push_back(nibbles ? uint8_t(row[x] << 4 | row[x]) : row[x]);
      x += run;
      continue;
    }
    uint32_t lit = 1;
    // Stops in front of the next equal pair, which is left for a run. The row 1 2 3 4 4 gives lit
    // = 3, written as 00 03 01 02 03 00, and then the run 02 04.
    while (x + lit < w && lit < 255 && (x + lit + 1 >= w || row[x + lit] != row[x + lit + 1]))
      ++lit;
    // After a zero byte the values 0, 1 and 2 are escape codes, so absolute mode can't hold fewer
    // than three pixels. Shorter stretches go out one pixel at a time as runs of one.
    if (lit < 3) {
      out.push_back(1);
      out.push_back(nibbles ? uint8_t(row[x] << 4) : row[x]);
      x += 1;
      continue;
    }
    out.push_back(0);
    out.push_back(uint8_t(lit));
    const size_t start = out.size();
    if (nibbles) {
      for (uint32_t i = 0; i < lit; i += 2)
        out.push_back(uint8_t(row[x + i] << 4 | (i + 1 < lit ? row[x + i + 1] : 0)));
    } else {
      out.insert(out.end(), row + x, row + x + lit);
    }
    // Absolute data must fill whole 16-bit units. The padding is not part of `lit`: five RLE4
    // pixels take three bytes and one zero.
    if ((out.size() - start) & 1) out.push_back(0);
    x += lit;
  }
}

// Builds header, colour masks, palette and pixel rows in that order. `height_factor` changes only
// the height in the header; with 2 the caller has to append the icon's mask rows itself.
Bytes dib(const Picture& p, const BmpOptions& o, uint32_t height_factor) {
  Bytes b;
  const uint32_t w = p.width, h = p.height;
  const bool bitfields = o.compression == BmpCompression::bitfields;
  const uint32_t palette_count = o.bits <= 8 ? uint32_t(p.palette.size()) : 0;
  if (o.core_header) {
    put32(b, 12);
    put16(b, w);
    put16(b, h * height_factor);
    put16(b, 1);
    put16(b, o.bits);
  } else {
    put32(b, 40);
    put32(b, w);
    // A negative height marks rows stored top down: a height of 2 becomes 0xFFFFFFFE.
    put32(b, o.top_down ? uint32_t(-int32_t(h * height_factor)) : h * height_factor);
    put16(b, 1);
    put16(b, o.bits);
    const uint32_t compression = o.compression == BmpCompression::rle8   ? 1
                                 : o.compression == BmpCompression::rle4 ? 2
                                 : bitfields                             ? 3
                                                                         : 0;
    put32(b, compression);
    put32(b, 0);  // image size, patched for RLE
    put32(b, 2835);
    put32(b, 2835);
    put32(b, palette_count);
    put32(b, 0);
    if (bitfields) {  // 5-6-5 for 16 bits, 8-8-8 (no alpha) for 32
      put32(b, o.bits == 16 ? 0xF800 : 0xFF0000);
      put32(b, o.bits == 16 ? 0x07E0 : 0xFF00);
      put32(b, o.bits == 16 ? 0x001F : 0xFF);
    }
  }
  for (uint32_t i = 0; i < palette_count; ++i) {
    b.push_back(p.palette[i].blue);
    b.push_back(p.palette[i].green);
    b.push_back(p.palette[i].red);
    if (!o.core_header) b.push_back(0);
  }
  const size_t pixels_at = b.size();
  // Maps the i-th row in the file to a picture row; with h = 3 the bottom-up order is 2, 1, 0.
  auto stored_row = [&](uint32_t i) { return o.top_down ? i : h - 1 - i; };
  if (o.compression == BmpCompression::rle8 || o.compression == BmpCompression::rle4) {
    for (uint32_t i = 0; i < h; ++i) {
      rle_row(b, &p.indexes[size_t(stored_row(i)) * w], w, o.compression == BmpCompression::rle4);
      b.push_back(0);
      // Each row closes with 0 0, except the last, where 0 1 ends the whole bitmap instead.
      b.push_back(i + 1 == h ? 1 : 0);
    }
    // The image size field is at offset 20 of the 40-byte header, and its value is known only once
    // the rows are encoded.
    patch32(b, 20, uint32_t(b.size() - pixels_at));
    return b;
  }
  // Rows are padded to whole 32-bit units: three 24-bit pixels are 72 bits, so (72 + 31) / 32 * 4
  // gives 12 bytes.
  const size_t stride = (size_t(w) * o.bits + 31) / 32 * 4;
  for (uint32_t i = 0; i < h; ++i) {
    const uint32_t y = stored_row(i);
    Bytes row(stride, 0);
    for (uint32_t x = 0; x < w; ++x) {
      if (o.bits <= 8) {
        // The leftmost pixel takes the highest bits: at 4 bits, x = 0 is shifted by 4 and x = 1 by
        // 0. The row starts zeroed, so OR is enough.
        const uint32_t per = 8 / o.bits, shift = 8 - o.bits * (x % per + 1);
        row[x / per] |= uint8_t(p.indexes[size_t(y) * w + x] << shift);
        continue;
      }
      const uint8_t* c = bgra_at(p, x, y);
      if (o.bits == 16) {
        // Must agree with the masks in the header (5-6-5); without masks a 16-bit pixel is read as
        // 5-5-5.
        const uint32_t v = bitfields ? (c[2] >> 3) << 11 | (c[1] >> 2) << 5 | c[0] >> 3
                                     : (c[2] >> 3) << 10 | (c[1] >> 3) << 5 | c[0] >> 3;
        row[x * 2] = uint8_t(v), row[x * 2 + 1] = uint8_t(v >> 8);
      } else if (o.bits == 24) {
        std::copy_n(c, 3, &row[x * 3]);
      } else {
        std::copy_n(c, 4, &row[x * 4]);
        // The masks cover no alpha, so the fourth byte is cleared here; the plain 32-bit form
        // keeps the picture's alpha in it.
        if (bitfields) row[x * 4 + 3] = 0;
      }
    }
    b.insert(b.end(), row.begin(), row.end());
  }
  return b;
}

// Wraps `inner` in a directory with a single entry. Sizes are one byte each, and 256 wraps to 0,
// which the format reads as 256. Cursors keep the hot spot in the two fields where icons have
// planes and bit count.
Bytes ico_file(const Bytes& inner, uint32_t w, uint32_t h, bool cursor, uint16_t hx, uint16_t hy,
               uint16_t bits) {
  Bytes b;
  put16(b, 0);
  put16(b, cursor ? 2 : 1);
  put16(b, 1);
  b.push_back(uint8_t(w));
  b.push_back(uint8_t(h));
  b.push_back(0);
  b.push_back(0);
  put16(b, cursor ? hx : 1);
  put16(b, cursor ? hy : bits);
  put32(b, uint32_t(inner.size()));
  // The data follows the 6-byte directory and its one 16-byte entry, so it starts at 22.
  put32(b, 22);
  b.insert(b.end(), inner.begin(), inner.end());
  return b;
}

// Splits the value into groups of 7 bits, collected lowest first and written highest first, with
// 0x80 on all but the last byte. 300 becomes 0x82 0x2C; 0 still gives one byte because the loop
// tests at its end.
void put_varint(Bytes& b, uint32_t v) {
  uint8_t tmp[5];
  int n = 0;
  do tmp[n++] = v & 0x7F, v >>= 7;
  while (v);
  while (n--) b.push_back(uint8_t(tmp[n] | (n ? 0x80 : 0)));
}

}  // namespace

// Halving x puts equal indexes side by side, so the run-length writers get runs as well as
// changes: with 4 colours and seed 0 the first row starts 0 0 1 1 2 2. `colours` must be 1 to 256,
// since it is the divisor and an index is one byte.
Picture indexed_picture(uint32_t width, uint32_t height, uint32_t colours, uint32_t seed) {
  Picture p;
  p.width = width;
  p.height = height;
  for (uint32_t i = 0; i < colours; ++i)
    p.palette.push_back({uint8_t(i * 37 + seed), uint8_t(i * 91 + 5), uint8_t(i * 53 + 11)});
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x)
      p.indexes.push_back(uint8_t((x / 2 + y * 3 + seed) % colours));
  return p;
}

// Leaves the palette empty, which is what makes indexed() false. The channel values wrap at 256 on
// purpose of the cast, and alpha varies from 0 at the first pixel unless it is fixed at 255.
Picture colour_picture(uint32_t width, uint32_t height, bool with_alpha, uint32_t seed) {
  Picture p;
  p.width = width;
  p.height = height;
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      p.bgra.push_back(uint8_t(x * 11 + seed));
      p.bgra.push_back(uint8_t(y * 17 + x / 4));
      p.bgra.push_back(uint8_t((x + 3) * (y + 5) + seed * 7));
      p.bgra.push_back(with_alpha ? uint8_t((x + y) * 29) : 255);
    }
  return p;
}

Bytes write_dib(const Picture& p, const BmpOptions& o) { return dib(p, o, 1); }

Bytes write_bmp(const Picture& p, const BmpOptions& o) {
  const Bytes info = dib(p, o, 1);
  const uint32_t header = o.core_header ? 12 : 40;
  const uint32_t masks = o.compression == BmpCompression::bitfields ? 12 : 0;
  const uint32_t entry = o.core_header ? 3 : 4;
  const uint32_t palette = o.bits <= 8 ? uint32_t(p.palette.size()) * entry : 0;
  Bytes b{'B', 'M'};
  put32(b, uint32_t(14 + info.size()));
  put32(b, 0);
  // Offset of the pixels from the start of the file: a 4-bit picture with 16 colours and the long
  // header gives 14 + 40 + 0 + 64 = 118. The sizes here have to follow what dib() writes.
  put32(b, 14 + header + masks + palette);
  b.insert(b.end(), info.begin(), info.end());
  return b;
}

Bytes write_ico(const Picture& p, const BmpOptions& o, const std::vector<uint8_t>& mask,
                bool cursor, uint16_t hot_x, uint16_t hot_y) {
  Bytes inner = dib(p, o, 2);
  // The AND mask has one bit a pixel and the same 32-bit row padding as the colours: a width of 33
  // needs 8 bytes.
  const size_t stride = (size_t(p.width) + 31) / 32 * 4;
  for (uint32_t i = 0; i < p.height; ++i) {
    const uint32_t y = p.height - 1 - i;
    Bytes row(stride, 0);
    for (uint32_t x = 0; x < p.width; ++x)
      if (!mask.empty() && mask[size_t(y) * p.width + x]) row[x / 8] |= uint8_t(0x80 >> (x % 8));
    inner.insert(inner.end(), row.begin(), row.end());
  }
  return ico_file(inner, p.width, p.height, cursor, hot_x, hot_y, uint16_t(o.bits));
}

Bytes write_ico_with_png(const Bytes& png, uint32_t width, uint32_t height, bool cursor,
                         uint16_t hot_x, uint16_t hot_y) {
  return ico_file(png, width, height, cursor, hot_x, hot_y, 32);
}

Bytes write_tga(const Picture& p, const TgaOptions& o) {
  Bytes b;
  const bool mapped = p.indexed();
  b.push_back(0);
  b.push_back(mapped ? 1 : 0);
  // The base type is 1 for mapped, 2 for true colour and 3 for grey; adding 8 selects the RLE
  // form, so RLE true colour is 10.
  b.push_back(uint8_t((mapped ? 1 : o.grey ? 3 : 2) | (o.rle ? 8 : 0)));
  put16(b, 0);
  put16(b, mapped ? uint32_t(p.palette.size()) : 0);
  b.push_back(mapped ? 24 : 0);
  put32(b, 0);
  put16(b, p.width);
  put16(b, p.height);
  b.push_back(uint8_t(o.bits));
  // 0x20 says the first row is the top one; the low bits give the number of alpha bits.
  b.push_back(uint8_t((o.top_down ? 0x20 : 0) | (o.bits == 32 ? 8 : 0)));
  for (const plat::Rgb& c : p.palette) {
    b.push_back(c.blue);
    b.push_back(c.green);
    b.push_back(c.red);
  }
  const uint32_t bytes = (o.bits + 7) / 8;
  // All pixels go into one list in file order, so an RLE packet may run past the end of a row.
  std::vector<Bytes> pixels;
  for (uint32_t i = 0; i < p.height; ++i) {
    const uint32_t y = o.top_down ? i : p.height - 1 - i;
    for (uint32_t x = 0; x < p.width; ++x) {
      Bytes px;
      if (mapped) {
        px.push_back(p.indexes[size_t(y) * p.width + x]);
      } else {
        const uint8_t* c = bgra_at(p, x, y);
        if (o.grey) px.push_back(c[1]);
        else if (bytes == 2) put16(px, (c[2] >> 3) << 10 | (c[1] >> 3) << 5 | c[0] >> 3);
        else px.insert(px.end(), c, c + bytes);
      }
      pixels.push_back(px);
    }
  }
  if (!o.rle) {
    for (const Bytes& px : pixels) b.insert(b.end(), px.begin(), px.end());
    return b;
  }
  for (size_t i = 0; i < pixels.size();) {
    size_t run = 1;
    while (i + run < pixels.size() && run < 128 && pixels[i + run] == pixels[i]) ++run;
    if (run >= 2) {
      // The low seven bits hold the count less one, hence the limit of 128: three equal pixels
      // give 0x82 and the pixel once.
      b.push_back(uint8_t(0x80 | (run - 1)));
      b.insert(b.end(), pixels[i].begin(), pixels[i].end());
    } else {
      // Extends a raw packet up to the next equal pair, which then starts a run packet of its own.
      while (i + run < pixels.size() && run < 128 &&
             (i + run + 1 >= pixels.size() || pixels[i + run] != pixels[i + run + 1]))
        ++run;
      b.push_back(uint8_t(run - 1));
      for (size_t k = 0; k < run; ++k) b.insert(b.end(), pixels[i + k].begin(), pixels[i + k].end());
    }
    i += run;
  }
  return b;
}

Bytes write_pcx(const Picture& p, uint32_t planes) {
  const bool truecolour = !p.indexed();
  const uint32_t bits = truecolour || planes == 1 ? 8 : 1;
  // Colour pictures have three planes whatever the caller passed.
  if (truecolour) planes = 3;
  uint32_t line = (p.width * bits + 7) / 8;
  // Each plane's line has an even length: 17 one-bit pixels need 3 bytes and get 4.
  line += line & 1;
  Bytes b(128, 0);
  b[0] = 0x0A, b[1] = 5, b[2] = 1, b[3] = uint8_t(bits);
  // The header holds the last column and row, not the size. The first ones, in bytes 4 to 7, stay
  // 0.
  b[8] = uint8_t(p.width - 1), b[9] = uint8_t((p.width - 1) >> 8);
  b[10] = uint8_t(p.height - 1), b[11] = uint8_t((p.height - 1) >> 8);
  if (bits == 1)
    for (size_t i = 0; i < p.palette.size() && i < 16; ++i) {
      b[16 + i * 3] = p.palette[i].red;
      b[17 + i * 3] = p.palette[i].green;
      b[18 + i * 3] = p.palette[i].blue;
    }
  b[65] = uint8_t(planes);
  b[66] = uint8_t(line), b[67] = uint8_t(line >> 8);
  b[68] = 1;
  for (uint32_t y = 0; y < p.height; ++y) {
    // One scan holds the planes one behind the other, `line` bytes each.
    Bytes scan(size_t(planes) * line, 0);
    for (uint32_t x = 0; x < p.width; ++x) {
      if (truecolour) {
        const uint8_t* c = bgra_at(p, x, y);
        scan[x] = c[2], scan[line + x] = c[1], scan[2 * line + x] = c[0];
      } else if (bits == 8) {
        scan[x] = p.indexes[size_t(y) * p.width + x];
      } else {
        const uint8_t v = p.indexes[size_t(y) * p.width + x];
        // Bit k of the index goes to plane k, so index 5 sets its pixel in planes 0 and 2.
        for (uint32_t k = 0; k < planes; ++k)
          if (v >> k & 1) scan[k * line + x / 8] |= uint8_t(0x80 >> (x % 8));
      }
    }
    for (size_t i = 0; i < scan.size();) {
      size_t run = 1;
      while (i + run < scan.size() && run < 63 && scan[i + run] == scan[i]) ++run;
      // A byte with both top bits set is a count, up to 63 in its low six bits. A single value of
      // 0xC0 or more would be taken for one, so it gets a count of 1: 0xC8 is written as C1 C8.
      if (run > 1 || scan[i] >= 0xC0) b.push_back(uint8_t(0xC0 | run));
      b.push_back(scan[i]);
      i += run;
    }
  }
  if (bits == 8 && !truecolour) {
    b.push_back(12);
    // Readers find this palette by its fixed size at the end of the file, so all 256 entries are
    // written, however few the picture has.
    for (size_t i = 0; i < 256; ++i) {
      const plat::Rgb c = i < p.palette.size() ? p.palette[i] : plat::Rgb{};
      b.push_back(c.red), b.push_back(c.green), b.push_back(c.blue);
    }
  }
  return b;
}

Bytes write_wbmp(const Picture& p) {
  // Type 0 and an empty fixed header; the two sizes follow as varints.
  Bytes b{0, 0};
  put_varint(b, p.width);
  put_varint(b, p.height);
  const size_t stride = (p.width + 7) / 8;
  for (uint32_t y = 0; y < p.height; ++y) {
    Bytes row(stride, 0);
    for (uint32_t x = 0; x < p.width; ++x)
      if (p.indexes[size_t(y) * p.width + x]) row[x / 8] |= uint8_t(0x80 >> (x % 8));
    b.insert(b.end(), row.begin(), row.end());
  }
  return b;
}

// ---- through the libraries' encoders ----

namespace {

// libpng calls this once for each piece of output; the io pointer is the vector given to
// png_set_write_fn.
void png_write_memory(png_structp png, png_bytep data, size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
// Passed because libpng would otherwise use its default flush, which treats the io pointer as a
// FILE.
void png_flush_nothing(png_structp) {}

void png_build(Bytes& out, const Picture& p, const PngOptions& o, std::vector<Bytes>& rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back here, where its structs are released and the failure
  // becomes an exception.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("png writer failed");
  }
  png_set_write_fn(png, &out, png_write_memory, png_flush_nothing);
  const int type = p.indexed() ? PNG_COLOR_TYPE_PALETTE
                   : o.grey    ? PNG_COLOR_TYPE_GRAY
                   : o.with_alpha ? PNG_COLOR_TYPE_RGB_ALPHA
                                  : PNG_COLOR_TYPE_RGB;
  png_set_IHDR(png, info, p.width, p.height, o.depth, type,
               o.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette;
  for (const plat::Rgb& c : p.palette) palette.push_back({c.red, c.green, c.blue});
  if (p.indexed()) png_set_PLTE(png, info, palette.data(), int(palette.size()));
  Bytes trns = o.trns;
  if (!trns.empty()) png_set_tRNS(png, info, trns.data(), int(trns.size()), nullptr);
  png_color_16 key{};
  if (o.key) {
    key.red = o.key->red, key.green = o.key->green, key.blue = o.key->blue;
    png_set_tRNS(png, info, nullptr, 0, &key);
  }
  // Writes the chunks that come before the pixels, so header, palette and transparency have to be
  // set by now.
  png_write_info(png, info);
  std::vector<png_bytep> pointers;
  for (auto& r : rows) pointers.push_back(r.data());
  // Takes all rows at once, which lets libpng make the Adam7 passes itself; `rows` must stay alive
  // until it returns.
  png_write_image(png, pointers.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
}

}  // namespace

Bytes write_png(const Picture& p, const PngOptions& o) {
  std::vector<Bytes> rows;
  for (uint32_t y = 0; y < p.height; ++y) {
    Bytes row;
    if (p.indexed() || o.grey) {
      // Samples of `depth` bits packed from the high end; 16 bits big endian.
      uint32_t acc = 0, filled = 0;
      for (uint32_t x = 0; x < p.width; ++x) {
        uint32_t v = p.indexed() ? p.indexes[size_t(y) * p.width + x] : bgra_at(p, x, y)[1];
        // Keeps the top bits of the 8-bit sample: at depth 2 a green of 200 becomes 3.
        if (o.grey && o.depth < 8) v >>= 8 - o.depth;
        if (o.depth == 16) {
          // Doubling the byte multiplies it by 257, so 255 reaches the full 65535.
          row.push_back(uint8_t(v));
          row.push_back(uint8_t(v));
          continue;
        }
        acc = acc << o.depth | v;
        filled += o.depth;
        // The depths that get here divide 8, so a byte fills exactly: at depth 4 the samples 3 and
        // 10 give 0x3A.
        if (filled == 8) row.push_back(uint8_t(acc)), acc = 0, filled = 0;
      }
      // Moves a partial last byte to the high end: the one-bit samples 1 0 1 give 0xA0.
      if (filled) row.push_back(uint8_t(acc << (8 - filled)));
    } else {
      for (uint32_t x = 0; x < p.width; ++x) {
        const uint8_t* c = bgra_at(p, x, y);
        const uint8_t rgba[4] = {c[2], c[1], c[0], c[3]};
        for (int k = 0; k < (o.with_alpha ? 4 : 3); ++k) {
          row.push_back(rgba[k]);
          if (o.depth == 16) row.push_back(rgba[k]);
        }
      }
    }
    rows.push_back(row);
  }
  Bytes out;
  png_build(out, p, o, rows);
  return out;
}

namespace {

int gif_write_memory(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  // Any other count would make giflib report a write error.
  return length;
}

ColorMapObject* gif_map(const std::vector<plat::Rgb>& palette) {
  if (palette.empty()) return nullptr;
  // giflib accepts only powers of two as map sizes, so five colours get a map of eight, with black
  // in the spare entries.
  int size = 2;
  while (size < int(palette.size())) size *= 2;
  std::vector<GifColorType> colours(size, GifColorType{0, 0, 0});
  for (size_t i = 0; i < palette.size(); ++i)
    colours[i] = {palette[i].red, palette[i].green, palette[i].blue};
  return GifMakeMapObject(size, colours.data());
}

}  // namespace

Bytes write_gif(uint32_t width, uint32_t height, const std::vector<plat::Rgb>& global,
                const std::vector<GifFrame>& frames, int background) {
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, gif_write_memory, &error);
  if (!gif) throw std::runtime_error("gif writer failed");
  EGifSetGifVersion(gif, true);
  ColorMapObject* map = gif_map(global);
  EGifPutScreenDesc(gif, int(width), int(height), 8, background, map);
  // giflib has made its own copy of the map, so this one is freed at once; local maps are treated
  // alike.
  GifFreeMapObject(map);
  for (const GifFrame& f : frames) {
    GraphicsControlBlock gcb{f.disposal, false, f.delay, f.transparent};
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    // The control block applies to the image that follows, so it goes out before each descriptor.
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext);
    ColorMapObject* local = gif_map(f.picture.palette);
    const Picture& p = f.picture;
    EGifPutImageDesc(gif, f.left, f.top, int(p.width), int(p.height), f.interlaced, local);
    GifFreeMapObject(local);
    std::vector<uint32_t> order;
    if (f.interlaced) {
      // giflib stores lines in the order it gets them, so the four interlace passes are made here.
      // A height of 10 gives 0 8, 4, 2 6, 1 3 5 7 9.
      for (uint32_t start : {0u, 4u, 2u, 1u})
        for (uint32_t y = start; y < p.height; y += start == 0 ? 8 : start == 4 ? 8 : start == 2 ? 4 : 2)
          order.push_back(y);
    } else {
      for (uint32_t y = 0; y < p.height; ++y) order.push_back(y);
    }
    for (uint32_t y : order) {
      // A copy, because EGifPutLine takes a pointer it may write through.
      Bytes row(p.indexes.begin() + size_t(y) * p.width, p.indexes.begin() + size_t(y + 1) * p.width);
      EGifPutLine(gif, row.data(), int(p.width));
    }
  }
  EGifCloseFile(gif, &error);
  return out;
}

Bytes write_jpeg(const Picture& p, JpegKind kind, bool progressive, int quality) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  // Set before the compressor is created, as creating it can already report an error.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = p.width;
  c.image_height = p.height;
  c.input_components = kind == JpegKind::grey ? 1 : 4;
  // libjpeg-turbo's BGRA input matches the picture's layout and ignores alpha, so colour rows go
  // in unconverted.
  c.in_color_space = kind == JpegKind::grey   ? JCS_GRAYSCALE
                     : kind == JpegKind::cmyk ? JCS_CMYK
                                              : JCS_EXT_BGRA;
  // The defaults depend on the input colour space, so that is set first; quality and progression
  // come after, or they would be overwritten.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  if (progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  Bytes row(size_t(p.width) * 4);
  while (c.next_scanline < c.image_height) {
    const uint32_t y = c.next_scanline;
    for (uint32_t x = 0; x < p.width; ++x) {
      const uint8_t* s = bgra_at(p, x, y);
      if (kind == JpegKind::grey) {
        row[x] = s[1];
      } else if (kind == JpegKind::cmyk) {  // stored inverted, as Adobe writes it
        // Inverted cyan, magenta and yellow equal red, green and blue, and 255 in the fourth place
        // means no black.
        row[x * 4] = s[2], row[x * 4 + 1] = s[1], row[x * 4 + 2] = s[0], row[x * 4 + 3] = 255;
      } else {
        std::copy_n(s, 4, &row[x * 4]);
      }
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  // libjpeg allocated this buffer, and its pointer and size are final only after
  // jpeg_finish_compress; it is copied, then freed here.
  Bytes out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

namespace {

// A file in memory: libtiff goes back to fill in offsets, so writing needs a position as well as
// the bytes.
struct TiffSink {
  Bytes bytes;
  uint64_t pos = 0;
};
tmsize_t tiff_read(thandle_t h, void* out, tmsize_t n) {
  auto* s = static_cast<TiffSink*>(h);
  // Gives a short count near the end and 0 at or past it.
  const uint64_t k = s->pos < s->bytes.size() ? std::min<uint64_t>(n, s->bytes.size() - s->pos) : 0;
  std::memcpy(out, s->bytes.data() + s->pos, k);
  s->pos += k;
  return tmsize_t(k);
}
tmsize_t tiff_write(thandle_t h, void* data, tmsize_t n) {
  auto* s = static_cast<TiffSink*>(h);
  // Grows the file only when the write passes its end, zero-filling any gap left by a seek; other
  // writes overwrite in place.
  if (s->bytes.size() < s->pos + n) s->bytes.resize(s->pos + n);
  std::memcpy(s->bytes.data() + s->pos, data, n);
  s->pos += n;
  return n;
}
toff_t tiff_seek(thandle_t h, toff_t off, int whence) {
  auto* s = static_cast<TiffSink*>(h);
  s->pos = whence == SEEK_SET ? off : whence == SEEK_CUR ? s->pos + off : s->bytes.size() + off;
  return s->pos;
}
int tiff_close(thandle_t) { return 0; }
toff_t tiff_size(thandle_t h) { return static_cast<TiffSink*>(h)->bytes.size(); }
// 0 tells libtiff that no mapping is available, so it uses the read function.
int tiff_map(thandle_t, void**, toff_t*) { return 0; }
void tiff_unmap(thandle_t, void*, toff_t) {}

}  // namespace

Bytes write_tiff(const Picture& p, bool with_alpha, bool deflate) {
  TiffSink sink;
  TIFF* t = TIFFClientOpen("memory", "wm", &sink, tiff_read, tiff_write, tiff_seek, tiff_close,
                           tiff_size, tiff_map, tiff_unmap);
  if (!t) throw std::runtime_error("tiff writer failed");
  const uint16_t channels = with_alpha ? 4 : 3;
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, p.width);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, p.height);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, channels);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  // Four rows a strip, so taller pictures have several: 10 rows make three.
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 4);
  TIFFSetField(t, TIFFTAG_COMPRESSION, deflate ? COMPRESSION_ADOBE_DEFLATE : COMPRESSION_NONE);
  if (with_alpha) {
    // Marks the fourth sample as alpha with colours that are not premultiplied.
    uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
  }
  Bytes row(size_t(p.width) * channels);
  for (uint32_t y = 0; y < p.height; ++y) {
    for (uint32_t x = 0; x < p.width; ++x) {
      const uint8_t* s = bgra_at(p, x, y);
      row[x * channels] = s[2], row[x * channels + 1] = s[1], row[x * channels + 2] = s[0];
      if (with_alpha) row[x * channels + 3] = s[3];
    }
    TIFFWriteScanline(t, row.data(), y, 0);
  }
  // Flushes the last strip and writes the directory, so `sink.bytes` is complete only after this.
  TIFFClose(t);
  return sink.bytes;
}

}  // namespace test
