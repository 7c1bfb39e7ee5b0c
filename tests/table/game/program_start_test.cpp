// The program as the hall starts it: a process of its own, given the hall's
// line, connects to the game server, shows its window and tells the hall;
// the hall's close makes it leave the table and end.  And as a player starts
// it on a replay file that is a named pipe: the file is refused as one that
// cannot be read, and the program runs and ends as usual.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/file_system.h"
#include "platform/gbk.h"
#include "tests/net/game_server_peer.h"
#include "tests/support/child_process.h"
#include "tests/support/default_skin_table_wnd.h"
#include "tests/support/hall_stub.h"
#include "tests/support/headless_platform.h"
#include "tests/support/special_files.h"
#include "tests/support/temp_folder.h"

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

// The daily logs of the program's folder, together (the program names them
// by its own date).
std::string DailyLogs(const std::string& program_folder) {
  std::string text;
  for (const plat::fs::DirEntry& e : plat::fs::list_dir(program_folder))
    if (e.name.rfind("Game", 0) == 0 && e.name != "GameRun.log")
      text += test::read_text(program_folder + e.name);
  return text;
}

// `tavrel some.tvrep`, the file a named pipe: once it waited in open() for a
// writer before any window showed, and a terminate signal did not end it.
// Now the program logs the file as unreadable, as it does any replay it
// cannot read, keeps its (empty) replay table up and ends on the signal.
TEST(ProgramStart, AReplayThatIsANamedPipeIsRefusedAndTheProgramEnds) {
  test::HeadlessPlatform platform;
  const std::string program_folder = platform.folders().program();
  ASSERT_TRUE(test::InstallDefaultSkin(program_folder));
  const std::string pipe = platform.folders().root() + "/game.tvrep";
  ASSERT_TRUE(test::MakeSpecialFile(pipe, test::SpecialFile::fifo));
  // Headless, whatever display the tests run beside.
  test::ChildProcess program(
      {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", TAVREL_CLIENT_PROGRAM, pipe}, 120);
  ASSERT_TRUE(program.running());
  const std::string refusal = plat::gbk::to_utf8("文件" + pipe + " 打开失败!");
  bool refused = false;
  for (int waited = 0; waited < 60000 && !(refused = DailyLogs(program_folder).find(refusal) !=
                                                     std::string::npos);
       waited += 50)
    usleep(50000);
  EXPECT_TRUE(refused) << "no refusal of " << pipe << " in the daily log:\n"
                       << DailyLogs(program_folder);
  // Nobody holds the pipe open for reading, and it is still a pipe.
  const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  EXPECT_LT(writer, 0);
  EXPECT_EQ(errno, ENXIO);
  if (writer >= 0) ::close(writer);
  EXPECT_TRUE(test::IsSpecialFile(pipe, test::SpecialFile::fifo));
  // `timeout` passes the signal on; the program ends by itself, cleanly.
  ASSERT_EQ(::kill(program.pid(), SIGTERM), 0);
  EXPECT_EQ(program.stop(60000), 0);
}
#endif

}  // namespace program_start_test
