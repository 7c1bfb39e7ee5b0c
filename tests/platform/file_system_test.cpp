#include "platform/file_system.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/folders.h"
#include "platform/log.h"
#include "platform/path.h"
#include "tests/support/special_files.h"
#include "tests/support/test_folders.h"

namespace file_system_test {

using test::file_exists;
using test::read_text;
using test::write_text;

std::vector<std::string> names(const std::vector<plat::fs::DirEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.name + (e.is_directory ? "/" : ""));
  return out;
}

TEST(PathTest, SeparatorsWalkGbkCharacters) {
  // 0x955C is one GBK character whose trail byte is '\'.
  struct Case {
    std::string in, slashes, name, parent;
  } cases[] = {
      {"a\\b\\c.ini", "a/b/c.ini", "c.ini", "a\\b\\"},
      {"dir/\x95\x5C.txt", "dir/\x95\x5C.txt", "\x95\x5C.txt", "dir/"},
      {"\x95\x5C\\x", "\x95\x5C/x", "x", "\x95\x5C\\"},
      {"plain", "plain", "plain", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plat::path::to_slashes(c.in), c.slashes) << c.in;
    EXPECT_EQ(plat::path::file_name(c.in), c.name) << c.in;
    EXPECT_EQ(plat::path::parent_folder(c.in), c.parent) << c.in;
  }
  EXPECT_EQ(plat::path::join("a/", "b"), "a/b");
  EXPECT_EQ(plat::path::join("a", "\\b"), "a/b");
  EXPECT_EQ(plat::path::join("\x95\x5C", "b"), "\x95\x5C/b");
}

TEST(PathTest, EmptyAndDrivePathsAreRefused) {
  for (const char* p : {"", "C:", "c:\\game\\x.ini", "Z:/x"}) {
    EXPECT_TRUE(plat::path::is_refused(p)) << p;
    EXPECT_FALSE(plat::resolve(p)) << p;
    EXPECT_FALSE(plat::fs::write_file_atomic(p, std::string_view("x"))) << p;
    EXPECT_FALSE(plat::fs::append_file(p, std::string_view("x"))) << p;
    EXPECT_FALSE(plat::fs::create_directories(p)) << p;
  }
  EXPECT_FALSE(plat::path::is_refused("/abs"));
  EXPECT_FALSE(plat::path::is_refused("rel/x:y"));
}

TEST(FoldersTest, OverridesAndSystemFolder) {
  test::TestFolders f;
  EXPECT_EQ(plat::folders().program, f.program());
  EXPECT_EQ(plat::folders().data, f.data());
  EXPECT_EQ(plat::folders().config, f.config());
  EXPECT_EQ(plat::system_folder(), f.config() + "system/");
  EXPECT_EQ(plat::folders().program_file, "tests_platform");
}

TEST(FoldersTest, ProgramFolderFromExecutableWithoutOverride) {
  test::TestFolders f;
  unsetenv("TAVREL_PROGRAM_DIR");
  plat::reload_folders();
  std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  EXPECT_EQ(plat::folders().program, exe.substr(0, exe.rfind('/') + 1));
}

class FileSystemTest : public ::testing::Test {
 protected:
  test::TestFolders folders_;
  std::string p(const std::string& rel) { return folders_.program() + rel; }
};

TEST_F(FileSystemTest, ResolveIgnoresAsciiCaseAndBackslashes) {
  write_text(p("Data/Skin/Button.PNG"), "png");
  EXPECT_EQ(plat::resolve(p("data\\SKIN\\button.png")), p("Data/Skin/Button.PNG"));
  EXPECT_EQ(plat::resolve(p("Data/./Skin/../Skin/BUTTON.png")), p("Data/Skin/Button.PNG"));
  EXPECT_FALSE(plat::resolve(p("data/skin/missing.png")));
  EXPECT_EQ(read_text(*plat::resolve(p("DATA/skin/button.png"))), "png");
}

TEST_F(FileSystemTest, ListingCacheFollowsTheFolder) {
  write_text(p("res/a.txt"), "a");
  EXPECT_FALSE(plat::resolve(p("res/NEW.TXT")));  // lists and caches res/
  write_text(p("res/new.txt"), "n");
  EXPECT_EQ(plat::resolve(p("res/NEW.TXT")), p("res/new.txt"));
}

TEST_F(FileSystemTest, ListingCacheNeverNamesAnEntryThatIsGone) {
  // A folder changed within one tick of its timestamp's clock keeps its
  // modification time; the test puts the time back to show that case.
  write_text(p("res/Old.txt"), "old");
  const auto before = std::filesystem::last_write_time(p("res"));
  EXPECT_EQ(plat::resolve(p("res/old.TXT")), p("res/Old.txt"));  // cached
  std::filesystem::rename(p("res/Old.txt"), p("res/OLD.TXT"));
  std::filesystem::last_write_time(p("res"), before);
  EXPECT_EQ(plat::resolve(p("res/old.TXT")), p("res/OLD.TXT"));
}

