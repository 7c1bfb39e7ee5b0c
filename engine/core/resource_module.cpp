/*
 * Paths, folders, buffers and packs all become entries in one map, keyed by file name plus
 * category. Loose files and disk packs leave only a path or a shared handle in the entry, and
 * GetData fills in the bytes on demand; buffers and memory packs are copied at once. OnMessage
 * leads to the same methods. Uninit closes the pack handles and sets files_closed_, after which
 * bytes already in memory can still be fetched but no entry is read from a file.
 */
#include "engine/core/resource_module.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/core/engine_files.h"
#include "engine/core/engine_log.h"
#include "engine/core/module_message.h"
#include "engine/core/resource_pack.h"
#include "platform/file_system.h"
#include "platform/path.h"

namespace {

struct CategoryPair {
  uint32_t extension;
  uint32_t category;
};

// The pairs are hashed once, on the first call. .txt, .doc, .ini and .wzi have no row, so
// GetCategoryOfExtension gives their own hash back, although ClassifyExtension names .txt files
// .text.
const std::vector<CategoryPair>& CategoryTable() {
  static const std::vector<CategoryPair> table = [] {
    static const char* const kPairs[][2] = {
        {".pps", ".imge"},    {".png", ".imge"},    {".jpg", ".imge"},   {".jpeg", ".imge"},
        {".gif", ".imge"},    {".bmp", ".imge"},    {".mng", ".imge"},   {".ico", ".imge"},
        {".tga", ".imge"},    {".tif", ".imge"},    {".pcx", ".imge"},   {".wbmp", ".imge"},
        {".wmf", ".imge"},    {".mp3", ".sound"},   {".wav", ".sound"},  {".ogg", ".sound"},
        {".mid", ".sound"},   {".lua", ".script"},  {".wzs", ".script"}, {".swf", ".flash"},
        {".flv", ".flash"},   {".avi", ".vedio"},   {".rm", ".vedio"},   {".rmvb", ".vedio"},
        {".mpeg", ".vedio"},  {".htm", ".http"},    {".asp", ".http"},   {".html", ".http"},
        {".aspx", ".http"},   {".jsp", ".http"},    {".php", ".http"},   {".cgi", ".http"}};
    std::vector<CategoryPair> pairs;
    for (const auto& p : kPairs) pairs.push_back({NameHash(p[0]), NameHash(p[1])});
    return pairs;
  }();
  return table;
}

// The longest row has 13 extensions, so every row ends in null slots, which ClassifyExtension must
// skip before comparing.
struct Classification {
  const char* extensions[14];
  const char* category;
};

const Classification kClassifications[] = {
    {{".pps", ".bmp", ".png", ".gif", ".jpg", ".jpeg", ".ico", ".tga", ".tif", ".mng", ".pcx",
      ".wbmp", ".wmf"},
     ".imge"},
    {{".mp3", ".wav", ".mid", ".ogg", ".sound"}, ".sound"},
    {{".txt", ".doc"}, ".text"},
    {{".ini", ".wzi"}, ".ini"},
    {{".avi", ".rm", ".rmvb", ".mpeg"}, ".vedio"},
    {{".wzs", ".lua"}, ".script"},
    {{".swf", ".flv"}, ".flash"},
    {{".htm", ".html", ".asp", ".aspx", ".jsp", ".php", ".cgi"}, ".http"},
};

// The resource name and hashes that a file path registers under.
struct ResourceName {
  NameKey key;
  uint32_t extension_hash;
  uint32_t category_hash;
};

ResourceName NameOfPath(std::string_view path, const char* alias) {
  const std::string extension = GetFileExtLower(path);
  std::string name = alias ? std::string(alias) : GetFileNameOnly(path);
  ClassifyExtension(name, extension);
  const uint32_t extension_hash = NameHash(extension);
  return {MakeNameKey(name), extension_hash, GetCategoryOfExtension(extension_hash)};
}

// The added NUL is not counted in the entry's size. With size 0 the data may be null, since the
// copy is skipped and only the NUL is written.
std::unique_ptr<uint8_t[]> NulTerminatedCopy(const uint8_t* data, uint32_t size) {
  std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[size_t(size) + 1]);
  if (!copy) return nullptr;
  if (size) std::memcpy(copy.get(), data, size);
  copy[size] = 0;
  return copy;
}

// Reads the entry's size bytes at its offset, NUL-terminated, into its
// data; a short read keeps nothing.
bool ReadEntryData(plat::fs::File& file, ResourceEntry& entry) {
  // Widened before the addition: in 32 bits a size of 0xFFFFFFFF plus one would wrap to 0.
  std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[size_t(entry.size) + 1]);
  // Entries of one pack share a handle, which stands wherever the last read ended, so each read
  // must seek first.
  if (!data || !file.seek(entry.offset)) return false;
  if (file.read(data.get(), entry.size) != entry.size) return false;
  data[entry.size] = 0;
  entry.data = std::move(data);
  return true;
}

}  // namespace

uint32_t GetCategoryOfExtension(uint32_t extension_hash) {
  for (const CategoryPair& pair : CategoryTable())
    if (pair.extension == extension_hash) return pair.category;
  return extension_hash;
}

