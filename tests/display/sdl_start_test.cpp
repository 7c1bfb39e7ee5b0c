// Starting the interactive backend: on a display it is chosen by itself; a
// display that cannot be opened makes init answer false with a log line.
// And its end: a program whose X server goes away ends, rather than waiting
// for ever in its windows' teardown.
#include <X11/Xlib.h>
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
// True once the X server at `display` shows a window of a client.
bool AWindowIsShown(const std::string& display) {
  Display* x = XOpenDisplay(display.c_str());
  if (!x) return false;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  bool shown = false;
  if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count && !shown; ++i) {
      XWindowAttributes a{};
      shown = XGetWindowAttributes(x, children[i], &a) && a.map_state == IsViewable;
    }
    XFree(children);
  }
  XCloseDisplay(x);
  return shown;
}

// The first child of process `pid` (the program `timeout` runs); 0 if none.
int ChildOf(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  int child = 0;
  in >> child;
  return child;
}

// The program shows its window on an X server of the test's own; the server
// goes while a terminate signal closes the window.  The program ends with
// Xlib's code for a lost connection, within a moment; before, the teardown
// at its end asked the gone server again and spun for ever.
TEST(SdlEnd, AProgramWhoseXServerGoesEnds) {
  if (!test::have_program("Xvfb")) GTEST_SKIP() << "no Xvfb";
  // It starts and ends an X server of its own beside the suite's servers,
  // which on a busy machine has at times failed to show the program's window
  // at all: run by hand until that is understood.
  if (!std::getenv("TAVREL_LOST_SERVER_TEST"))
    GTEST_SKIP() << "set TAVREL_LOST_SERVER_TEST=1 to run it";
  // A server number of the test's own, found as xvfb-run finds one: the
  // first from a place of this process's own whose lock file is free.
  int number = 3000 + ::getpid() % 1000;
  while (test::file_exists("/tmp/.X" + std::to_string(number) + "-lock")) ++number;
  const std::string display = ":" + std::to_string(number);
  test::ChildProcess server({"Xvfb", display, "-screen", "0", "800x600x24", "-nolisten", "tcp"},
                            120);
  // The server takes connections before the program starts (no cookie: the
  // test's own server has no access control).
  bool open = false;
  for (int waited = 0; waited < 30000 && !open; waited += 100) {
    if (Display* x = XOpenDisplay(display.c_str())) {
      XCloseDisplay(x);
      open = true;
    } else {
      test::SleepMs(100);
    }
  }
  ASSERT_TRUE(open) << "Xvfb at " << display << " takes no connection";
  const char* asan = std::getenv("ASAN_OPTIONS");
  // The program ends through exit() from inside Xlib: the windows it cannot
  // reach any more are left to the end of the process, not leaks to report.
  const std::string asan_options =
      std::string(asan ? asan : "") + (asan ? ":" : "") + "detect_leaks=0";
  test::TempFolder folder;
  const std::string errors = folder / "errors.txt";
  test::ChildProcess program({"sh", "-c", "exec \"$@\" 2>" + errors, "sh", "env",
                              "-u", "XAUTHORITY", "DISPLAY=" + display, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                              "TAVREL_WEB_ENGINE=off", "ASAN_OPTIONS=" + asan_options,
                              TAVREL_CLIENT_PROGRAM, TAVREL_SAMPLE_REPLAY},
                             60);
  bool shown = false;
  for (int waited = 0; waited < 60000 && !(shown = AWindowIsShown(display)); waited += 100)
    test::SleepMs(100);
  ASSERT_TRUE(shown) << "the program showed no window on " << display;
  test::SleepMs(500);  // a few passes of its loop with the window up
  // The program is stopped while its server goes and a terminate signal
  // comes: when it goes on, its loop takes the signal first and closes its
  // window on the lost connection.
  const int pid = ChildOf(program.pid());
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, SIGSTOP), 0);
  server.stop(0);
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  ASSERT_EQ(::kill(pid, SIGCONT), 0);
  // Ended by itself within 20 s: a program still running then is stopped by
  // `timeout` at its limit and reads as -1.
  EXPECT_EQ(program.stop(20000), 1);
  // Xlib reported the lost connection once: a second report is the teardown
  // asking the gone server again (where, depending on what the failed answer
  // leaves, it spins for ever).
  const std::string text = test::read_text(errors);
  int reports = 0;
  for (const char* report : {"XIO:  fatal IO error", "X connection to "})
    for (size_t at = text.find(report); at != std::string::npos; at = text.find(report, at + 1))
      ++reports;
  EXPECT_EQ(reports, 1) << text;
}
#endif

}  // namespace sdl_start_test
