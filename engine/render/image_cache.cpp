#include "engine/render/image_cache.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "engine/core/engine_log.h"
#include "engine/core/game_core.h"
#include "engine/core/image_holder.h"
#include "engine/core/resource_module.h"
#include "engine/render/pps_image.h"
#include "platform/image_decoder.h"
#include "platform/terminate_signal.h"

namespace {

DamagedPictureHook& DamagedPictureReceiver() {
  static DamagedPictureHook hook;
  return hook;
}

// The resource name of a picture name, or false when it would not fit the
// engine's name buffer.
bool ImageResourceName(std::string_view name, std::string* out) {
  if (name.size() + kImageCategory.size() > kMaxImageResourceName) {
    WriteGameLog("image name too long (%zu bytes)", name.size());
    return false;
  }
  out->assign(name);
  out->append(kImageCategory);
  return true;
}

enum class FileKind { unknown, pps, decoder };

struct ExtensionFormat {
  FileKind kind;
  plat::ImageFormat format;
};

ExtensionFormat FormatOfExtension(uint32_t hash) {
  struct Row {
    const char* extension;
    ExtensionFormat format;
  };
  static const Row kRows[] = {
      {".gif", {FileKind::decoder, plat::ImageFormat::gif}},
      {".bmp", {FileKind::decoder, plat::ImageFormat::bmp}},
      {".png", {FileKind::decoder, plat::ImageFormat::png}},
      {".jpg", {FileKind::decoder, plat::ImageFormat::jpg}},
      {".jpeg", {FileKind::decoder, plat::ImageFormat::jpg}},
      {".ico", {FileKind::decoder, plat::ImageFormat::ico}},
      {".tif", {FileKind::decoder, plat::ImageFormat::tif}},
      {".tga", {FileKind::decoder, plat::ImageFormat::tga}},
      {".mng", {FileKind::decoder, plat::ImageFormat::mng}},
      {".pcx", {FileKind::decoder, plat::ImageFormat::pcx}},
      {".wbmp", {FileKind::decoder, plat::ImageFormat::wbmp}},
      {".wmf", {FileKind::decoder, plat::ImageFormat::wmf}},
      {".pps", {FileKind::pps, plat::ImageFormat::bmp}},
  };
  for (const Row& row : kRows)
    if (NameHash(row.extension) == hash) return row.format;
  return {FileKind::unknown, plat::ImageFormat::bmp};
}

// The decoder's picture as an image record: palette entries red, green,
// blue; delays in ms (40 for 0); indexed pixels one byte, or index and alpha;
// 32-bit pixels blue, green, red and an alpha from the alpha channel, the
// colour key, or 255.  The transparency flag stays only when some pixel is
// transparent or the alpha channel carries it.
void BuildRecord(const plat::DecodedImage& image, bool single_frame, ImageRecord* out) {
  ImageRecord r;
  if (image.has_transparency()) r.flags |= IMAGE_FLAG_TRANSPARENT;
  if (image.alpha_valid) r.flags |= IMAGE_FLAG_ALPHA;
  r.width = uint16_t(image.width);
  r.height = uint16_t(image.height);
  const uint32_t frames = single_frame ? 1 : uint32_t(image.frames.size());
  r.frames = uint16_t(frames);
  if (frames > 1) r.flags |= IMAGE_FLAG_DELAYS;

  const size_t count = size_t(image.width) * image.height;
  const size_t entries = image.indexed ? image.palette.size() : 0;  // 1 to 256
  const bool indexed = entries > 0;
  const bool alpha = r.flags & IMAGE_FLAG_ALPHA;
  uint32_t pixel_bytes = 4;
  if (indexed) {
    r.flags |= IMAGE_FLAG_PALETTE;
    pixel_bytes = alpha ? 2 : 1;
    r.palette_count = uint16_t(entries);
    r.palette = new uint8_t[entries * 3];
    for (size_t i = 0; i < entries; ++i) {
      r.palette[i * 3] = image.palette[i].red;
      r.palette[i * 3 + 1] = image.palette[i].green;
      r.palette[i * 3 + 2] = image.palette[i].blue;
    }
    r.transparent = image.transparent_index >= 0 ? uint32_t(image.transparent_index)
                                                 : IMAGE_NO_TRANSPARENT_INDEX;
  } else if (image.transparent_colour) {
    r.transparent = *image.transparent_colour;
  }
  r.size = uint32_t(count * frames * pixel_bytes);
  r.pixels = new uint8_t[r.size];  // every byte is written below
  if (frames > 1) r.delays = new uint32_t[frames];

  size_t transparent_pixels = 0;
  const bool key = !alpha && (r.flags & IMAGE_FLAG_TRANSPARENT);
  const uint32_t key_colour = r.transparent & 0xFFFFFF;
  for (uint32_t f = 0; f < frames; ++f) {
    const plat::DecodedImage::Frame& src = image.frames[f];
    if (frames > 1) r.delays[f] = src.delay ? src.delay * 10 : 40;
    uint8_t* dst = r.pixels + count * pixel_bytes * f;
    if (indexed && !alpha) {
      std::memcpy(dst, src.pixels.data(), count);
      // Only whether any pixel is transparent matters: stop at the first.
      if (!transparent_pixels && r.transparent < 256)
        transparent_pixels = std::find(dst, dst + count, uint8_t(r.transparent)) != dst + count;
      continue;
    }
    if (indexed) {
      for (size_t i = 0; i < count; ++i) {
        dst[i * 2] = src.pixels[i];
        dst[i * 2 + 1] = src.alpha.empty() ? 255 : src.alpha[i];
      }
      continue;
    }
    if (alpha || !key) {
      std::memcpy(dst, src.pixels.data(), count * 4);
      if (!alpha)
        for (size_t i = 3; i < count * 4; i += 4) dst[i] = 255;
      continue;
    }
    const uint8_t* s = src.pixels.data();
    for (size_t i = 0; i < count; ++i, s += 4, dst += 4) {
      dst[0] = s[0], dst[1] = s[1], dst[2] = s[2];
      if ((uint32_t(s[2]) | uint32_t(s[1]) << 8 | uint32_t(s[0]) << 16) == key_colour) {
        dst[3] = 0;
        ++transparent_pixels;
      } else {
        dst[3] = 255;
      }
    }
  }
  if (!alpha && transparent_pixels == 0) r.flags &= ~IMAGE_FLAG_TRANSPARENT;
  *out = r;
}

}  // namespace

