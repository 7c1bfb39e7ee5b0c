// The receive side of one connection without its socket: the channel feeds it
// the bytes it read, and it checks the packets, reassembles messages and
// replies and hands each complete one to a sink.
#pragma once

#include <cstddef>
#include <cstdint>

#include "net/byte_buffer.h"
#include "net/message_assembler.h"
#include "net/packet_records.h"
#include "net/wire_packet.h"

// Receives complete messages and replies: the assembled buffer is the receive
// context followed by the chunk pieces, ready for ParseMessage.
class IAssemblySink {
 public:
  virtual ~IAssemblySink() = default;
  virtual void OnMessageComplete(CByteBuffer& assembled) = 0;
  virtual void OnReplyComplete(CByteBuffer& assembled) = 0;
};

class CPacketReceiver {
 public:
  explicit CPacketReceiver(uint32_t max_chunk = kMaxChunkSize) : max_chunk_(max_chunk) {}

  // The socket and connection id written into every receive context.
  void SetContext(int32_t socket, uint32_t connection_id);

  // Appends bytes read from the connection; once the stream is lost they are
  // dropped.  Returns the bytes kept.
  size_t Append(const uint8_t* bytes, size_t count);

  // Applies the packet rules to the buffered bytes, packet by packet, until
  // they run out, a packet is incomplete, or one is bad.  Returns 1 when no
  // bad packet was met and 0 when one was (the caller posts its error notice).
  // A bad packet is removed and the rest waits for the next call; a bad length
  // word discards the buffer and loses the stream: later bytes are ignored, so
  // it raises exactly one error.  So does a message or reply that would pass
  // kMaxAssembledBytes: the connection is given up with a log line.
  int Process(IAssemblySink& sink);

  bool StreamLost() const { return stream_lost_; }
  CReplyAssembler& Replies() { return replies_; }
  CMessageAssembler& Messages() { return messages_; }
  const CByteBuffer& ReceiveBuffer() const { return buffer_; }
  uint32_t MaxChunk() const { return max_chunk_; }

 private:
  // One whole packet that passed the checks; 1 or 0 as Process.
  int OnPacket(const WirePacketView& packet, IAssemblySink& sink);
  // Frees every buffer and ignores whatever the connection sends later.
  void LoseStream();

  uint32_t max_chunk_;
  RecvContext base_;
  CByteBuffer buffer_;
  CMessageAssembler messages_;
  CReplyAssembler replies_;
  // The last message handed to the sink; its room is the next one's.
  CByteBuffer completed_;
  bool stream_lost_ = false;
};
