/*
 * Decodes the first picture of an icon or cursor file, with the hot spot of a cursor. The inner
 * reader checks the header, cuts out the entry's bytes and passes them to the PNG or bitmap
 * reader. It throws on refusal: read_icon turns that into an empty result and a log line, while
 * read_ico_image lets it reach its caller.
 */
#include "platform/ico_reader.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/image_reader_common.h"
#include "platform/log.h"

namespace plat {

namespace image_detail {

namespace {

IconImage read_icon_or_throw(std::span<const uint8_t> data) {
  ByteReader r(data);
  const uint16_t reserved = r.u16(), type = r.u16(), count = r.u16();
  if (reserved != 0 || (type != 1 && type != 2) || count == 0) refuse("not an icon or cursor file");
  // The first entry: width, height, colours, reserved, planes or hot x,
  // depth or hot y, byte size, offset.
  r.skip(4);
  const uint16_t planes_or_x = r.u16(), bits_or_y = r.u16();
  const uint32_t size = r.u32(), offset = r.u32();
  // The offset is tested first so that the subtraction cannot wrap.
  if (offset > data.size() || size > data.size() - offset) refuse("picture out of the file");
  const std::span<const uint8_t> pic = data.subspan(offset, size);

  static constexpr uint8_t kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  IconImage out;
  if (pic.size() >= 8 && std::memcmp(pic.data(), kPng, 8) == 0) out.image = read_png(pic);
  else out.image = read_dib(pic, 0, true);
  if (type == 2) {
    out.cursor = true;
    // A hot spot beyond the picture moves to its last column or row: 40 in a width of 32 becomes
    // 31.
    out.hot_x = uint16_t(std::min<uint32_t>(planes_or_x, out.image.width - 1));
    out.hot_y = uint16_t(std::min<uint32_t>(bits_or_y, out.image.height - 1));
  }
  return out;
}

}  // namespace

DecodedImage read_ico_image(std::span<const uint8_t> data) {
  return read_icon_or_throw(data).image;
}

}  // namespace image_detail

std::optional<IconImage> read_icon(std::span<const uint8_t> data, std::string* error) {
  std::string why;
  try {
    return image_detail::read_icon_or_throw(data);
  } catch (const image_detail::ImageError& e) {
    why = e.what();
  } catch (const std::bad_alloc&) {
    why = "out of memory";
  }
  log_line("image: ICO picture refused: %s", why.c_str());
  if (error) *error = why;
  return std::nullopt;
}

}  // namespace plat
