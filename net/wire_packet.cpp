/*
 * Turns a message's piece stream, each piece a length word and its bytes, into numbered wire
 * packets, and checks such packets at the front of received bytes. The writer moves one piece
 * forward per call and stays failed once a piece is malformed or memory runs out. Both directions
 * use one CRC routine, so they sum the same layout.
 */
#include "net/wire_packet.h"

#include <cstring>
#include <new>

#include "net/crc32_table.h"

uint32_t WirePacketCrc(const uint8_t* packet, size_t size) {
  constexpr size_t kFlagAt = 4 + PacketInfo::kCrcFlagOffset;  // words 3 and 4
  if (!packet || size < kFlagAt + 8) return 0;
  static const uint8_t kZeros[8] = {};
  const CCrc32Table& table = CCrc32Table::Shared();
  // Zeros stand in for the flag and CRC words, so the sum is the same before the writer fills them
  // in and when the receiver checks them.
  uint32_t crc = table.Update(packet, kFlagAt, 0xFFFFFFFFu);
  crc = table.Update(kZeros, 8, crc);
  crc = table.Update(packet + kFlagAt + 8, size - kFlagAt - 8, crc);
  return ~crc;
}

CWirePacketWriter::CWirePacketWriter(const uint8_t* pieces, size_t size,
                                     uint32_t message_sequence, bool reply_wanted,
                                     bool with_crc)
    : pieces_(pieces), size_(pieces ? size : 0), sequence_(message_sequence),
      reply_wanted_(reply_wanted), with_crc_(with_crc) {}

bool CWirePacketWriter::Next(std::atomic<uint32_t>& packet_counter,
                             std::vector<uint8_t>& packet) {
  if (failed_ || Done()) return false;
  const uint32_t n = ReadU32(pieces_ + offset_);
  // Done() was false, so at least 5 bytes remain and the subtraction cannot wrap; with 10 left, n
  // may be at most 6.
  if (n == 0 || n > kMaxChunkSize || n > size_ - offset_ - 4) {
    failed_ = true;
    return false;
  }
  const uint8_t* chunk = pieces_ + offset_ + 4;
  offset_ += 4 + size_t(n);

  PacketInfo info;
  info.kind = kPacketKindMessage;
  // This number is used up even if the allocation below fails.
  info.packet_counter = ++packet_counter;
  info.message_sequence = sequence_;
  info.chunk_index = ++chunk_index_;
  // offset_ is already past this piece, so Done() tells whether another can follow.
  info.last_chunk = Done() ? 1 : 0;
  info.reply_wanted = reply_wanted_ ? 1 : 0;

  try {
    packet.resize(kWirePacketOverhead + n);
  } catch (const std::bad_alloc&) {
    failed_ = true;
    return false;
  }
  WriteU32(packet.data(), 56 + n);
  info.Write(packet.data() + 4);
  WriteU32(packet.data() + 4 + PacketInfo::kSize, n);
  std::memcpy(packet.data() + kWirePacketOverhead, chunk, n);
  if (with_crc_) {
    const uint32_t crc = WirePacketCrc(packet.data(), packet.size());
    WriteU32(packet.data() + 4 + PacketInfo::kCrcFlagOffset, 1);
    WriteU32(packet.data() + 4 + PacketInfo::kCrcOffset, crc);
  }
  return true;
}

PacketCheck CheckWirePacket(const uint8_t* data, size_t size, uint32_t max_chunk,
                            WirePacketView* view) {
  if (!data || size < 4) return PacketCheck::kIncomplete;
  const uint32_t length = ReadU32(data);
  // A length outside the data-packet range cannot be trusted to find the next
  // packet, so it is judged before any byte is waited for.
  if (length < kMinWireLength || length > MaxWireLength(max_chunk))
    return PacketCheck::kBadLength;
  const size_t wire_size = size_t(length) + 4;
  if (size < wire_size) return PacketCheck::kIncomplete;

  const PacketInfo info = PacketInfo::Read(data + 4);
  const uint32_t n = ReadU32(data + 4 + PacketInfo::kSize);
  WirePacketView result;
  result.info = info;
  result.wire_size = wire_size;
  result.chunk = data + kWirePacketOverhead;
  result.chunk_length = n;
  // Filled before the checks, so a kBad packet still gives the wire_size to remove; chunk_length
  // is confirmed only by kGood.
  if (view) *view = result;

  if (info.crc_flag != 0 && WirePacketCrc(data, wire_size) != info.crc) return PacketCheck::kBad;
  if (info.kind != kPacketKindMessage && info.kind != kPacketKindReply) return PacketCheck::kBad;
  // Read as signed, 0 and values from 0x80000000 up are refused.
  if (int32_t(info.message_sequence) <= 0 || int32_t(info.chunk_index) <= 0)
    return PacketCheck::kBad;
  if (n != length - 56) return PacketCheck::kBad;
  return PacketCheck::kGood;
}
