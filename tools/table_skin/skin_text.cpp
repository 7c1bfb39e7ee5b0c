/*
 * Cuts a GBK string into its characters; a lead byte at the very end stands alone, null gives
 * none.
 */
#include "tools/table_skin/skin_text.h"

#include <cstring>

#include "platform/gbk.h"

std::vector<std::string> SplitGbk(const char* text) {
  std::vector<std::string> out;
  const size_t n = text ? std::strlen(text) : 0;
  for (size_t i = 0; i < n;) {
    const size_t len = plat::gbk::is_lead(uint8_t(text[i])) && i + 1 < n ? 2 : 1;
    out.emplace_back(text + i, len);
    i += len;
  }
  return out;
}
