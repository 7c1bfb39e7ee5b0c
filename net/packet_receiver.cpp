/*
 * Turns one connection's byte stream into complete messages and replies. Bytes gather in one
 * buffer, Process takes checked packets off its front, and OnPacket hands each chunk to the
 * assembler for its kind and a finished assembly to the sink. Losing the stream is final, as
 * nothing here resets the flag.
 */
#include "net/packet_receiver.h"

#include "net/net_log.h"

void CPacketReceiver::SetContext(int32_t socket, uint32_t connection_id) {
  // Process passes these values along with each chunk, so they must be set before the first packet
  // is handled.
  base_.socket = socket;
  base_.connection_id = connection_id;
}

size_t CPacketReceiver::Append(const uint8_t* bytes, size_t count) {
  if (stream_lost_) return 0;
  return buffer_.Append(bytes, count);
}

void CPacketReceiver::LoseStream() {
  stream_lost_ = true;
  // Assigning fresh buffers gives up the memory, where Clear is used elsewhere to keep the room.
  buffer_ = CByteBuffer();
  completed_ = CByteBuffer();
}

int CPacketReceiver::Process(IAssemblySink& sink) {
  while (!stream_lost_ && buffer_.Size() >= 4) {
    WirePacketView packet;
    switch (CheckWirePacket(buffer_.Data(), buffer_.Size(), max_chunk_, &packet)) {
      case PacketCheck::kIncomplete:
        return 1;
      case PacketCheck::kBadLength:
        buffer_.Clear();
        stream_lost_ = true;
        return 0;
      case PacketCheck::kBad:
        buffer_.Consume(packet.wire_size);
        return 0;
      case PacketCheck::kGood: {
        const int ok = OnPacket(packet, sink);
        // This test comes before Consume because LoseStream has already replaced the buffer that
        // held the packet.
        if (stream_lost_) return 0;
        // Removed even when OnPacket failed, or the next call would meet the same packet again.
        buffer_.Consume(packet.wire_size);
        if (!ok) return 0;
        break;
      }
    }
  }
  return 1;
}

int CPacketReceiver::OnPacket(const WirePacketView& packet, IAssemblySink& sink) {
  CByteBuffer& completed = completed_;
  ChunkOutcome outcome;
  if (packet.info.kind == kPacketKindMessage)
    outcome = messages_.Take(packet.info, packet.chunk, packet.chunk_length, base_, completed);
  else
    outcome = replies_.Take(packet.info, packet.chunk, packet.chunk_length, base_, completed);
  if (outcome == ChunkOutcome::kBad) return 0;
  if (outcome == ChunkOutcome::kTooLarge) {
    // A peer that never ends a message would hold any amount of memory: the
    // connection is given up, and what it sends later is not kept.
    LogPrintf("%s %u passes %zu MiB: connection %u dropped",
              packet.info.kind == kPacketKindMessage ? "message" : "reply",
              unsigned(packet.info.message_sequence), kMaxAssembledBytes >> 20,
              unsigned(base_.connection_id));
    LoseStream();
    return 0;
  }
  if (outcome == ChunkOutcome::kComplete) {
    if (packet.info.kind == kPacketKindMessage)
      sink.OnMessageComplete(completed);
    else
      sink.OnReplyComplete(completed);
    // The sink got a reference to this buffer, so it must finish with the bytes before it returns.
    completed.Clear();
    // A very large message's room is not kept for the connection's life.
    if (completed.Capacity() > kKeepScratchBytes) completed = CByteBuffer();
  }
  return 1;
}
