// The application's loaders of hall and server records on any bytes: the
// first byte picks the loader, the rest is its record.  A loader refuses or
// leaves records that every lookup reads within their fields.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_game_app.h"
#include "shell/hall_messages.h"

namespace {

// The kinds of record, as the seeds name them.
enum Kind : uint8_t {
  kGameEnter, kMatchEnter, kSeatsByUserId, kOtherSeats, kSeatsFromTable, kSnapshot,
  kGameResult, kMatchResult, kSingleResult, kSilver, kNames, kState, kFlag, kCompact,
  kRanking, kDeciphered, kKinds
};

void Check(FuzzGameApp& app) {
  for (int c = 0; c < kSeatCount; ++c) {
    const UserRecord* u = app.GetSeatUser(c);
    // In memory every text field keeps its NUL.
    if (strnlen(u->nickname, sizeof u->nickname) == sizeof u->nickname ||
        strnlen(u->secondName, sizeof u->secondName) == sizeof u->secondName)
      std::abort();
    app.GetChairDisplayName(c);
    app.GetUserDisplayName(u->userId);
    app.GetChairValue(c);
  }
  if (app.GetSeatedCount() > kSeatCount) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t kind = data[0] % kKinds;
  // A heap copy of exactly the record, so a read past it is caught.
  uint8_t* bytes = new uint8_t[size - 1 ? size - 1 : 1];
  std::memcpy(bytes, data + 1, size - 1);
  const size_t n = size - 1;

  FuzzGameApp app;
  app.GetCommandLine().userId = 501;
  app.GetCommandLine().chair = 1;
  app.SetMatchMode(kind == kMatchResult);
  // Two players and an onlooker for the notifications to find.
  UserRecord* own = app.GetSeatUser(1);
  own->userId = 501;
  own->chair = 1;
  UserRecord* other = app.GetSeatUser(0);
  other->userId = 502;
  app.GetLookerUser(0)->userId = 601;
  app.GetChairRecord(0)->userId = 502;
  switch (kind) {
    case kGameEnter: app.LoadGameEnterData(bytes, uint32_t(n)); break;
    case kMatchEnter: app.LoadMatchEnterData(bytes, uint32_t(n)); break;
    case kSeatsByUserId: app.RebuildSeatsByUserId(bytes, uint32_t(n)); break;
    case kOtherSeats: app.UpdateOtherSeats(bytes, uint32_t(n)); break;
    case kSeatsFromTable: app.RebuildSeatsFromTable(bytes, uint32_t(n)); break;
    case kSnapshot: app.LoadTableSnapshot(bytes, uint32_t(n)); break;
    case kGameResult:
    case kMatchResult: app.ApplyGameResult(bytes, uint32_t(n)); break;
    case kSingleResult: app.ApplySingleUserResult(bytes, uint32_t(n)); break;
    case kSilver: app.OnUserSilverChanged(bytes, uint32_t(n)); break;
    case kNames: app.OnUserNamesChanged(bytes, uint32_t(n)); break;
    case kState: app.OnUserStateChanged(bytes, uint32_t(n)); break;
    case kFlag: app.SetUserFlagBit0(bytes, uint32_t(n)); break;
    case kCompact:
      if (n >= kCompactUserRecordBytes)
        app.UnpackUserRecord(
            std::span<uint8_t, kUserRecordBytes>(reinterpret_cast<uint8_t*>(app.GetSeatUser(0)),
                                                 kUserRecordBytes),
            std::span<const uint8_t, kCompactUserRecordBytes>(bytes, kCompactUserRecordBytes));
      break;
    case kDeciphered: {
      // A copy-data record as the hall sends it: its kind, then the
      // enciphered bytes, deciphered and handed to the loader of its kind.
      if (n < 1) break;
      const plat::CopyData d{bytes[0], uint32_t(n - 1), bytes + 1};
      const std::optional<std::vector<uint8_t>> plain = DecipherCopyData(d);
      if (!plain) break;
      if (plain->size() != n - 1) std::abort();
      if (d.kind == 1) {
        app.LoadGameEnterData(plain->data(), uint32_t(plain->size()));
      } else if (d.kind == 4 || d.kind == 7) {
        UserRecord* slot = app.GetLookerUser(1);
        std::memcpy(slot, plain->data(), sizeof *slot);
        EndUserTexts(*slot);
      }
      break;
    }
    case kRanking: {
      MatchRankingBlock& block = app.GetMatchRankingBlock();
      std::memcpy(&block, bytes, std::min(n, sizeof block));
      app.UpdateMatchRanking();
      break;
    }
  }
  Check(app);
  delete[] bytes;
  return 0;
}
