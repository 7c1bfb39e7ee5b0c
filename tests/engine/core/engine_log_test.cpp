/*
 * Checks how log lines are laid out and where they land, the last-error box, and the string, path
 * and file helpers. The fixture runs a headless platform with a fixed date, so file names and time
 * stamps can be compared as exact text. A test calls the engine function, then reads the written
 * file back or looks into the journal of message boxes. Text is GBK in memory and UTF-8 in the log
 * files, which is why expected Chinese text goes through the converter first.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "engine/core/engine_files.h"
#include "engine/core/engine_log.h"
#include "platform/gbk.h"
#include "platform/manual_clock.h"
#include "platform/message_box.h"
#include "tests/support/headless_platform.h"

namespace engine_log_test {

const plat::LocalTime kDate{2015, 1, 3, 9, 5, 7, 0, 6};

class EngineLogTest : public ::testing::Test {
 protected:
  // Must stay the first member: the two references below bind to parts of it, and members are
  // initialised in declaration order.
  test::HeadlessPlatform platform_{{0, kDate, 1}};
  test::TestFolders& folders_ = platform_.folders();
  plat::ManualClock& clock_ = platform_.clock();
};

TEST_F(EngineLogTest, LinesCarryTheDateTimeAndTheirGaps) {
  EXPECT_EQ(GameLogFileName(), "Game20150103.log");
  // The two formats differ by one space: six after the time in the game log, five in the run log.
  EXPECT_EQ(FormatGameLogLine("m"), "2015/01/03     09:05:07      m\r\n");
  EXPECT_EQ(FormatRunLogLine("m"), "2015/01/03     09:05:07     m\r\n");

  WriteGameLog("value %d", 5);
  WriteGameLog("文件%s 打开失败!", "a.txt");
  // Lines are written as UTF-8 for the people who read them.
  EXPECT_EQ(test::read_text(folders_.program() + "Game20150103.log"),
            "2015/01/03     09:05:07      value 5\r\n" +
                plat::gbk::to_utf8("2015/01/03     09:05:07      文件a.txt 打开失败!\r\n"));
  // A new day starts a new file.
  clock_.advance(86400 * 1000);
  // The clock moved on by one day in milliseconds. No call reopens the log, so the file name has
  // to follow the clock at the time of writing.
  WriteGameLog("next");
  EXPECT_EQ(test::read_text(folders_.program() + "Game20150104.log"),
            "2015/01/04     09:05:07      next\r\n");
}

TEST_F(EngineLogTest, OverlongMessagesAreCutOnACharacterBoundary) {
  // "ab" then GBK characters: byte 1023 is the first half of one.
  std::string message = "ab";
  while (message.size() < 3000) message += "中";
  WriteGameLog("%s", message.c_str());
  // Two bytes plus two-byte characters put each character at an even offset, so an odd cut splits
  // the last one. The expected line gets the same cut and the same conversion as the log.
  const std::string written = FormatGameLogLine(message.substr(0, kEngineLogMessageMax - 1));
  EXPECT_TRUE(test::read_text(folders_.program() + "Game20150103.log") ==
              plat::gbk::to_utf8(written));
}

TEST_F(EngineLogTest, LogsGoToTheUserFolderWhenTheProgramFolderIsReadOnly) {
  folders_.make_program_folder_read_only();
  WriteGameLog("kept");
  EXPECT_FALSE(test::file_exists(folders_.program() + "Game20150103.log"));
  EXPECT_NE(test::read_text(folders_.data() + "Game20150103.log").find("kept"), std::string::npos);
  folders_.make_program_folder_read_only(false);
}

TEST_F(EngineLogTest, LastErrorBoxNamesTheOperation) {
  // Set right before the call, since a library call in between could overwrite errno.
  errno = ENOENT;
  ShowLastErrorBox("CreateFile");
  const auto boxes = platform_.journal();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text.rfind("CreateFile 由于以下错误而失败: ", 0), 0u);
  // Some description must follow the prefix; its wording depends on the system, so just the length
  // is compared.
  EXPECT_GT(boxes[0].text.size(), std::string("CreateFile 由于以下错误而失败: ").size());
  EXPECT_EQ(boxes[0].detail, "错误");
  EXPECT_EQ(boxes[0].values.at(1), int64_t(plat::Icon::stop));
}

TEST(EngineFiles, FormatDuration) {
  struct Case {
    uint32_t ms;
    const char* text;
  };
  // Milliseconds are cut, not rounded: 59999 gives 00:59. Exactly one hour still reads 60:00; one
  // millisecond more switches to the form with hours, which do not wrap at 24.
  const Case cases[] = {{0, "00:00"},        {59999, "00:59"},         {3600000, "60:00"},
                        {3600001, "01:00:00"}, {3661000, "01:01:01"}, {90061000, "25:01:01"}};
  for (const Case& c : cases) EXPECT_EQ(FormatDuration(c.ms), c.text) << c.ms;
}

TEST(EngineFiles, PathPartsAndLowerCase) {
  struct Case {
    const char* path;
    const char* ext;
    const char* name;
    const char* split;
  };
  // The last dot of the last path part starts the extension. The extension is lowered while the
  // name keeps its case.
  const Case cases[] = {
      {"folder\\Card.PNG", ".png", "Card", "Card.png"},
      {"a.dir/b/Back.Tar.GZ", ".gz", "Back.Tar", "Back.Tar.gz"},
      {"dir.x\\noext", "", "noext", "noext"},
      {"\xD6\\\xCE.BMP", ".bmp", "\xD6\\\xCE", "\xD6\\\xCE.bmp"},  // 0x5C as a trail byte
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(GetFileExtLower(c.path), c.ext);
    EXPECT_EQ(GetFileNameOnly(c.path), c.name);
    EXPECT_EQ(SplitPathLower(c.path), c.split);
  }
  std::string text = "AbC\xC4Z\xB0\xA1Z";  // C4 5A is one character
  LowerCaseAscii(text);
  EXPECT_EQ(text, "abc\xC4Z\xB0\xA1z");
  EXPECT_EQ(StringToInt("  -42abc"), -42);
}

TEST_F(EngineLogTest, WholeFilesAndFolderTrees) {
  const std::string base = folders_.root() + "tree";
  std::filesystem::create_directories(base);
  // Windows-shaped: backslashes and a trailing one.
  const std::string tree = base + "\\a\\\\b\\";
  // With 0 the call just reports whether the folder exists; with 1 it creates the missing levels.
  EXPECT_EQ(CreateDirectoryTree(tree, 0), 0);
  EXPECT_FALSE(std::filesystem::exists(base + "/a"));
  EXPECT_EQ(CreateDirectoryTree(tree, 1), 1);
  EXPECT_TRUE(std::filesystem::is_directory(base + "/a/b"));
  EXPECT_EQ(CreateDirectoryTree(tree, 0), 1);

  const std::string file = base + "\\a\\b\\data.bin";
  EXPECT_EQ(WriteWholeFile(file, "xyz", 3), 1);
  EXPECT_EQ(FileExists(file), 1);
  EXPECT_EQ(FileExists(base + "/a"), 1);  // folders count
  uint32_t size = 99;
  auto bytes = ReadWholeFile(file, &size);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(size, 3u);
  // Four bytes are compared for a file of three: the buffer carries a zero after the data that
  // size does not count.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes.get()), 4), std::string("xyz\0", 4));

  EXPECT_EQ(ReadWholeFile("", &size), nullptr);
  // Has to come before the read of the missing file, which creates this log.
  EXPECT_FALSE(test::file_exists(folders_.program() + "Game20150103.log"));  // no line for ""
  EXPECT_EQ(ReadWholeFile(base + "/missing.txt", &size), nullptr);
  EXPECT_NE(test::read_text(folders_.program() + "Game20150103.log")
                .find(plat::gbk::to_utf8("missing.txt 打开失败!")),
            std::string::npos);

  // A file where a folder should be: the system refuses, a box says so.
  test::write_text(base + "/blocked", "");
  EXPECT_EQ(CreateDirectoryTree(base + "/blocked/sub", 1), 0);
  const auto boxes = platform_.journal();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Build   Directory" + base + "/blocked/sub   Fail!");

  EXPECT_EQ(MakeModulePath("x.ini"), folders_.program() + "x.ini");
  EXPECT_EQ(FileExistsInProgramDir("x.ini"), 0);
}

}  // namespace engine_log_test
