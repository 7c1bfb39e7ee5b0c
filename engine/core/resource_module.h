// The engine's table of named resources (module 1001).  A resource is known by
// its file name with the extension replaced by a category (back.png and
// back.bmp are both back.imge) and looked up by the name key.  Resources come
// from loose files, folders, packs on disk or in memory, and buffers; their
// data are read on first use and kept.
//
// Precedence: a loose file or buffer replaces an entry of the same name; a
// pack never does, so the first pack (or file) to supply a name wins over
// later packs.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine_module.h"
#include "engine/core/name_key.h"

namespace plat::fs {
class File;
}

enum : uint32_t {
  ORVALIS_MSG_REGISTER_FILE = 1038,
  ORVALIS_MSG_REGISTER_FOLDER = 1039,
  ORVALIS_MSG_LOAD_PACK_FILE = 1040,
  ORVALIS_MSG_LOAD_PACK_MEMORY = 1041,  // wparam image address, lparam its length
};

// The category hash of an extension hash (".png" -> ".imge"); the extension
// hash itself when the extension has no category.
uint32_t GetCategoryOfExtension(uint32_t extension_hash);
// Appends the category of a lower-case extension to `name` (1), or the
// extension itself when it has none (0).
int ClassifyExtension(std::string& name, std::string_view extension);

// A pack on disk, opened once and shared by all its entries.
struct OpenPackFile {
  std::string path;
  std::unique_ptr<plat::fs::File> file;  // null once closed
  ~OpenPackFile();
};

struct ResourceEntry {
  enum : uint32_t { kFlagLoaded = 0x1, kFlagOwnFile = 0x10, kFlagFromPack = 0x20 };

  NameKey key;
  uint32_t extension_hash = 0;
  uint32_t category_hash = 0;
  // Where the data come from until they are read: a loose file by path (opened
  // only to read), a pack on disk, or nothing (memory packs and buffers).
  std::string file_path;
  std::shared_ptr<OpenPackFile> pack;
  uint32_t flags = 0;
  uint32_t offset = 0;
  uint32_t size = 0;  // 0 for a loose file until first read
  std::unique_ptr<uint8_t[]> data;  // size bytes and a NUL, once read

  bool HasFile() const { return !file_path.empty() || pack != nullptr; }
};

class CResourceModule : public CEngineModule {
 public:
  CResourceModule() = default;
  ~CResourceModule() override;

  int Init() override { return 1; }
  int Uninit() override;
  int Frame() override { return 1; }  // messages come by send; the ring is never drained
  bool IsResting() override { return true; }
  uint32_t GetID() override { return 1001; }
  const char* GetName() override { return "ResourceModule"; }
  int OnMessage(uint32_t message, uintptr_t wparam, uintptr_t lparam) override;
  uint32_t GetQueueLimit() override { return 8192; }

  // 1 and the key in out_key when registered; 0 when the file does not open.
  virtual int RegisterFile(NameKey* out_key, std::string_view path, const char* alias);
  // Registers bytes already in memory under the name made from `path`.  The
  // entry keeps its own copy: the caller still owns `data` and frees it as it
  // likes, so nothing handed in here is ever left without an owner.
  virtual void AddEntry(NameKey* out_key, std::string_view path, const void* data, uint32_t size);
  // Every plain file directly in the folder; answers the number found.
  virtual int RegisterFolder(std::string_view folder);
  // Answer the number of records walked, or 0 (logged) when the pack is refused.
  virtual int LoadPackFile(std::string_view path);
  virtual int LoadPackMemory(const void* image, size_t length);
  virtual int HasEntry(const NameKey& key) const;
  // The entry filed under `key` as it stands (its data not read), or null.
  const ResourceEntry* FindEntry(const NameKey& key) const;
  virtual const uint8_t* GetDataPointer(const NameKey& key);
  // The entry with its data read, or null (unknown key, nothing to read, or a
  // failed read).
  virtual const ResourceEntry* GetData(const NameKey& key);
  // Frees an entry's read bytes when its file can give them again, so a
  // decoded picture or sound does not keep its source twice.  Bytes with no
  // file behind them (memory packs, handed-in buffers) stay: answers whether
  // anything was released.
  virtual bool ReleaseData(const NameKey& key);
  virtual void RemoveByPath(std::string_view path);
  virtual void RemoveEntry(const NameKey& key);

  size_t GetEntryCount() const { return table_.size(); }
  size_t GetOpenFileCount() const { return open_packs_.size(); }

 private:
  void RefusePack(const std::string& text);
  bool ReadLooseFile(ResourceEntry& entry);
  bool ReadFromPack(ResourceEntry& entry);

  std::map<NameKey, ResourceEntry, NameKeyLess> table_;
  std::vector<std::shared_ptr<OpenPackFile>> open_packs_;
  bool files_closed_ = false;  // after Uninit only loaded data remain
};
