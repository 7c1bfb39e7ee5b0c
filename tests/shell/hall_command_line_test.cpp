// The hall's command line, the relaunch line and the replay argument.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "shell/game_app_base.h"
#include "shell/hall_command_line.h"
#include "tests/support/temp_folder.h"

namespace hall_command_line_test {

constexpr int kPort = 21478;

// Expected results for one line. The numbers follow the order of the line's fields, except that
// address and title come last. The third and fifth fields of a line have no counterpart here and
// are not compared.
struct LineCase {
  const char* name;
  std::string line;
  bool ok;
  int32_t kind = 0, hall_wnd = 0, user = 0, table = 0, chair = 0, looker = 0, relaunched = 0,
          port = 0, flags = 0, options = 0, extra = 0;
  const char* address = "";
  const char* title = "";
};

TEST(HallCommandLineTest, Fields) {
  const std::string full = "7|10.0.0.9|2|4097|0|123456|12|3|1|0|Tavrel 房间|8000|4|72|131072";
  // Nine fields are the least a line may have, and those after the fifteenth are ignored. Numbers
  // are read as far as they go: "9abc" gives 9, "zz" gives 0 and values out of range stop at the
  // int32_t limits. A port that comes out as 0, whether given, missing or not a number, is
  // replaced by the default.
  const LineCase cases[] = {
      {"fifteen fields", full, true, 7, 4097, 123456, 12, 3, 1, 0, 8000, 4, 72, 131072,
       "10.0.0.9", "Tavrel 房间"},
      {"quoted like bare", "\"" + full + "\"", true, 7, 4097, 123456, 12, 3, 1, 0, 8000, 4, 72,
       131072, "10.0.0.9", "Tavrel 房间"},
      {"nine fields: defaults", "7|host|2|4097|0|55|12|3|0", true, 7, 4097, 55, 12, 3, 0, 0,
       kPort, 0, 0, 0, "host", ""},
      {"port 0", "7|h|0|0|0|1|2|3|0|0|t|0", true, 7, 0, 1, 2, 3, 0, 0, kPort, 0, 0, 0, "h", "t"},
      {"non-numeric", "x|h|0|zz|0|-5|+6|9abc|yes|0|t|port", true, 0, 0, -5, 6, 9, 0, 0, kPort,
       0, 0, 0, "h", "t"},
      {"saturated", "99999999999|h|0|0|0|-99999999999|0|0|0", true, INT32_MAX, 0, INT32_MIN, 0,
       0, 0, 0, kPort, 0, 0, 0, "h", ""},
      {"thirty-one fields",
       "1|h|0|0|0|2|3|4|0|1|t|5|6|7|8|a|b|c|d|e|f|g|h|i|j|k|l|m|n|o|p", true, 1, 0, 2, 3, 4, 0, 1,
       5, 6, 7, 8, "h", "t"},
      {"eight fields", "7|host|2|4097|0|55|12|3", false},
      {"empty", "", false},
      {"a lone quote", "\"", false},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    HallCommandLine cmd{};
    cmd.userId = 999;  // untouched on refusal
    // ASSERT rather than EXPECT, as the fields mean nothing if the verdict itself is wrong.
    ASSERT_EQ(ParseHallCommandLine(c.line, kPort, cmd), c.ok);
    if (!c.ok) {
      EXPECT_EQ(cmd.userId, 999);
      continue;
    }
    EXPECT_EQ(cmd.gameKind, c.kind);
    EXPECT_EQ(cmd.hallWnd, c.hall_wnd);
    EXPECT_EQ(cmd.userId, c.user);
    EXPECT_EQ(cmd.tableNo, c.table);
    EXPECT_EQ(cmd.chair, c.chair);
    EXPECT_EQ(cmd.looker, c.looker);
    EXPECT_EQ(cmd.relaunched, c.relaunched);
    EXPECT_EQ(cmd.port, c.port);
    EXPECT_EQ(cmd.roomFlags, c.flags);
    EXPECT_EQ(cmd.roomOptions, c.options);
    EXPECT_EQ(cmd.extraFlags, c.extra);
    EXPECT_EQ(TextField(cmd.serverAddress), c.address);
    EXPECT_EQ(TextField(cmd.title), c.title);
  }
}

TEST(HallCommandLineTest, LongTextsAreCutOnACharacterBoundary) {
  // 40 address bytes; a title of one ASCII byte and then 100 two-byte
  // characters, whose 64th would straddle byte 127.
  std::string title = "a";
  for (int i = 0; i < 100; ++i) title += "房";
  HallCommandLine cmd{};
  ASSERT_TRUE(ParseHallCommandLine("1|" + std::string(40, '9') + "|0|0|0|1|2|3|0|0|" + title,
                                   kPort, cmd));
  // 31 of the 40 bytes are kept. The overlong address is cut, not refused, and the fields after it
  // are still read.
  EXPECT_EQ(TextField(cmd.serverAddress), std::string(31, '9'));
  const std::string kept = TextField(cmd.title);
  EXPECT_EQ(kept.size(), 127u);
  EXPECT_EQ(kept, title.substr(0, 127));
  // Cut after an odd number of bytes: "a" plus 63 whole characters.
  std::string even = "ab";
  // After two ASCII bytes, 62 two-byte characters reach 126. Another would end at 128, beyond the
  // 127 bytes kept, so the cut falls one byte short of the limit.
  for (int i = 0; i < 100; ++i) even += "房";
  ASSERT_TRUE(ParseHallCommandLine("1|h|0|0|0|1|2|3|0|0|" + even, kPort, cmd));
  EXPECT_EQ(TextField(cmd.title), even.substr(0, 126));
}

// A line built from parsed values must parse to the same values, with the two changed fields
// carried along. The title is the exception, because the whole line is wrapped in quotes.
TEST(HallCommandLineTest, RelaunchLineParsesBack) {
  HallCommandLine cmd{};
  ASSERT_TRUE(ParseHallCommandLine(
      "7|10.0.0.9|2|4097|0|123456|12|3|1|0|say \"hi\" 房间|8000|4|72|131072", kPort, cmd));
  HallCommandLine relaunch = cmd;
  relaunch.relaunched = 1;
  relaunch.looker = 0;
  const std::string line = BuildRelaunchLine(relaunch);
  EXPECT_EQ(line.front(), '"');
  EXPECT_EQ(line.back(), '"');
  HallCommandLine back{};
  ASSERT_TRUE(ParseHallCommandLine(line, kPort, back));
  // Each inner quote has become a space, hence the double spaces around "hi".
  EXPECT_EQ(TextField(back.title), "say  hi  房间");
  // The original title is put back so that the known difference does not spoil the comparison of
  // the whole structure.
  std::memcpy(back.title, cmd.title, sizeof back.title);
  cmd.relaunched = 1;
  cmd.looker = 0;
  // Every byte counts here, including those behind the end of a text, so both structures have to
  // start zeroed.
  EXPECT_EQ(std::memcmp(&back, &cmd, sizeof cmd), 0);
}

// An argument is returned only when the line begins with the program's own path. The extension
// test looks just at the end of the line: it accepts a closing quote, does not care which program
// is named, and tells upper from lower case.
TEST(HallCommandLineTest, ReplayArgument) {
  const std::string own = "/opt/tavrel/tavrel";
  struct Case {
    std::string line;
    const char* argument;
    bool replay_extension;
  } cases[] = {
      {"\"/opt/tavrel/tavrel\" /home/u/game 1.tvrep", "/home/u/game 1.tvrep", true},
      {"\"/opt/tavrel/tavrel\" \"/home/u/game 1.tvrep\"", "/home/u/game 1.tvrep", true},
      {"\"/opt/tavrel/tavrel\" /home/u/GAME.TVREP", "/home/u/GAME.TVREP", false},
      {"\"/opt/tavrel/tavrel\"", "", false},
      {"\"/other/program\" /home/u/a.tvrep", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(ReplayArgumentOf(c.line, own), c.argument);
    EXPECT_EQ(EndsWithReplayExtension(c.line), c.replay_extension);
  }
}

// The command-line fuzz target's seeds: a kind byte (0 the hall's line, 1 the
// replay argument) and the line.  Written when TAVREL_WRITE_CORPUS names the
// corpus folder; otherwise the stored seeds are compared.
TEST(CommandLineCorpusTest, SeedsAreWritten) {
  const struct {
    const char* name;
    char kind;
    std::string line;
  } seeds[] = {
      {"hall_full", 0, "\"7|10.0.0.9|2|4097|0|123456|12|3|1|0|Tavrel 房间|8000|4|72|131072\""},
      {"hall_nine", 0, "7|host|2|4097|0|55|12|3|0"},
      {"hall_short", 0, "7|host|2"},
      {"replay", 1, "\"/opt/tavrel/tavrel\" \"/home/u/game 1.tvrep\""},
  };
  // The source folder is needed in both modes, since the comparison below also runs after writing.
  const char* source = std::getenv("TAVREL_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  for (const auto& seed : seeds) {
    // The kind byte is added by count and value. Kind 0 is a null byte, which would end a string
    // built from a C literal.
    const std::string bytes = std::string(1, seed.kind) + seed.line;
    // Writing comes before the comparison, so a run that writes into the source tree's own corpus
    // folder compares the fresh seeds.
    if (const char* to = std::getenv("TAVREL_WRITE_CORPUS"))
      test::write_text(std::string(to) + "/" + seed.name, bytes);
    EXPECT_EQ(test::read_text(std::string(source) + "/fuzz/corpus/command_line/" + seed.name),
              bytes)
        << seed.name;
  }
}

}  // namespace hall_command_line_test
