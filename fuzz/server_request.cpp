// The game server's request handler fed (id, body) pairs: the first input
// byte picks the connection (two players and an onlooker, entered), the next
// four the request id (one of the request table's, or any), the rest is
// the body.  Robots take a few steps after every request (a game moves on
// with the records, and no single record plays a whole game), so an input's
// work stays in proportion to its length.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "net/packet_records.h"
#include "platform/path.h"
#include "rules/card_rules_table.h"
#include "tools/game_server/request_handler.h"

namespace gs = game_server;

namespace {

// Robot steps after each request record.
constexpr int kRobotStepsPerRecord = 8;

std::vector<uint8_t> EnterRecord(int32_t user, int chair, bool looker) {
  std::vector<uint8_t> r(244, 0);
  const gs::TableDescription d = gs::DefaultTableDescription();
  WriteU32(r.data(), uint32_t(user));
  WriteU32(r.data() + 12, uint32_t(d.roomId));
  WriteU32(r.data() + 16, uint32_t(d.tableNo));
  WriteU32(r.data() + 20, uint32_t(chair));
  WriteU32(r.data() + 56, looker ? 1 : 0);
  return r;
}

}  // namespace

// The table reads its two settings files from the program folder at every
// enter and table state: a folder of its own with both files present where
// the rules name them (and empty: every setting its default) keeps each read to one open, where a
// missing file costs a fresh listing of the folder.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::filesystem::path folder = fuzz::UseOwnProgramFolder("server_request");
  if (folder.empty()) return 0;
  const CCardRulesTable rules;
  for (const std::string& path : {rules.GetServerIniPath(), rules.GetTableIniPath()})
    fuzz::TouchFile(plat::path::to_slashes(path));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto requests = gs::RequestTable();
  gs::TableDescription table = gs::DefaultTableDescription();
  table.lookers.push_back(gs::TableLooker{20001, 2, "looker"});
  gs::TableOptions options;
  options.roomFlags = 0x20;
  // One robot action a tick.
  options.robotDelayMs = 1;
  gs::CRequestHandler handler(table, options, nullptr);
  gs::ClientSlot* clients[3] = {&handler.AddClient(), &handler.AddClient(), &handler.AddClient()};
  uint32_t code = 0;
  std::vector<uint8_t> reply;
  const std::vector<uint8_t> enters[3] = {EnterRecord(10001, 0, false), EnterRecord(10004, 3, false),
                                          EnterRecord(20001, 2, true)};
  for (int i = 0; i < 3; ++i)
    handler.Handle(*clients[i], gs::kRequestEnter, enters[i].data(), enters[i].size(), true, code,
                   reply);

  // Records: [u8 client][u32 id][u16 length][body].  The clock moves half a
  // second a byte.
  size_t at = 0;
  while (size - at >= 7) {
    gs::ClientSlot& c = *clients[data[at] % 3];
    uint32_t id = ReadU32(data + at + 1);
    if (id < 0x80000000u) id = requests[id % requests.size()].id;
    size_t length = size_t(data[at + 5]) | size_t(data[at + 6]) << 8;
    at += 7;
    if (length > size - at) length = size - at;
    handler.Handle(c, id, length ? data + at : nullptr, length, true, code, reply);
    at += length;
    for (int step = 0; step < kRobotStepsPerRecord; ++step)
      if (handler.Tick(uint32_t(at) * 500 + uint32_t(step)) < 0) break;
    for (gs::ClientSlot& s : handler.Clients()) s.outbox.clear();
  }
  return 0;
}
