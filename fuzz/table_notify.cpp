// Any notification the server may push: whatever its id and bytes, the
// session and its handlers read only within the body and change the
// application's records only through what the body allows.  The body is a
// heap block of exactly its size, so a step past it is caught.
// Input: [id u32 LE][setup bits][body...]; setup bit 0 onlooker, bit 1 a game
// runs, bit 2 seats may change while playing, bit 3 the recorder gate, bit 4
// look-on asks rejected, bit 5 no view, host or table window, bit 6 no main
// window.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "net/game_client_session.h"
#include "tests/support/fake_game_app.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  const uint32_t id = ReadU32(data);
  const uint8_t setup = data[4];
  test::FakeGameApp app;
  app.looker = setup & 1;
  app.playing = setup & 2;
  app.room_options = (setup & 4) ? kRoomOptionSeatsWhilePlaying : 0;
  app.recorder_on = setup & 8;
  app.reject_look_on = setup & 16;
  app.has_view = app.has_host = app.has_table_wnd = !(setup & 32);
  app.has_main_window = !(setup & 64);
  app.Seat(0, 100, "Alice");
  app.Seat(3, app.user_id, "Player");
  app.Looker(0, 300, "Lou", 2);
  app.seated_count = 2;
  CGameClientSession session;
  session.SetGameApp(&app);
  std::vector<uint8_t> body(data + 5, data + size);
  const uint8_t* bytes = body.empty() ? nullptr : body.data();
  app.dispatched_body = bytes;
  session.Dispatch(id, bytes, uint32_t(body.size()));
  session.OnDispatched(id, bytes, uint32_t(body.size()));
  return 0;
}
