/*
 * Checks the shell's small helpers: text and colour parsing, the machine id, the hall's folder,
 * and the resources and sounds built into the program. The pure text helpers run over tables of
 * inputs and results. The machine id and folder tests go through a fixture that sets up a headless
 * platform, writes keys of the SYSTEM section of qmtr.ini, and then asks the helper what it makes
 * of them. The sound test needs an output device to be set before anything plays, and takes it
 * away again before the device is destroyed.
 */
#include "shell/platform_helpers.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/audio_device.h"
#include "platform/folders.h"
#include "platform/ico_reader.h"
#include "platform/recording_audio_device.h"
#include "platform/profile.h"
#include "platform/system_info.h"
#include "shell/program_resources.h"
#include "tests/support/headless_platform.h"

namespace platform_helpers_test {

// From 100 on, each threshold is twice the one before, up to 26214400 = 100 * 2^18. The lowest int
// is written as -2147483647 - 1 because 2147483648 does not fit an int literal.
TEST(WealthTitleTest, EachThresholdAndItsNeighbours) {
  struct Case {
    int silver;
    const char* title;
  } cases[] = {
      {-2147483647 - 1, "负债"}, {-1, "负债"},          {0, "待业"},          {99, "待业"},
      {100, "临时工"},           {199, "临时工"},       {200, "合同工"},      {400, "正式工"},
      {800, "副主管"},           {1600, "主管"},        {3200, "副经理"},     {6400, "经理"},
      {12800, "副总经理"},       {25600, "总经理"},     {51200, "副总裁"},    {102400, "总裁"},
      {204800, "董事"},          {409600, "副董事长"},  {819200, "董事长"},   {1638400, "富豪"},
      {3276800, "大富豪"},       {6553600, "超级富豪"}, {13107200, "超级大富豪"},
      {26214399, "超级大富豪"},  {26214400, "世界首富"}, {2147483647, "世界首富"},
  };
  for (const Case& c : cases) {
    char out[32];
    EXPECT_STREQ(GetWealthTitle(c.silver, out), c.title) << c.silver;
  }
}

// Red is the low byte of the result and blue the third, so "1 2 3" gives 0x030201. In "256 511 -1"
// the low bytes are 0, 255 and 255, which gives 0xFFFF00.
TEST(ParseRgbTextTest, Table) {
  struct Case {
    const char* text;
    uint32_t want;
  } cases[] = {
      {"", 0x123456},             // the default
      {"7", 0x070707},            // one number is all three
      {"255 0 0", 0x0000FF},
      {"1 2 3", 0x030201},
      {"1 2", 0x020201},          // blue reads green's text again
      {"256 511 -1", 0xFF'FF00},  // low 8 bits of each
      {"1   2    3  ", 0x030201},  // extra blanks
      {"99999999999999999999 0 0", 0x0000FF},  // saturates, no overflow
  };
  for (const Case& c : cases) EXPECT_EQ(ParseRgbText(c.text, 0x123456), c.want) << c.text;
  EXPECT_EQ(ParseRgbText(nullptr, 5u), 5u);
}

TEST(TrimBlanksTest, OnlyBlanksAtBothEnds) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"", ""}, {"   ", ""}, {"  a b  ", "a b"}, {"\tx ", "\tx"}, {"abc", "abc"}};
  // The text is trimmed in its own buffer and that same pointer comes back. A tab is not a blank
  // here: "\tx " loses only its last character.
  for (const Case& c : cases) {
    char buffer[32];
    std::strcpy(buffer, c.in);
    EXPECT_EQ(TrimBlanks(buffer), buffer);
    EXPECT_STREQ(buffer, c.out) << '"' << c.in << '"';
  }
}

TEST(SplitAtBarTest, Table) {
  struct Case {
    const char* text;
    int max;
    std::vector<std::string> fields;
    const char* rest;  // null: none
  } cases[] = {
      {"", 4, {""}, nullptr},
      {"a|b|c", 4, {"a", "b", "c"}, nullptr},
      {"a|b|", 4, {"a", "b", ""}, nullptr},
      {"a|b|c", 2, {"a", "b"}, "c"},
      {"a|b|c|d", 1, {"a"}, "b|c|d"},
      {"a|b", 2, {"a", "b"}, nullptr},
      {"|", 1, {""}, ""},
  };
  for (const Case& c : cases) {
    char text[64];
    std::strcpy(text, c.text);
    char* parts[8] = {};
    // A pointer that is neither null nor usable, so a null found afterwards must have been written
    // by SplitAtBar.
    char* rest = reinterpret_cast<char*>(1);
    int n = SplitAtBar(text, parts, c.max, &rest);
    ASSERT_EQ(n, static_cast<int>(c.fields.size())) << c.text;
    for (int i = 0; i < n; ++i) EXPECT_EQ(parts[i], c.fields[i]) << c.text;
    // A null rest means that the text ran out, while an empty one means that a bar was the last
    // thing consumed: "a|b" with max 2 gives null, "|" with max 1 gives "".
    if (c.rest)
      EXPECT_STREQ(rest, c.rest) << c.text;
    else
      EXPECT_EQ(rest, nullptr) << c.text;
  }
}

