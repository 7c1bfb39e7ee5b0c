/*
 * Checks the log's line format, its cut of long text and its daily files. The log's settings and
 * capture are global, so the fixture puts them back after each test, while a manual clock makes
 * the stamps predictable. Two tests read lines through the capture callback, and the third reads
 * the files back from a test program folder.
 */
#include "net/net_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/manual_clock.h"
#include "tests/support/test_folders.h"

namespace net_log_test {

class NetLog : public ::testing::Test {
 protected:
  void TearDown() override {
    // The capture lambda holds this, so it must be removed before the fixture and its lines_ go
    // away.
    SetLogCapture(nullptr);
    LogInit(kLogDefaultName, kLogDefaultFlags);
  }
  void Capture() {
    SetLogCapture([this](std::string_view line) { lines_.emplace_back(line); });
  }
  std::vector<std::string> lines_;
  plat::ManualClock clock_{0, plat::LocalTime{2015, 3, 9, 8, 5, 3, 0, 1}};
};

TEST_F(NetLog, LineCarriesDateTimeAndEnding) {
  Capture();
  LogInit("Game", 0xA001D);
  LogPrintf("chair:%d, %d", 3, -1);
  LogInit(nullptr, 0x80000);  // no "\r\n"
  // One hour and 57 seconds takes 08:05:03 to 09:06:00, carrying from seconds into minutes.
  clock_.advance(3600 * 1000 + 57 * 1000);
  LogPrintf("%s", "VozUv-6：1");
  ASSERT_EQ(lines_.size(), 2u);
  EXPECT_EQ(lines_[0], "2015/03/09  08:05:03  chair:3, -1\r\n");
  // The full-width colon arrives as the two GBK bytes A3 BA. The literal is split because "\xBA1"
  // would read the 1 as another hex digit.
  EXPECT_EQ(lines_[1], "2015/03/09  09:06:00  VozUv-6\xA3\xBA" "1");
}

TEST_F(NetLog, LongTextIsCutOnACharacterBoundary) {
  Capture();
  LogInit(nullptr, 0x80000);
  // 4094 bytes of 'a' and then a double-byte character: the buffer holds
  // 4095 bytes, which would end in half of it.
  std::string text(kLogFormatBytes - 2, 'a');
  // 4094 + 2 = 4096 bytes is one too many, so the whole character is dropped and 4094 bytes
  // remain.
  text += "\xB7\xBD";
  LogPrintf("%s", text.c_str());
  ASSERT_EQ(lines_.size(), 1u);
  const std::string stamp = "2015/03/09  08:05:03  ";
  EXPECT_EQ(lines_[0], stamp + std::string(kLogFormatBytes - 2, 'a'));
}

TEST_F(NetLog, DailyFileBesideTheProgramInUtf8) {
  test::TestFolders folders;
  LogInit("Game", 0xA001D);
  LogPrintf("方块 %d", 1);
  // Exactly 24 hours keeps the time of day and changes only the date, in both the stamp and the
  // file name.
  clock_.advance(24 * 3600 * 1000);  // the next day starts a new file
  LogPrintf("x");
  LogPrintf("y");

  auto first = plat::fs::read_file(folders.program() + "Game20150309.log");
  ASSERT_TRUE(first);
  EXPECT_EQ(std::string(first->begin(), first->end()),
            "2015/03/09  08:05:03  \xE6\x96\xB9\xE5\x9D\x97 1\r\n");
  auto second = plat::fs::read_file(folders.program() + "Game20150310.log");
  ASSERT_TRUE(second);
  EXPECT_EQ(std::string(second->begin(), second->end()),
            "2015/03/10  08:05:03  x\r\n2015/03/10  08:05:03  y\r\n");

  // With a null name and only the line-ending flag, "z" must leave the second file at its earlier
  // size.
  LogInit(nullptr, kLogFlagCrLf);  // file writing off
  LogPrintf("z");
  EXPECT_EQ(plat::fs::read_file(folders.program() + "Game20150310.log")->size(), second->size());
}

}  // namespace net_log_test
