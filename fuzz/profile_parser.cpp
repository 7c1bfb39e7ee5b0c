// Ini text in, lookups and edits out: reading never fails on any bytes, and an
// edit changes the one value it names and no other.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/profile.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

struct Probe {
  const char* sect;
  const char* key;
};
constexpr Probe kProbes[] = {{"Game", "Kick"}, {"game", "Other"}, {"New", "K"}, {"a", "b"}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const Probe& p : kProbes) {
    if (auto v = plat::profile_text::find(text, p.sect, p.key)) plat::profile_text::parse_int(*v);
  }
  for (const Probe& target : kProbes) {
    for (const char* value : {"v1", static_cast<const char*>(nullptr)}) {
      auto edited = plat::profile_text::edit(text, target.sect, target.key, value);
      check(edited.has_value());
      auto now = plat::profile_text::find(*edited, target.sect, target.key);
      if (value) check(now && *now == value);
      for (const Probe& other : kProbes) {
        if (&other == &target) continue;
        check(plat::profile_text::find(text, other.sect, other.key) ==
              plat::profile_text::find(*edited, other.sect, other.key));
      }
    }
  }
  return 0;
}