int ClassifyExtension(std::string& name, std::string_view extension) {
  for (const Classification& c : kClassifications)
    for (const char* ext : c.extensions)
      if (ext && extension == ext) {
        name += c.category;
        return 1;
      }
  name += extension;
  return 0;
}

// Defined here because unique_ptr needs the complete File type to delete it, and the header only
// declares that class.
OpenPackFile::~OpenPackFile() = default;

CResourceModule::~CResourceModule() = default;

int CResourceModule::Uninit() {
  // Entries share these objects, so clearing the list alone would leave the files open. Resetting
  // the handle inside each one closes it for all its entries, and ReadFromPack then finds null.
  for (auto& pack : open_packs_) pack->file.reset();
  open_packs_.clear();
  files_closed_ = true;
  return 1;
}

// A null path answers 0 and does nothing, while a null pack image still goes to LoadPackMemory,
// which logs the refusal. The single-file message answers 0 whether or not the file was
// registered.
int CResourceModule::OnMessage(uint32_t message, uintptr_t wparam, uintptr_t lparam) {
  const char* text = reinterpret_cast<const char*>(wparam);
  switch (message) {
    case ORVALIS_MSG_REGISTER_FILE: {
      NameKey key;
      if (text) RegisterFile(&key, text, nullptr);
      return 0;
    }
    case ORVALIS_MSG_REGISTER_FOLDER:
      return text ? RegisterFolder(text) : 0;
    case ORVALIS_MSG_LOAD_PACK_FILE:
      return text ? LoadPackFile(text) : 0;
    case ORVALIS_MSG_LOAD_PACK_MEMORY:
      return LoadPackMemory(reinterpret_cast<const void*>(wparam), size_t(lparam));
    default:
      return ORVALIS_RETURN_SUCCESS;
  }
}

int CResourceModule::RegisterFile(NameKey* out_key, std::string_view path, const char* alias) {
  // Loose files are opened only to read them, so a skin of thousands of files
  // holds no descriptors; one that cannot be opened now is not registered.
  if (files_closed_ || path.empty() || !plat::fs::open(path, plat::fs::OpenMode::read)) return 0;
  const ResourceName name = NameOfPath(path, alias);
  ResourceEntry entry;
  entry.key = name.key;
  entry.extension_hash = name.extension_hash;
  entry.category_hash = name.category_hash;
  entry.file_path = std::string(path);
  entry.flags = ResourceEntry::kFlagLoaded | ResourceEntry::kFlagOwnFile;
  // emplace leaves an existing key alone, so the old entry must go first for the new file to win.
  // Its bytes are freed with it, and pointers to them from GetData or GetDataPointer become
  // invalid.
  RemoveEntry(name.key);
  table_.emplace(name.key, std::move(entry));
  if (out_key) *out_key = name.key;
  return 1;
}

void CResourceModule::AddEntry(NameKey* out_key, std::string_view path, const void* data,
                               uint32_t size) {
  const ResourceName name = NameOfPath(path, nullptr);
  ResourceEntry entry;
  entry.key = name.key;
  entry.extension_hash = name.extension_hash;
  entry.category_hash = name.category_hash;
  entry.flags = ResourceEntry::kFlagLoaded | ResourceEntry::kFlagOwnFile;
  entry.size = size;
  // With neither path nor pack, HasFile is false despite kFlagOwnFile: this copy is the only
  // source, so ReleaseData will not drop it.
  entry.data = NulTerminatedCopy(static_cast<const uint8_t*>(data), size);
  RemoveEntry(name.key);
  table_.emplace(name.key, std::move(entry));
  if (out_key) *out_key = name.key;
}

// Subfolders are skipped, not searched. The count includes files that RegisterFile turned down,
// and of back.png and back.bmp the one listed last keeps the name back.imge.
int CResourceModule::RegisterFolder(std::string_view folder) {
  int found = 0;
  for (const plat::fs::DirEntry& e : plat::fs::list_dir(folder)) {
    if (e.is_directory) continue;
    ++found;
    NameKey key;
    RegisterFile(&key, plat::path::join(folder, e.name), nullptr);
  }
  return found;
}

void CResourceModule::RefusePack(const std::string& text) {
  // The text contains the caller's path, so it goes in as an argument; a percent sign in it must
  // not be read as a format.
  WriteGameLog("%s", text.c_str());
  // Nobody takes target 1010: the core's own sink logs and drops the report.
  PostModuleMessage(ORVALIS_MODULE_ERROR_SINK, ORVALIS_MSG_ERROR_REPORT, GetID(), 0);
}

