// The program as the hall starts it: a process of its own, given the hall's
// line, connects to the game server, shows its window and tells the hall;
// the hall's close makes it leave the table and end.
#include <gtest/gtest.h>

#include <string>

#include "tests/net/game_server_peer.h"
#include "tests/support/default_skin_table_wnd.h"
#include "tests/support/hall_stub.h"
#include "tests/support/headless_platform.h"

namespace program_start_test {

#ifdef TAVREL_CLIENT_PROGRAM
TEST(ProgramStart, FromTheHallToItsCloseThroughTheGameServer) {
  test::HeadlessPlatform platform;
  // The program reads its skin from its folder, the test's: without the
  // table's pictures it would not start.
  ASSERT_TRUE(test::InstallDefaultSkin(platform.folders().program()));
  test::GameServer server;
  ASSERT_NE(server.port(), 0);
  std::string version;
  for (uint32_t v : {4u, 0u})
    for (int i = 0; i < 4; ++i) version += char(v >> (8 * i));
  ASSERT_TRUE(server.command("reply 201001 10 " + test::hex(version)));

  test::HallStub hall(platform.folders().bus());
  ASSERT_NE(hall.handle(), 0u);
  std::string spawn = "spawn ";
  spawn.append(TAVREL_CLIENT_PROGRAM).append(" 7|127.0.0.1|2|0|0|5000|12|3|0|0|Tavrel|");
  spawn.append(std::to_string(server.port()));
  hall.run(spawn);
  ASSERT_EQ(hall.wait_for("spawned").substr(0, 8), "spawned ");
  // The version check, then the main window handed to the hall.
  EXPECT_NE(server.wait_event("request ", 20000).find(" 201001 "), std::string::npos);
  hall.run("expect post 0x9105 within 20000");
  ASSERT_EQ(hall.wait_for("expected", 25000), "expected post 0x9105");

  // The hall closes the window: the client asks to leave, leaves, ends.
  hall.run("post 0x10");
  EXPECT_NE(server.wait_event("request ", 20000).find(" 201130 "), std::string::npos);
  EXPECT_NE(server.wait_event("request ", 20000).find(" 201125 "), std::string::npos);
  hall.run("wait-exit within 20000");
  EXPECT_EQ(hall.wait_for("exit", 25000), "exit 0");
}
#endif

}  // namespace program_start_test
