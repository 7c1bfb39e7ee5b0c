// The hall bus's small files, written by another process: a block file
// names a peer only in its exact form (an endpoint under the bus folder and
// a process id above 0), and a class file gives an order only for the class
// it names, whatever the case.
//
// Input: the file's text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/bus_internal.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x += 32;
    if (y >= 'A' && y <= 'Z') y += 32;
    if (x != y) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string dir = "/run/bus/";
  if (const auto peer = plat::detail::parse_block_text(text, dir)) {
    check(peer->pid > 0);
    check(peer->endpoint.size() == dir.size() + 10);
    check(peer->endpoint.compare(0, dir.size() + 2, dir + "e-") == 0);
  }
  for (std::string_view name : {std::string_view("TavrelHall"), std::string_view("x")}) {
    if (const auto order = plat::detail::parse_class_text(text, name)) {
      const size_t blank = text.find(' ');
      check(blank != std::string_view::npos && blank > 0);
      check(SameLetters(text.substr(blank + 1), name));
      check(std::to_string(*order).size() <= blank);
    }
  }
  return 0;
}
