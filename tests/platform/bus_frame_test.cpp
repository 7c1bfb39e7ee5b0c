/*
 * Checks the byte format that plat::bus uses for frames and chains, and the assembler that
 * rebuilds a frame from packets. The helper frame() builds valid input with fixed field values, so
 * the tests vary just the kind and payload, then read the bytes back or damage them first. The
 * refusal tests run tables of cases whose label is printed on failure, and expect both a failed
 * result and a filled error text. The last test works on seed files on disk and depends on
 * environment variables, while the others need nothing outside the process.
 */
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/bus.h"
#include "tests/support/temp_folder.h"

namespace bus_frame_test {

using plat::bus::FrameKind;
using Bytes = std::vector<uint8_t>;

// Taking the left side by value gives a copy to append to, so the packet tables below can join
// byte runs inside an initializer.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The result is dereferenced unchecked, so the payload must be one the writer accepts, at most
// kMaxFramePayload bytes. The last number, 0xFFFFFFFF, is the largest value that fits in 32 bits.
Bytes frame(FrameKind kind, Bytes payload = {}) {
  return *plat::bus::write_frame(kind, 7, 0x12345678, 0x4A, 14, 0xFFFFFFFF, payload);
}

TEST(BusFrameTest, WrittenFramesReadBack) {
  Bytes payload(544);
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i);
  Bytes bytes = frame(FrameKind::copy_data, payload);
  ASSERT_EQ(bytes.size(), 32u + 544u);
  // The explicit length 8 keeps the zero bytes; without it the string would end after \x01. The
  // bytes after the magic are two little-endian 16-bit values, version 1 and kind 2.
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), std::string("TBUS\x01\x00\x02\x00", 8));
  auto f = plat::bus::read_frame(bytes);
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ(f->kind, FrameKind::copy_data);
  EXPECT_EQ(f->serial, 7u);
  EXPECT_EQ(f->target, 0x12345678u);
  EXPECT_EQ(f->message, 0x4Au);
  EXPECT_EQ(f->wparam, 14u);
  EXPECT_EQ(f->lparam, 0xFFFFFFFFu);
  EXPECT_EQ(Bytes(f->payload.begin(), f->payload.end()), payload);
  // The largest payload must still be readable; the next test shows that one byte more is refused
  // on writing.
  Bytes max(plat::bus::kMaxFramePayload, 1);
  EXPECT_TRUE(plat::bus::read_frame(frame(FrameKind::post, max)).has_value());
}

TEST(BusFrameTest, WriterRefusesValuesAbove32BitsAndOversizedPayloads) {
  Bytes none;
  EXPECT_FALSE(plat::bus::write_frame(FrameKind::post, 1, 1, 1, uint64_t{1} << 32, 0, none));
  // A value with all 64 bits set must be refused, not cut down to 0xFFFFFFFF, which would be
  // valid.
  EXPECT_FALSE(plat::bus::write_frame(FrameKind::post, 1, 1, 1, 0, ~uint64_t{0}, none));
  Bytes big(plat::bus::kMaxFramePayload + 1);
  EXPECT_FALSE(plat::bus::write_frame(FrameKind::copy_data, 1, 1, 1, 0, 0, big));
}

TEST(BusFrameTest, ReaderRefusesMalformedFrames) {
  Bytes good = frame(FrameKind::ping, {1, 2, 3});
  // Each call damages a fresh copy of the good frame, so a case differs from it only by its own
  // change. For example, setting byte 31, the top byte of the little-endian length, to 0x80 turns
  // length 3 into 0x80000003.
  auto mutate = [&](auto fn) {
    Bytes b = good;
    fn(b);
    return b;
  };
  struct Case {
    const char* why;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"short header", Bytes(good.begin(), good.begin() + 31)},
      {"payload cut", Bytes(good.begin(), good.end() - 1)},
      {"payload longer", mutate([](Bytes& b) { b.push_back(0); })},
      {"magic", mutate([](Bytes& b) { b[0] = 'X'; })},
      {"version", mutate([](Bytes& b) { b[4] = 2; })},
      {"kind 0", mutate([](Bytes& b) { b[6] = 0; })},
      {"kind 7", mutate([](Bytes& b) { b[6] = 7; })},
      {"kind high byte", mutate([](Bytes& b) { b[7] = 1; })},
      {"length over 1 MiB", mutate([](Bytes& b) { b[31] = 0x80; })},
      {"frame over 1 MiB", Bytes(32 + plat::bus::kMaxFramePayload + 1, 0)},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(plat::bus::read_frame(c.bytes, &error).has_value()) << c.why;
    EXPECT_FALSE(error.empty()) << c.why;
  }
}

