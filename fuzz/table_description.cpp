// The local server's table description file: any text is read or refused
// with a line-numbered error, never half-read into a table that breaks its
// own rules (six chairs, at most 64 onlookers watching a chair of the table).
//
// Input: the file's text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tools/game_server/table_description.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  game_server::TableDescription table = game_server::DefaultTableDescription();
  std::string error;
  if (!game_server::ParseTableDescription(text, table, error)) {
    check(!error.empty());
    return 0;
  }
  check(table.lookers.size() <= game_server::kMaxLookers);
  for (const game_server::TableLooker& looker : table.lookers) {
    check(looker.chair >= 0 && looker.chair < game_server::kTableChairs);
    check(table.FindLooker(looker.userId) != nullptr);
  }
  for (int chair = 0; chair < game_server::kTableChairs; ++chair) {
    const int32_t user = table.seats[size_t(chair)].userId;
    const int found = table.ChairOfUser(user);
    check(found >= 0 && found < game_server::kTableChairs);
  }
  return 0;
}