TEST(SplitAtBarTest, MaxBelowOneOrNoTextWritesNothing) {
  char text[] = "a|b";
  char* parts[2] = {nullptr, nullptr};
  char* rest = text;
  EXPECT_EQ(SplitAtBar(text, parts, 0, &rest), 0);
  EXPECT_EQ(SplitAtBar(text, parts, -3, &rest), 0);
  EXPECT_EQ(parts[0], nullptr);
  // The bar is still in place, so a refused call has not cut the caller's text either.
  EXPECT_STREQ(text, "a|b");
  EXPECT_EQ(SplitAtBar(nullptr, parts, 2, &rest), 0);
  EXPECT_EQ(rest, nullptr);
}

class SharedIniTest : public ::testing::Test {
 protected:
  test::HeadlessPlatform platform_;
  // ASSERT_TRUE returns only from this helper: a failed write marks the test as failed, but its
  // body goes on.
  void set(const char* key, const char* value) {
    ASSERT_TRUE(plat::write_profile_string("SYSTEM", key, value, "qmtr.ini"));
  }
  std::string machine_id() {
    char out[32];
    // The filler keeps leftover zeros from passing for a terminator. GetMachineUniqueID is given
    // no size, so 31 characters and a NUL are the most it may write here.
    std::memset(out, 'X', sizeof out);
    GetMachineUniqueID(out);
    EXPECT_LT(std::strlen(out), 32u);
    return out;
  }
};

// A 22nd address would need 132 bytes, so bytes 126 and 127 stay untouched although they lie
// inside the stated size. The array is two bytes longer than that size, to show a write past it.
TEST_F(SharedIniTest, ReadEthernetAddressesWritesOnlyWholeAddresses) {
  std::vector<plat::EthernetAddress> list(30, plat::EthernetAddress{1, 2, 3, 4, 5, 6});
  plat::set_ethernet_addresses(list);
  uint8_t buffer[130];
  std::memset(buffer, 0xEE, sizeof buffer);
  EXPECT_EQ(ReadEthernetAddresses(buffer, 128), 21);  // 21 * 6 = 126
  EXPECT_EQ(buffer[125], 6);
  EXPECT_EQ(buffer[126], 0xEE);
  EXPECT_EQ(buffer[128], 0xEE);
  // No list at all gives -1, which a caller can tell from a count.
  plat::set_ethernet_addresses(std::nullopt);
  EXPECT_EQ(ReadEthernetAddresses(buffer, 128), -1);
}

TEST_F(SharedIniTest, MachineIdFromAdapters) {
  plat::set_ethernet_addresses(std::vector<plat::EthernetAddress>{
      {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}, {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}});
  set("UniqueID", "from-the-ini");
  // 31 hex digits of the zero-filled 128-byte buffer.
  EXPECT_EQ(machine_id(), "001a2b3c4d5eaabbccddeeff0000000");
}

TEST_F(SharedIniTest, MachineIdFromTheIniTrimmedAndCut) {
  set("UniqueID", "\"  abc  \"");
  // The quotes are gone and so are the blanks inside them. A longer value is cut to 31 characters,
  // which leaves room for the NUL.
  EXPECT_EQ(machine_id(), "abc");
  set("UniqueID", std::string(40, 'z').c_str());
  EXPECT_EQ(machine_id(), std::string(31, 'z'));
}

TEST_F(SharedIniTest, NewMachineIdIsStoredAndReadAgain) {
  // With no id stored, one of 30 hex digits is made and written to the ini, and the second call
  // returns that same id. A value of nothing but blanks counts as none, so it is replaced by a new
  // one.
  std::string first = machine_id();
  EXPECT_EQ(first.size(), 30u);
  EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(plat::profile_value("SYSTEM", "UniqueID", "qmtr.ini"), first);
  EXPECT_EQ(machine_id(), first);
  set("UniqueID", "   ");
  std::string second = machine_id();
  EXPECT_EQ(second.size(), 30u);
  EXPECT_NE(second, first);
}

