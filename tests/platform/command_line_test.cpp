#include "platform/command_line.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "platform/folders.h"
#include "platform/journal.h"
#include "platform/layer_reset.h"
#include "platform/process.h"
#include "tests/support/child_process.h"
#include "tests/support/headless_platform.h"
#include "tests/support/temp_folder.h"

namespace command_line_test {

using Args = std::vector<std::string>;

TEST(CommandLineTest, ArgumentListsRoundTrip) {
  const Args cases[] = {
      {},
      {""},
      {"", ""},
      {"a"},
      {"a b", "c"},
      {"  lead", "trail  ", " "},
      {"1|2|305419896|4|user name|6"},
      {"C:\\My Replays\\game 1.tvrep"},
      {"玩家 甲", "数据|表"},  // GBK, trail bytes of 0x7C included
      {"x", "", "y"},
  };
  for (const Args& args : cases) {
    std::string line = plat::join_command_line(args);
    EXPECT_EQ(plat::split_command_line(line), args) << line;
  }
}

TEST(CommandLineTest, SplitTable) {
  struct Case {
    const char* line;
    Args want;
  } cases[] = {
      {"", {}},
      {"   ", {}},
      {"a  b\tc", {"a", "b", "c"}},
      {"\"a b\" c", {"a b", "c"}},
      {"\"\"", {""}},
      {"x\"y z\"w", {"xy zw"}},  // quotes group inside a word
      {"\"open end", {"open end"}},
      {"\"C:\\path with\\blank.tvrep\"", {"C:\\path with\\blank.tvrep"}},
  };
  for (const Case& c : cases) EXPECT_EQ(plat::split_command_line(c.line), c.want) << c.line;
  EXPECT_EQ(plat::join_command_line({"a b", "", "c"}), "\"a b\" \"\" c");
}

TEST(CommandLineTest, TailAndFullLineOfTheProgram) {
  test::HeadlessPlatform platform;
  plat::set_command_arguments({"1|2|3 4|5"});
  EXPECT_EQ(plat::command_tail(), "\"1|2|3 4|5\"");
  EXPECT_EQ(plat::full_command_line(), "\"" + plat::folders().program +
                                           plat::folders().program_file + "\" \"1|2|3 4|5\"");
  plat::set_command_arguments({});
  EXPECT_EQ(plat::full_command_line(),
            "\"" + plat::folders().program + plat::folders().program_file + "\"");
  plat::set_command_arguments({"/home/u/a.tvrep"});
  EXPECT_EQ(plat::split_command_line(plat::full_command_line()).back(), "/home/u/a.tvrep");
}

TEST(ProcessTest, HeadlessStartsAreJournalledOnly) {
  test::HeadlessPlatform platform;
  auto pid = plat::spawn("/no/such/program", {"a b", "c"});
  ASSERT_TRUE(pid.has_value());
  EXPECT_TRUE(plat::relaunch_self("\"x y\" z"));
  EXPECT_TRUE(plat::open_with_default_handler("https://example.com/a?b=c"));
  EXPECT_TRUE(plat::open_with_default_handler(platform.folders().data()));
  auto entries = platform.take_journal();
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].kind, plat::JournalKind::spawn);
  EXPECT_EQ(entries[0].text, "/no/such/program");
  EXPECT_EQ(entries[0].detail, "\"a b\" c");
  EXPECT_EQ(entries[1].text, plat::folders().program + plat::folders().program_file);
  EXPECT_EQ(entries[1].detail, "\"x y\" z");
  EXPECT_EQ(entries[2].kind, plat::JournalKind::open_url);
  EXPECT_EQ(entries[3].text, platform.folders().data());
}

TEST(ProcessTest, OpenerRefusesAnythingButWebAddressesAndFolders) {
  test::HeadlessPlatform platform;
  test::write_text(platform.folders().data() + "file.txt", "x");
  for (const char* target :
       {"", "http://", "ftp://example.com/", "file:///etc/passwd", "javascript:alert(1)",
        "/no/such/folder", "-h", "https://a.b/\nx"}) {
    EXPECT_FALSE(plat::open_with_default_handler(target)) << target;
  }
  EXPECT_FALSE(plat::open_with_default_handler(platform.folders().data() + "file.txt"));
  EXPECT_TRUE(platform.take_journal().empty());
  EXPECT_FALSE(platform.log_lines().empty());
}

// Waits (really) for a file a child writes.
std::string wait_for_file(const std::string& path) {
  for (int i = 0; i < 1000; ++i) {
    std::string text = test::read_text(path);
    if (!text.empty() && text.back() == '\n') return text;
    usleep(10000);
  }
  return "";
}

TEST(ProcessTest, ChildGetsEachArgumentWhole) {
  test::HeadlessPlatform platform;
  plat::allow_real_processes(true);
  std::string out = platform.folders().data() + "args.txt";
  auto pid = plat::spawn(test::python3(),
                         {"-c",
                          "import sys\n"
                          "open(sys.argv[1], 'w').write('\\x00'.join(sys.argv[2:]) + '\\n')",
                          out, "a b;c $(exit 3) `id`", "", "*"});
  ASSERT_TRUE(pid.has_value());
  const char want[] = "a b;c $(exit 3) `id`\0\0*\n";
  EXPECT_EQ(wait_for_file(out), std::string(want, sizeof want - 1));
  EXPECT_FALSE(plat::spawn("/no/such/program", {}).has_value());
}

