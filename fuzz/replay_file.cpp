// A replay file of either format on any bytes: the reader refuses it or
// takes a stream whose every record, player record and block lies inside it,
// and the recording user becomes the own user only when it takes the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_game_app.h"
#include "shell/replay_stream.h"

namespace {

void Walk(const CReplayStream& s) {
  const auto& stream = s.GetStream();
  const uint8_t* end = stream.data() + stream.size();
  for (int i = 0; i < s.GetPlayerCount(); ++i) {
    const uint8_t* p = s.GetPlayerRecord(i);
    if (!p || p + s.GetPlayerRecordLength() > end) std::abort();
  }
  size_t at = s.GetFirstRecordOffset();
  for (int32_t i = 0; i < s.GetRecordCount(); ++i) {
    auto record = s.ReadRecord(at);
    if (!record) std::abort();  // the count promised it
    volatile uint8_t sink = 0;
    for (uint32_t k = 0; k < record->length; ++k) sink = sink ^ record->payload[k];
    at = record->next;
  }
  if (s.GetBlockOffset() != kReplayNoBlock && !s.GetBlock()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (ReplayFormat format : {ReplayFormat::kTable, ReplayFormat::kMatch}) {
    FuzzGameApp app;
    app.SetOwnUser(7, 7);
    CReplayStream s(app, format);
    if (!s.Load(data, size)) {
      if (app.GetUserId() != 7 || app.GetMyChair() != 7 || !s.IsEmpty()) std::abort();
      continue;
    }
    Walk(s);
  }
  return 0;
}
