// A game told as it is played, for a person watching the server: each play
// and pass with its card names (a yield apart from a pass, a bomb named),
// the end of a round, the buy-three deals, the tribute and its returns, the
// declarations and burns, and the settlement from the game-over record, read
// from the notices the table sends its clients.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/game_server/game_notices.h"
#include "tools/game_server/table_description.h"

namespace game_server {

class CGameNarrator {
 public:
  explicit CGameNarrator(const TableDescription& table) : table_(table) {}

  // The lines (GBK, without line ends) that the notice `id` tells; none for
  // a notice that tells nothing or a body too short to read.
  std::vector<std::string> OnNotice(uint32_t id, const Bytes& body);

 private:
  std::string Chair(int32_t chair) const;
  std::vector<std::string> OnGameMessage(uint32_t id, const uint8_t* body, size_t length);

  TableDescription table_;
  int games_ = 0;
};

}  // namespace game_server