TEST_F(FileSystemTest, SeveralCaseVariantsTakeTheExactThenTheFirst) {
  write_text(p("dup/readme.txt"), "lower");
  write_text(p("dup/README.TXT"), "upper");
  std::vector<std::string> lines;
  auto previous = plat::set_log_sink([&](std::string_view l) { lines.emplace_back(l); });
  EXPECT_EQ(plat::resolve(p("dup/readme.txt")), p("dup/readme.txt"));
  EXPECT_EQ(plat::resolve(p("dup/ReadMe.txt")), p("dup/README.TXT"));  // byte order
  EXPECT_EQ(plat::resolve(p("dup/ReadMe.txt")), p("dup/README.TXT"));
  plat::set_log_sink(previous);
  EXPECT_EQ(lines.size(), 1u);  // logged once
}

// The program's log sink writes its file through this layer, so a lookup
// that logs must not still hold the listing cache when the sink runs, and a
// line the sink's own write logs must not wait for the sink.
TEST_F(FileSystemTest, ASinkWritingThroughTheLayerCanLogALookup) {
  write_text(p("dup/readme.txt"), "lower");
  write_text(p("dup/README.TXT"), "upper");
  write_text(p("logs/LAYER.LOG"), "");
  write_text(p("logs/Layer.log"), "");  // the sink's own name is ambiguous too
  auto previous = plat::set_log_sink([&](std::string_view l) {
    plat::fs::append_file(p("logs/layer.log"), std::string(l) + "\n");
  });
  EXPECT_EQ(plat::resolve(p("dup/ReadMe.txt")), p("dup/README.TXT"));
  plat::set_log_sink(previous);
  EXPECT_NE(read_text(p("logs/LAYER.LOG")).find("README.TXT"), std::string::npos);
}

TEST_F(FileSystemTest, ReadFileHonoursTheCap) {
  write_text(p("ten.bin"), "0123456789");
  EXPECT_FALSE(plat::fs::read_file(p("ten.bin"), 9));
  auto bytes = plat::fs::read_file(p("TEN.BIN"), 10);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "0123456789");
  EXPECT_FALSE(plat::fs::read_file(p("missing.bin")));
  EXPECT_FALSE(plat::fs::read_file(folders_.program()));  // a folder is not a file
}

