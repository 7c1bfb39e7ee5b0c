// Pack images in, directory walks and entry reads out: a pack is either
// refused whole or every entry it indexes reads from inside the image.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/core/resource_module.h"
#include "engine/core/resource_pack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CMemResourcePack pack(data, size);
  if (!pack.IsOpen()) return 0;
  uint32_t walked = 0;
  pack.First();
  do {
    const PackRecord rec = pack.Current();
    if (uint64_t(rec.offset) + rec.size > size) std::abort();
    if (rec.size <= 1 << 20 && !pack.LoadEntry(pack.GetCursor())) std::abort();
    ++walked;
  } while (pack.Next(0));
  if (walked != pack.GetEntryCount()) std::abort();
  pack.First();
  while (pack.Next(pack.Current().extension_hash)) {
  }
  // An accepted pack registers without a log line (no file is written).
  CResourceModule module;
  if (module.LoadPackMemory(data, size) != int(walked)) std::abort();
  return 0;
}
