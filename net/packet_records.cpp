/*
 * Converts the protocol's records to and from words, and manages the data block a request record
 * owns. Each Write lists its fields in wire order and the matching Read takes them back by
 * position, so the two must change together. SetRequestData is the one place that allocates a
 * block, and CopyRequestRecord builds on it.
 */
#include "net/packet_records.h"

#include <cstring>
#include <new>

namespace {

// N comes from the array, so the caller's buffer must have room for 4 * N bytes: 52 for the 13
// words of a packet header.
template <size_t N>
void WriteWords(uint8_t* out, const uint32_t (&words)[N]) {
  for (size_t i = 0; i < N; ++i) WriteU32(out + 4 * i, words[i]);
}

template <size_t N>
void ReadWords(const uint8_t* in, uint32_t (&words)[N]) {
  for (size_t i = 0; i < N; ++i) words[i] = ReadU32(in + 4 * i);
}

}  // namespace

void PacketInfo::Write(uint8_t* out) const {
  // The position here fixes the wire offset: crc_flag is word 2 at byte 8 and crc word 3 at byte
  // 12, as kCrcFlagOffset and kCrcOffset expect.
  const uint32_t w[kWords] = {kind,         packet_counter, crc_flag,    crc,
                              reserved1,    reserved2,      message_sequence,
                              chunk_index,  last_chunk,     reserved3,   reply_wanted,
                              reserved4,    reserved5};
  WriteWords(out, w);
}

PacketInfo PacketInfo::Read(const uint8_t* in) {
  uint32_t w[kWords];
  ReadWords(in, w);
  PacketInfo p;
  p.kind = w[0];
  p.packet_counter = w[1];
  p.crc_flag = w[2];
  p.crc = w[3];
  p.reserved1 = w[4];
  p.reserved2 = w[5];
  p.message_sequence = w[6];
  p.chunk_index = w[7];
  p.last_chunk = w[8];
  p.reserved3 = w[9];
  p.reply_wanted = w[10];
  p.reserved4 = w[11];
  p.reserved5 = w[12];
  return p;
}

void StageHeader::Write(uint8_t* out) const {
  const uint32_t w[4] = {mode, inner_length, reserved1, reserved2};
  WriteWords(out, w);
}

StageHeader StageHeader::Read(const uint8_t* in) {
  uint32_t w[4];
  ReadWords(in, w);
  // Filled by position, so reordering the struct's members would change what is read.
  return StageHeader{w[0], w[1], w[2], w[3]};
}

void RequestHead::Write(uint8_t* out) const {
  const uint32_t w[6] = {word1, id, word3, word4, word5, word6};
  WriteWords(out, w);
}

RequestHead RequestHead::Read(const uint8_t* in) {
  uint32_t w[6];
  ReadWords(in, w);
  return RequestHead{w[0], w[1], w[2], w[3], w[4], w[5]};
}

void RecvContext::Write(uint8_t* out) const {
  // The signed socket travels as its bit pattern: -1 is written as 0xFFFFFFFF and Read casts it
  // back to -1.
  const uint32_t w[6] = {uint32_t(socket), message_sequence, reply_wanted,
                         connection_id,    reserved1,        reserved2};
  WriteWords(out, w);
}

RecvContext RecvContext::Read(const uint8_t* in) {
  uint32_t w[6];
  ReadWords(in, w);
  return RecvContext{int32_t(w[0]), w[1], w[2], w[3], w[4], w[5]};
}

void FreeRequestData(RequestRecord* record) {
  if (!record) return;
  delete[] record->data;
  // Cleared so that the record's destructor, or a second call, does not delete the block again.
  record->data = nullptr;
  record->data_length = 0;
}

int SetRequestData(RequestRecord* record, const uint8_t* data, uint32_t length) {
  if (!record || (length > 0 && !data)) return 0;
  uint8_t* block = nullptr;
  if (length > 0) {
    // One zero byte past the data: a receiver that reads a body as text stops
    // inside the block even when the sender left out the terminator.
    block = new (std::nothrow) uint8_t[size_t(length) + 1];
    if (!block) return 0;
    std::memcpy(block, data, length);
    block[length] = 0;
  }
  // The old block goes only after the copy is made, so a failure leaves the record as it was and
  // `data` may point into that block.
  FreeRequestData(record);
  record->data = block;
  record->data_length = length;
  return 1;
}

RequestRecord* CopyRequestRecord(const RequestRecord& record) {
  auto* copy = new (std::nothrow) RequestRecord;
  if (!copy) return nullptr;
  copy->head = record.head;
  if (!SetRequestData(copy, record.data, record.data_length)) {
    // The caller owns a returned copy; this one never got a data block, so deleting the record is
    // enough.
    delete copy;
    return nullptr;
  }
  return copy;
}
