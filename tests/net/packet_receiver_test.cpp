/*
 * Drives CPacketReceiver with raw bytes the way a connection would: Append adds what one read
 * brought, then Process takes packets out of it and passes finished messages and replies to a
 * ParsingSink. Process answers 1 when nothing was wrong, which includes a packet still incomplete,
 * and 0 when something was refused; StreamLost tells whether the whole stream was given up. The
 * tests go from checks on single packets, through reads that cut packets anywhere, to chunk
 * reassembly and its size bound. A reply is taken only after ResetReply has named the sequence to
 * expect.
 */
#include "net/packet_receiver.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "net/net_log.h"
#include "tests/net/wire_fixtures.h"

using namespace wire_test;

namespace packet_receiver_test {

// Cuts encoded wire bytes into whole packets. The length word does not count itself, so a packet
// takes its value plus 4: a length of 4056 spans 4060 bytes. The input must end on a packet
// boundary, since only the length word is checked against the end.
std::vector<Bytes> SplitWire(const Bytes& wire) {
  std::vector<Bytes> out;
  for (size_t at = 0; at + 4 <= wire.size();) {
    const size_t n = ReadU32(wire.data() + at) + 4;
    out.emplace_back(wire.begin() + at, wire.begin() + at + n);
    at += n;
  }
  return out;
}

// With the defaults this is a complete message in one packet: index 1 is also the last chunk, so
// nothing stays half assembled after it.
Bytes Good(uint32_t kind = kPacketKindMessage, uint32_t sequence = 1, uint32_t index = 1,
           bool last = true) {
  return RawPacket(Header(kind, sequence, index, last), Pattern(10));
}

TEST(ReceiveChecks, TableOfPackets) {
  PacketInfo h = Header(kPacketKindMessage, 1, 1, true);
  // The change is made before RawPacket builds the packet, so the CRC fits the altered header and
  // the field itself is what gets judged.
  auto with = [&](auto change) {
    PacketInfo c = h;
    change(c);
    return RawPacket(c, Pattern(10));
  };
  Bytes bad_crc = Good();
  // The chunk starts at byte 60, after the length word, the 52-byte header and the chunk length
  // word, so this flips one bit of its sixth byte.
  bad_crc[65] ^= 1;  // a chunk byte
  Bytes crc_flag_only = RawPacket(h, Pattern(10), false);
  WriteU32(crc_flag_only.data() + 4 + PacketInfo::kCrcFlagOffset, 1);  // CRC word left 0
  Bytes max = RawPacket(h, Pattern(4000));

  // kBad costs one packet, kLost the whole stream. With a wrong length word the start of the next
  // packet is unknown, so that is kLost; a wrong field inside a well-framed packet is kBad. The
  // largest accepted length is 4056, 56 plus a chunk of 4000, so 4057 is lost, and so is 56, which
  // leaves no chunk byte.
  enum Outcome { kOk, kBad, kLost, kWait };
  struct Case {
    const char* name;
    Bytes packet;
    Outcome outcome;
  } cases[] = {
      {"smallest data packet", Good(), kOk},
      {"largest data packet", max, kOk},
      {"CRC flag 0 is accepted unchecked", RawPacket(h, Pattern(10), false), kOk},
      {"reply-wanted and reserved words are not checked",
       with([](PacketInfo& c) { c.reserved5 = 9; c.reply_wanted = 1; }), kOk},
      {"length 0", Bytes{0, 0, 0, 0}, kLost},
      {"length negative", Bytes{0xFF, 0xFF, 0xFF, 0xFF}, kLost},
      {"length 23", RawPacket(h, {}, false, 23), kLost},
      {"length 24", RawPacket(h, {}, false, 24), kLost},
      {"length 25", RawPacket(h, {}, false, 25), kLost},
      {"length 56, an empty chunk", RawPacket(h, {}, true), kLost},
      {"length past the largest chunk", RawPacket(h, Pattern(4001)), kLost},
      {"huge length judged from four bytes", Bytes{0, 0, 0, 0x40}, kLost},
      {"incomplete packet waits", Bytes(max.begin(), max.end() - 1), kWait},
      {"bad CRC", bad_crc, kBad},
      {"CRC flag with no CRC", crc_flag_only, kBad},
      {"kind 0", with([](PacketInfo& c) { c.kind = 0; }), kBad},
      {"kind 3", with([](PacketInfo& c) { c.kind = 3; }), kBad},
      {"sequence 0", with([](PacketInfo& c) { c.message_sequence = 0; }), kBad},
      {"sequence negative", with([](PacketInfo& c) { c.message_sequence = 0x80000000u; }), kBad},
      {"index 0", with([](PacketInfo& c) { c.chunk_index = 0; }), kBad},
      {"chunk length word mismatch", RawPacket(h, Pattern(10), true, {}, 9), kBad},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CPacketReceiver receiver;
    ParsingSink sink;
    receiver.Append(c.packet.data(), c.packet.size());
    const Bytes next = Good(kPacketKindMessage, 2);
    // kWait gets no second packet, because its first byte would complete the packet that is one
    // byte short.
    if (c.outcome != kWait) receiver.Append(next.data(), next.size());
    const int first = receiver.Process(sink);
    EXPECT_EQ(first, c.outcome == kOk || c.outcome == kWait ? 1 : 0);
    EXPECT_EQ(receiver.StreamLost(), c.outcome == kLost);
    if (c.outcome == kLost) {
      // The stream is given up whole: no more bytes, no more errors.
      EXPECT_EQ(receiver.ReceiveBuffer().Size(), 0u);
      EXPECT_EQ(receiver.Append(next.data(), next.size()), 0u);
      // The loss is reported by one Process call; the next returns 1 although the stream is gone,
      // so a caller has to ask StreamLost as well.
      EXPECT_EQ(receiver.Process(sink), 1);
    } else if (c.outcome == kBad) {
      // Only the bad packet went; the next waits for the next read.
      EXPECT_EQ(receiver.ReceiveBuffer().Size(), next.size());
      EXPECT_EQ(receiver.Process(sink), 1);
      EXPECT_EQ(receiver.ReceiveBuffer().Size(), 0u);
    } else if (c.outcome == kWait) {
      EXPECT_EQ(receiver.ReceiveBuffer().Size(), c.packet.size());
    }
    // Sequence 0 means no message is partly assembled: a good packet ends its own message, and
    // refused or waiting ones start none.
    EXPECT_EQ(receiver.Messages().Sequence(), 0u);
  }
}

TEST(ReceiveChecks, PacketsSplitAndJoinedAcrossReads) {
  std::atomic<uint32_t> counter{0};
  Bytes wire = Encode(11, Pattern(9000), 1, counter);
  const Bytes second = Encode(12, Pattern(3), 2, counter);
  wire.insert(wire.end(), second.begin(), second.end());
  CPacketReceiver receiver;
  ParsingSink sink;
  // 997 does not divide the 4060 bytes of a full packet, so reads end inside packets: the fifth
  // read, bytes 3988 to 4984, holds the end of one full packet and the start of the next.
  for (size_t at = 0; at < wire.size(); at += 997) {
    const size_t n = std::min<size_t>(997, wire.size() - at);
    receiver.Append(wire.data() + at, n);
    ASSERT_EQ(receiver.Process(sink), 1);
  }
  ASSERT_EQ(sink.received.size(), 2u);
  EXPECT_EQ(sink.received[0].data, Pattern(9000));
  EXPECT_EQ(sink.received[1].id, 12u);
}

// Each case feeds packets by name, one read each, and lists the Process
// results and what was delivered.
TEST(Reassembly, MessagesAndReplies) {
  Settings s;
  std::map<std::string, Bytes> pool;
  // Names count from 1 like chunk indexes, so "A2" is the chunk with index 2 of message A.
  auto add = [&](const std::string& prefix, const std::vector<Bytes>& packets) {
    for (size_t i = 0; i < packets.size(); ++i) pool[prefix + std::to_string(i + 1)] = packets[i];
  };
  std::atomic<uint32_t> counter{0};
  add("A", SplitWire(Encode(101, Pattern(9000, 1), 7, counter)));  // three chunks
  add("B", SplitWire(Encode(102, Pattern(5000, 2), 8, counter)));  // two chunks
  add("C", SplitWire(Encode(103, Pattern(10, 3), 9, counter)));    // one chunk
  add("R", ReplyPackets(10, Pattern(9000, 4), 5));                 // the expected reply
  add("L", ReplyPackets(10, Pattern(10, 5), 4));                   // a late one
  add("H", ReplyPackets(10, Pattern(10, 6), 6));                   // one ahead

  // Message chunks must come as 1, 2, 3 of one sequence. Any other chunk drops the partial message
  // and is dropped with it, still with result 1. In "a new message abandons the partial one", B1
  // ends A without starting B, B2 is then a stray, and only C1 gets through.
  struct Case {
    const char* name;
    // The reply sequence to wait for, 0 for none. With 5 expected, sequence 4 is late and skipped
    // with result 1, while sequence 6 gives 0 and clears the expectation, so that even R1 is
    // refused afterwards. A repeated reply chunk is harmless, unlike a repeated message chunk, but
    // a skipped one ends the reply.
    uint32_t expect_reply;
    std::vector<std::string> feed;
    std::string results;    // one digit per packet: Process's result
    std::string delivered;  // ids of delivered messages and replies
  } cases[] = {
      {"message in order", 0, {"A1", "A2", "A3"}, "111", "101"},
      {"stray chunk dropped", 0, {"A2", "A3", "C1"}, "111", "103"},
      {"a new message abandons the partial one", 0, {"A1", "A2", "B1", "B2", "C1"}, "11111", "103"},
      {"interleaved sequences", 0, {"A1", "B1", "A2", "B2", "A3"}, "11111", ""},
      {"repeated index", 0, {"A1", "A1", "A2", "A3"}, "1111", ""},
      {"skipped index", 0, {"A1", "A3", "C1"}, "111", "103"},
      {"reply in order", 5, {"R1", "R2", "R3"}, "111", "r10"},
      {"no reply expected", 0, {"R1"}, "0", ""},
      {"late reply ignored, own reply still taken", 5, {"L1", "R1", "L1", "R2", "R3"}, "11111",
       "r10"},
      {"reply ahead resets the expectation", 5, {"H1", "R1"}, "00", ""},
      {"repeated reply chunk dropped", 5, {"R1", "R1", "R2", "R2", "R3"}, "11111", "r10"},
      {"skipped reply chunk", 5, {"R1", "R3", "R2"}, "100", ""},
      {"reply complete ends the expectation", 5, {"R1", "R2", "R3", "R1"}, "1110", "r10"},
      {"messages and a reply interleave", 5, {"A1", "R1", "A2", "R2", "C1", "R3"}, "111111",
       "r10"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CPacketReceiver receiver;
    receiver.Replies().ResetReply(c.expect_reply);
    ParsingSink sink;
    std::string results;
    for (const auto& name : c.feed) {
      const Bytes& p = pool.at(name);
      receiver.Append(p.data(), p.size());
      results += char('0' + receiver.Process(sink));
    }
    EXPECT_EQ(results, c.results);
    std::string delivered;
    for (const auto& r : sink.received)
      delivered += (r.kind == kPacketKindReply ? "r" : "") + std::to_string(r.id);
    EXPECT_EQ(delivered, c.delivered);
    EXPECT_EQ(sink.parse_failures, 0);
  }
  // A completed reply carries its own data.
  CPacketReceiver receiver;
  receiver.Replies().ResetReply(5);
  ParsingSink sink;
  // All three packets are buffered first, so the single Process call below has to work through the
  // whole buffer.
  for (const char* n : {"R1", "R2", "R3"}) receiver.Append(pool[n].data(), pool[n].size());
  ASSERT_EQ(receiver.Process(sink), 1);
  ASSERT_EQ(sink.received.size(), 1u);
  EXPECT_EQ(sink.received[0].data, Pattern(9000, 4));
  // The 9s make sure that the zeros checked below were written by GetReplyState.
  uint32_t expected = 9, last = 9;
  receiver.Replies().GetReplyState(&expected, &last);
  EXPECT_EQ(expected, 0u);
  EXPECT_EQ(last, 0u);
}

// A peer that sends chunks of one message (or reply) and never the last one
// cannot make the connection hold more than the bound: the chunk past it
// gives up the connection with one log line, and nothing it sends later is
// kept or handed on.
TEST(Reassembly, AMessagePastTheBoundDropsTheConnection) {
  for (const uint32_t kind : {kPacketKindMessage, kPacketKindReply}) {
    SCOPED_TRACE(kind == kPacketKindMessage ? "message" : "reply");
    std::vector<std::string> log;
    const LogCapture previous =
        SetLogCapture([&](std::string_view line) { log.emplace_back(line); });
    CPacketReceiver receiver;
    receiver.SetContext(7, 41);
    if (kind == kPacketKindReply) receiver.Replies().ResetReply(3);
    ParsingSink sink;
    const Bytes chunk = Pattern(4000);
    // The whole chunks that fit under the bound, plus one, give the first count whose total
    // exceeds it.
    const uint32_t chunks = uint32_t(kMaxAssembledBytes / 4000) + 1;
    int result = 1;
    uint32_t index = 1;
    // The index moves on once more after the refused packet, so index - 1 is the number of packets
    // sent, and equals chunks only if the refusal came at the last one.
    for (; index <= chunks && result == 1; ++index) {
      const Bytes p = RawPacket(Header(kind, 3, index, false), chunk, false);
      receiver.Append(p.data(), p.size());
      result = receiver.Process(sink);
    }
    // The capture refers to the local log, so it is put back before the assertions, one of which
    // can leave the test early.
    SetLogCapture(previous);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(index - 1, chunks) << "every chunk below the bound is taken";
    EXPECT_TRUE(receiver.StreamLost());
    EXPECT_EQ(receiver.Messages().Sequence(), 0u);
    EXPECT_LE(receiver.ReceiveBuffer().Capacity(), CByteBuffer::kGranule)
        << "the connection's room is freed";
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("connection 41 dropped"), std::string::npos) << log[0];
    // What the peer sends afterwards is neither kept nor handed on.
    const Bytes next = Good(kPacketKindMessage, 4);
    EXPECT_EQ(receiver.Append(next.data(), next.size()), 0u);
    EXPECT_EQ(receiver.Process(sink), 1);
    EXPECT_TRUE(sink.received.empty());
  }
}

// A message just under the bound is still taken whole.
TEST(Reassembly, AMessageAtTheBoundIsTaken) {
  CPacketReceiver receiver;
  ParsingSink sink;
  const Bytes chunk = Pattern(4000);
  const uint32_t chunks = uint32_t(kMaxAssembledBytes / 4000);
  int result = 1;
  for (uint32_t index = 1; index <= chunks && result == 1; ++index) {
    // Only the final chunk is marked last, so the total reaches at most the bound when the message
    // is completed.
    const Bytes p = RawPacket(Header(kPacketKindMessage, 3, index, index == chunks), chunk, false);
    receiver.Append(p.data(), p.size());
    result = receiver.Process(sink);
  }
  EXPECT_EQ(result, 1);
  EXPECT_FALSE(receiver.StreamLost());
  EXPECT_EQ(sink.parse_failures, 1) << "handed on (these chunks are no real body)";
}

}  // namespace packet_receiver_test