TEST_F(SharedIniTest, HallFolderFromExePath) {
  set("ExePath", "/opt/游戏大厅/bin/hall");
  EXPECT_EQ(GetHallExePath(), "/opt/游戏大厅/bin/hall");
  // The folder keeps its last slash, because GetAdvertDomainFile appends its relative part
  // directly, backslashes included.
  EXPECT_EQ(GetHallFolder(), "/opt/游戏大厅/bin/");
  EXPECT_EQ(GetAdvertDomainFile(), "/opt/游戏大厅/bin/Share\\advert\\domain.dat");
  EXPECT_TRUE(HallExePathUsable());
  // The path is kept between calls, but a write of the ini is seen at once.
  set("ExePath", "/srv/hall/hall");
  EXPECT_EQ(GetHallExePath(), "/srv/hall/hall");
  EXPECT_EQ(GetHallFolder(), "/srv/hall/");
}

TEST_F(SharedIniTest, UnusableExePathGivesTheProgramFolder) {
  // The null entry takes the key out of the ini. The last two texts have no '/' at which a folder
  // could be cut off.
  for (const char* exe : {static_cast<const char*>(nullptr), "", "C:\\Hall\\hall.exe", "hall"}) {
    if (exe)
      set("ExePath", exe);
    else
      ASSERT_TRUE(plat::write_profile_string("SYSTEM", "ExePath", nullptr, "qmtr.ini"));
    EXPECT_EQ(GetHallFolder(), plat::folders().program) << (exe ? exe : "(missing)");
    EXPECT_FALSE(HallExePathUsable());
    EXPECT_EQ(GetAdvertDomainFile(), plat::folders().program + "Share\\advert\\domain.dat");
  }
}

TEST(IntToTextTest, Decimal) {
  EXPECT_EQ(IntToText(0), "0");
  // The lowest int has no positive counterpart, so a conversion that negates first would overflow
  // on it.
  EXPECT_EQ(IntToText(-2147483647 - 1), "-2147483648");
}

TEST(ProgramResourceTest, SoundsAndIconAreCompiledIn) {
  for (int id = 29010; id <= 29015; ++id) {
    auto wav = FindProgramResource("sound", id);
    // A plain WAVE header takes 44 bytes, so a larger resource has sound data too. Bytes 4 to 7
    // hold a length, which is why the tags are read at 0 and 8.
    ASSERT_GT(wav.size(), 44u) << id;
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 12), "WAVE");
  }
  EXPECT_TRUE(FindProgramResource("sound", 29016).empty());
  // The kind is part of the key: 29010 exists as a sound but not as an icon.
  EXPECT_TRUE(FindProgramResource("icon", 29010).empty());
  auto icon = FindProgramResource("icon", 128);
  ASSERT_GT(icon.size(), 6u);
  auto decoded = plat::read_icon(icon);
  EXPECT_TRUE(decoded.has_value());
}

TEST(PlaySoundResourceTest, PlaysKnownSoundsOnceAndRefusesOthers) {
  test::HeadlessPlatform platform;
  auto device = std::make_unique<plat::RecordingAudioDevice>(true);
  EXPECT_EQ(PlaySoundResource(29010, 0), 0);  // no device yet
  SetSoundOutput(device.get());
  // Empties the journal, so that the next look at it shows only what the refused id caused.
  platform.take_journal();
  EXPECT_EQ(PlaySoundResource(29009, 0), 0);
  EXPECT_TRUE(platform.take_journal().empty());
  for (int id = 29010; id <= 29015; ++id) EXPECT_EQ(PlaySoundResource(id, 0), 1) << id;
  auto plays = platform.take_journal();
  EXPECT_FALSE(plays.empty());
  for (const auto& e : plays) EXPECT_EQ(e.kind, plat::JournalKind::sound);
  // Once ended, a sound is freed when the next one starts.
  EXPECT_EQ(device->stream_count(), 6u);
  // After five seconds all six sounds have ended. Starting another frees them and leaves one
  // stream, its own.
  platform.clock().advance(5000);
  EXPECT_EQ(PlaySoundResource(29012, 0), 1);
  EXPECT_EQ(device->stream_count(), 1u);
  // The output was set as a raw pointer, so it is cleared before device goes out of scope.
  SetSoundOutput(nullptr);
}

}  // namespace platform_helpers_test
