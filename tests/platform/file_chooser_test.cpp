// The open-file chooser: scripted answers and cancel on the headless
// backend, and the real chooser program (a stand-in script named yad on
// PATH) with its arguments, its answer, a cancel, and no program at all; it
// dies with the program, and a terminate signal ends it.
#include "platform/file_chooser.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "platform/process.h"
#include "platform/terminate_signal.h"
#include "tests/support/child_process.h"
#include "tests/support/headless_platform.h"
#include "tests/support/temp_folder.h"

namespace file_chooser_test {

// Puts a folder first on PATH for the life of the object.
class PathFront {
 public:
  explicit PathFront(const std::string& folder) {
    const char* old = std::getenv("PATH");
    saved_ = old ? old : "";
    setenv("PATH", (folder + ":" + saved_).c_str(), 1);
  }
  ~PathFront() { setenv("PATH", saved_.c_str(), 1); }

 private:
  std::string saved_;
};

class FileChooserTest : public ::testing::Test {
 protected:
  // A stand-in chooser that writes its arguments, one a line, to args.txt,
  // prints `answer` and ends with `code`.
  void WriteChooser(const std::string& answer, int code) {
    WriteScript("for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + (bin / "args.txt") +
                "\"\nprintf '%s\\n' '" + answer + "'\nexit " + std::to_string(code) + "\n");
  }
  void WriteScript(const std::string& body) {
    const std::string script = bin / "yad";
    test::write_text(script, "#!/bin/sh\n" + body);
    chmod(script.c_str(), 0755);
  }
  plat::FileFilter Filter() {
    plat::FileFilter f = plat::FileFilter::parse("Rep file(*.tvrep)|*.tvrep||");
    f.file_name = "Replay Name";
    return f;
  }

  test::HeadlessPlatform platform;
  test::TempFolder bin;
};

TEST_F(FileChooserTest, ParsesTheFilterPairs) {
  const plat::FileFilter f = plat::FileFilter::parse("Rep file(*.tvrep)|*.tvrep|All|*.*;*.x||");
  ASSERT_EQ(f.entries.size(), 2u);
  EXPECT_EQ(f.entries[0].name, "Rep file(*.tvrep)");
  EXPECT_EQ(f.entries[0].patterns, "*.tvrep");
  EXPECT_EQ(f.entries[1].patterns, "*.*;*.x");
  EXPECT_TRUE(plat::FileFilter::parse("").entries.empty());
}

TEST_F(FileChooserTest, HeadlessGivesScriptedAnswersThenCancels) {
  plat::queue_file_chooser_answer(std::string("/tmp/a.tvrep"));
  plat::queue_file_chooser_answer(std::nullopt);
  EXPECT_EQ(plat::choose_file_to_open(7, Filter(), "replays\\"), "/tmp/a.tvrep");
  EXPECT_EQ(plat::choose_file_to_open(7, Filter(), "replays\\"), std::nullopt);
  EXPECT_EQ(plat::choose_file_to_open(7, Filter(), "replays\\"), std::nullopt);  // none left
  const auto asked = platform.journal();
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0].kind, plat::JournalKind::file_chooser);
  EXPECT_EQ(asked[0].owner, 7u);
  EXPECT_EQ(asked[0].text, "replays\\");
  EXPECT_EQ(asked[0].detail, "/tmp/a.tvrep");
  EXPECT_EQ(asked[2].detail, "");
}

TEST_F(FileChooserTest, RunsTheChooserProgramWithItsArguments) {
  const std::string replays = platform.folders().program() + "replays/";
  test::write_text(replays + "x.tvrep", "x");
  // The answer holds a GBK character (UTF-8 from the chooser: 录 is E5 BD 95).
  WriteChooser(replays + "\xE5\xBD\x95.tvrep", 0);
  PathFront front(bin.path());
  plat::allow_real_processes(true);
  const auto chosen = plat::choose_file_to_open(0, Filter(), replays);
  EXPECT_EQ(chosen, replays + "录.tvrep");
  EXPECT_EQ(test::read_text(bin / "args.txt"),
            "--file\n--title=\xE6\x89\x93\xE5\xBC\x80\n--filename=" + replays +
                "Replay Name\n--file-filter=Rep file(*.tvrep) | *.tvrep\n");
}

TEST_F(FileChooserTest, CancelAndAMissingProgramGiveNothing) {
  PathFront front(bin.path());
  plat::allow_real_processes(true);
  WriteChooser("/tmp/ignored", 1);  // the user cancelled
  EXPECT_EQ(plat::choose_file_to_open(0, Filter(), "nowhere\\"), std::nullopt);
  // A folder that does not exist opens on the offered name alone.
  EXPECT_NE(test::read_text(bin / "args.txt").find("--filename=Replay Name\n"), std::string::npos);

  setenv("PATH", bin.path().c_str(), 1);  // restored by `front`
  std::remove((bin / "yad").c_str());
  EXPECT_EQ(plat::choose_file_to_open(0, Filter(), "replays\\"), std::nullopt);
  bool logged = false;
  for (const std::string& line : platform.log_lines())
    logged = logged || line.find("cannot start yad") != std::string::npos;
  EXPECT_TRUE(logged);
}

// Killed with the program, the chooser would stay on the screen: it gets
// the parent's death signal (setpriv, run in its place, reports its own).
TEST_F(FileChooserTest, TheChooserDiesWithTheProgram) {
  if (!test::have_program("setpriv")) GTEST_SKIP() << "no setpriv";
  WriteScript("exec setpriv --dump > \"" + (bin / "dump.txt") + "\"\n");
  PathFront front(bin.path());
  plat::allow_real_processes(true);
  EXPECT_EQ(plat::choose_file_to_open(0, Filter(), "replays\\"), std::nullopt);
  EXPECT_NE(test::read_text(bin / "dump.txt").find("Parent death signal: KILL"), std::string::npos)
      << test::read_text(bin / "dump.txt");
}

// A terminate signal while the chooser is up: nobody chooses, the chooser
// ends, and none starts again while the program ends.
TEST_F(FileChooserTest, ATerminateSignalEndsTheChooser) {
  const std::string pid_file = bin / "pid.txt";
  WriteScript("echo $$ > \"" + pid_file + ".new\"\nmv \"" + pid_file + ".new\" \"" + pid_file +
              "\"\nexec sleep 600\n");
  PathFront front(bin.path());
  plat::allow_real_processes(true);
  plat::install_terminate_signals();  // only notes it; the platform's end puts the default back
  int chooser = 0;
  std::thread signal([&] {
    for (int waited = 0; waited < 60000 && access(pid_file.c_str(), F_OK) != 0; waited += 10)
      usleep(10000);
    chooser = std::atoi(test::read_text(pid_file).c_str());
    kill(getpid(), SIGTERM);
  });
  EXPECT_EQ(plat::choose_file_to_open(0, Filter(), "replays\\"), std::nullopt);
  signal.join();
  ASSERT_GT(chooser, 0);
  EXPECT_NE(access(("/proc/" + std::to_string(chooser)).c_str(), F_OK), 0) << "still there";
  std::remove(pid_file.c_str());
  EXPECT_EQ(plat::choose_file_to_open(0, Filter(), "replays\\"), std::nullopt);
  EXPECT_NE(access(pid_file.c_str(), F_OK), 0) << "a chooser started while the program ends";
}

}  // namespace file_chooser_test
