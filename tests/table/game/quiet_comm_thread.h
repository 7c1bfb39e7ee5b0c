// A communication thread for the game's tests: it only waits for its quit,
// freeing the wait texts and the connection's notices posted to it.
#pragma once

#include <cstdint>
#include <functional>

#include "net/game_comm_thread.h"
#include "net/net_channel_base.h"
#include "platform/message_queue.h"

namespace test {

inline std::function<uint32_t()> QuietCommThread() {
  return [] {
    plat::Msg m;
    while (plat::get_message(m)) {
      if (m.id == kCommQuitMessage) break;
      if (m.id == kCommWaitTextMessage) delete[] reinterpret_cast<char*>(m.wparam);
      if (m.id == kChannelNotifyMessage) FreeChannelNotification(m.wparam, m.lparam);
    }
    return 0u;
  };
}

}  // namespace test
