// The server protocol's records: the packet header, the stage header, the
// request head, and the in-process pair in which every received message
// travels.  Wire records are little-endian words, written field by field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// Packet header kinds.
constexpr uint32_t kPacketKindMessage = 1;
constexpr uint32_t kPacketKindReply = 2;

// Stage modes (flag words); a codec call adds a direction in the low byte.
constexpr uint32_t kStageModePlain = 0;
constexpr uint32_t kStageModeAes = 0x100;
constexpr uint32_t kStageModeZlib = 0x400;
constexpr uint32_t kCodecEncode = 1;
constexpr uint32_t kCodecDecode = 2;

// Transform directions of CPacket::Transform.
constexpr int kTransformSend = 1;
constexpr int kTransformReceive = 2;

// Largest chunk the protocol allows and the one the game channel uses.
constexpr uint32_t kMaxChunkSize = 4000;

// Bytes in front of a chunk inside a wire packet: length word, 13 header
// words, chunk length word.
constexpr uint32_t kWirePacketOverhead = 60;
// The smallest and largest length word of a data packet (L = 56 + n).
constexpr uint32_t kMinWireLength = 57;
inline uint32_t MaxWireLength(uint32_t max_chunk) { return max_chunk + 56; }

// Reassembled messages and replies larger than this are abandoned.
constexpr size_t kMaxAssembledBytes = 16u << 20;

inline uint32_t ReadU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void WriteU32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

// The 13-word packet header that follows a wire packet's length word.
struct PacketInfo {
  uint32_t kind = 0;
  uint32_t packet_counter = 0;
  uint32_t crc_flag = 0;
  uint32_t crc = 0;
  uint32_t reserved1 = 0;
  uint32_t reserved2 = 0;
  uint32_t message_sequence = 0;
  uint32_t chunk_index = 0;
  uint32_t last_chunk = 0;
  uint32_t reserved3 = 0;
  uint32_t reply_wanted = 0;
  uint32_t reserved4 = 0;
  uint32_t reserved5 = 0;

  static constexpr size_t kWords = 13;
  static constexpr size_t kSize = kWords * 4;
  // Byte offsets inside the header (add 4 for the wire offset).
  static constexpr size_t kCrcFlagOffset = 8;
  static constexpr size_t kCrcOffset = 12;

  void Write(uint8_t* out) const;
  static PacketInfo Read(const uint8_t* in);
};

// A transform stage's header: mode, inner length, 0, 0.
struct StageHeader {
  uint32_t mode = 0;
  uint32_t inner_length = 0;
  uint32_t reserved1 = 0;
  uint32_t reserved2 = 0;

  static constexpr size_t kSize = 16;
  void Write(uint8_t* out) const;
  static StageHeader Read(const uint8_t* in);
};

// Six words in front of a message body's data length; word 2 (`id`) is the
// request id, the notification id or the result code.
struct RequestHead {
  uint32_t word1 = 0;
  uint32_t id = 0;
  uint32_t word3 = 0;
  uint32_t word4 = 0;
  uint32_t word5 = 0;
  uint32_t word6 = 0;

  static constexpr size_t kSize = 24;
  void Write(uint8_t* out) const;
  static RequestHead Read(const uint8_t* in);
};

// Where a received message came from.  It is also written as six words at the
// front of every reassembly buffer.
struct RecvContext {
  int32_t socket = -1;
  uint32_t message_sequence = 0;
  uint32_t reply_wanted = 0;
  uint32_t connection_id = 0;
  uint32_t reserved1 = 0;
  uint32_t reserved2 = 0;

  static constexpr size_t kSize = 24;
  void Write(uint8_t* out) const;
  static RecvContext Read(const uint8_t* in);
};

// A request to send or a received message: head, data length and data.  The
// data block is a heap block owned by the record.
struct RequestRecord {
  RequestHead head;
  uint32_t data_length = 0;
  uint8_t* data = nullptr;  // null when data_length is 0

  RequestRecord() = default;
  RequestRecord(const RequestRecord&) = delete;
  RequestRecord& operator=(const RequestRecord&) = delete;
  ~RequestRecord() { delete[] data; }
};

// Frees the record's data block (the record itself stays).
void FreeRequestData(RequestRecord* record);
// A deep copy with a data block of its own; null when memory runs out.
RequestRecord* CopyRequestRecord(const RequestRecord& record);
// Replaces the record's data with a copy of the bytes, followed by one zero
// byte that `data_length` does not count; 1 or 0.
int SetRequestData(RequestRecord* record, const uint8_t* data, uint32_t length);