TEST_F(FileSystemTest, AtomicWriteReplacesKeepsModeAndLeavesNoTemporary) {
  write_text(p("cfg/game.ini"), "old");
  chmod(p("cfg/game.ini").c_str(), 0640);
  ASSERT_TRUE(plat::fs::write_file_atomic(p("CFG\\Game.ini"), std::string_view("new\r\nline")));
  EXPECT_EQ(read_text(p("cfg/game.ini")), "new\r\nline");  // binary: CRLF stays
  struct stat st;
  ASSERT_EQ(stat(p("cfg/game.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(names(plat::fs::list_dir(p("cfg"))), std::vector<std::string>{"game.ini"});
}

// A simulated full disk: every way of writing a file under the folder fails
// and leaves the old file whole; reads, and writes elsewhere, go on; an empty
// folder ends it.
TEST_F(FileSystemTest, AFullDiskRefusesEveryWriteUnderItsFolder) {
  write_text(p("full/game.ini"), "old");
  write_text(p("fullness.txt"), "a sibling whose name starts alike");
  plat::fs::simulate_full_disk(p("FULL"));
  EXPECT_FALSE(plat::fs::write_file_atomic(p("full/game.ini"), std::string_view("new")));
  EXPECT_FALSE(plat::fs::append_file(p("full/game.ini"), std::string_view("more")));
  {
    auto file = plat::fs::open(p("full/shot.jpg"), plat::fs::OpenMode::write);
    ASSERT_NE(file, nullptr);  // a file can still be made; it takes no byte
    EXPECT_EQ(file->write("abc", 3), 0u);
  }
  EXPECT_EQ(read_text(p("full/game.ini")), "old");
  EXPECT_EQ(names(plat::fs::list_dir(p("full"))), (std::vector<std::string>{"game.ini", "shot.jpg"}));
  EXPECT_TRUE(plat::fs::write_file_atomic(p("fullness.txt"), std::string_view("b")));
  EXPECT_EQ(read_text(p("fullness.txt")), "b");
  plat::fs::simulate_full_disk("");
  EXPECT_TRUE(plat::fs::write_file_atomic(p("full/game.ini"), std::string_view("new")));
  EXPECT_EQ(read_text(p("full/game.ini")), "new");
}

TEST_F(FileSystemTest, FailedAtomicWriteKeepsTheOldFileWhole) {
  write_text(p("keep.ini"), "old content");
  // A file-size limit makes the write of the temporary file fail part way.
  rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool written = plat::fs::write_file_atomic(p("keep.ini"), std::string(10000, 'x'));
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous_handler);
  EXPECT_FALSE(written);
  EXPECT_EQ(read_text(p("keep.ini")), "old content");
  EXPECT_EQ(names(plat::fs::list_dir(folders_.program())), std::vector<std::string>{"keep.ini"});
}

TEST_F(FileSystemTest, NewFileKeepsCallersSpellingBelowExistingFolders) {
  std::filesystem::create_directories(p("Replays"));
  ASSERT_TRUE(plat::fs::write_file_atomic(p("replays/Game1.Rep"), std::string_view("r")));
  EXPECT_EQ(read_text(p("Replays/Game1.Rep")), "r");
  // A missing folder is not made by a file write.
  EXPECT_FALSE(plat::fs::write_file_atomic(p("nofolder/x.txt"), std::string_view("x")));
  ASSERT_TRUE(plat::fs::create_directories(p("REPLAYS/2024/Jan")));
  EXPECT_TRUE(std::filesystem::is_directory(p("Replays/2024/Jan")));
}

TEST_F(FileSystemTest, AppendAddsToTheEnd) {
  ASSERT_TRUE(plat::fs::append_file(p("log.txt"), std::string_view("one\r\n")));
  ASSERT_TRUE(plat::fs::append_file(p("LOG.txt"), std::string_view("two\r\n")));
  EXPECT_EQ(read_text(p("log.txt")), "one\r\ntwo\r\n");
}

TEST_F(FileSystemTest, OpenModes) {
  using plat::fs::OpenMode;
  EXPECT_EQ(plat::fs::open(p("none.bin"), OpenMode::read), nullptr);
  EXPECT_EQ(plat::fs::open(p("none.bin"), OpenMode::read_write), nullptr);
  EXPECT_EQ(plat::fs::open(folders_.program(), OpenMode::read), nullptr);
  {
    auto f = plat::fs::open(p("f.bin"), OpenMode::write);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->write("abcdef", 6), 6u);
  }
  {
    auto f = plat::fs::open(p("F.BIN"), OpenMode::read_write);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->size(), 6);
    ASSERT_TRUE(f->seek(2));
    EXPECT_EQ(f->write("XY", 2), 2u);
    EXPECT_EQ(f->tell(), 4);
    ASSERT_TRUE(f->seek(-1, plat::fs::Whence::end));
    char c = 0;
    EXPECT_EQ(f->read(&c, 1), 1u);
    EXPECT_EQ(c, 'f');
    EXPECT_EQ(f->read(&c, 1), 0u);
  }
  {
    auto f = plat::fs::open(p("f.bin"), OpenMode::read_append);
    ASSERT_NE(f, nullptr);
    f->seek(0);
    f->write("!", 1);  // appends whatever the position
  }
  EXPECT_EQ(read_text(p("f.bin")), "abXYef!");
}

TEST_F(FileSystemTest, ListDirIsSortedAndFlagsFolders) {
  write_text(p("d/b.txt"), "bb");
  write_text(p("d/A.txt"), "a");
  std::filesystem::create_directories(p("d/sub"));
  auto entries = plat::fs::list_dir(p("D"));
  EXPECT_EQ(names(entries), (std::vector<std::string>{"A.txt", "b.txt", "sub/"}));
  EXPECT_EQ(entries[1].size, 2u);
  EXPECT_TRUE(plat::fs::list_dir(p("missing")).empty());
}

