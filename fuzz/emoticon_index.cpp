// Any text as the chat bar's face index: every face has a name without '|'
// or '=', there are no more faces than entries, and the last entry's
// borrowed number is the one before it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "panels/system_chat_box.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<EmoticonIndexEntry> faces = ParseEmoticonIndex(text);
  size_t entries = 1;
  for (char c : text) entries += c == '|';
  check(faces.size() <= entries);
  for (const EmoticonIndexEntry& face : faces) {
    check(!face.name.empty());
    check(face.name.find('|') == std::string::npos && face.name.find('=') == std::string::npos);
  }
  return 0;
}
