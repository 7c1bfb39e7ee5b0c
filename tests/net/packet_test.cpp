/*
 * Checks how a message body is turned into packets and back, stage by stage and as a whole. A body
 * is a 24-byte head, a data length and the data; the compression and cipher stages each put a
 * 20-byte prefix before it, and the result is cut into chunks of at most kMaxChunkSize, which
 * receiving undoes in reverse. The tests compare whole round trips, exact bytes, results of zlib's
 * own calls and malformed input. The small helpers build that input from words and byte strings.
 */
#include "net/packet.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "net/cipher_codec.h"
#include "net/net_log.h"
#include "net/mem_stream.h"
#include "net/zip_codec.h"
#include "platform/manual_clock.h"
#include "tests/net/wire_fixtures.h"

using namespace wire_test;

namespace packet_test {

// Stage overhead of a plain body: head, data length, two stage prefixes.
constexpr size_t kPlainOverhead = 24 + 4 + 20 + 20;

CByteBuffer BufferOf(const Bytes& b) {
  CByteBuffer out;
  out.Append(b.data(), b.size());
  return out;
}

Bytes BytesOf(const CByteBuffer& b) { return Bytes(b.Data(), b.Data() + b.Size()); }

Bytes Words(std::initializer_list<uint32_t> words) {
  Bytes out(words.size() * 4);
  size_t i = 0;
  for (uint32_t w : words) WriteU32(out.data() + 4 * i++, w);
  return out;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(PacketStages, RoundTripOverBodySizesAndStageSettings) {
  // The body sizes that exactly fill one and two chunks: 4000 - 68 = 3932 and 8000 - 68 = 7932
  // data bytes. The neighbours on both sides catch a missing or an extra empty packet, and 15, 16
  // and 17 do the same around a 16-byte cipher block.
  const size_t one = kMaxChunkSize - kPlainOverhead, two = 2 * kMaxChunkSize - kPlainOverhead;
  const size_t sizes[] = {0, 1, 15, 16, 17, one - 1, one, one + 1, two - 1, two, two + 1, 100000};
  const std::pair<uint32_t, uint32_t> settings[] = {
      {0, 0}, {kStageModeAes, 0}, {0, kStageModeZlib}, {kStageModeAes, kStageModeZlib}};
  for (auto [cipher, zip] : settings) {
    for (size_t size : sizes) {
      SCOPED_TRACE(testing::Message() << "cipher " << cipher << " zip " << zip << " size " << size);
      Settings s;
      s.cipher_mode = cipher;
      s.zip_mode = zip;
      const Bytes data = Pattern(size, uint32_t(size));
      std::atomic<uint32_t> counter{0};
      const Bytes wire = Encode(200110, data, 5, counter, true, s);
      // The packet count can be worked out only for plain stages, since padding and compression
      // change the length. Rounded up, 3932 bytes give 7999 / 4000 = 1 packet and 3933 give 8000 /
      // 4000 = 2.
      if (cipher == 0 && zip == 0) {
        EXPECT_EQ(counter.load(), (size + kPlainOverhead + kMaxChunkSize - 1) / kMaxChunkSize);
      }
      CPacketReceiver receiver;
      // The socket and connection id set here must come back in the context of the delivered
      // message, next to the sequence and reply flag that travelled in the packet.
      receiver.SetContext(9, 77);
      ParsingSink sink;
      receiver.Append(wire.data(), wire.size());
      ASSERT_EQ(receiver.Process(sink), 1);
      ASSERT_EQ(sink.received.size(), 1u);
      const Received& r = sink.received[0];
      EXPECT_EQ(r.id, 200110u);
      EXPECT_EQ(r.data, data);
      EXPECT_EQ(r.context.socket, 9);
      EXPECT_EQ(r.context.message_sequence, 5u);
      EXPECT_EQ(r.context.reply_wanted, 1u);
      EXPECT_EQ(r.context.connection_id, 77u);
      EXPECT_EQ(receiver.ReceiveBuffer().Size(), 0u);
    }
  }
}

TEST(PacketStages, PlainBodyLayoutAndChunkBoundary) {
  Settings plain;
  plain.cipher_mode = 0;
  const Bytes data = {1, 2, 3};
  // Three data bytes give inner = 31 and outer = 51, so the piece length is 71. Each stage prefix
  // holds the mode, the inner length, two zero words and the stored length; with mode 0 both
  // lengths are equal.
  const uint32_t inner = 24 + 4 + 3, outer = inner + 20;
  RequestHead head;
  head.id = 42;
  Bytes head_bytes(24);
  head.Write(head_bytes.data());
  EXPECT_EQ(Pieces(42, data, plain),
            Cat({Words({outer + 20}), Words({0, outer, 0, 0, outer, 0, inner, 0, 0, inner}),
                 head_bytes, Words({3}), data}));

  // A body of exactly one chunk goes out as one packet of L = 4056, last.
  std::atomic<uint32_t> counter{0};
  Bytes wire = Encode(1, Pattern(kMaxChunkSize - kPlainOverhead), 1, counter, false, plain);
  ASSERT_EQ(wire.size(), 4060u);
  EXPECT_EQ(ReadU32(wire.data()), 4056u);
  EXPECT_EQ(PacketInfo::Read(wire.data() + 4).last_chunk, 1u);
  // One byte more: a second packet with n = 1; counters and indexes count up.
  wire = Encode(1, Pattern(kMaxChunkSize - kPlainOverhead + 1), 3, counter, false, plain);
  // The second packet carries one body byte: a length word, then 57 bytes made of the 52-byte
  // header, the chunk length and that byte.
  ASSERT_EQ(wire.size(), 4060u + 61u);
  const PacketInfo first = PacketInfo::Read(wire.data() + 4);
  const PacketInfo second = PacketInfo::Read(wire.data() + 4064);
  EXPECT_EQ(ReadU32(wire.data() + 4060), 57u);
  EXPECT_EQ(ReadU32(wire.data() + 4060 + 56), 1u);
  EXPECT_EQ(first.last_chunk, 0u);
  EXPECT_EQ(second.last_chunk, 1u);
  // The packet counter runs on across messages, and the first message took 1, while chunk indexes
  // start again in each message.
  EXPECT_EQ(first.packet_counter, 2u);
  EXPECT_EQ(second.packet_counter, 3u);
  EXPECT_EQ(second.chunk_index, 2u);
  EXPECT_EQ(second.message_sequence, 3u);
  EXPECT_EQ(second.crc_flag, 1u);
  // The CRC is taken over the whole packet, its length word included.
  EXPECT_EQ(second.crc, WirePacketCrc(wire.data() + 4060, 61));
}

TEST(PacketStages, CipherStageStoresWholeBlocks) {
  const Bytes& key = GameKey();
  CPacket packet(key.data(), 128, kStageModeAes, 0);
  // Padding is added even to whole blocks: 32 bytes are stored as 48, just as 33 are. The inner
  // length keeps the true size, which is how the receiver knows where the padding starts.
  for (auto [size, stored] : {std::pair<size_t, uint32_t>{32, 48}, {33, 48}}) {
    CByteBuffer b = BufferOf(Pattern(size));
    ASSERT_EQ(packet.CipherStage(b, kTransformSend), 1);
    const StageHeader h = StageHeader::Read(b.Data());
    EXPECT_EQ(h.mode, kStageModeAes);
    EXPECT_EQ(h.inner_length, size);
    EXPECT_EQ(ReadU32(b.Data(16)), stored);
    EXPECT_EQ(b.Size(), 20u + stored);
  }
}

TEST(PacketStages, CompressionFallsBackToPlainAndAcceptsAFinishedStream) {
  CPacket packet(nullptr, 0, 0, kStageModeZlib);
  CByteBuffer empty;
  ASSERT_EQ(packet.CompressStage(empty, kTransformSend), 1);  // nothing to compress
  EXPECT_EQ(StageHeader::Read(empty.Data()).mode, 0u);

  // Another peer may end its stream with a finish instead of a sync flush.
  const Bytes plain = Pattern(5000);
  // compressBound gives room for the worst case; compress then writes the real size to zlen, and
  // the vector is cut to it.
  Bytes z(compressBound(uLong(plain.size())));
  uLongf zlen = uLongf(z.size());
  ASSERT_EQ(compress(z.data(), &zlen, plain.data(), uLong(plain.size())), Z_OK);
  z.resize(zlen);
  CByteBuffer stage = BufferOf(Cat({Words({kStageModeZlib, 5000, 0, 0, uint32_t(zlen)}), z}));
  ASSERT_EQ(packet.CompressStage(stage, kTransformReceive), 1);
  EXPECT_EQ(BytesOf(stage), plain);

  // Our own sync-flush-ended stream is not finished, and inflates the same.
  std::vector<uint8_t> ours, back;
  // The low bits of the mode give the direction: 1 deflates and 2 inflates.
  ASSERT_EQ(ZipBuffer(plain.data(), uint32_t(plain.size()), ours, kStageModeZlib | 1), 1);
  ASSERT_EQ(ZipBuffer(ours.data(), uint32_t(ours.size()), back, kStageModeZlib | 2), 1);
  // A sync flush ends in an empty stored block, whose length words are these four bytes.
  EXPECT_EQ(Bytes(ours.end() - 4, ours.end()), (Bytes{0, 0, 0xFF, 0xFF}));
  EXPECT_EQ(back, plain);
}

// ZipBuffer works on the thread's kept zlib states, straight into one
// buffer: the very bytes the stream codecs (CompressBuffer and
// UncompressBuffer over memory streams) give, call after call, and the same
// refusals.  4094 and 8180 bytes of this data deflate to exactly one and two
// of the stream codec's 4096-byte windows, after which its deflate adds an
// empty stored block.
TEST(PacketStages, ZipBufferGivesTheStreamCodecsBytes) {
  // Three of four bytes are pseudo-random and the fourth changes only every 64 positions, so the
  // data shrinks a little. The seed is fixed, so equal sizes give equal bytes.
  auto data = [](size_t n) {
    Bytes out(n);
    uint32_t x = 1;
    for (size_t i = 0; i < n; ++i) {
      x = x * 1103515245u + 12345u;
      out[i] = i % 4 ? uint8_t(x >> 16) : uint8_t(i >> 6);
    }
    return out;
  };
  // Runs the stream codecs to get the reference result. Only inflating has a size limit, as a
  // short input can expand to a very large output.
  auto streamed = [](const Bytes& in, bool encode, Bytes& out) {
    CMemStreamSource source(in.data(), in.size());
    CMemStreamSink sink(encode ? SIZE_MAX : kMaxInflatedBytes);
    const int ok = encode ? CompressBuffer(&source, &sink) : UncompressBuffer(&source, &sink);
    out = sink.Bytes();
    return ok;
  };
  // 4094 and 1 come again after the largest size, so anything the kept zlib states carried over
  // from an earlier call would show as different bytes. 32768 and 32769 lie on both sides of
  // deflate's 32 KiB window.
  for (size_t size : {size_t(1), size_t(100), size_t(4094), size_t(8180), size_t(32768),
                      size_t(32769), size_t(100000), size_t(4094), size_t(1)}) {
    SCOPED_TRACE(size);
    const Bytes plain = data(size);
    Bytes want, back_want;
    // The old contents of back must be replaced, not added to.
    std::vector<uint8_t> got, back = {1, 2, 3};
    ASSERT_EQ(streamed(plain, true, want), 1);
    ASSERT_EQ(ZipBuffer(plain.data(), uint32_t(size), got, kStageModeZlib | 1), 1);
    EXPECT_EQ(got, want);
    if (size == 4094) {
      // The five bytes are the empty stored block: one byte for its header bits and padding, four
      // for its length words.
      EXPECT_EQ(got.size(), 4096u + 5);
    }
    ASSERT_EQ(streamed(want, false, back_want), 1);
    ASSERT_EQ(ZipBuffer(got.data(), uint32_t(got.size()), back, kStageModeZlib | 2), 1);
    EXPECT_EQ(back, plain);
  }
  const Bytes plain = data(20000);
  std::vector<uint8_t> zipped;
  ASSERT_EQ(ZipBuffer(plain.data(), uint32_t(plain.size()), zipped, kStageModeZlib | 1), 1);
  Bytes finished(compressBound(uLong(plain.size())));
  uLongf flen = uLongf(finished.size());
  ASSERT_EQ(compress(finished.data(), &flen, plain.data(), uLong(plain.size())), Z_OK);
  finished.resize(flen);
  const struct {
    const char* name;
    Bytes in;
  } inflates[] = {
      {"truncated", Bytes(zipped.begin(), zipped.begin() + zipped.size() / 2)},
      {"finished", finished},
      {"bytes after a finished stream", Cat({finished, Bytes{0x55}})},
      {"garbage", data(5000)},
      {"nothing", Bytes{}},
  };
  for (const auto& c : inflates) {
    SCOPED_TRACE(c.name);
    Bytes want;
    std::vector<uint8_t> got = {9};
    // The expected result comes from the stream codec and not from the table, so the two must
    // agree on accepting as well as on refusing.
    const int want_ok = streamed(c.in, false, want);
    const int got_ok = ZipBuffer(c.in.data(), uint32_t(c.in.size()), got, kStageModeZlib | 2);
    EXPECT_EQ(got_ok, want_ok);
    EXPECT_EQ(got, want_ok ? want : Bytes{9});  // a refusal leaves the output alone
  }
}

TEST(PacketStages, ReceiveRefusesBadStages) {
  const Bytes& key = GameKey();
  const Bytes inner = Pattern(40);
  uint32_t sealed_size = 0;
  // The call without an output buffer only reports the size, here 48 for 40 bytes; the second call
  // fills a buffer of that size.
  CryptBuffer(key.data(), 128, inner.data(), 40, nullptr, 0, &sealed_size, 0x101);
  Bytes sealed(sealed_size);
  CryptBuffer(key.data(), 128, inner.data(), 40, sealed.data(), sealed_size, &sealed_size, 0x101);
  std::vector<uint8_t> zipped;
  ZipBuffer(inner.data(), 40, zipped, 0x401);
  const auto zsize = uint32_t(zipped.size());
  Bytes finished(compressBound(40) + 1);
  uLongf flen = uLongf(finished.size());
  compress(finished.data(), &flen, inner.data(), 40);
  finished.resize(flen);
  finished.push_back(0x55);  // a byte after the end of the stream

  // Each bad case changes one thing in a good stage. The sealed data is 48 bytes long, so a stored
  // length of 32 or 64 disagrees with what is there, an inner length of 49 exceeds it, and 47 is
  // not a multiple of the 16-byte block.
  struct Case {
    const char* name;
    bool cipher;  // run the cipher stage, else the compression stage
    Bytes stage;
    int expect;
  } cases[] = {
      {"cipher good", true, Cat({Words({0x100, 40, 0, 0, 48}), sealed}), 1},
      {"cipher plain from the peer", true, Cat({Words({0, 40, 0, 0, 40}), inner}), 1},
      {"cipher too short for its prefix", true, Words({0x100, 40, 0, 0}), 0},
      {"cipher stored length too small", true, Cat({Words({0x100, 40, 0, 0, 32}), sealed}), 0},
      {"cipher stored length too large", true, Cat({Words({0x100, 40, 0, 0, 64}), sealed}), 0},
      {"cipher inner longer than stored", true, Cat({Words({0x100, 49, 0, 0, 48}), sealed}), 0},
      {"cipher stored not whole blocks", true,
       Cat({Words({0x100, 40, 0, 0, 47}), Bytes(sealed.begin(), sealed.end() - 1)}), 0},
      {"cipher unknown mode", true, Cat({Words({0x200, 40, 0, 0, 48}), sealed}), 0},
      {"zip good", false, Cat({Words({0x400, 40, 0, 0, zsize}), zipped}), 1},
      {"zip stored length mismatch", false, Cat({Words({0x400, 40, 0, 0, zsize + 1}), zipped}), 0},
      {"zip garbage", false, Cat({Words({0x400, 40, 0, 0, 40}), inner}), 0},
      {"zip trailing bytes after a finished stream", false,
       Cat({Words({0x400, 40, 0, 0, uint32_t(finished.size())}), finished}), 0},
      {"zip too short", false, Words({0x400, 40}), 0},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both modes are 0 here, yet the good sealed and zipped stages are decoded: on receive the
    // mode in the stage prefix decides, not the one the packet was built with.
    CPacket packet(key.data(), 128, 0, 0);
    CByteBuffer b = BufferOf(c.stage);
    const int got = c.cipher ? packet.CipherStage(b, kTransformReceive)
                             : packet.CompressStage(b, kTransformReceive);
    EXPECT_EQ(got, c.expect);
    if (got) {
      EXPECT_EQ(BytesOf(b), inner);
    }
  }
  CPacket packet(key.data(), 128, 0, 0);
  CByteBuffer b = BufferOf(inner);
  // A direction that is neither send nor receive is refused.
  EXPECT_EQ(packet.Transform(b, 3), 0);
}

TEST(Chunks, ComposeAndDecompose) {
  CByteBuffer body = BufferOf(Pattern(8000)), pieces;
  // Composing empties the body and puts a 4-byte length before each piece, which makes 2 * 4004 =
  // 8008 bytes.
  EXPECT_EQ(ComposeChunks(body, pieces, 4000), 2);  // no empty third piece
  EXPECT_TRUE(body.Empty());
  EXPECT_EQ(pieces.Size(), 8008u);
  CByteBuffer joined;
  EXPECT_EQ(DecomposePackets(pieces.Data(), pieces.Size(), joined, 4000), 2);
  EXPECT_EQ(BytesOf(joined), Pattern(8000));

  // A piece needs at least five bytes, its length word and one byte, so a shorter rest ends the
  // loop without an error. That is why five cases leave only three log lines.
  struct Case {
    const char* name;
    Bytes stream;
    int pieces;
  } cases[] = {
      {"trailing bytes under five are ignored", Cat({Words({2}), Bytes{7, 8}, Bytes{1, 2, 3, 4}}), 1},
      {"piece longer than the chunk size", Cat({Words({4001}), Pattern(4001)}), 0},
      {"negative piece length", Cat({Words({0xFFFFFFFF}), Pattern(8)}), 0},
      {"piece runs past the end", Cat({Words({9}), Pattern(8)}), 0},
      {"no piece at all", Bytes{1, 0, 0, 0}, 0},
  };
  plat::ManualClock clock;  // the log stamps its lines
  std::vector<std::string> lines;
  SetLogCapture([&](std::string_view line) { lines.emplace_back(line); });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecomposePackets(c.stream.data(), c.stream.size(), joined, 4000), c.pieces);
  }
  // The capture writes to the local lines, so it is removed before the assertions can end the
  // test.
  SetLogCapture(nullptr);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find("  packet length error! len = 4001"), std::string::npos);
  // Compared as a signed word, a negative length is not above the chunk size.
  EXPECT_NE(lines[1].find("  packet decompose error! len = -1"), std::string::npos);
  EXPECT_NE(lines[2].find("  packet decompose error! len = 9"), std::string::npos);
}

