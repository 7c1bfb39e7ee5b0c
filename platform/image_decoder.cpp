/*
 * Sends a picture in memory to the reader of its format and turns a thrown refusal or failed
 * allocation into an empty result with a log line. It also holds the size limits and the frame
 * allocation the readers share, with the limits tested before the frames take memory.
 */
#include "platform/image_decoder.h"

#include <new>

#include "platform/image_reader_common.h"
#include "platform/log.h"

namespace plat {

namespace image_detail {

void check_limits(uint64_t width, uint64_t height, uint64_t frames, uint64_t bytes_per_pixel) {
  if (width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide)
    refuse("size " + std::to_string(width) + " x " + std::to_string(height) + " out of range");
  if (frames < 1 || frames > kMaxImageFrames)
    refuse(std::to_string(frames) + " frames out of range");
  // The side and frame checks above keep this product below 2^46, so it cannot overflow. One 8192
  // x 8192 frame of 32-bit pixels is exactly 256 MiB and passes; a second is refused.
  if (width * height * frames * bytes_per_pixel > kMaxDecodedBytes)
    refuse("decoded size over the limit");
}

// Width, height and indexed must be set beforehand. The alpha plane applies to indexed pictures
// only, as 32-bit pixels carry their own alpha.
void allocate_frames(DecodedImage& image, uint32_t frames, bool with_alpha_plane) {
  const uint64_t bpp = image.indexed ? (with_alpha_plane ? 2 : 1) : 4;
  check_limits(image.width, image.height, frames, bpp);
  const size_t pixels = size_t(image.width) * image.height;
  image.frames.resize(frames);
  for (auto& f : image.frames) {
    f.pixels.assign(image.indexed ? pixels : pixels * 4, 0);
    // The plane starts opaque, while the pixels start at 0.
    if (image.indexed && with_alpha_plane) f.alpha.assign(pixels, 255);
  }
}

}  // namespace image_detail

const char* image_format_name(ImageFormat format) {
  switch (format) {
    case ImageFormat::bmp: return "BMP";
    case ImageFormat::gif: return "GIF";
    case ImageFormat::jpg: return "JPEG";
    case ImageFormat::png: return "PNG";
    case ImageFormat::ico: return "ICO";
    case ImageFormat::tif: return "TIFF";
    case ImageFormat::tga: return "TGA";
    case ImageFormat::pcx: return "PCX";
    case ImageFormat::wbmp: return "WBMP";
    case ImageFormat::wmf: return "WMF";
    case ImageFormat::mng: return "MNG";
  }
  return "unknown";
}

std::optional<DecodedImage> decode_image(std::span<const uint8_t> data, ImageFormat format,
                                         std::string* error) {
  using namespace image_detail;
  std::string why;
  try {
    DecodedImage image;
    switch (format) {
      case ImageFormat::png: image = read_png(data); break;
      case ImageFormat::gif: image = read_gif(data); break;
      case ImageFormat::jpg: image = read_jpeg(data); break;
      case ImageFormat::tif: image = read_tiff(data); break;
      case ImageFormat::bmp: image = read_bmp_image(data); break;
      case ImageFormat::ico: image = read_ico_image(data); break;
      case ImageFormat::tga: image = read_tga_image(data); break;
      case ImageFormat::pcx: image = read_pcx_image(data); break;
      case ImageFormat::wbmp: image = read_wbmp_image(data); break;
      case ImageFormat::wmf: image = read_wmf(data); break;
      case ImageFormat::mng: image = read_mng(data); break;
      // Reached by a number cast to ImageFormat that names no format; refuse throws, so the empty
      // image is not returned.
      default: refuse("unknown format");
    }
    return image;
  } catch (const ImageError& e) {
    why = e.what();
  } catch (const std::bad_alloc&) {
    why = "out of memory";
  }
  log_line("image: %s picture refused: %s", image_format_name(format), why.c_str());
  // Written only on refusal; after a success the caller's string is unchanged.
  if (error) *error = why;
  return std::nullopt;
}

}  // namespace plat