CImageCache::CImageCache() { pool_.Init(sizeof(ImageRecord), 64); }

void CImageCache::Bind(CResourceModule* resources, GameCore* core) {
  resources_ = resources;
  core_ = core;
}

uint32_t CImageCache::Now() const { return core_ ? core_->GetTime() : 0; }

ImageRecord* CImageCache::Lookup(const NameKey& key) const {
  const auto it = cache_.find(key);
  return it == cache_.end() ? nullptr : it->second;
}

ImageFrameRecord* CImageCache::LoadImage(ImageFrameRecord* out, std::string_view name,
                                         int32_t frame) {
  if (!out) return out;
  *out = ImageFrameRecord{};
  // Every picture a widget draws is asked for here, many times a frame: the
  // resource name is built on the stack and hashed once.
  if (name.size() + kImageCategory.size() > kMaxImageResourceName) {
    WriteGameLog("image name too long (%zu bytes)", name.size());
    return out;
  }
  char buffer[kMaxImageResourceName];
  if (!name.empty()) std::memcpy(buffer, name.data(), name.size());
  std::memcpy(buffer + name.size(), kImageCategory.data(), kImageCategory.size());
  const std::string_view resource(buffer, name.size() + kImageCategory.size());
  const NameKey key = MakeNameKey(resource);
  ImageRecord* record = Lookup(key);
  if (!record && LoadImageByKey(key)) record = Lookup(key);
  if (!record) return out;
  out->serial = record->serial;
  out->image = record;
  out->width = record->width;
  out->height = record->height;
  // The signed remainder: frame -1 stays -1 and draws nothing.  A picture of
  // no frames gives frame 0 rather than a remainder by 0.
  out->frame = record->frames ? frame % int32_t(record->frames) : 0;
  out->tint = ENGINE_EMPTY_COLOUR;
  out->key = key;
  return out;
}

ImageRecord* CImageCache::FindImage(std::string_view resource_name) {
  const NameKey key = MakeNameKey(resource_name);
  if (ImageRecord* record = Lookup(key)) return record;
  if (!LoadImageByKey(key)) return nullptr;
  return Lookup(key);
}

int CImageCache::LoadImageByKey(const NameKey& key) {
  if (!resources_ || !resources_->HasEntry(key)) return 0;
  // A program that is ending draws nothing new: a picture not decoded yet
  // (a start-up reading a whole skin) is left, and the end is not held up.
  if (plat::ending()) return 0;
  if (const auto refused = refused_.find(key); refused != refused_.end()) {
    const ResourceEntry* now = resources_->FindEntry(key);
    if (now && RefusedOf(*now) == refused->second) return 0;
    refused_.erase(refused);  // other bytes under the name now
  }
  const ResourceEntry* entry = resources_->GetData(key);
  if (!entry) return 0;
  const RefusedEntry source = RefusedOf(*entry);
  ImageRecord record;
  const int decoded = DecodeImage(entry->data.get(), entry->size, entry->extension_hash, &record);
  // The bytes go only when the entry's file can give them again: a picture
  // from a memory pack or a handed-in buffer must stay decodable after an
  // unload.
  resources_->ReleaseData(key);
  if (!decoded) {
    refused_[key] = source;
    if (const DamagedPictureHook& hook = DamagedPictureReceiver()) hook();
    return 0;
  }
  record.serial = 0;
  record.frames_per_row = 1;
  record.load_time = 0;
  record.reserved = 0;
  CacheImage(key, &record);
  return 1;
}

