// The wait dialog's colour values from the skin ini ("R G B"): any text
// gives a colour of three channels (nothing past 0xFFFFFF, a large number
// never spilling into the next channel), and an empty or blank value the
// default.
//
// Input: the value's text (cut at its first NUL, as the ini reader gives it).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "net/comm_wait_dlg.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string value(reinterpret_cast<const char*>(data), size);
  constexpr uint32_t kDefault = 0xABCDEFu;
  const uint32_t colour = CCommWaitDlg::ParseColour(value.c_str(), kDefault);
  size_t first = 0;
  while (first < value.size() && (value[first] == ' ' || value[first] == '\t')) ++first;
  if (first == value.size() || value[first] == '\0')
    check(colour == kDefault);
  else
    check(colour <= 0xFFFFFFu);
  return 0;
}
