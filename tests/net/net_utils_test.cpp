/*
 * Checks small helpers for ids, paths, text, integers and sockets, then the CRC-32 worker. The
 * worker tests take their expected value from the direct Compute() call, so they prove that the
 * data, file and thread routes agree with it. RecordingProgress takes the place of the progress
 * window and keeps what the worker posts, and Data() supplies repeatable input.
 */
#include "net/net_utils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "net/crc32_worker.h"
#include "platform/socket.h"
#include "platform/thread.h"
#include "tests/support/test_folders.h"

namespace net_utils_test {

TEST(EnsureUuidString, FillsAnEmptyBufferOnly) {
  char text[32];
  // The 'Z' filler is no hex digit, so a position the call leaves unwritten fails the loop below;
  // the zero first byte alone marks the buffer as empty.
  std::memset(text, 'Z', sizeof text);
  text[0] = '\0';
  ASSERT_EQ(EnsureUuidString(text), 1);
  ASSERT_EQ(std::strlen(text), 30u);
  for (int i = 0; i < 30; ++i) {
    EXPECT_TRUE((text[i] >= '0' && text[i] <= '9') || (text[i] >= 'a' && text[i] <= 'f'))
        << i << ": " << text[i];
  }

  char again[32] = {};
  ASSERT_EQ(EnsureUuidString(again), 1);
  EXPECT_STRNE(text, again);  // fresh ids each time

  // Built with an explicit size, the copy covers all 32 bytes, including those after the
  // terminator, so any write by the second call shows.
  const std::string before(text, sizeof text);
  EXPECT_EQ(EnsureUuidString(text), 0);
  EXPECT_EQ(std::string(text, sizeof text), before);
}

// The mask bits are 1 for the drive, 2 for the directory with its separators, 4 for the name and 8
// for the extension with its dot. The chosen parts are joined in path order: 1 | 4 on "C:\a\b.txt"
// takes "C:" and "b" and gives "C:b".
TEST(SplitPath, PartsByMask) {
  struct Case {
    const char* path;
    int mask;
    const char* expect;
  } cases[] = {
      {"C:\\a\\b.txt", 3, "C:\\a\\"},
      {"C:\\a\\b.txt", 12, "b.txt"},
      {"C:\\a\\b.txt", 1 | 4, "C:b"},
      {"C:\\a\\b.txt", 15, "C:\\a\\b.txt"},
      {"/srv/game/Game20150309.log", 4, "Game20150309"},
      {"a.b\\c", 8, ""},           // a dot before the last separator is no extension
      {"x.tar.gz", 8, ".gz"},
      {"C:\\d\x81\x5C.txt", 2, "\\"},  // 0x5C is the trail byte of a character here
      {"C:\\d\x81\x5C.txt", 4, "d\x81\x5C"},
      {"", 15, ""},
  };
  // One string serves all cases and starts non-empty, so a call that appended, or left the old
  // text when no part matches, would fail.
  std::string out = "old";
  for (const auto& c : cases) {
    SplitPath(c.path, c.mask, out);
    EXPECT_EQ(out, c.expect) << c.path << " mask " << c.mask;
  }
}

TEST(NetUtils, PathsHexAndUuidBytes) {
  test::TestFolders folders;
  std::string dir;
  GetModuleDir(dir);
  EXPECT_EQ(dir, folders.program());
  test::write_text(folders.program() + "f.txt", "x");
  // The last argument selects the kind: 0 accepts only a file and 1 only a directory, so an
  // existing path of the other kind counts as missing.
  EXPECT_TRUE(PathExists((folders.program() + "f.txt").c_str(), 0));
  EXPECT_FALSE(PathExists((folders.program() + "f.txt").c_str(), 1));
  EXPECT_TRUE(PathExists(folders.program().c_str(), 1));
  EXPECT_FALSE(PathExists(folders.program().c_str(), 0));
  EXPECT_FALSE(PathExists((folders.program() + "missing").c_str(), 0));

  // The starting "x" shows that the digits are appended to the string; 0x00 still takes two
  // digits.
  std::string hex = "x";
  const uint8_t bytes[] = {0x00, 0xab, 0xff, 0x10};
  BytesToHex(bytes, sizeof bytes, hex);
  EXPECT_EQ(hex, "x00abff10");

  // 40 bytes is two 16-byte ids and 8 bytes of a third, so the second comparison starts at offset
  // 32.
  uint8_t a[40] = {}, b[40] = {};
  ASSERT_EQ(CreateUuidBytes(a, sizeof a), 1);
  ASSERT_EQ(CreateUuidBytes(b, sizeof b), 1);
  EXPECT_NE(std::memcmp(a, b, sizeof a), 0);
  EXPECT_NE(std::memcmp(a + 32, b + 32, 8), 0);  // the partial last piece is filled too

  char text[8];
  std::memset(text, '#', sizeof text);
  // A count of 3 copies just "abc" and adds no terminator, so the '#' at index 3 survives. With -1
  // the copy runs to the end of the source and writes the terminator over the 'c'.
  CopyText(text, "abcdef", 3);
  EXPECT_EQ(std::string(text, 4), "abc#");
  CopyText(text, "ab", -1);
  EXPECT_STREQ(text, "ab");
}

TEST(NetUtils, IntegerRoutines) {
  // The result is rounded down: 1023 lies between 512 and 1024 and gives 9. Zero and negative
  // input give 0.
  const std::pair<int, int> logs[] = {{-5, 0}, {0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {1023, 9},
                                      {1024, 10}};
  for (auto [n, expect] : logs) EXPECT_EQ(Log2Floor(n), expect) << n;
  // Exponents outside 0 to 31 have set results, 1 below and 0 above, because shifting a 32-bit
  // value by such counts is undefined in C++.
  const std::pair<int, uint32_t> powers[] = {{-1, 1}, {0, 1}, {1, 2}, {10, 1024},
                                             {31, 0x80000000u}, {32, 0}};
  for (auto [n, expect] : powers) EXPECT_EQ(PowerOfTwo(n), expect) << n;
}

TEST(NetUtils, OsFlagsAndSocketLiveness) {
  EXPECT_EQ(GetOsFlags(), kOsNt61 | kOsWorkstation);
  EXPECT_EQ(SocketAliveSeconds(nullptr), -1);
  plat::Socket none;
  EXPECT_FALSE(IsSocketAlive(&none));
  auto listener = plat::LoopbackListener::open();
  ASSERT_TRUE(listener);
  auto client = plat::Socket::tcp();
  ASSERT_TRUE(client);
  EXPECT_EQ(SocketAliveSeconds(&*client), -1);  // not connected yet
  // The listener never accepts: the system completes a TCP handshake from the listen backlog,
  // which is enough for the client to count as connected.
  ASSERT_TRUE(client->connect(plat::Ipv4{0x7F000001}, listener->port(), 2000));
  EXPECT_GE(SocketAliveSeconds(&*client), 0);
  EXPECT_TRUE(IsSocketAlive(&*client));
}

class RecordingProgress : public ICrc32Progress {
 public:
  bool IsLive() const override { return live; }
  void Post(uint32_t m, uintptr_t w, uintptr_t l) override { posts.push_back({m, w, l}); }
  void PostToParent(uint32_t m, uintptr_t w, uintptr_t l) override {
    parent.push_back({m, w, l});
  }
  struct Post_ {
    uint32_t message;
    uintptr_t w, l;
  };
  bool live = true;
  // These vectors have no lock, so a test may read them only after the hashing call has returned
  // or its thread has been joined.
  std::vector<Post_> posts, parent;
};

std::vector<uint8_t> Data(size_t n) {
  std::vector<uint8_t> d(n);
  // i * 31 alone repeats every 256 bytes; the i / 7 term shifts each such block, so swapped or
  // repeated pieces would change the checksum.
  for (size_t i = 0; i < n; ++i) d[i] = uint8_t(i * 31 + i / 7);
  return d;
}

TEST(Crc32Worker, DataCopyAndFileWithProgress) {
  const std::vector<uint8_t> data = Data(250000);
  const uint32_t expect = CCrc32Table::Shared().Compute(data.data(), data.size());
  auto positions = [](const RecordingProgress& p) {
    std::vector<uintptr_t> out;
    for (const auto& post : p.posts)
      if (post.message == kPbmSetPos) out.push_back(post.w);
    return out;
  };

  // The data copy: the bar shows the share hashed before each piece.
  auto progress = std::make_shared<RecordingProgress>();
  auto context = std::make_unique<Crc32Context>();
  context->data = data;
  context->has_data = true;
  context->progress = progress;
  EXPECT_EQ(Crc32ThreadProc(std::move(context)), expect);
  ASSERT_GE(progress->posts.size(), 2u);
  EXPECT_EQ(progress->posts[1].message, kPbmSetRange32);
  EXPECT_EQ(progress->posts[1].l, 100u);
  // Three pieces are hashed. With pieces of 102400 bytes, the shares before them are 0, 102400 *
  // 100 / 250000 = 40 and 204800 * 100 / 250000 = 81, rounded down. One more 0 is posted, and 100
  // never is.
  EXPECT_EQ(positions(*progress), (std::vector<uintptr_t>{0, 0, 40, 81}));
  ASSERT_EQ(progress->parent.size(), 1u);
  EXPECT_EQ(progress->parent[0].message, kCrc32DoneMessage);
  EXPECT_EQ(progress->parent[0].l, expect);

  // A file: the share hashed so far.
  test::TestFolders folders;
  const std::string path = folders.program() + "blob.bin";
  test::write_text(path, std::string(data.begin(), data.end()));
  progress = std::make_shared<RecordingProgress>();
  context = std::make_unique<Crc32Context>();
  context->path = path;
  context->progress = progress;
  EXPECT_EQ(Crc32ThreadProc(std::move(context)), expect);
  // Here each share is posted after its piece, so the same sizes give 40, 81 and finally 100,
  // following a single starting 0.
  EXPECT_EQ(positions(*progress), (std::vector<uintptr_t>{0, 40, 81, 100}));

  // A window that is gone gets nothing.
  progress = std::make_shared<RecordingProgress>();
  progress->live = false;
  context = std::make_unique<Crc32Context>();
  context->data = data;
  context->has_data = true;
  context->progress = progress;
  // The checksum is still computed and returned; only the posts are left out.
  EXPECT_EQ(Crc32ThreadProc(std::move(context)), expect);
  EXPECT_TRUE(progress->posts.empty() && progress->parent.empty());
}

TEST(Crc32Worker, ComputeStartsAWorkerOnlyForALiveWindow) {
  const std::vector<uint8_t> data = Data(5000);
  const uint32_t expect = CCrc32Table::Shared().Compute(data.data(), data.size());
  uint32_t now = 0;
  // Without a progress object the work is done before the call returns: the result lands in now
  // and no thread comes back.
  EXPECT_EQ(CCrc32Table::Shared().Compute(data.data(), data.size(), nullptr, &now), nullptr);
  EXPECT_EQ(now, expect);

  auto progress = std::make_shared<RecordingProgress>();
  auto worker = CCrc32Table::Shared().Compute(data.data(), data.size(), progress, &now);
  ASSERT_NE(worker, nullptr);
  // The join must come first: it makes the exit code final and ends the worker's writes to
  // progress.
  ASSERT_TRUE(worker->join_for(10000));
  EXPECT_EQ(worker->exit_code(), expect);
  ASSERT_EQ(progress->parent.size(), 1u);
  // The done message carries the worker's thread id in w, beside the checksum in l, so a receiver
  // can tell which worker finished.
  EXPECT_EQ(progress->parent[0].w, worker->id());
}

}  // namespace net_utils_test
