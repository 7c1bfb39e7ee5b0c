/*
 * Joins the chunks of a split message and passes the finished bytes on by swapping buffers. Both
 * assemblers use the same steps: StartBuffer at chunk 1, AppendChunk for each accepted chunk,
 * HandOut after the last. They differ in what they accept: CMessageAssembler takes up whatever
 * sequence begins with chunk 1, while CReplyAssembler needs ResetReply to name the sequence
 * beforehand. In both, sequence 0 means idle.
 */
#include "net/message_assembler.h"

#include <utility>

namespace {

void StartBuffer(CByteBuffer& buffer, const PacketInfo& info, const RecvContext& base) {
  RecvContext context = base;
  context.message_sequence = info.message_sequence;
  context.reply_wanted = info.reply_wanted;
  context.reserved1 = context.reserved2 = 0;
  uint8_t words[RecvContext::kSize];
  context.Write(words);
  buffer.Clear();
  buffer.Append(words, sizeof words);
}

// Appends [n][chunk]: kTaken, kTooLarge when the total would pass the
// bound, kBad when memory runs out.
ChunkOutcome AppendChunk(CByteBuffer& buffer, size_t& chunk_bytes, const uint8_t* chunk,
                         uint32_t n) {
  // StartBuffer does not check its own append; context words that did not fit show up here.
  if (buffer.Size() < RecvContext::kSize) return ChunkOutcome::kBad;
  // The count covers chunk bytes only, not the length words or the context. It never passes the
  // bound, so the subtraction cannot wrap.
  if (n > kMaxAssembledBytes - chunk_bytes) return ChunkOutcome::kTooLarge;
  uint8_t length[4];
  WriteU32(length, n);
  if (buffer.Append(length, 4) != 4) return ChunkOutcome::kBad;
  if (n > 0 && buffer.Append(chunk, n) != n) return ChunkOutcome::kBad;
  chunk_bytes += n;
  return ChunkOutcome::kTaken;
}

// The two buffers trade storage, so the next message is assembled in the
// room the last one left.
void HandOut(CByteBuffer& buffer, CByteBuffer& completed) {
  std::swap(buffer, completed);
  buffer.Clear();
}

}  // namespace

void CMessageAssembler::Reset() {
  buffer_.Clear();
  sequence_ = 0;
  last_index_ = 0;
  chunk_bytes_ = 0;
}

ChunkOutcome CMessageAssembler::Take(const PacketInfo& info, const uint8_t* chunk, uint32_t n,
                                     const RecvContext& base, CByteBuffer& completed) {
  if (sequence_ == 0) {
    // The beginning of this message was missed, so its later chunks are ignored until some message
    // starts at 1.
    if (info.chunk_index != 1) return ChunkOutcome::kDropped;
    StartBuffer(buffer_, info, base);
    sequence_ = info.message_sequence;
    last_index_ = 0;
    chunk_bytes_ = 0;
  } else if (info.message_sequence != sequence_ || info.chunk_index != last_index_ + 1) {
    // Out of order: neither the partial message nor this chunk can be used.
    Reset();
    // A new message's first chunk is lost here as well: with message 7 unfinished, chunk 1 of
    // message 8 leads to idle, and chunk 2 of 8 is then dropped too.
    return ChunkOutcome::kDropped;
  }
  if (const ChunkOutcome appended = AppendChunk(buffer_, chunk_bytes_, chunk, n);
      appended != ChunkOutcome::kTaken) {
    Reset();
    if (appended == ChunkOutcome::kTooLarge) buffer_ = CByteBuffer();  // its room goes too
    return appended;
  }
  last_index_ = info.chunk_index;
  if (!info.last_chunk) return ChunkOutcome::kTaken;
  HandOut(buffer_, completed);
  Reset();
  return ChunkOutcome::kComplete;
}

void CReplyAssembler::ResetLocked(uint32_t sequence) {
  buffer_.Clear();
  expected_ = sequence;
  last_index_ = 0;
  chunk_bytes_ = 0;
}

void CReplyAssembler::ResetReply(uint32_t sequence) {
  std::lock_guard<std::mutex> hold(lock_);
  ResetLocked(sequence);
}

void CReplyAssembler::GetReplyState(uint32_t* expected_sequence, uint32_t* last_index) const {
  std::lock_guard<std::mutex> hold(lock_);
  if (expected_sequence) *expected_sequence = expected_;
  if (last_index) *last_index = last_index_;
}

ChunkOutcome CReplyAssembler::Take(const PacketInfo& info, const uint8_t* chunk, uint32_t n,
                                   const RecvContext& base, CByteBuffer& completed) {
  std::lock_guard<std::mutex> hold(lock_);
  // A finished reply also leaves 0 behind, so a repeat of its last chunk ends here as bad.
  if (expected_ == 0) return ChunkOutcome::kBad;
  if (info.message_sequence < expected_) return ChunkOutcome::kDropped;  // a late reply
  // While 9 is expected, a chunk of 8 is merely late, but one of 10 ends the wait for 9.
  if (info.message_sequence > expected_) {
    ResetLocked(0);
    return ChunkOutcome::kBad;
  }
  // An index of 0 is dropped here too, since last_index_ starts at 0.
  if (info.chunk_index <= last_index_) return ChunkOutcome::kDropped;  // a repeat
  // After chunk 2, chunk 4 shows a gap. The expectation is cleared, so the remaining chunks of
  // this reply are reported as bad as well.
  if (info.chunk_index > last_index_ + 1) {
    ResetLocked(0);
    return ChunkOutcome::kBad;
  }
  if (info.chunk_index == 1) StartBuffer(buffer_, info, base);
  if (const ChunkOutcome appended = AppendChunk(buffer_, chunk_bytes_, chunk, n);
      appended != ChunkOutcome::kTaken) {
    ResetLocked(0);
    if (appended == ChunkOutcome::kTooLarge) buffer_ = CByteBuffer();
    return appended;
  }
  last_index_ = info.chunk_index;
  if (!info.last_chunk) return ChunkOutcome::kTaken;
  HandOut(buffer_, completed);
  ResetLocked(0);
  return ChunkOutcome::kComplete;
}
