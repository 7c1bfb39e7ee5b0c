// Any bytes as the record of cards shown to an onlooker and as a player's
// chat line for the bubble by the board: the record names a chair of the
// table and no more codes than came or than 64; the bubble's words are at
// most 127 bytes, follow the line's first '>', end on a whole character and
// hold no NUL.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/gbk.h"
#include "table/game/card_lists.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  card_lists::LookAtCards record;
  if (card_lists::ReadLookAtCards(data, uint32_t(size), record)) {
    check(size >= 12 && record.chair >= 0 && record.chair <= 5);
    check(record.count >= 0 && record.count <= card_lists::kLookAtMaxCards);
    check(size_t(record.count) <= (size - 12) / 4);
  } else {
    check(size < 12 || record.chair == -1);
  }
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const std::string words = card_lists::ChatBubbleText(line);
  check(words.size() <= 127 && words.find('\0') == std::string::npos);
  if (!words.empty()) {
    const size_t gt = line.find('>');
    check(gt != std::string_view::npos && line.substr(gt + 1, words.size()) == words);
    check(plat::gbk::cut(words, words.size()) == words.size());
  }
  return 0;
}
