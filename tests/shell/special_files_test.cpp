// Each kind of file the program reads whole (a replay, a skin pack, a
// picture, an ini file) given as something that is no regular file: a named
// pipe, a folder, a device.  None holds the program; each is refused with the
// line a file of that kind that cannot be read leaves, and stays as it was
// (a settings file is neither read nor replaced).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine_log.h"
#include "platform/gbk.h"
#include "platform/profile.h"
#include "shell/replay_formats.h"
#include "tests/shell/replay_test_app.h"
#include "tests/support/default_skin_table_wnd.h"
#include "tests/support/pack_writer.h"
#include "tests/support/png_writer.h"
#include "tests/support/special_files.h"
#include "tests/support/temp_folder.h"
#include "tests/support/widget_test_bed.h"

namespace special_files_test {

using test::SpecialFile;

// Where a kind's refusal is written.
enum class Log { game, run, layer };

struct Kind {
  const char* name;
  const char* file;  // the entry's name
  Log log;
  // The line (GBK) that a refused entry at `path` read under `tag` leaves.
  std::function<std::string(const std::string& path, const std::string& tag)> refusal;
  // Writes a good file of the kind.
  std::function<void(const std::string& path)> write;
  // Reads the entry as the program does; true when it was taken.
  std::function<bool(const std::string& path, const std::string& tag)> read;
};

class SpecialFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const std::vector<uint8_t>& pack : test::DefaultSkinPacks())
      bed.root()->LoadPackMemory(pack.data(), uint32_t(pack.size()));
    replay = bed.Add(new CReplayFormat1(app));
  }

  std::string LogText(Log log) {
    const std::string program = bed.platform().folders().program();
    switch (log) {
      case Log::game:
        return test::read_text(program + GameLogFileName());
      case Log::run:
        return test::read_text(program + "GameRun.log");
      case Log::layer: {
        std::string all;
        for (const std::string& line : bed.platform().log_lines()) all += line + "\n";
        return plat::gbk::to_utf8(all);
      }
    }
    return {};
  }

  std::vector<Kind> Kinds() {
    return {
        {"replay", "game.tvrep", Log::game,
         [](const std::string& path, const std::string&) { return "文件" + path + " 打开失败!"; },
         [this](const std::string& path) {
           test::WriteReplayFile(app, bed.platform().clock(), {0, 100}, path);
         },
         [this](const std::string& path, const std::string&) { return replay->LoadFile(path); }},
        {"skin pack", "common.wzr", Log::game,
         [](const std::string& path, const std::string&) { return "资源包" + path + "加载失败!"; },
         [](const std::string& path) {
           const std::vector<uint8_t> pack = test::PackWriter().add("a.imge", ".png", "aaaa").build();
           test::write_text(path, std::string(pack.begin(), pack.end()));
         },
         [this](const std::string& path, const std::string&) {
           return bed.root()->LoadPackFile(path.c_str()) > 0;
         }},
        // A character picture from the hall's folder, as the side bar and
        // the table window take one.
        {"picture", "48x48.png", Log::run,
         [](const std::string&, const std::string& tag) {
           return "res \"" + tag + "\" does not exists!";
         },
         [](const std::string& path) {
           const uint8_t bgra[4 * 4] = {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 9, 9, 9, 255};
           ASSERT_TRUE(test::WritePng(path, bgra, 2, 2));
         },
         [this](const std::string& path, const std::string& tag) {
           bed.root()->RegisterResourceFile(path.c_str(), tag.c_str());
           return bed.root()->LoadResource(tag.c_str(), 0).image != nullptr;
         }},
        // The game's own settings: read, and written back as the game does
        // at its end.  A file that cannot be read is never replaced.
        {"ini", "vrsk.ini", Log::layer,
         [](const std::string& path, const std::string&) {
           return path + " is larger than 1048576 bytes or unreadable; its settings are not used";
         },
         [](const std::string& path) { test::write_text(path, "[GAMESET]\r\nSound=5\r\n"); },
         [](const std::string& path, const std::string&) {
           const bool read = plat::profile_int("GAMESET", "Sound", -7, path) == 5;
           const bool written = plat::write_profile_string("GAMESET", "Music", "1", path);
           EXPECT_EQ(read, written);
           return read;
         }},
    };
  }

  test::WidgetTestBed bed{640, 480};
  test::ReplayApp app;
  CReplayFormat1* replay = nullptr;
};

TEST_F(SpecialFilesTest, OnlyRegularFilesAreReadAndNothingWaits) {
  const std::string root = bed.platform().folders().root() + "/";
  int n = 0;
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.name);
    // A regular file of the kind is read, with no refusal.
    {
      const std::string folder = root + "regular" + std::to_string(++n) + "/";
      ASSERT_TRUE(plat::fs::create_directories(folder));
      const std::string path = folder + kind.file;
      const std::string tag = "Character" + std::to_string(n) + "Type2";
      kind.write(path);
      EXPECT_TRUE(kind.read(path, tag));
      EXPECT_EQ(LogText(kind.log).find(plat::gbk::to_utf8(kind.refusal(path, tag))),
                std::string::npos);
    }
    for (SpecialFile special : {SpecialFile::fifo, SpecialFile::folder, SpecialFile::device}) {
      SCOPED_TRACE(test::NameOf(special));
      const std::string folder = root + "special" + std::to_string(++n) + "/";
      ASSERT_TRUE(plat::fs::create_directories(folder));
      const std::string path = folder + kind.file;
      const std::string tag = "Character" + std::to_string(n) + "Type2";
      ASSERT_TRUE(test::MakeSpecialFile(path, special));
      bool taken = true;
      EXPECT_TRUE(test::ReturnsWithoutWaiting(path, [&] { taken = kind.read(path, tag); }));
      EXPECT_FALSE(taken);
      EXPECT_NE(LogText(kind.log).find(plat::gbk::to_utf8(kind.refusal(path, tag))),
                std::string::npos);
      EXPECT_TRUE(test::IsSpecialFile(path, special));
    }
  }
}

}  // namespace special_files_test
