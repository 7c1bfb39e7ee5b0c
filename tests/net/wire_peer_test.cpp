// The client's codec against the independent Python peer (wire_peer.py),
// both ways and byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/net/wire_fixtures.h"
#include "tests/support/temp_folder.h"

using namespace wire_test;

namespace wire_peer_test {

// The cipher and zip fields hold stage mode words, 0 for a stage that is off, and go into the
// peer's spec as plain numbers.
struct Message {
  uint32_t kind, sequence, reply_wanted, id, cipher, zip;
  Bytes data;
};

// Without the environment variable the script is looked up from the current directory, so the
// tests must then run from the source root.
std::string PeerScript() {
  const char* root = std::getenv("TAVREL_SOURCE_DIR");
  return std::string(root ? root : ".") + "/tests/net/wire_peer.py";
}

// The result is the status from std::system, not a plain exit code, so callers compare it with 0
// alone. The arguments pass through a shell, which is why callers put paths in single quotes.
int RunPeer(const std::string& args) {
  const std::string command = "/usr/bin/python3 '" + PeerScript() + "' " + args;
  return std::system(command.c_str());
}

// A file that cannot be opened reads as an empty string, so a caller that needs contents has to
// check for that.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The temporary stream closes at the end of the statement, so the bytes are flushed before a peer
// process opens the file.
void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The dash keeps an empty body from leaving a blank field in the space-separated lines.
std::string DataHex(const Bytes& b) { return b.empty() ? "-" : ToHex(b); }

// The same table of bodies under every stage setting, with distinct
// sequences; the last message is a reply to sequence 99.
std::vector<Message> Table() {
  const size_t one = kMaxChunkSize - 68, two = 2 * kMaxChunkSize - 68;
  const size_t sizes[] = {0, 1, 15, 16, 17, one - 1, one, one + 1, two - 1, two, two + 1, 100000};
  std::vector<Message> out;
  // Braced initialisers run left to right, so the fields after sequence++ see the raised value.
  // The first message has sequence 1, reply_wanted 2 % 2 = 0 and pattern seed 2; the second has
  // sequence 2 and reply_wanted 1. The 48 messages end at sequence 48, clear of the reply's 99.
  uint32_t sequence = 1;
  for (uint32_t zip : {0u, kStageModeZlib})
    for (uint32_t cipher : {0u, kStageModeAes})
      for (size_t size : sizes)
        out.push_back({kPacketKindMessage, sequence++, sequence % 2, 200000 + uint32_t(size),
                       cipher, zip, Pattern(size, sequence)});
  out.push_back({kPacketKindReply, 99, 0, 10, kStageModeAes, kStageModeZlib, Pattern(9000, 7)});
  return out;
}

// What the client sends for the table, as one stream.
Bytes ClientWire(const std::vector<Message>& table) {
  Bytes wire;
  // One counter runs through the whole table, the reply included. ReplyPackets would start again
  // from 0, so the reply is rewritten below from Encode's packets instead.
  std::atomic<uint32_t> counter{0};
  for (const auto& m : table) {
    Settings s;
    s.cipher_mode = m.cipher;
    s.zip_mode = m.zip;
    const Bytes part = Encode(m.id, m.data, m.sequence, counter, m.reply_wanted != 0, s);
    if (m.kind == kPacketKindMessage) {
      wire.insert(wire.end(), part.begin(), part.end());
      continue;
    }
    // A reply: the same packets with kind 2, CRC stamped again.
    for (size_t at = 0; at < part.size();) {
      // The length word does not count its own 4 bytes. For a 10-byte chunk it reads 66, so n is
      // 70, the chunk is bytes 60 to 69 and the next packet starts at 70.
      const size_t n = ReadU32(part.data() + at) + 4;
      PacketInfo info = PacketInfo::Read(part.data() + at + 4);
      info.kind = kPacketKindReply;
      const Bytes p = RawPacket(info, Bytes(part.begin() + at + 60, part.begin() + at + n));
      wire.insert(wire.end(), p.begin(), p.end());
      at += n;
    }
  }
  return wire;
}

// One line for each message, however many packets carried it, in table order: kind, sequence,
// reply_wanted, id and data. This must match the text that the peer's decode command writes.
std::string ExpectedLines(const std::vector<Message>& table) {
  std::string lines;
  for (const auto& m : table)
    lines += std::to_string(m.kind) + " " + std::to_string(m.sequence) + " " +
             std::to_string(m.reply_wanted) + " " + std::to_string(m.id) + " " +
             DataHex(m.data) + "\n";
  return lines;
}

TEST(WirePeer, PeerPassesItsOwnChecks) { ASSERT_EQ(RunPeer("selftest"), 0); }

TEST(WirePeer, ClientPacketsDecodeInThePeer) {
  test::TempFolder dir;
  const auto table = Table();
  const Bytes wire = ClientWire(table);
  WriteAll(dir / "client.bin", std::string(wire.begin(), wire.end()));
  // The last argument is the sequence of the table's one reply, the counterpart of ResetReply(99)
  // in the next test.
  ASSERT_EQ(RunPeer("decode '" + (dir / "client.bin") + "' '" + (dir / "peer.txt") + "' 99"), 0);
  EXPECT_EQ(ReadAll(dir / "peer.txt"), ExpectedLines(table));
}

TEST(WirePeer, PeerPacketsDecodeInTheClientAndMatchByteForByte) {
  test::TempFolder dir;
  const auto table = Table();
  std::string spec;
  for (const auto& m : table)
    spec += std::to_string(m.kind) + " " + std::to_string(m.sequence) + " " +
            std::to_string(m.reply_wanted) + " " + std::to_string(m.id) + " " +
            std::to_string(m.cipher) + " " + std::to_string(m.zip) + " 1 4000 " +
            DataHex(m.data) + "\n";
  WriteAll(dir / "spec.txt", spec);
  ASSERT_EQ(RunPeer("encode '" + (dir / "spec.txt") + "' '" + (dir / "peer.bin") + "'"), 0);
  const std::string peer = ReadAll(dir / "peer.bin");
  // Stops here if the peer wrote nothing, since a missing file also reads as empty.
  ASSERT_FALSE(peer.empty());

  CPacketReceiver receiver;
  // Done before any bytes go in, because the stream ends with a reply to sequence 99.
  receiver.Replies().ResetReply(99);
  ParsingSink sink;
  receiver.Append(reinterpret_cast<const uint8_t*>(peer.data()), peer.size());
  ASSERT_EQ(receiver.Process(sink), 1);
  // Must be fatal: the loop below indexes received by the table's positions, so a short list would
  // be read past its end. It also relies on messages completing in table order.
  ASSERT_EQ(sink.received.size(), table.size());
  for (size_t i = 0; i < table.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(sink.received[i].kind, table[i].kind);
    EXPECT_EQ(sink.received[i].context.message_sequence, table[i].sequence);
    EXPECT_EQ(sink.received[i].context.reply_wanted, table[i].reply_wanted);
    EXPECT_EQ(sink.received[i].id, table[i].id);
    EXPECT_EQ(sink.received[i].data, table[i].data);
  }
  // Two implementations of one format: the same bytes, compressed or not.
  const Bytes wire = ClientWire(table);
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing two long binary strings. A change
  // in either side's compressed output fails here even if both sides can still decode it.
  EXPECT_TRUE(std::string(wire.begin(), wire.end()) == peer);
}

TEST(WirePeer, PeerRejectsWhatTheClientRejects) {
  // A client packet spoiled in each way the receive checks name is refused by
  // the peer too, and the packets after it still arrive.
  test::TempFolder dir;
  std::atomic<uint32_t> counter{0};
  Bytes good = Encode(5, Pattern(20), 1, counter);
  Bytes bad_crc = Encode(6, Pattern(20), 2, counter);
  // Byte 70 lies beyond the 60 bytes before the chunk, so the length and header stay intact and
  // the CRC is what fails.
  bad_crc[70] ^= 0x20;
  // RawPacket stamps a matching CRC, so the packet is refused for its kind and not for its
  // checksum.
  Bytes bad_kind = RawPacket(Header(3, 3, 1, true), Pattern(10));
  Bytes after = Encode(7, Pattern(3), 4, counter);
  std::string wire;
  for (const Bytes* b : {&good, &bad_crc, &bad_kind, &after}) wire.append(b->begin(), b->end());
  wire += std::string("\x10\x00\x00\x00", 4);  // a length word out of range ends the stream
  // A sound packet behind the bad length word shows that reading really stops there: its line must
  // not appear a second time in the output.
  wire.append(good.begin(), good.end());
  WriteAll(dir / "w.bin", wire);
  ASSERT_EQ(RunPeer("decode '" + (dir / "w.bin") + "' '" + (dir / "out.txt") + "'"), 0);
  // Errors stand in stream order among the decoded messages. The length error comes last, for 0x10
  // = 16, which is below the 56 that even an empty chunk needs.
  EXPECT_EQ(ReadAll(dir / "out.txt"), "1 1 0 5 " + ToHex(Pattern(20)) +
                                          "\nerror bad CRC\nerror kind 3\n1 4 0 7 " +
                                          ToHex(Pattern(3)) + "\nerror length 16\n");
}

TEST(WirePeer, StageModeWordsAreJudgedAlike) {
  // Each stage follows the mode word in its own header: its codec gets the
  // word with the decode direction added, and takes it when it carries the
  // codec's flag and no other direction.
  struct Case {
    // The cases take 2 as the decode direction and 1 as the other. Adding 2 leaves 0x102
    // unchanged, but turns 0x101 into 0x103, which carries both and is refused. 0x300 passes the
    // cipher stage because 0x100 is among its bits, while 0x200 alone lacks it.
    bool cipher_stage;
    uint32_t mode;
    bool taken;
  } cases[] = {
      {true, 0x100, true},   {true, 0x102, true},   {true, 0x300, true},
      {true, 0x101, false},  {true, 0x200, false},  {true, 0x400, false},
      {false, 0x400, true},  {false, 0x402, true},  {false, 0x401, false},
      {false, 0x100, false}, {false, 0x200, false},
  };
  std::string wire, expected;
  std::atomic<uint32_t> counter{0};
  uint32_t sequence = 0;
  for (const auto& c : cases) {
    // Refused cases use up a number too, so the ids 301 to 311 tell which case a line belongs to.
    ++sequence;
    const Bytes data = Pattern(50, sequence);
    RequestRecord request;
    request.head.id = 300 + sequence;
    SetRequestData(&request, data.data(), uint32_t(data.size()));
    // One stage is on at a time, so the word under test is the only one that can decide the
    // outcome.
    CPacket packet(GameKey().data(), 128, c.cipher_stage ? kStageModeAes : 0,
                   c.cipher_stage ? 0 : kStageModeZlib);
    // The body is put together by hand rather than through Pieces, because the mode word has to be
    // changed between Transform and ComposeChunks.
    CByteBuffer body, pieces;
    Bytes head(28);
    request.head.Write(head.data());
    // The data length fills the last 4 of the 28 head bytes, directly before the data.
    WriteU32(head.data() + 24, request.data_length);
    body.Append(head.data(), head.size());
    body.Append(data.data(), data.size());
    ASSERT_EQ(packet.Transform(body, kTransformSend), 1);
    // The cipher stage's header opens the body; with the cipher off the
    // compression stage's header follows its 20-byte prefix.
    WriteU32(body.Data(c.cipher_stage ? 0 : 20), c.mode);
    // Chunks and CRCs are made after the mode word is overwritten, so the packets themselves are
    // valid and a refusal can come only from the stage.
    ASSERT_GT(ComposeChunks(body, pieces, kMaxChunkSize), 0);
    CWirePacketWriter writer(pieces.Data(), pieces.Size(), sequence, false, true);
    std::vector<uint8_t> p;
    while (writer.Next(counter, p)) wire.append(p.begin(), p.end());
    // A refused mode word adds no line, not even an error, which is why the client's list and the
    // peer's output can be held to the same text.
    if (c.taken) expected += "1 " + std::to_string(sequence) + " 0 " +
                             std::to_string(300 + sequence) + " " + ToHex(data) + "\n";
  }

  CPacketReceiver receiver;
  ParsingSink sink;
  receiver.Append(reinterpret_cast<const uint8_t*>(wire.data()), wire.size());
  // Process still returns 1 with refused bodies in the stream: the packets are sound, and the sink
  // is what fails to parse them.
  ASSERT_EQ(receiver.Process(sink), 1);
  std::string client;
  for (const auto& r : sink.received)
    client += "1 " + std::to_string(r.context.message_sequence) + " 0 " + std::to_string(r.id) +
              " " + ToHex(r.data) + "\n";
  EXPECT_EQ(client, expected);

  test::TempFolder dir;
  WriteAll(dir / "w.bin", wire);
  ASSERT_EQ(RunPeer("decode '" + (dir / "w.bin") + "' '" + (dir / "out.txt") + "'"), 0);
  EXPECT_EQ(ReadAll(dir / "out.txt"), expected);
}

}  // namespace wire_peer_test
