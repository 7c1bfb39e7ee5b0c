/*
 * Checks how resources from loose files, pack files and packs in memory become entries, and when
 * their bytes are read, kept or given up. The tests write small files or build packs with
 * PackWriter, register them with a CResourceModule, and look them up by a key made of base name
 * and category. Failures are followed into the daily log and through a GameCore's posted reports.
 * The pack readers are also tested on their own, without a module. Folders and clock belong to the
 * headless platform, so the log's name is known in advance.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/game_core.h"
#include "engine/core/resource_module.h"
#include "engine/core/resource_pack.h"
#include "platform/gbk.h"
#include "platform/manual_clock.h"
#include "tests/support/pack_writer.h"
#include "tests/support/headless_platform.h"

namespace resource_module_test {

// The platform starts at this date, which gives the log its name, Game20150103.log. A change here
// needs the same change in DailyLog.
const plat::LocalTime kDate{2015, 1, 3, 9, 5, 7, 0, 6};

// Takes the length from the entry, not from a NUL, so a wrong size shows up. A missing entry
// becomes a readable "<null>" instead of a crash.
std::string Text(const ResourceEntry* e) {
  return e ? std::string(reinterpret_cast<const char*>(e->data.get()), e->size) : "<null>";
}

class ResourceTest : public ::testing::Test {
 protected:
  std::string Dir(const std::string& name) {
    const std::string dir = folders_.root() + name + "/";
    std::filesystem::create_directories(dir);
    return dir;
  }
  std::string DailyLog() const { return test::read_text(folders_.program() + "Game20150103.log"); }
  // Listing the folder opens a descriptor of its own. It is part of every count, so two counts can
  // still be compared.
  static size_t OpenDescriptors() {
    return size_t(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                std::filesystem::directory_iterator()));
  }

  // Must stay first: folders_ and clock_ refer into it, and the module is destroyed before it.
  test::HeadlessPlatform platform_{{0, kDate, 1}};
  test::TestFolders& folders_ = platform_.folders();
  plat::ManualClock& clock_ = platform_.clock();
  CResourceModule module_;
};

TEST_F(ResourceTest, FilesAreNamedByCategoryAndReadLazily) {
  const std::string dir = Dir("skin");
  test::write_text(dir + "back.PNG", "png-bytes");
  test::write_text(dir + "notes.dat", "n");
  NameKey key;
  ASSERT_EQ(module_.RegisterFile(&key, dir + "back.PNG", nullptr), 1);
  // The key uses the category in place of the extension, so the name back.png finds nothing.
  EXPECT_EQ(key, MakeNameKey("back.imge"));
  EXPECT_EQ(module_.HasEntry(MakeNameKey("back.png")), 0);

  // An extension with no category keeps its own name as the category.
  ASSERT_EQ(module_.RegisterFile(&key, dir + "notes.dat", nullptr), 1);
  EXPECT_EQ(key, MakeNameKey("notes.dat"));

  // Nothing is read until first use; then size and a trailing NUL.
  test::write_text(dir + "back.PNG", "png-bytes-changed");
  const ResourceEntry* e = module_.GetData(MakeNameKey("back.imge"));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(Text(e), "png-bytes-changed");
  EXPECT_EQ(e->data[e->size], 0);
  // The file on disk ends in .PNG, yet the entry carries the hash of the lower-case form.
  EXPECT_EQ(e->extension_hash, NameHash(".png"));
  EXPECT_EQ(e->category_hash, NameHash(".imge"));
  EXPECT_EQ(module_.GetData(MakeNameKey("notes.dat"))->category_hash, NameHash(".dat"));
  // Read once, kept: later changes of the file are not seen.
  test::write_text(dir + "back.PNG", "x");
  EXPECT_EQ(Text(module_.GetData(MakeNameKey("back.imge"))), "png-bytes-changed");

  // The alias replaces the base name, while the category still comes from the file. The same file
  // can thus stand under two keys.
  ASSERT_EQ(module_.RegisterFile(&key, dir + "back.PNG", "alias"), 1);
  EXPECT_EQ(key, MakeNameKey("alias.imge"));
  // The file must exist at registration, even though its contents are read later.
  EXPECT_EQ(module_.RegisterFile(&key, dir + "missing.png", nullptr), 0);
  EXPECT_EQ(module_.HasEntry(MakeNameKey("missing.imge")), 0);
  module_.RemoveByPath(dir + "back.PNG");
  EXPECT_EQ(module_.HasEntry(MakeNameKey("back.imge")), 0);
  EXPECT_EQ(module_.GetDataPointer(MakeNameKey("back.imge")), nullptr);
}

TEST_F(ResourceTest, ClassifyAndCategoryTables) {
  // The name's new ending and the category are separate answers and can differ: .txt turns "a"
  // into "a.text", but its category stays .txt, and .wzi gives .ini and .wzi.
  struct Case {
    const char* ext;
    const char* named;
    int known;
    const char* category;
  };
  // The upper-case .PNG is unknown here, although RegisterFile accepts back.PNG as an image.
  // Folding the case is therefore not the classifier's work.
  const Case cases[] = {{".jpeg", "a.imge", 1, ".imge"},  {".sound", "a.sound", 1, ".sound"},
                        {".mid", "a.sound", 1, ".sound"}, {".txt", "a.text", 1, ".txt"},
                        {".wzi", "a.ini", 1, ".wzi"},     {".rmvb", "a.vedio", 1, ".vedio"},
                        {".cgi", "a.http", 1, ".http"},   {".PNG", "a.PNG", 0, ".PNG"},
                        {"", "a", 0, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ext);
    // The classifier changes the name in place, so each case starts from a fresh one.
    std::string name = "a";
    EXPECT_EQ(ClassifyExtension(name, c.ext), c.known);
    EXPECT_EQ(name, c.named);
    EXPECT_EQ(GetCategoryOfExtension(NameHash(c.ext)), NameHash(c.category));
  }
}

TEST_F(ResourceTest, FoldersAreNotWalkedRecursivelyAndHoldNoDescriptors) {
  const std::string dir = Dir("folder");
  test::write_text(dir + "one.png", "1");
  test::write_text(dir + "two.wav", "2");
  test::write_text(dir + "sub/three.png", "3");
  // The result counts the files registered: one.png and two.wav, but not the file in sub.
  EXPECT_EQ(module_.RegisterFolder(dir), 2);
  EXPECT_EQ(module_.HasEntry(MakeNameKey("one.imge")), 1);
  EXPECT_EQ(module_.HasEntry(MakeNameKey("two.sound")), 1);
  EXPECT_EQ(module_.HasEntry(MakeNameKey("three.imge")), 0);

  const std::string many = Dir("many");
  for (int i = 0; i < 300; ++i) test::write_text(many + "f" + std::to_string(i) + ".png", "x");
  // Counted before registering 300 files. An equal count afterwards shows that no file is held
  // open while it waits to be read.
  const size_t before = OpenDescriptors();
  EXPECT_EQ(module_.RegisterFolder(many), 300);
  EXPECT_EQ(OpenDescriptors(), before);
  EXPECT_EQ(Text(module_.GetData(MakeNameKey("f299.imge"))), "x");
}

TEST_F(ResourceTest, FirstPackWinsAndLooseFilesReplace) {
  const std::string dir = Dir("packs");
  test::PackWriter().add("btn.imge", ".png", "A-btn").add("bg.imge", ".png", "A-bg").write(dir + "a.wzr");
  test::PackWriter().add("btn.imge", ".png", "B-btn").add("new.sound", ".wav", "B-new").write(dir + "b.wzr");
  // The result is the number of entries in the pack, not of new keys: b.wzr also gives 2, although
  // its btn.imge loses to the one from a.wzr.
  EXPECT_EQ(module_.LoadPackFile(dir + "a.wzr"), 2);
  EXPECT_EQ(module_.LoadPackFile(dir + "b.wzr"), 2);
  EXPECT_EQ(Text(module_.GetData(MakeNameKey("btn.imge"))), "A-btn");
  EXPECT_EQ(Text(module_.GetData(MakeNameKey("new.sound"))), "B-new");
  const ResourceEntry* bg = module_.GetData(MakeNameKey("bg.imge"));
  EXPECT_EQ(bg->flags, 0x21u);
  EXPECT_EQ(bg->data[bg->size], 0);

  test::write_text(dir + "btn.png", "loose");
  NameKey key;
  // Files registered singly follow the opposite rule to packs: the newcomer replaces the entry
  // already there.
  module_.RegisterFile(&key, dir + "btn.png", nullptr);
  EXPECT_EQ(Text(module_.GetData(MakeNameKey("btn.imge"))), "loose");
  // The bytes come from the given buffer, six of them without the NUL, and the key is returned
  // through the first argument. The path may use a backslash.
  module_.AddEntry(&key, "x\\btn.bmp", "buffer", 6);
  EXPECT_EQ(Text(module_.GetData(key)), "buffer");
  // Pack A stays open for its other entries.
  EXPECT_EQ(module_.GetOpenFileCount(), 2u);
  module_.RemoveEntry(MakeNameKey("btn.imge"));
  EXPECT_EQ(module_.GetOpenFileCount(), 2u);

  // After Uninit only data already read remain.
  module_.Uninit();
  EXPECT_EQ(module_.GetOpenFileCount(), 0u);
  EXPECT_EQ(Text(module_.GetData(MakeNameKey("bg.imge"))), "A-bg");
  EXPECT_EQ(module_.GetData(MakeNameKey("new.sound")) != nullptr, true);  // read before
}

TEST_F(ResourceTest, ShortReadsKeepNothing) {
  const std::string dir = Dir("short");
  test::PackWriter().add("big.imge", ".png", std::string(1000, 'z')).write(dir + "p.wzr");
  ASSERT_EQ(module_.LoadPackFile(dir + "p.wzr"), 1);
  // The entry needs 1000 bytes, and the whole file now has 500, so the read must fall short. The
  // data is then null, but the entry itself stays listed.
  std::filesystem::resize_file(dir + "p.wzr", 500);  // cut under the open pack
  EXPECT_EQ(module_.GetData(MakeNameKey("big.imge")), nullptr);
  EXPECT_EQ(module_.HasEntry(MakeNameKey("big.imge")), 1);
}

TEST_F(ResourceTest, MemoryPacksAreCopiedAtOnce) {
  std::vector<uint8_t> image = test::PackWriter().add("m.text", ".txt", "memory").build();
  // The message carries the address in wparam and the size in lparam, and its result is the number
  // of entries, as with a direct call.
  EXPECT_EQ(module_.OnMessage(ORVALIS_MSG_LOAD_PACK_MEMORY, reinterpret_cast<uintptr_t>(image.data()),
                              image.size()),
            1);
  // Wiping the source shows that the module no longer depends on the caller's buffer.
  std::fill(image.begin(), image.end(), 0);
  const ResourceEntry* e = module_.GetData(MakeNameKey("m.text"));
  EXPECT_EQ(Text(e), "memory");
  EXPECT_EQ(e->data[e->size], 0);
  EXPECT_EQ(e->category_hash, NameHash(".txt"));

  // A pack without a path is logged with 0 where the path would stand. The log is searched as
  // UTF-8, hence the conversion.
  EXPECT_EQ(module_.LoadPackMemory(nullptr, 0), 0);
  EXPECT_NE(DailyLog().find(plat::gbk::to_utf8("资源包0加载失败!")), std::string::npos);
  // A message the module does not know still counts as a success.
  EXPECT_EQ(module_.OnMessage(9999, 0, 0), ORVALIS_RETURN_SUCCESS);
}

// Released bytes come back from the file; bytes with nothing behind them stay.
TEST_F(ResourceTest, ReleaseDataKeepsWhatCannotBeReadAgain) {
  const std::string dir = Dir("skin");
  test::write_text(dir + "a.txt", "loose");
  NameKey loose;
  ASSERT_EQ(module_.RegisterFile(&loose, dir + "a.txt", nullptr), 1);
  // The result says whether bytes were dropped, so an entry that has not been read yet gives
  // false.
  EXPECT_FALSE(module_.ReleaseData(loose));  // nothing read yet
  ASSERT_NE(module_.GetData(loose), nullptr);
  // The entry outlives its bytes, and the next GetData reads the file again.
  EXPECT_TRUE(module_.ReleaseData(loose));
  EXPECT_EQ(Text(module_.GetData(loose)), "loose");

  std::vector<uint8_t> image = test::PackWriter().add("m.text", ".txt", "memory").build();
  ASSERT_EQ(module_.LoadPackMemory(image.data(), image.size()), 1);
  // The module's copy is the only one it can rely on, as the caller may discard the image after
  // loading.
  EXPECT_FALSE(module_.ReleaseData(MakeNameKey("m.text")));
  EXPECT_EQ(Text(module_.GetData(MakeNameKey("m.text"))), "memory");
  EXPECT_FALSE(module_.ReleaseData(MakeNameKey("missing.txt")));
}

// Every malformed pack is refused whole, from a file and from memory.
TEST_F(ResourceTest, MalformedPacksAreRefused) {
  // Two records with 4 and 2 bytes of data. Each case below copies this pack and breaks one thing
  // in it.
  const std::vector<uint8_t> good =
      test::PackWriter().add("a.imge", ".png", "aaaa").add("b.imge", ".png", "bb").build();
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"header too short", std::vector<uint8_t>(good.begin(), good.begin() + 175)});
  {
    auto b = good;
    test::put_u32(b, kPackEntryCountOffset, 3);  // more entries than the 2 records
    cases.push_back({"entry count above record count", b});
  }
  {
    auto b = good;
    test::put_u32(b, kPackEntryCountOffset, 0);
    cases.push_back({"no entries", b});
  }
  {
    auto b = good;
    // 0x08000000 is 134,217,728 records, far more than this small image could hold even at one
    // byte each.
    test::put_u32(b, kPackRecordCountOffset, 0x08000000);  // records far past the end
    cases.push_back({"record area does not fit", b});
  }
  {
    auto b = good;
    // This is the size field of the second record, raised from 2 to 3. Its data comes last in the
    // pack, so one byte more already runs past the end.
    test::put_u32(b, kPackHeaderSize + kPackRecordSize + 16, 3);  // b's data one byte too long
    cases.push_back({"data past the end", b});
  }
  {
    auto b = good;
    test::put_u32(b, kPackHeaderSize + 12, 0xFFFFFFF0);  // offset + size wraps 32 bits
    cases.push_back({"offset wraps", b});
  }
  const std::string dir = Dir("bad");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new module for each case, so the counts below speak for that pack alone.
    CResourceModule module;
    EXPECT_EQ(module.LoadPackMemory(c.bytes.data(), c.bytes.size()), 0);
    const std::string path = dir + "bad.wzr";
    // Building the string from iterators keeps the zero bytes, so the file matches the memory
    // image exactly.
    test::write_text(path, std::string(c.bytes.begin(), c.bytes.end()));
    EXPECT_EQ(module.LoadPackFile(path), 0);
    // Even where one record is sound and the other is not, no entry may remain, and the file must
    // be closed again.
    EXPECT_EQ(module.GetEntryCount(), 0u);
    EXPECT_EQ(module.GetOpenFileCount(), 0u);
    EXPECT_NE(DailyLog().find(plat::gbk::to_utf8("资源包" + path + "加载失败!")),
              std::string::npos);
  }
  EXPECT_EQ(module_.LoadPackFile(dir + "none.wzr"), 0);
  // The good pack, by memory and with the last byte of its data exactly at the end.
  EXPECT_EQ(module_.LoadPackMemory(good.data(), good.size()), 2);
}

TEST_F(ResourceTest, FailedPackReportsReachTheCoresSink) {
  GameCore core;
  // Allocated with new because the core takes the module over when it is loaded.
  auto* module = new CResourceModule;
  ASSERT_EQ(core.LoadModule(module, 1, 1), ORVALIS_RETURN_SUCCESS);
  const std::string path = folders_.root() + "missing.wzr";
  EXPECT_EQ(core.SendModuleMessage(1001, ORVALIS_MSG_LOAD_PACK_FILE,
                                   reinterpret_cast<uintptr_t>(path.c_str()), 0),
            0);
  // The report is posted, not handled on the spot, so it waits in the core's queue until the next
  // tick.
  EXPECT_EQ(core.GetPostedCount(), 1u);
  // The clock must move before Tick, which then empties the queue. The core's own line is looked
  // for in the log after that.
  clock_.advance(5);
  core.Tick();
  EXPECT_EQ(core.GetPostedCount(), 0u);
  EXPECT_NE(DailyLog().find("GameCore::ErrorReport---->1002,1001,0"), std::string::npos);
}

TEST_F(ResourceTest, PackReaderWalksFiltersAndReads) {
  const std::string dir = Dir("reader");
  test::PackWriter()
      .add("a.imge", ".png", "aa")
      .add("b.sound", ".wav", "bbb")
      .add("c.imge", ".png", "c")
      .add("d.sound", ".wav", "dddd")
      .write(dir + "r.wzr");
  CResourcePack pack(dir + "r.wzr");
  ASSERT_TRUE(pack.IsOpen());
  EXPECT_EQ(pack.GetEntryCount(), 4u);
  pack.First();
  // The search begins after the cursor. From entry 0 it passes the .wav at 1 and stops at 2, so
  // a.imge itself is not returned.
  ASSERT_EQ(pack.Next(NameHash(".png")), 1);
  EXPECT_EQ(pack.GetCursor(), 2u);
  EXPECT_EQ(pack.Current().key, MakeNameKey("c.imge"));
  // A failed search still leaves the cursor on the last entry, 3. Had it stayed at 2, the next
  // call would have found an entry.
  EXPECT_EQ(pack.Next(NameHash(".png")), 0);  // none follows
  EXPECT_EQ(pack.Next(0), 0);                 // at the last entry
  EXPECT_EQ(pack.GetCursor(), 3u);

  char buffer[4];
  EXPECT_EQ(pack.ReadEntry(3, buffer, 4), 1);
  EXPECT_EQ(std::string(buffer, 4), "dddd");
  // A buffer of 3 for an entry of 4 bytes is refused, not filled in part. The index 4 below is one
  // past the last of the four entries.
  EXPECT_EQ(pack.ReadEntry(3, buffer, 3), 0);
  EXPECT_EQ(pack.ReadEntry(4, buffer, 4), 0);
  auto loaded = pack.LoadEntry(1);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(loaded.get()), 3), "bbb");
  EXPECT_EQ(pack.LoadEntry(4), nullptr);

  // Backslashes and slashes name the same pack.
  std::string backslashed = dir + "r.wzr";
  // Turns every separator in the path, not just the last, into a backslash.
  for (char& ch : backslashed)
    if (ch == '/') ch = '\\';
  EXPECT_TRUE(CResourcePack(backslashed).IsOpen());

  const std::vector<uint8_t> one = test::PackWriter().add("x.imge", ".png", "x").build();
  CMemResourcePack single(one.data(), one.size());
  ASSERT_TRUE(single.IsOpen());
  // The cursor stands on entry 0 as soon as the pack is open, without a call to First, so a pack
  // with one entry has no next.
  EXPECT_EQ(single.Next(0), 0);
  EXPECT_EQ(single.GetCursor(), 0u);
  // A null image is refused whatever size comes with it, and the closed pack then answers a load
  // with null.
  CMemResourcePack closed(nullptr, 100);
  EXPECT_FALSE(closed.IsOpen());
  EXPECT_EQ(closed.LoadEntry(0), nullptr);
}

}  // namespace resource_module_test
