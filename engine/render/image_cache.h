// The paint module's picture services: decoding image files (every format
// the platform reads, and the engine's own ".pps" pictures) into image
// records, and the cache of decoded pictures by name key, with serials that
// let an image holder tell when the picture it names has gone.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "engine/core/mem_pool.h"
#include "engine/core/name_key.h"
#include "engine/render/image_record.h"

class CImageHolder;
class CResourceModule;
struct ResourceEntry;
class GameCore;

// The resource category under which image files are filed (back.png is
// back.imge).
inline constexpr std::string_view kImageCategory = ".imge";
// A resource name with its category, as the engine's 260-byte name buffer
// held it: longer names are refused.
inline constexpr size_t kMaxImageResourceName = 259;
// A stale holder looks for its picture again at most this often.
inline constexpr uint32_t kImageRetryMs = 1000;

// Called on the main thread whenever a picture's bytes are there but do not
// decode (a damaged pack or file); the receiver decides whom to tell.  An
// empty hook (the start) ignores them.
using DamagedPictureHook = std::function<void()>;
void SetDamagedPictureHook(DamagedPictureHook hook);

class CImageCache {
 public:
  CImageCache();
  ~CImageCache() { Clear(); }
  CImageCache(const CImageCache&) = delete;
  CImageCache& operator=(const CImageCache&) = delete;

  // Where image files come from and the engine clock for load times and
  // retries; either may be null (nothing loads; the time is 0).
  void Bind(CResourceModule* resources, GameCore* core);

  // The frame record of `name`'s picture (the name without ".imge"), loading
  // it when it is not cached; all zero when it cannot be had.
  ImageFrameRecord* LoadImage(ImageFrameRecord* out, std::string_view name, int32_t frame);
  // The cached picture of a resource name (".imge" included), loading it
  // when absent; null when it cannot be had.
  ImageRecord* FindImage(std::string_view resource_name);
  // Decodes the resource filed under `key` and caches it: 1, else 0.  Bytes
  // that were refused are not decoded again while the entry stays the same
  // (the same file or pack place and size): a picture that does not decode
  // costs one decode, however often it is asked for.
  int LoadImageByKey(const NameKey& key);
  // Loads the resource named exactly `text` (nothing appended).
  int PreloadImage(std::string_view text);
  // Caches a deep copy of the frame record's picture under `name` + ".imge".
  void AddImage(const ImageFrameRecord* frame, std::string_view name);
  // Drops `name` + ".imge" from the cache and frees its picture (and forgets
  // a refusal of its bytes, so the next load decodes them again).
  void UnloadImage(std::string_view name);
  // For a holder whose serial no longer matches its picture: finds the
  // picture again (cached, or loaded at most once a second) and points the
  // holder at it with its serial; 1 when the holder may be drawn now.
  int RevalidateImage(CImageHolder* holder);
  // Enters `record` under `key` with the next serial and the load time; the
  // cache takes over what the record owns.  A key already cached keeps its
  // first picture, and the new one is freed.
  void CacheImage(const NameKey& key, ImageRecord* record);
  // Decodes an image file by the hash of its extension: 1 with `out` filled,
  // else 0 with `out` untouched.
  int DecodeImage(const uint8_t* data, uint32_t size, uint32_t extension_hash, ImageRecord* out);
  // Decodes a ".pps" picture; its pixel size, or 0 (also for pictures with
  // the extra block, which are not taken as images).
  uint32_t DecodePps(const uint8_t* data, uint32_t size, ImageRecord* out);
  void CopyImage(const ImageRecord* source, ImageRecord* target);
  void FreeImage(ImageRecord* record);
  uint32_t GetSerialCounter() const { return serial_; }

  // The cached picture under `key`, without loading.
  ImageRecord* Lookup(const NameKey& key) const;
  size_t GetCount() const { return cache_.size(); }
  // Frees every cached picture and forgets every refusal (the module's Uninit).
  void Clear();

 private:
  uint32_t Now() const;

  CResourceModule* resources_ = nullptr;
  GameCore* core_ = nullptr;
  uint32_t serial_ = 1;  // 0: no picture; 1: a picture not from the cache
  CMemPool pool_;
  std::map<NameKey, ImageRecord*, NameKeyLess> cache_;
  // Where the bytes refused under a key came from.
  struct RefusedEntry {
    const ResourceEntry* entry;
    std::string file_path;
    const void* pack;
    uint32_t offset, size, extension_hash;
    bool operator==(const RefusedEntry&) const = default;
  };
  static RefusedEntry RefusedOf(const ResourceEntry& entry);
  std::map<NameKey, RefusedEntry, NameKeyLess> refused_;
};
