// Wire packets: [u32 L][packet header][u32 n][n bytes of chunk], L = 56 + n.
// The send rules build them from a message's chunk pieces; the receive checks
// look at the front of a connection's receive buffer.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "net/packet_records.h"

// The CRC-32 of a whole wire packet (length word included) with the CRC flag
// and CRC words read as zero.
uint32_t WirePacketCrc(const uint8_t* packet, size_t size);

// Builds one message's wire packets, in order, from its piece stream.
class CWirePacketWriter {
 public:
  CWirePacketWriter(const uint8_t* pieces, size_t size, uint32_t message_sequence,
                    bool reply_wanted, bool with_crc);

  // Builds the next packet into `packet`, taking the next packet counter
  // (incremented first).  False when no piece is left or the piece stream is
  // malformed (then Failed()).
  bool Next(std::atomic<uint32_t>& packet_counter, std::vector<uint8_t>& packet);
  bool Failed() const { return failed_; }
  bool Done() const { return size_ - offset_ < 5; }

 private:
  const uint8_t* pieces_;
  size_t size_;
  size_t offset_ = 0;
  uint32_t sequence_;
  uint32_t chunk_index_ = 0;
  bool reply_wanted_;
  bool with_crc_;
  bool failed_ = false;
};

enum class PacketCheck {
  kIncomplete,  // wait for more bytes
  kGood,        // a whole packet that passed every check
  kBad,         // a whole packet to remove; the stream stays in step
  kBadLength,   // the length word is out of range: the stream is lost
};

struct WirePacketView {
  PacketInfo info;
  const uint8_t* chunk = nullptr;
  uint32_t chunk_length = 0;
  size_t wire_size = 0;  // L + 4, the bytes to remove (0 for kBadLength)
};

// Checks the packet at the front of `data`: its length word as soon as it is
// there (57 to max_chunk + 56 only), then, once whole, the CRC (when flagged),
// the kind, the message sequence, the chunk index and the chunk length.
PacketCheck CheckWirePacket(const uint8_t* data, size_t size, uint32_t max_chunk,
                            WirePacketView* view);