TEST(ParseMessageTest, ChecksTheDataLength) {
  Settings plain;
  plain.cipher_mode = 0;
  // Builds an assembled message with plain stages whose data length word may disagree with the
  // data. Five actual bytes give inner = 33, outer = 53 and a single piece of 73 bytes after 24
  // leading zero bytes.
  auto assembled = [&](uint32_t claimed, size_t actual) {
    Bytes head(24, 0);
    const Bytes body = Cat({head, Words({claimed}), Pattern(actual)});
    const uint32_t inner = uint32_t(body.size()), outer = inner + 20;
    const Bytes stages = Cat({Words({0, outer, 0, 0, outer, 0, inner, 0, 0, inner}), body});
    return Cat({Bytes(24, 0), Words({uint32_t(stages.size())}), stages});
  };
  struct Case {
    uint32_t claimed;
    size_t actual;
    int expect;
  } cases[] = {{5, 5, 1}, {0, 3, 1}, {6, 5, 0}, {0x80000000u, 5, 0}};
  for (const auto& c : cases) {
    const Bytes a = assembled(c.claimed, c.actual);
    ParsedMessage m;
    EXPECT_EQ(ParseMessage(a.data(), a.size(), nullptr, 0, 4000, m), c.expect) << c.claimed;
    if (c.expect) {
      EXPECT_EQ(m.record->data_length, c.claimed);
      // A zero byte past the data, so a body read as text ends inside it.
      if (c.claimed > 0) {
        EXPECT_EQ(m.record->data[c.claimed], 0);
      }
    }
  }
  // Too short to hold a head and a data length.
  const Bytes shorty = Cat({Bytes(24, 0), Words({60, 0, 40, 0, 0, 40, 0, 20, 0, 0, 20}),
                            Bytes(20, 0)});
  ParsedMessage m;
  EXPECT_EQ(ParseMessage(shorty.data(), shorty.size(), nullptr, 0, 4000, m), 0);
  EXPECT_EQ(m.record, nullptr);
}

}  // namespace packet_test