// The local CResourcePack supplies only the directory and is gone on return; the handle in shared
// serves the later reads.
int CResourceModule::LoadPackFile(std::string_view path) {
  CResourcePack pack(path);
  std::shared_ptr<OpenPackFile> shared;
  if (pack.IsOpen() && !files_closed_) {
    shared = std::make_shared<OpenPackFile>();
    shared->path = pack.GetPath();
    shared->file = plat::fs::open(shared->path, plat::fs::OpenMode::read);
  }
  if (!shared || !shared->file) {
    RefusePack("资源包" + std::string(path) + "加载失败!");
    return 0;
  }
  open_packs_.push_back(shared);
  int walked = 0;
  // An open pack has at least one entry, so Current is valid before the first Next.
  pack.First();
  do {
    const PackRecord rec = pack.Current();
    ++walked;
    // In a do-while, continue goes to the condition, so Next still advances. Skipped records count
    // too: a pack of 10 with 4 known names adds 6 and answers 10.
    if (table_.count(rec.key)) continue;  // earlier sources win over packs
    ResourceEntry entry;
    entry.key = rec.key;
    entry.extension_hash = rec.extension_hash;
    entry.category_hash = GetCategoryOfExtension(rec.extension_hash);
    entry.pack = shared;
    entry.flags = ResourceEntry::kFlagLoaded | ResourceEntry::kFlagFromPack;
    entry.offset = rec.offset;
    entry.size = rec.size;
    table_.emplace(rec.key, std::move(entry));
  } while (pack.Next(0));
  return walked;
}

// Each entry gets its own copy, so the caller may free the image once this returns. No file is
// involved, so it also works after Uninit.
int CResourceModule::LoadPackMemory(const void* image, size_t length) {
  CMemResourcePack pack(image, length);
  if (!pack.IsOpen()) {
    char text[64];
    std::snprintf(text, sizeof text, "%" PRIxPTR, reinterpret_cast<uintptr_t>(image));
    RefusePack("资源包" + std::string(text) + "加载失败!");
    return 0;
  }
  int walked = 0;
  pack.First();
  do {
    const PackRecord rec = pack.Current();
    ++walked;
    if (table_.count(rec.key)) continue;
    ResourceEntry entry;
    entry.key = rec.key;
    entry.extension_hash = rec.extension_hash;
    entry.category_hash = GetCategoryOfExtension(rec.extension_hash);
    entry.flags = ResourceEntry::kFlagLoaded | ResourceEntry::kFlagFromPack;
    entry.offset = rec.offset;
    entry.size = rec.size;
    entry.data = NulTerminatedCopy(pack.GetImage() + rec.offset, rec.size);
    if (!entry.data) continue;
    table_.emplace(rec.key, std::move(entry));
  } while (pack.Next(0));
  return walked;
}

int CResourceModule::HasEntry(const NameKey& key) const { return table_.count(key) ? 1 : 0; }

const ResourceEntry* CResourceModule::FindEntry(const NameKey& key) const {
  const auto it = table_.find(key);
  return it == table_.end() ? nullptr : &it->second;
}

bool CResourceModule::ReadLooseFile(ResourceEntry& entry) {
  std::unique_ptr<plat::fs::File> file =
      plat::fs::open(entry.file_path, plat::fs::OpenMode::read);
  if (!file) return false;
  // Zero means not measured yet. The limit leaves room for the NUL: 0x7FFFFFFE + 1 is the largest
  // signed 32-bit value. The size outlives ReleaseData, so a file that has shrunk since then fails
  // to read, and one that has grown is cut at the old size.
  if (entry.size == 0) {
    const int64_t length = file->size();
    if (length < 0 || length > 0x7FFFFFFE) return false;
    entry.size = uint32_t(length);
  }
  return ReadEntryData(*file, entry);
}

bool CResourceModule::ReadFromPack(ResourceEntry& entry) {
  plat::fs::File* file = entry.pack->file.get();
  if (!file) return false;
  return ReadEntryData(*file, entry);
}

// Map nodes do not move, so the answer stays valid while other entries come and go, until this one
// is removed or replaced.
const ResourceEntry* CResourceModule::GetData(const NameKey& key) {
  auto it = table_.find(key);
  if (it == table_.end()) return nullptr;
  ResourceEntry& entry = it->second;
  if (entry.data) return &entry;
  if (!entry.HasFile() || files_closed_) return nullptr;
  // A short read keeps nothing: the next call tries again.
  const bool read = entry.pack ? ReadFromPack(entry) : ReadLooseFile(entry);
  return read ? &entry : nullptr;
}

const uint8_t* CResourceModule::GetDataPointer(const NameKey& key) {
  const ResourceEntry* entry = GetData(key);
  return entry ? entry->data.get() : nullptr;
}

bool CResourceModule::ReleaseData(const NameKey& key) {
  auto it = table_.find(key);
  if (it == table_.end()) return false;
  ResourceEntry& entry = it->second;
  // After Uninit the file could not supply the bytes again, so they are kept.
  if (!entry.data || !entry.HasFile() || files_closed_) return false;
  entry.data.reset();
  return true;
}

// Goes by the derived name, not the stored path: back.bmp also removes an entry made from
// back.png, and a file registered under a different alias is not found by its path.
void CResourceModule::RemoveByPath(std::string_view path) {
  RemoveEntry(NameOfPath(path, nullptr).key);
}

void CResourceModule::RemoveEntry(const NameKey& key) {
  // Loose files hold no descriptor, and a pack's handle stays open for the
  // pack's other entries; removing an entry frees only its data.
  table_.erase(key);
}
