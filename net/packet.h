// One message body's road between the request head and the chunk pieces:
// the compression and cipher stages (CPacket), the chunking, and the parse of
// a reassembled message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "net/byte_buffer.h"
#include "net/packet_records.h"

// One transform of one body.  The key is not copied: it must outlive the
// object.
class CPacket {
 public:
  CPacket(const uint8_t* key, int key_bits, uint32_t cipher_mode, uint32_t compression_mode);
  virtual ~CPacket() = default;

  // Send (1): compression stage, then cipher stage.  Receive (2): the
  // reverse, each stage following its own header's mode.  1 when both stages
  // succeed, 0 at the first failure (the buffer is then unspecified) or for
  // another direction.
  virtual int Transform(CByteBuffer& buffer, int direction);
  virtual int SetParams(const uint8_t* key, int key_bits, uint32_t cipher_mode,
                        uint32_t compression_mode);
  virtual int CompressStage(CByteBuffer& buffer, int direction);
  virtual int CipherStage(CByteBuffer& buffer, int direction);

 private:
  const uint8_t* key_;
  int key_bits_;
  uint32_t cipher_mode_;
  uint32_t compression_mode_;
};

// Empties `body` into `output` as pieces [u32 length][bytes] of at most
// `max_chunk` bytes.  Returns the number of pieces (0 for a bad chunk size).
int ComposeChunks(CByteBuffer& body, CByteBuffer& output, uint32_t max_chunk);

// Joins a piece stream's bytes into `output` (emptied first).  Returns the
// number of pieces; 0 on failure or when there is none.
int DecomposePackets(const uint8_t* stream, size_t size, CByteBuffer& output,
                     uint32_t max_chunk);

// Steps 1 to 3 of sending one message: body = head, data length, data; the
// stages; the pieces (appended to `pieces`).  Returns the number of pieces, 0
// on failure.
int BuildMessagePieces(const RequestRecord& request, CPacket& packet, uint32_t max_chunk,
                       CByteBuffer& pieces);

// A parsed message or reply.
struct ParsedMessage {
  RecvContext context;
  std::unique_ptr<RequestRecord> record;
};

// Parses a reassembled buffer (receive context, then the piece stream): joins
// the pieces, undoes the stages with the key and reads head, data length and
// data.  Returns 1, or 0 with `out` untouched.
int ParseMessage(const uint8_t* assembled, size_t size, const uint8_t* key, int key_bits,
                 uint32_t max_chunk, ParsedMessage& out);
