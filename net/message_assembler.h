// Reassembly of chunked messages (kind 1) and replies (kind 2) for one
// connection.  A taken chunk is appended as [u32 n][n bytes] after the six
// receive-context words that the first chunk writes at the front.
#pragma once

#include <cstdint>
#include <mutex>

#include "net/byte_buffer.h"
#include "net/packet_records.h"

enum class ChunkOutcome {
  kTaken,     // appended; more chunks to come
  kComplete,  // appended and last: the assembled buffer was handed out
  kDropped,   // ignored without error
  kBad,       // a bad packet (error notice); the state was reset where the rules say
  kTooLarge,  // the message would pass kMaxAssembledBytes: abandoned, its room freed
};

class CMessageAssembler {
 public:
  // `base` gives the socket and connection id written into the context.  On
  // kComplete the assembled buffer is moved into `completed`.
  ChunkOutcome Take(const PacketInfo& info, const uint8_t* chunk, uint32_t n,
                    const RecvContext& base, CByteBuffer& completed);
  void Reset();
  uint32_t Sequence() const { return sequence_; }
  uint32_t LastIndex() const { return last_index_; }

 private:
  CByteBuffer buffer_;
  uint32_t sequence_ = 0;  // 0: nothing being assembled
  uint32_t last_index_ = 0;
  size_t chunk_bytes_ = 0;
};

// The reply state lives under its own lock (the connection's reply lock): the
// sending thread sets the expectation, the socket thread takes chunks.
class CReplyAssembler {
 public:
  // Expects the reply to `sequence` (0: none) and forgets any partial reply.
  void ResetReply(uint32_t sequence);
  void GetReplyState(uint32_t* expected_sequence, uint32_t* last_index) const;
  // As CMessageAssembler::Take; a complete reply ends the expectation.
  ChunkOutcome Take(const PacketInfo& info, const uint8_t* chunk, uint32_t n,
                    const RecvContext& base, CByteBuffer& completed);

 private:
  void ResetLocked(uint32_t sequence);

  mutable std::mutex lock_;
  CByteBuffer buffer_;
  uint32_t expected_ = 0;
  uint32_t last_index_ = 0;
  size_t chunk_bytes_ = 0;
};
