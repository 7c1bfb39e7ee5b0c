// Starting the interactive backend: on a display it is chosen by itself; a
// display that cannot be opened makes init answer false with a log line.
// And its end: a program whose X server goes away ends, rather than waiting
// for ever in its windows' teardown.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/init.h"
#include "platform/screen.h"
#include "platform/log.h"
#include "tests/display/display_check.h"
#include "tests/display/x_screen.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_folders.h"

namespace sdl_start_test {

// Sets an environment variable for the scope and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  ~ScopedEnv() { old_.empty() ? unsetenv(name_) : setenv(name_, old_.c_str(), 1); }

 private:
  const char* name_;
  std::string old_;
};

TEST(SdlStart, ADisplayChoosesTheInteractiveBackend) {
  test::TestFolders folders;
  ASSERT_TRUE(plat::init());
  EXPECT_EQ(plat::current_backend(), plat::Backend::sdl);
  EXPECT_EQ(plat::screen_depth(), 32);  // whatever the X visual's depth
  plat::shutdown();
}

TEST(SdlStart, ADisplayThatCannotBeOpenedFailsWithALogLine) {
  test::TestFolders folders;
  std::vector<std::string> lines;
  plat::LogSink previous = plat::set_log_sink([&](std::string_view l) { lines.emplace_back(l); });
  {
    ScopedEnv display("DISPLAY", ":97531");
    ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    plat::InitOptions options;
    options.backend = plat::Backend::sdl;
    EXPECT_FALSE(plat::init(options));
  }
  plat::set_log_sink(previous);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("display cannot be opened"), std::string::npos) << lines.back();
  EXPECT_EQ(plat::current_backend(), plat::Backend::automatic);
}

#if defined(TAVREL_CLIENT_PROGRAM) && defined(TAVREL_SAMPLE_REPLAY)
// The first child of process `pid` (the program `timeout` runs); 0 if none.
int ChildOf(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  int child = 0;
  in >> child;
  return child;
}

// True once process `pid`, a child of this one, has ended (and is not yet
// collected).
bool HasEnded(int pid) {
  const std::string stat = test::read_text("/proc/" + std::to_string(pid) + "/stat");
  const size_t name_end = stat.rfind(')');
  return name_end == std::string::npos || stat.compare(name_end, 3, ") Z") == 0;
}

// The program shows its window on an X server of the test's own; the server
// goes while a terminate signal closes the window.  The program ends with
// Xlib's code for a lost connection, within a moment; before, the teardown
// at its end asked the gone server again and spun for ever.
TEST(SdlEnd, AProgramWhoseXServerGoesEnds) {
  if (!test::have_program("Xvfb")) GTEST_SKIP() << "no Xvfb";
  // The server names its display once it takes connections: the first free
  // number, claimed by its lock file as every server claims one, so never
  // another server's.  -noreset: a server whose last client leaves starts
  // over, compiling its keyboard map again (seconds on a busy machine), and
  // a client that connects meanwhile is refused: the test's own look at the
  // server made the program find no display.  -br: a black ground.
  test::ChildProcess server({"Xvfb", "-displayfd", "1", "-screen", "0", "800x600x24", "-nolisten",
                             "tcp", "-noreset", "-br"},
                            300);
  const std::string number = server.read_line(120000);
  ASSERT_FALSE(number.empty()) << "Xvfb named no display";
  const std::string display = ":" + number;
  const char* asan = std::getenv("ASAN_OPTIONS");
  // The program ends at once from inside Xlib: the windows it cannot reach
  // any more are left to the end of the process, not leaks to report.
  const std::string asan_options =
      std::string(asan ? asan : "") + (asan ? ":" : "") + "detect_leaks=0";
  test::TempFolder folder;
  const std::string errors = folder / "errors.txt";
  // Without the outer server's cookie file (the test's own server has no
  // access control).
  test::ChildProcess program({"sh", "-c", "exec \"$@\" 2>" + errors, "sh", "env",
                              "-u", "XAUTHORITY", "DISPLAY=" + display, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                              "TAVREL_WEB_ENGINE=off", "ASAN_OPTIONS=" + asan_options,
                              TAVREL_CLIENT_PROGRAM, TAVREL_SAMPLE_REPLAY},
                             300);
  // Its loop runs with the window up once the window shows what it drew.
  bool painted = false;
  for (int waited = 0; waited < 180000 && !HasEnded(program.pid()); waited += 100) {
    if ((painted = test::AWindowIsPainted(display))) break;
    test::SleepMs(100);
  }
  ASSERT_TRUE(painted) << "the program drew no window on " << display << "; its errors:\n"
                       << test::read_text(errors);
  // The program is stopped while its server goes and a terminate signal
  // comes: when it goes on, its loop takes the signal first and closes its
  // window on the lost connection.
  const int pid = ChildOf(program.pid());
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, SIGSTOP), 0);
  server.stop(0);
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  ASSERT_EQ(::kill(pid, SIGCONT), 0);
  // Ended by itself, with Xlib's code: a program still running after a
  // minute spins in its teardown.
  bool ended = false;
  for (int waited = 0; waited < 60000 && !(ended = HasEnded(program.pid())); waited += 100)
    test::SleepMs(100);
  if (!ended) ::kill(pid, SIGKILL);
  EXPECT_TRUE(ended) << "the program still runs a minute after its server went";
  EXPECT_EQ(program.stop(0), 1);
  // The lost connection was met once and ended the program through its end
  // hooks: a second report is the teardown asking the gone server again
  // (where, depending on what the failed answer leaves, it spins for ever),
  // and Xlib's own report means its exit() ran the finalizers under the
  // program's live threads.
  const std::string text = test::read_text(errors);
  int reports = 0;
  const std::string lost = "the connection to the X server is lost";
  for (size_t at = text.find(lost); at != std::string::npos; at = text.find(lost, at + 1))
    ++reports;
  EXPECT_EQ(reports, 1) << text;
  EXPECT_EQ(text.find("XIO:  fatal IO error"), std::string::npos) << text;
}
#endif

}  // namespace sdl_start_test