TEST_F(FileSystemTest, ReadOnlyProgramFolderWritesToTheOverlay) {
  write_text(p("game.ini"), "original");
  write_text(p("logs/today.log"), "a\n");
  write_text(p("skins/x.png"), "x");
  folders_.make_program_folder_read_only();

  ASSERT_TRUE(plat::fs::write_file_atomic(p("Game.ini"), std::string_view("changed")));
  EXPECT_EQ(read_text(p("game.ini")), "original");
  EXPECT_EQ(read_text(folders_.data() + "Game.ini"), "changed");
  auto read = plat::fs::read_file(p("game.ini"));  // the overlay comes first
  ASSERT_TRUE(read);
  EXPECT_EQ(std::string(read->begin(), read->end()), "changed");

  // An append starts from the program folder's content, in the overlay's
  // copy of the folder.
  ASSERT_TRUE(plat::fs::append_file(p("logs/today.log"), std::string_view("b\n")));
  EXPECT_EQ(read_text(p("logs/today.log")), "a\n");
  EXPECT_EQ(read_text(folders_.data() + "logs/today.log"), "a\nb\n");

  ASSERT_TRUE(plat::fs::create_directories(p("replays")));
  EXPECT_TRUE(std::filesystem::is_directory(folders_.data() + "replays"));
  EXPECT_TRUE(plat::fs::is_directory(p("replays")));
  EXPECT_EQ(names(plat::fs::list_dir(p(""))),
            (std::vector<std::string>{"Game.ini", "game.ini", "logs/", "replays/", "skins/"}));

  EXPECT_TRUE(plat::fs::remove_file(p("game.ini")));  // the overlay's copy
  EXPECT_FALSE(plat::fs::remove_file(p("skins/x.png")));
  EXPECT_TRUE(file_exists(p("skins/x.png")));
  EXPECT_EQ(read_text(*plat::resolve(p("game.ini"))), "original");
}

TEST_F(FileSystemTest, GbkNamesAreUtf8OnDisk) {
  // "\xC4\xE3" is the GBK form of U+4F60, E4 BD A0 in UTF-8.
  ASSERT_TRUE(plat::fs::write_file_atomic(p("\xC4\xE3.ini"), std::string_view("x")));
  EXPECT_EQ(read_text(p("\xE4\xBD\xA0.ini")), "x");
  // A name with no GBK form (U+AC00) or that is not UTF-8 is left out.
  write_text(p("\xEA\xB0\x80.txt"), "k");
  write_text(p("\xFF.txt"), "f");
  std::vector<std::string> lines;
  auto previous = plat::set_log_sink([&](std::string_view l) { lines.emplace_back(l); });
  EXPECT_EQ(names(plat::fs::list_dir(folders_.program())), std::vector<std::string>{"\xC4\xE3.ini"});
  plat::set_log_sink(previous);
  EXPECT_EQ(lines.size(), 2u);
  EXPECT_FALSE(plat::fs::exists(p("\xFF.txt")));  // not GBK text: no file by that name
}

TEST_F(FileSystemTest, RenameMovesWithinTheTree) {
  write_text(p("a.tmp"), "data");
  ASSERT_TRUE(plat::fs::rename_file(p("A.TMP"), p("b.rep")));
  EXPECT_FALSE(file_exists(p("a.tmp")));
  EXPECT_EQ(read_text(p("b.rep")), "data");
}

// Whatever stands where a file is expected but is none (a named pipe, a
// folder, a device, a socket) is refused by every way of opening it, without
// waiting for a writer or reading a device's endless bytes, and is left as it
// was; a link to a regular file is still that file.
TEST_F(FileSystemTest, OnlyRegularFilesAreOpenedAndNothingWaits) {
  using plat::fs::OpenMode;
  using test::SpecialFile;
  for (SpecialFile kind :
       {SpecialFile::fifo, SpecialFile::folder, SpecialFile::device, SpecialFile::socket}) {
    SCOPED_TRACE(test::NameOf(kind));
    const std::string path = p("special" + std::to_string(int(kind)) + ".ini");
    ASSERT_TRUE(test::MakeSpecialFile(path, kind));
    EXPECT_TRUE(plat::fs::exists(path));
    EXPECT_TRUE(test::ReturnsWithoutWaiting(path, [&] {
      EXPECT_FALSE(plat::fs::read_file(path));
      for (OpenMode mode : {OpenMode::read, OpenMode::read_write, OpenMode::write,
                            OpenMode::append, OpenMode::read_write_truncate, OpenMode::read_append})
        EXPECT_EQ(plat::fs::open(path, mode), nullptr) << int(mode);
      EXPECT_FALSE(plat::fs::append_file(path, std::string_view("line\r\n")));
    }));
    EXPECT_TRUE(test::IsSpecialFile(path, kind));
    if (kind == SpecialFile::fifo) {
      // Nobody reads the pipe: a writer that will not wait finds no reader.
      const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      EXPECT_LT(writer, 0);
      if (writer >= 0) ::close(writer);
    }
  }
  write_text(p("real.ini"), "[a]\r\n");
  ASSERT_EQ(symlink(p("real.ini").c_str(), p("linked.ini").c_str()), 0);
  const auto bytes = plat::fs::read_file(p("LINKED.INI"));
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "[a]\r\n");
  EXPECT_TRUE(plat::fs::append_file(p("linked.ini"), std::string_view("b=1\r\n")));
  EXPECT_EQ(read_text(p("real.ini")), "[a]\r\nb=1\r\n");
}

}  // namespace file_system_test
