// The safe box of the local table.
#include "tools/game_server/request_handler.h"

namespace game_server {

uint32_t CRequestHandler::SafeBox(ClientSlot& client, uint32_t /*id*/, const uint8_t* /*data*/,
                                  Bytes& /*reply*/, std::string& /*why*/) {
  SystemLine(&client, " <z=tv系统通知> 本地游戏服务器不提供这项服务。\r\n");
  return 60017;
}

}  // namespace game_server
