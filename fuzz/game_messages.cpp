// This game's message bodies on any bytes: the first byte picks the notice,
// the rest is its body.  A record is read only from a body at least its
// size, never past it, and the card names of whatever codes it carries stay
// within their text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "table/game/card_names.h"
#include "table/game/game_messages.h"

namespace {

template <class Record>
void Read(const uint8_t* bytes, size_t n) {
  Record record{};
  const bool read = ReadGameBody(bytes, uint32_t(n), record);
  if (read != (n >= sizeof(Record))) std::abort();
  // Every word as a card: the names of any code end well within a line.
  const auto* words = reinterpret_cast<const int32_t*>(&record);
  const std::string text = FormatCardsText(words, int32_t(sizeof(Record) / 4));
  if (text.size() > 20 * (sizeof(Record) / 4)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // A heap copy of exactly the body, so a read past it is caught.
  const size_t n = size - 1;
  auto* bytes = new uint8_t[n ? n : 1];
  std::memcpy(bytes, data + 1, n);
  switch (GameNoticeSize(kGameMessageFirst + data[0] % 10)) {
    case sizeof(BuyThreeNotice): Read<BuyThreeNotice>(bytes, n); break;
    case sizeof(TributeNotice): Read<TributeNotice>(bytes, n); break;
    case sizeof(ReturnTributeNotice): Read<ReturnTributeNotice>(bytes, n); break;
    case sizeof(DeclareNotice): Read<DeclareNotice>(bytes, n); break;
    case sizeof(RevolutionNotice): Read<RevolutionNotice>(bytes, n); break;  // also BurnAskNotice
    case sizeof(ClaimLeadNotice): Read<ClaimLeadNotice>(bytes, n); break;
    case sizeof(BurnNotice): Read<BurnNotice>(bytes, n); break;
    default: break;
  }
  delete[] bytes;
  return 0;
}