// A signal set of the form /proc/<pid>/status gives it ("SigBlk:\t<hex>").
uint64_t StatusSignals(const std::string& status, const std::string& field) {
  const size_t at = status.find("\n" + field + ":");
  if (at == std::string::npos) return ~uint64_t{0};
  return std::stoull(status.substr(at + field.size() + 2), nullptr, 16);
}

// A child starts with no signal blocked though the starting thread blocks
// some (the terminate signal would otherwise never reach it), and with the
// signals the layer ignores for itself at their default action again.
TEST(ProcessTest, ChildStartsWithNoSignalBlockedAndTheLayersIgnoredOnesAtDefault) {
  test::HeadlessPlatform platform;
  plat::allow_real_processes(true);
  sigset_t blocked, before;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGTERM);
  sigaddset(&blocked, SIGUSR2);
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &blocked, &before), 0);
  auto old_pipe = std::signal(SIGPIPE, SIG_IGN);
  auto old_xfsz = std::signal(SIGXFSZ, SIG_IGN);
  const std::string out = platform.folders().data() + "status.txt";
  // cat reports its own state, which sh hands on unchanged.
  auto pid = plat::spawn("sh", {"-c", "exec cat /proc/self/status > \"$1\"", "sh", out});
  std::signal(SIGPIPE, old_pipe);
  std::signal(SIGXFSZ, old_xfsz);
  ASSERT_EQ(pthread_sigmask(SIG_SETMASK, &before, nullptr), 0);
  ASSERT_TRUE(pid.has_value());
  ASSERT_EQ(plat::wait_for_exit(*pid, 20000), 0);
  const std::string status = "\n" + test::read_text(out);
  auto bit = [](int signal) { return uint64_t{1} << (signal - 1); };
  EXPECT_EQ(StatusSignals(status, "SigBlk"), 0u) << status;
  const uint64_t ignored = StatusSignals(status, "SigIgn");
  EXPECT_EQ(ignored & (bit(SIGPIPE) | bit(SIGXFSZ)), 0u) << status;
}

TEST(ProcessTest, OpenerRunsXdgOpenFromPath) {
  test::HeadlessPlatform platform;
  plat::allow_real_processes(true);
  std::string bin = platform.folders().data() + "bin/";
  std::string record = platform.folders().data() + "opened.txt";
  test::write_text(bin + "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + record + "'\n");
  ASSERT_EQ(chmod((bin + "xdg-open").c_str(), 0755), 0);
  std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (bin + ":" + old_path).c_str(), 1);
  bool opened = plat::open_with_default_handler("http://example.com/x y");
  if (opened) {
    EXPECT_EQ(wait_for_file(record), "http://example.com/x y\n");
  }
  // A folder in the program's form ('\\', any case of ASCII letters) reaches
  // the opener as the machine's path.
  ASSERT_TRUE(plat::fs::create_directories(platform.folders().data() + "Shots/May"));
  bool folder_opened =
      plat::open_with_default_handler(platform.folders().data() + "SHOTS\\may");
  setenv("PATH", old_path.c_str(), 1);
  ASSERT_TRUE(opened && folder_opened);
  std::string lines;
  for (int i = 0; i < 1000 && std::count(lines.begin(), lines.end(), '\n') < 2; ++i) {
    usleep(10000);
    lines = test::read_text(record);
  }
  EXPECT_EQ(lines, "http://example.com/x y\n" +
                       *plat::resolve(platform.folders().data() + "Shots/May") + "\n");
  EXPECT_NE(lines.find("Shots/May"), std::string::npos) << lines;
}

