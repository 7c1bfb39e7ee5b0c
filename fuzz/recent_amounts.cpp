// Any bytes as the stored list of recent amounts: no amount is 0, at most a
// hundred are read, the written form reads back the same, and adding an
// amount keeps the list's rules (a listed one changes nothing, a new one is
// last, at most one leaves).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "panels/recent_amount_list.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  RecentAmountList list;
  list.Parse(text);
  check(list.Amounts().size() <= RECENT_AMOUNTS_MAX_PARTS);
  for (int32_t amount : list.Amounts()) check(amount != 0);

  RecentAmountList again;
  again.Parse(list.Format());
  check(again.Amounts() == list.Amounts() || list.Format().size() >= RECENT_AMOUNTS_TEXT_BYTES);

  const size_t before = list.Amounts().size();
  const int32_t amount = ReadDecimalAmount(text);
  const bool listed = list.Contains(amount);
  check(list.Add(amount) == !listed);
  if (listed) {
    check(list.Amounts().size() == before);
  } else {
    check(list.Amounts().back() == amount);
    check(list.Amounts().size() == (before >= RECENT_AMOUNTS_KEPT ? before : before + 1));
  }
  return 0;
}