CImageCache::RefusedEntry CImageCache::RefusedOf(const ResourceEntry& entry) {
  return {&entry, entry.file_path, entry.pack.get(), entry.offset, entry.size, entry.extension_hash};
}

void SetDamagedPictureHook(DamagedPictureHook hook) { DamagedPictureReceiver() = std::move(hook); }

int CImageCache::PreloadImage(std::string_view text) { return LoadImageByKey(MakeNameKey(text)); }

void CImageCache::AddImage(const ImageFrameRecord* frame, std::string_view name) {
  std::string resource;
  if (!frame || !frame->image || !ImageResourceName(name, &resource)) return;
  ImageRecord record;
  CopyImageSurface(frame->image, &record, true);
  CacheImage(MakeNameKey(resource), &record);
}

void CImageCache::UnloadImage(std::string_view name) {
  std::string resource;
  if (!ImageResourceName(name, &resource)) return;
  refused_.erase(MakeNameKey(resource));
  const auto it = cache_.find(MakeNameKey(resource));
  if (it == cache_.end()) return;
  FreeImage(it->second);
  pool_.Free(it->second);
  cache_.erase(it);
}

int CImageCache::RevalidateImage(CImageHolder* holder) {
  if (!holder) return 0;
  const uint32_t serial = holder->GetSerial();
  if (serial == 0 || serial == 1) return 0;
  const uint32_t now = Now();
  if (now - holder->GetRetryTime() < kImageRetryMs) return 0;
  holder->SetRetryTime(now);
  NameKey key;
  holder->GetNameKey(&key);
  ImageRecord* record = Lookup(key);
  if (!record) {
    if (!LoadImageByKey(key)) return 0;
    record = Lookup(key);
  }
  // The holder takes the picture's serial too: without it a picture loaded
  // again would be drawn once and then never again.
  ImageFrameRecord frame;
  holder->GetFrameRecord(&frame);
  frame.image = record;
  frame.serial = record->serial;
  if (record->frames == 0) frame.frame = 0;
  else if (frame.frame >= record->frames) frame.frame %= record->frames;
  holder->SetFrameRecord(&frame);
  return 1;
}

void CImageCache::CacheImage(const NameKey& key, ImageRecord* record) {
  if (!record) return;
  record->serial = ++serial_;
  record->load_time = Now();
  auto* block = new (pool_.Alloc(sizeof(ImageRecord))) ImageRecord(*record);
  if (!cache_.emplace(key, block).second) {
    // The first picture under a key stays; the newcomer would leak otherwise.
    FreeImage(block);
    pool_.Free(block);
  }
}

int CImageCache::DecodeImage(const uint8_t* data, uint32_t size, uint32_t extension_hash,
                             ImageRecord* out) {
  if (!data || !out) return 0;
  const ExtensionFormat format = FormatOfExtension(extension_hash);
  if (format.kind == FileKind::unknown) {
    WriteGameLog("image file type %08x not known", extension_hash);
    return 0;
  }
  if (format.kind == FileKind::pps) return DecodePps(data, size, out) ? 1 : 0;
  const auto image = plat::decode_image({data, size}, format.format);
  if (!image) return 0;
  if (image->indexed && (image->palette.empty() || image->palette.size() > 256)) {
    // Indexes without a usable palette cannot be read as 32-bit pixels either.
    WriteGameLog("image refused: %zu palette entries", image->palette.size());
    return 0;
  }
  BuildRecord(*image, format.format == plat::ImageFormat::ico, out);
  return 1;
}

uint32_t CImageCache::DecodePps(const uint8_t* data, uint32_t size, ImageRecord* out) {
  if (!data || !out) return 0;
  ImageRecord record;
  const uint32_t answer = DecodePpsImage(data, size, &record);
  if (!answer) return 0;
  if (record.flags & IMAGE_FLAG_EXTRA_BLOCK) {
    // Pictures carrying the extra block are not taken; what the decoder made
    // is freed rather than left behind.
    WriteGameLog("a picture with an extra block is not an image");
    FreeImage(&record);
    return 0;
  }
  *out = record;
  return answer;
}

void CImageCache::CopyImage(const ImageRecord* source, ImageRecord* target) {
  CopyImageSurface(source, target, true);
}

void CImageCache::FreeImage(ImageRecord* record) { FreeImageRecord(record); }

void CImageCache::Clear() {
  for (auto& [key, record] : cache_) {
    FreeImage(record);
    pool_.Free(record);
  }
  cache_.clear();
  refused_.clear();
}