// The opener watched to its end: its own answer counts, whenever it comes.
// An opener that ends with a failure (xdg-open on a desktop without a
// browser ends with 3, after seconds) has not opened the page; one that ends
// well has; nothing is told while it runs.  The slow one here waits for the
// test's word (a file), not for a time.
TEST(ProcessTest, TheOpenersAnswerIsToldWheneverItComes) {
  test::HeadlessPlatform platform;
  plat::allow_real_processes(true);
  const std::string bin = platform.folders().data() + "bin/";
  const std::string go = platform.folders().data() + "go";
  const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (bin + ":" + old_path).c_str(), 1);
  struct Told {
    std::mutex mutex;
    std::vector<bool> answers;
    size_t count() {
      std::lock_guard lock(mutex);
      return answers.size();
    }
  };
  auto wait_for = [](Told& told, size_t n) {
    for (int i = 0; i < 6000 && told.count() < n; ++i) usleep(10000);  // fails, never hangs
    return told.count() >= n;
  };
  const struct {
    const char* script;
    bool opened;
  } cases[] = {
      {"exit 3", false},
      {"exit 4", false},
      {"exit 0", true},
      {"kill -9 $$", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    test::write_text(bin + "xdg-open", std::string("#!/bin/sh\n") + c.script + "\n");
    ASSERT_EQ(chmod((bin + "xdg-open").c_str(), 0755), 0);
    Told told;
    auto watch = plat::open_with_default_handler_watched("https://example.com/shop", [&](bool ok) {
      std::lock_guard lock(told.mutex);
      told.answers.push_back(ok);
    });
    ASSERT_TRUE(wait_for(told, 1));
    EXPECT_EQ(told.answers, std::vector<bool>{c.opened});
  }

  // However long it runs: told when it ends, and not before.
  test::write_text(bin + "xdg-open", "#!/bin/sh\nwhile [ ! -e '" + go +
                                         "' ]; do sleep 0.02; done\nexit 3\n");
  Told slow;
  auto watch = plat::open_with_default_handler_watched(
      "https://example.com/advice", [&](bool ok) {
        std::lock_guard lock(slow.mutex);
        slow.answers.push_back(ok);
      });
  ASSERT_NE(watch, nullptr);
  // A watch stopped before its opener ends is never told.
  Told stopped;
  auto gone = plat::open_with_default_handler_watched("https://example.com/gone", [&](bool ok) {
    std::lock_guard lock(stopped.mutex);
    stopped.answers.push_back(ok);
  });
  ASSERT_NE(gone, nullptr);
  gone.reset();
  EXPECT_EQ(slow.count(), 0u);
  test::write_text(go, "");
  ASSERT_TRUE(wait_for(slow, 1));
  EXPECT_EQ(slow.answers, std::vector<bool>{false});
  // Both openers ended (the second with the first); the stopped one said nothing.
  test::write_text(bin + "xdg-open", "#!/bin/sh\nexit 0\n");
  Told last;
  auto after = plat::open_with_default_handler_watched("https://example.com/x", [&](bool ok) {
    std::lock_guard lock(last.mutex);
    last.answers.push_back(ok);
  });
  ASSERT_TRUE(wait_for(last, 1));
  EXPECT_EQ(stopped.count(), 0u);

  // Refused at once, on the calling thread, with nothing started.
  bool refused = true;
  EXPECT_EQ(plat::open_with_default_handler_watched("file:///etc/passwd",
                                                    [&](bool ok) { refused = !ok; }),
            nullptr);
  EXPECT_TRUE(refused);
  setenv("PATH", old_path.c_str(), 1);
}

// The reaper is one thread for every child, and the platform's shutdown
// ends it: no thread of it runs into the program's end, even with a child
// still running (which the next start's reaper collects).
TEST(ProcessTest, TheReaperEndsWithThePlatform) {
  auto reapers = [] {
    int n = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error))
      n += test::read_text(task.path() / "comm") == "process reaper\n";
    return n;
  };
  test::TempFolder files;
  const std::string go = files / "go";
  std::optional<plat::Pid> slow;
  {
    test::HeadlessPlatform platform;
    plat::allow_real_processes(true);
    const auto quick = plat::spawn("/bin/true", {});
    slow = plat::spawn("/bin/sh", {"-c", "while [ ! -e '" + go + "' ]; do sleep 0.02; done"});
    ASSERT_TRUE(quick && slow);
    EXPECT_EQ(plat::wait_for_exit(*quick, 60000), 0);
    EXPECT_EQ(reapers(), 1);
  }
  EXPECT_EQ(reapers(), 0);
  test::HeadlessPlatform platform;
  plat::allow_real_processes(true);
  test::write_text(go, "");
  EXPECT_EQ(plat::wait_for_exit(*slow, 60000), 0);
  EXPECT_EQ(reapers(), 1);
}

// A child no pidfd can watch is still collected by the reaper, its watch
// told, and nothing of it runs on past the platform's end.
TEST(ProcessTest, AChildWithoutPidfdIsCollectedByTheReaperAlone) {
  auto threads = [] {
    int n = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error))
      n += !task.path().empty();
    return n;
  };
  const int before = threads();
  {
    test::HeadlessPlatform platform;
    plat::allow_real_processes(true);
    plat::detail::set_no_pidfd(true);
    const auto quick = plat::spawn("/bin/sh", {"-c", "exit 3"});
    const auto watched = plat::spawn("/bin/sh", {"-c", "exit 4"});
    ASSERT_TRUE(quick && watched);
    std::mutex mutex;
    std::optional<int> told;
    auto watch = plat::watch_exit(*watched, [&](int code) {
      std::lock_guard lock(mutex);
      told = code;
    });
    EXPECT_EQ(plat::wait_for_exit(*quick, 60000), 3);
    ASSERT_TRUE(watch);
    const auto slow = plat::spawn("/bin/sleep", {"30"});  // still running at the end
    ASSERT_TRUE(slow);
    plat::detail::set_no_pidfd(false);
    for (int i = 0; i < 6000; ++i) {
      {
        std::lock_guard lock(mutex);
        if (told) break;
      }
      usleep(10000);
    }
    std::lock_guard lock(mutex);
    EXPECT_EQ(told, 4);
    ::kill(*slow, SIGKILL);
  }
  EXPECT_EQ(threads(), before) << "a thread waiting for a child runs on";
}

}  // namespace command_line_test
