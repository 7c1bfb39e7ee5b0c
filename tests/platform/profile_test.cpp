/*
 * Checks reading and writing of ini-style settings files, and the key/value registry kept beside
 * them, against real files on disk. Most tests write a small text through the fixture, call the
 * profile functions on its path, then compare the returned value or the file's exact bytes. The
 * larger sets of rules are tables of rows run through one loop, so a new rule usually means a new
 * row. Nothing is kept open between calls: a file changed on disk shows its new content at the
 * next read.
 */
#include "platform/profile.h"

#include <climits>
#include <cstring>
#include <tuple>
#include <string>

#include <gtest/gtest.h>

#include "platform/folders.h"
#include "platform/log.h"
#include "platform/registry.h"
#include "tests/support/test_folders.h"

namespace profile_test {

using test::read_text;
using test::write_text;

class ProfileTest : public ::testing::Test {
 protected:
  test::TestFolders folders_;
  // The name is appended straight to the folder, so program() has to end in a separator. A second
  // call with the same name replaces the text, which lets the table loops reuse one path.
  std::string ini(const std::string& text, const std::string& name = "game.ini") {
    write_text(folders_.program() + name, text);
    return folders_.program() + name;
  }
};

// Each row is read both as a number and as a string, since the two differ on odd values: "+12abc"
// gives 12 but the whole text, and an empty value gives the default number but an empty string,
// not "dflt".
TEST_F(ProfileTest, ReadingFollowsTheProfileSemantics) {
  struct Case {
    const char* text;
    const char* sect;
    const char* key;
    // The default is neither 0 nor a number in the rows, so 77 means no usable value was found,
    // while 0 means text was there without leading digits.
    int want_int;          // with default 77
    const char* want_str;  // with default "dflt"
  } cases[] = {
      {"[Game]\r\nKick=15\r\n", "game", "KICK", 15, "15"},
      {"[Game]\nKick=15\n", "Game", "Kick", 15, "15"},                   // LF only
      {"[ Game ]\n \t Kick \t=\t 15 \t\n", "Game", "Kick", 15, "15"},    // trimmed
      {"[Game]\nKick=-1\n", "Game", "Kick", -1, "-1"},
      {"[Game]\nKick=+12abc\n", "Game", "Kick", 12, "+12abc"},
      {"[Game]\nKick=abc\n", "Game", "Kick", 0, "abc"},                  // present, no digits
      {"[Game]\nKick=\n", "Game", "Kick", 77, ""},                       // empty: the default
      {"[Game]\nKick=99999999999\n", "Game", "Kick", INT_MAX, "99999999999"},
      {"[Game]\nKick=-99999999999\n", "Game", "Kick", INT_MIN, "-99999999999"},
      {"[Game]\nKick=\"5\"\n", "Game", "Kick", 5, "5"},                  // matching quotes go
      {"[Game]\nKick='a b'\n", "Game", "Kick", 0, "a b"},
      {"[Game]\nKick=\"a b'\n", "Game", "Kick", 0, "\"a b'"},            // unmatched stay
      {"[Game]\nKick=5 ; note\n", "Game", "Kick", 5, "5 ; note"},        // no inline comments
      {"[Game]\n;Kick=5\n", "Game", "Kick", 77, "dflt"},                 // comment line
      {"[Game]\nKick=1\nKick=2\n[game]\nKick=3\n", "Game", "Kick", 1, "1"},  // first wins
      {"[Game]\n[Other]\nKick=2\n", "Game", "Kick", 77, "dflt"},
      {"Kick=2\n[Game]\n", "Game", "Kick", 77, "dflt"},                  // before any section
      {"\xEF\xBB\xBF[Game]\r\nKick=4\r\n", "Game", "Kick", 4, "4"},      // BOM skipped
      {"[Game]\r\nKick=4", "Game", "Kick", 4, "4"},                      // no final break
      {"[\xC5\x41]\nKick=8\n", "\xC5\x41", "Kick", 8, "8"},
      {"[\xC5\x41]\nKick=8\n", "\xC5\x61", "Kick", 77, "dflt"},          // trail bytes never fold
      {"[\xC5\x5D]\nKick=6\n", "\xC5\x5D", "Kick", 6, "6"},              // trail ']' is no end
  };
  for (const Case& c : cases) {
    std::string file = ini(c.text);
    EXPECT_EQ(plat::profile_int(c.sect, c.key, 77, file), c.want_int) << c.text;
    char out[64];
    // The count returned leaves out the terminator; 64 bytes is more than any row needs, so no
    // value here is cut.
    size_t n = plat::profile_string(c.sect, c.key, "dflt", out, sizeof out, file);
    EXPECT_EQ(std::string(out), c.want_str) << c.text;
    EXPECT_EQ(n, std::string(c.want_str).size()) << c.text;
  }
}

TEST_F(ProfileTest, MissingFileAndRereadOnEveryCall) {
  EXPECT_EQ(plat::profile_int("Game", "Kick", 120, folders_.program() + "none.ini"), 120);
  EXPECT_EQ(plat::profile_int("Game", "Kick", 120, ""), 120);
  std::string file = ini("[Game]\nKick=1\n");
  EXPECT_EQ(plat::profile_int("Game", "Kick", 0, file), 1);
  // Same name, so the path in file now holds the new text; a cached read would still give 1.
  ini("[Game]\nKick=2\n");
  EXPECT_EQ(plat::profile_int("Game", "Kick", 0, file), 2);
  // The file name resolves without case and with either separator.
  EXPECT_EQ(plat::profile_int("Game", "Kick", 0, folders_.program() + "GAME.INI"), 2);
  // Differs from the file written next in both separator and case, so the lookup has to handle the
  // two together.
  std::string backslashed = folders_.program() + "sub\\x.ini";
  write_text(folders_.program() + "Sub/X.ini", "[a]\nb=3\n");
  EXPECT_EQ(plat::profile_int("a", "b", 0, backslashed), 3);
}

// C4 E3 is one two-byte character. Size 4 leaves three bytes before the terminator, which would
// split it, so only "ab" is copied; size 5 has room for all four bytes.
TEST_F(ProfileTest, StringCopyIsCutOnACharacterBoundary) {
  std::string file = ini("[s]\nk=ab\xC4\xE3xy\n");
  char out[8];
  struct {
    size_t size;
    const char* want;
  } cases[] = {{0, ""}, {1, ""}, {3, "ab"}, {4, "ab"}, {5, "ab\xC4\xE3"}, {8, "ab\xC4\xE3xy"}};
  for (auto c : cases) {
    // Filling with a non-zero byte shows that the call writes its own terminator, and that size 0,
    // with no room even for that, leaves the buffer untouched.
    std::memset(out, 'Z', sizeof out);
    size_t n = plat::profile_string("s", "k", "", out, c.size, file);
    EXPECT_EQ(n, std::strlen(c.want)) << c.size;
    if (c.size > 0) {
      EXPECT_EQ(std::string(out), c.want) << c.size;
    } else {
      EXPECT_EQ(out[0], 'Z');
    }
  }
  // The default is cut the same way.
  EXPECT_EQ(plat::profile_string("s", "none", "\xC4\xE3\xC4\xE3", out, 4, file), 2u);
}

// The expected text is the whole file, so a stray change to any other line fails too. Added lines
// end in CR LF, and a last line with no break, or only a CR, is completed first so the new key
// does not run into it.
TEST_F(ProfileTest, WritingChangesOnlyTheOneLine) {
  struct Case {
    const char* before;
    const char* sect;
    const char* key;
    const char* value;
    const char* after;
  } cases[] = {
      // replaced in place; other bytes (LF, comments, blanks, spelling) kept
      {"; top\n[Game]\nKick = 1\nOther=2\n", "GAME", "kick", "30",
       "; top\n[Game]\nKick = 30\nOther=2\n"},
      // appended at the end of its section, before trailing blanks
      {"[Game]\r\nA=1\r\n\r\n[Next]\r\nB=2\r\n", "game", "C", "3",
       "[Game]\r\nA=1\r\nC=3\r\n\r\n[Next]\r\nB=2\r\n"},
      // a missing section at the end
      {"[Game]\r\nA=1", "New", "K", "v", "[Game]\r\nA=1\r\n[New]\r\nK=v\r\n"},
      {"[Game]\r\nA=1", "Game", "K", "v", "[Game]\r\nA=1\r\nK=v\r\n"},
      {"[Game]\r\nA=1\r", "Game", "K", "v", "[Game]\r\nA=1\r\nK=v\r\n"},
      {"", "S", "K", "v", "[S]\r\nK=v\r\n"},
      // a null value deletes the key, first match only
      {"[Game]\nA=1\nB=2\nA=3\n", "Game", "a", nullptr, "[Game]\nB=2\nA=3\n"},
      {"[Game]\nB=2\n", "Game", "A", nullptr, "[Game]\nB=2\n"},
      // BOM and GBK bytes stay byte for byte
      {"\xEF\xBB\xBF[\xD3\xCE]\r\nK=\xC4\xE3\r\n", "\xD3\xCE", "K", "\xBA\xC3",
       "\xEF\xBB\xBF[\xD3\xCE]\r\nK=\xBA\xC3\r\n"},
  };
  // Deleting a key that is not there counts as success and leaves the text as it was.
  for (const Case& c : cases) {
    std::string file = ini(c.before);
    ASSERT_TRUE(plat::write_profile_string(c.sect, c.key, c.value, file)) << c.before;
    EXPECT_EQ(read_text(file), c.after) << c.before;
  }
}

// Each refused part would read back as something else: a break in the value starts a new line,
// "A=B" with value 1 would read as key A with value "B=1", a ']' ends the section name early, and
// a leading ';' makes the line a comment.
TEST_F(ProfileTest, WriteRefusesWhatWouldBreakTheFile) {
  std::string file = ini("[Game]\nA=1\n");
  // The first element spells out std::tuple so the list has a type to deduce; the bare braces
  // after it convert to that type.
  for (auto [sect, key, value] : {std::tuple{"Game", "A", "1\r\n[Evil]"}, {"Game", "A=B", "1"},
                                  {"Ga]me", "A", "1"}, {"Game\n", "A", "1"}, {"", "A", "1"},
                                  {"Game", "", "1"}, {"Game", ";A", "1"}}) {
    EXPECT_FALSE(plat::write_profile_string(sect, key, value, file)) << sect << key << value;
  }
  EXPECT_EQ(read_text(file), "[Game]\nA=1\n");
  // The folder is not created for the caller, so the write fails.
  EXPECT_FALSE(plat::write_profile_string("Game", "A", "1", folders_.program() + "nodir/x.ini"));
}

TEST_F(ProfileTest, OversizeFilesAreRefusedAndNeverRewritten) {
  // The key sits in the first 11 bytes, ahead of 1 MiB of filler, so getting the default 9 instead
  // of 5 shows the file is refused whole, not read up to a limit.
  std::string big = "[Game]\nA=5\n" + std::string(1u << 20, ';');
  std::string file = ini(big);
  std::string logged;
  // The sink holds a reference to the local string, so the previous sink must be back before this
  // test returns; the checks in between are EXPECTs, which do not leave early.
  auto previous = plat::set_log_sink([&](std::string_view l) { logged += l; });
  EXPECT_EQ(plat::profile_int("Game", "A", 9, file), 9);
  EXPECT_FALSE(plat::write_profile_string("Game", "A", "6", file));
  plat::set_log_sink(previous);
  EXPECT_NE(logged.find("game.ini"), std::string::npos);
  EXPECT_EQ(read_text(file).size(), big.size());
}

TEST_F(ProfileTest, BareNamesLiveInTheSystemFolder) {
  ASSERT_TRUE(plat::write_profile_string("SYSTEM", "ExePath", "/opt/hall", "qmtr.ini"));
  EXPECT_EQ(read_text(plat::system_folder() + "qmtr.ini"), "[SYSTEM]\r\nExePath=/opt/hall\r\n");
  char out[32];
  plat::profile_string("system", "exepath", "", out, sizeof out, "QMTR.INI");
  EXPECT_STREQ(out, "/opt/hall");
  // Deleting from a file that does not exist succeeds without creating it.
  EXPECT_TRUE(plat::write_profile_string("SYSTEM", "Gone", nullptr, "none.ini"));
  EXPECT_FALSE(test::file_exists(plat::system_folder() + "none.ini"));
}

// An empty name and "@" reach the same default value, and key paths match without case and with
// either slash. The value with outer blanks and quotes must come back unchanged, although a plain
// profile read trims blanks and drops matching quotes.
TEST_F(ProfileTest, RegistryStoreKeepsValuesExactly) {
  EXPECT_FALSE(plat::registry_get(".tvrep", ""));
  ASSERT_TRUE(plat::registry_set(".tvrep", "", "TavrelReplay"));
  ASSERT_TRUE(plat::registry_set("TavrelReplay\\Shell\\Open\\Command", "@", " \"x\" %1 "));
  ASSERT_TRUE(plat::registry_set("App/Settings", "Title", "A"));
  EXPECT_EQ(plat::registry_get(".TVREP", "@"), "TavrelReplay");
  EXPECT_EQ(plat::registry_get("TavrelReplay/Shell/Open/Command", ""), " \"x\" %1 ");
  EXPECT_EQ(plat::registry_get("App\\Settings", "title"), "A");
  EXPECT_TRUE(test::file_exists(folders_.config() + "registry.ini"));
}

}  // namespace profile_test