// A chain: whole little-endian tokens, one to 32 of them.
TEST(BusFrameTest, ChainsReadBackAndBadOnesAreRefused) {
  const std::vector<uint64_t> waits = {0x0102030405060708u, 0xFFFFFFFF00000001u};
  const Bytes bytes = plat::bus::write_chain(waits);
  // Two tokens give 16 bytes, lowest byte first, so 0xFFFFFFFF00000001 becomes 1, 0, 0, 0 and then
  // four 0xFF.
  EXPECT_EQ(bytes, (Bytes{8, 7, 6, 5, 4, 3, 2, 1, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(plat::bus::read_chain(bytes), waits);
  const Bytes longest(8 * plat::bus::kMaxChain, 1);
  EXPECT_EQ(plat::bus::read_chain(longest)->size(), plat::bus::kMaxChain);
  struct Case {
    const char* why;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"a part of a token", Bytes(bytes.begin(), bytes.end() - 1)},
      {"more than 32", Bytes(8 * (plat::bus::kMaxChain + 1), 1)},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(plat::bus::read_chain(c.bytes, &error).has_value()) << c.why;
    EXPECT_FALSE(error.empty()) << c.why;
  }
}

TEST(BusFrameTest, AssemblerJoinsFullPacketsAndRefusesOthers) {
  using Step = plat::bus::FrameAssembler::Step;
  const size_t packet = plat::bus::kPacketSize;
  // The frame is 32 + 2 * packet + 100 bytes, so it splits into two full packets and a last one of
  // 132 bytes.
  const Bytes big = frame(FrameKind::copy_data, Bytes(2 * packet + 100, 0x33));
  Bytes longer = frame(FrameKind::post);
  longer.push_back(1);  // one byte past what the header says
  auto part = [&](size_t from, size_t n) { return Bytes(big.begin() + from, big.begin() + from + n); };

  plat::bus::FrameAssembler a;
  EXPECT_EQ(a.add(part(0, packet)), Step::more);
  EXPECT_EQ(a.add(part(packet, packet)), Step::more);
  ASSERT_EQ(a.add(part(2 * packet, big.size() - 2 * packet)), Step::frame);
  EXPECT_EQ(a.frame(), big);
  const Bytes small = frame(FrameKind::ping);
  ASSERT_EQ(a.add(small), Step::frame);  // the next packet starts a new frame
  EXPECT_EQ(a.frame(), small);

  // The too-long last packet holds 131 real bytes plus 2, one more than the 132 still due. In the
  // last case the length bytes 0, 0, 0x20, 0 read as 0x200000, which is 2 MiB.
  struct Case {
    const char* why;
    std::vector<Bytes> packets;  // the last one is refused
  } cases[] = {
      {"short first packet", {part(0, 31)}},
      {"a middle packet not full", {part(0, packet), part(packet, packet - 1)}},
      {"a last packet too long", {part(0, packet), part(packet, packet), part(2 * packet, big.size() - 2 * packet - 1) + Bytes{1, 2}}},
      {"a packet longer than its frame", {longer}},
      {"length over 1 MiB", {Bytes(big.begin(), big.begin() + 28) + Bytes{0, 0, 0x20, 0}}},
  };
  for (const Case& c : cases) {
    plat::bus::FrameAssembler b;
    // Every packet but the last must be taken as a valid start; with a single packet the loop does
    // not run.
    for (size_t i = 0; i + 1 < c.packets.size(); ++i) EXPECT_EQ(b.add(c.packets[i]), Step::more) << c.why;
    std::string error;
    EXPECT_EQ(b.add(c.packets.back(), &error), Step::error) << c.why;
    EXPECT_FALSE(error.empty()) << c.why;
    EXPECT_EQ(b.add(small), Step::frame) << c.why << ": the assembler starts again";
  }
}

// Writes the fuzz seed corpus when TAVREL_WRITE_CORPUS names its folder;
// otherwise checks that the stored seeds still read.
TEST(BusFrameTest, SeedCorpusReads) {
  // Writing comes before reading, so seeds written into the source corpus folder are checked in
  // the same run. The names begin with a slash because they are appended directly to the folder
  // path.
  if (const char* to = std::getenv("TAVREL_WRITE_CORPUS")) {
    const std::pair<const char*, Bytes> seeds[] = {
        {"/post", frame(FrameKind::post)},
        {"/copy_data", frame(FrameKind::copy_data, Bytes(40, 0x5A))},
        {"/reply", frame(FrameKind::reply)},
        {"/is_window", frame(FrameKind::is_window)},
        {"/chain", frame(FrameKind::chain, plat::bus::write_chain(std::vector<uint64_t>{
                                               0x1234567800000002u, 0x9ABCDEF000000007u}))},
    };
    for (const auto& [name, bytes] : seeds)
      test::write_text(std::string(to) + name, std::string(bytes.begin(), bytes.end()));
  }
  const char* source = std::getenv("TAVREL_SOURCE_DIR");
  // Stops here when the variable is unset, since building a std::string from a null pointer is
  // undefined.
  ASSERT_NE(source, nullptr);
  int seeds = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::string(source) + "/fuzz/corpus/bus_frame")) {
    const std::string bytes = test::read_text(entry.path());
    EXPECT_TRUE(plat::bus::read_frame({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}))
        << entry.path();
    ++seeds;
  }
  // The count catches an empty folder, which the loop alone would pass, and must change together
  // with the list of seeds above.
  EXPECT_EQ(seeds, 5);
}

}  // namespace bus_frame_test
